// The wave dialog inside Velmora9, reached through the real menu: the unit
// proposals, the report in the memo window and the elevation as a new
// channel; and the settings-only use from another window.
#include "analysis/main/dialogs/TFrmItemAssign.h"
#include "analysis/main/dialogs/TFrmMemo.h"
#include "analysis/main/testing/VelmoraInTempDir.h"
#include "analysis/methods/UnitWave/TFrmWave.h"
#include "analysis/numerics/LinearWave.h"
#include "core/SDFdata.h"
#include "core/testing/CommitAtEnd.h"

#include "core/ui/Controls.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <string>

using velmora::TForm1;

namespace {

void WhenShown(std::function<bool(QWidget*)> match, std::function<void(QWidget*)> answer) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, match, answer] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || !match(w)) return;
        timer->stop();
        timer->deleteLater();
        answer(w);
    });
    timer->start();
}

template <class T> bool Is(QWidget* w) {
    return qobject_cast<T*>(w) != nullptr;
}

// 1024 samples at 0.5 s: a temperature, a pressure in dbar carrying a
// regular 16 s swell of 0.5 m amplitude at 10 m depth (sensor 1 m above the
// bed), and a second pressure in a unit the dialog does not know (psi).
void WriteSdf(const std::string& path) {
    core::SDFdata d;
    d.Nch = 3;
    d.NS = 1024;
    d.DT = 500;
    d.SampInterUnit = 1; // msec
    d.Iteration = 1;
    d.BurstInterval = 1;
    d.BurstInterUnit = 4;
    d.ChItem[0] = "Temp";
    d.ChScale[0] = "degC";
    d.ChItem[1] = "Pressure";
    d.ChScale[1] = "dbar";
    d.ChItem[2] = "P2";
    d.ChScale[2] = "psi";
    d.A[0] = 0.01f;
    d.A[1] = 0.0001f;
    d.B[1] = 9.0f;
    d.A[2] = 0.001f;
    d.EditFileName = path;
    d.ReserveMemArea();
    ASSERT_EQ(d.SaveHeader(core::flkdSDF), core::mrOk);
    testfiles::CommitAtEnd commitAtEnd{d};
    const double g = 9.80665, h = 10, hp = 1, T = 16;
    // k of 16 s at 10 m
    double k = std::pow(2 * std::numbers::pi / T, 2) / g;
    for (int i = 0; i < 50; ++i) {
        const double t = std::tanh(k * h);
        k -= (g * k * t - std::pow(2 * std::numbers::pi / T, 2)) / (g * (t + k * h * (1 - t * t)));
    }
    const double kp = std::cosh(k * hp) / std::cosh(k * h);
    const double mPerDbar = 1000 / g * 10 / 1025; // dbar -> g/cm2 -> m of water
    for (int s = 0; s < d.NS; ++s) {
        const double head = 9.05 + 0.5 * kp * std::cos(2 * std::numbers::pi * s * 0.5 / T);
        const double dbar = head / mPerDbar;
        d.DataInt[0][static_cast<std::size_t>(s)] = 1500;
        d.DataInt[1][static_cast<std::size_t>(s)] = static_cast<int16_t>(std::lround((dbar - 9.0) / 0.0001));
        d.DataInt[2][static_cast<std::size_t>(s)] = 100;
    }
    ASSERT_TRUE(d.WriteSDFData(0));
}

// 256 samples of 0.5 s of one item: raw value s of sample s, scale A.
void WriteOneItem(const std::string& path, const std::string& item, const std::string& unit, float A,
                  const std::function<int16_t(int s)>& raw) {
    core::SDFdata d;
    d.Nch = 1;
    d.NS = 256;
    d.DT = 500;
    d.SampInterUnit = 1; // msec
    d.Iteration = 1;
    d.BurstInterval = 1;
    d.BurstInterUnit = 4;
    d.ChItem[0] = item;
    d.ChScale[0] = unit;
    d.A[0] = A;
    d.EditFileName = path;
    d.ReserveMemArea();
    ASSERT_EQ(d.SaveHeader(core::flkdSDF), core::mrOk);
    testfiles::CommitAtEnd commitAtEnd{d};
    for (int s = 0; s < d.NS; ++s)
        d.DataInt[0][static_cast<std::size_t>(s)] = raw(s);
    ASSERT_TRUE(d.WriteSDFData(0));
}

// One item "Pressure" in unit.
void WritePressure(const std::string& path, const std::string& unit) {
    WriteOneItem(path, "Pressure", unit, 0.001f,
                 [](int s) { return static_cast<int16_t>(1000 + (s % 16) * 10); });
}

struct WaveApp : ::testing::Test, velmoratest::VelmoraInTempDir {
    WaveApp() : VelmoraInTempDir("velmora-wave") {}

    void SetUp() override {
        const std::string path = tmp.Path("wave.sdf");
        WriteSdf(path);
        ASSERT_TRUE(f.OpenFile(path));
    }
};

TEST_F(WaveApp, MenuRunReportsAndAddsTheElevation) {
    TFrmWave& dlg = *app.Objects.Find<TFrmWave>();
    std::vector<std::string> prompts;
    dlg.InputQuery = [&prompts](const std::string& caption, const std::string& prompt,
                                const std::string& value) -> std::optional<std::string> {
        prompts.push_back(caption + "|" + prompt + "|" + value);
        return value;
    };
    QString report;
    bool seen = false;
    WhenShown(Is<TFrmWave>, [&](QWidget* w) {
        auto* d = static_cast<TFrmWave*>(w);
        seen = true;
        EXPECT_EQ(d->ComboBoxInputItem->currentText(), QStringLiteral("Pressure"));
        EXPECT_EQ(d->EditPresScale->text(), QStringLiteral("dbar"));
        EXPECT_EQ(d->EditPresFactor->text(), QStringLiteral("101.97"));
        EXPECT_EQ(d->EditLastData->text(), QStringLiteral("1024"));
        EXPECT_EQ(d->EditTmax->text(), QStringLiteral("512"));
        EXPECT_EQ(d->EditNT_MEM->text(), QStringLiteral("512"));
        // An unknown unit keeps the factor and marks it.
        d->ComboBoxInputItem->setCurrentIndex(2);
        EXPECT_EQ(d->EditPresScale->text(), QStringLiteral("psi"));
        EXPECT_EQ(d->EditPresFactor->text(), QStringLiteral("101.97"));
        EXPECT_TRUE(d->EditPresFactor->styleSheet().contains(QStringLiteral("red")));
        EXPECT_EQ(d->EditPresFactor->toolTip(), QStringLiteral("要チェック"));
        d->ComboBoxInputItem->setCurrentIndex(1);
        EXPECT_FALSE(d->EditPresFactor->styleSheet().contains(QStringLiteral("red")));
        EXPECT_TRUE(d->EditPresFactor->toolTip().isEmpty());
        d->Edith_pres->setText(QStringLiteral("1"));
        d->CheckBoxLevel->setChecked(true);
        WhenShown(Is<TFrmMemo>, [&](QWidget* m) {
            auto* memo = static_cast<TFrmMemo*>(m);
            report = memo->Memo1->toPlainText();
            EXPECT_EQ(memo->windowTitle(), QStringLiteral("計算結果"));
            WhenShown(Is<TFrmItemAssign>, [](QWidget* item) { item->close(); });
            memo->BitBtnOK->click();
        });
        d->BitBtn1->click();
    });
    QAction* cmd = f.Command("WaveDataCmd");
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->text(), QStringLiteral("波高データ処理(&W)"));
    ASSERT_TRUE(cmd->isEnabled());
    cmd->trigger();
    ASSERT_TRUE(seen);
    EXPECT_TRUE(prompter.shown.empty()) << prompter.shown[0].text;

    // The result names what it is of: the file, the burst, the depth used.
    const std::string head =
        "ファイル：" + tmp.Path("wave.sdf") + "\nバースト：1/1\n水深：10.05 m（データ 1～1024）\n";
    ASSERT_EQ(report.toStdString().rfind(head, 0), 0u) << report.toStdString();
    report.remove(0, QString::fromStdString(head).size());
    const QStringList lines = report.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.size(), 20);
    // A 0.5 m swell: Hs = 4 sqrt(0.5^2 / 2); 31 whole zero-down waves of
    // 16 s in 512 s. The peak period comes from the spectrum smoothed over
    // 7 points (up-down at 3), whose tied maxima go to the lowest index.
    EXPECT_EQ(report.toStdString(), "Hrms = 1.000 m, Hs = 1.415 m\n"
                                    "Tav = 16.00 s\n"
                                    "Tz = 16.00 s\n"
                                    "Te = 16.00 s\n"
                                    "Tp = 17.66 s\n"
                                    "ゼロクロス法による解析\n"
                                    "Nw = 31\n"
                                    "Hmean = 1.000 m, Tmean = 16.00 s\n"
                                    "H1/3 = 1.001 m, T1/3 = 16.00 s\n"
                                    "H1/10 = 1.001 m, T1/10 = 16.00 s\n"
                                    "Hmax = 1.001 m, Tmax = 16.00 s\n"
                                    "Ubrms_cal = 0.331 m/s, Ubm_cal = 0.468 m/s\n"
                                    "Us_cal = 0.662 m/s\n"
                                    "Upp1/3_cal = 0.936 m/s, Upp1/3_c_cal = 0.467 m/s\n"
                                    "Uppmax_cal = 0.936 m/s, Uppmax_c_cal = 0.466 m/s\n"
                                    "Ucmax_cal = 0.469 m/s, Utmin_cal = -0.470 m/s\n"
                                    "Tu_max_cal = 16.00 s\n"
                                    "Tu_pp_max_cal = 8.00 s\n"
                                    "Tu_zp_max_cal = 3.99 s\n"
                                    "st_Hmax = 19.99 s, st_Uppmax = 19.99 s")
        << report.toStdString();

    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], "入力ボックス|水面変動データの項目名を入力して下さい。|eta_cal");
    velmora::ChannelList& ch = f.Channels();
    ASSERT_EQ(ch.NumberOfChannel, 4);
    EXPECT_EQ(ch.Channel[3].Item, "eta_cal");
    EXPECT_EQ(ch.Channel[3].Scale, "m");
    // 0.0001 dbar per step = 0.0001 × 101.97 × 10 / 1025 m ≈ 9.95e-5 m -> 1e-4
    EXPECT_NEAR(static_cast<double>(ch.Channel[3].A), 1e-4, 1e-10);
    EXPECT_NEAR(static_cast<double>(ch.Channel[3].A), dlg.Logic.CoefA_eta, 1e-10);
    EXPECT_EQ(static_cast<double>(ch.Channel[3].B), 0.0);
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(WaveApp, OkWithOneSampleIsARangeError) {
    TFrmWave& dlg = *app.Objects.Find<TFrmWave>();
    WhenShown(Is<TFrmWave>, [&](QWidget* w) {
        auto* d = static_cast<TFrmWave*>(w);
        d->EditFirstData->setText(QStringLiteral("5"));
        d->EditLastData->setText(QStringLiteral("5"));
        d->BitBtn1->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(d->BitBtn1->isEnabled());
        d->close();
    });
    dlg.ShowFromMain();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "解析データ範囲の設定エラー");
}

TEST_F(WaveApp, SettingsOnlyUseSetsZeroUpCrossing) {
    TFrmWave& dlg = *app.Objects.Find<TFrmWave>();
    dlg.Initialize();
    EXPECT_FALSE(app.AnalysisParameters.Wave[velmora::wrWaveMethod].ZeroUp);
    WhenShown(Is<TFrmWave>, [](QWidget* w) {
        auto* d = static_cast<TFrmWave*>(w);
        EXPECT_FALSE(d->GroupBox1->isVisible());
        EXPECT_EQ(d->RadioGroupZeroCrossMethod->ItemIndex(), 1);
        d->RadioGroupZeroCrossMethod->Buttons[0]->click();
        d->BitBtn1->click();
    });
    EXPECT_TRUE(dlg.ShowFromOtherForm());
    EXPECT_TRUE(dlg.Logic.isOnlySetConditions);
    EXPECT_TRUE(app.AnalysisParameters.Wave[velmora::wrWaveMethod].ZeroUp);
    int shown = -1;
    WhenShown(Is<TFrmWave>, [&shown](QWidget* w) {
        auto* d = static_cast<TFrmWave*>(w);
        shown = d->RadioGroupZeroCrossMethod->ItemIndex();
        d->close();
    });
    dlg.ShowFromOtherForm();
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(prompter.shown.empty());
    // The velocity record starts from its own defaults.
    const numerics::TWaveProcessing& v = app.AnalysisParameters.Wave[velmora::wrWaveVelMethod];
    EXPECT_EQ(v.PeakKind, 1);
    EXPECT_TRUE(v.SetZeroLevel);
    EXPECT_TRUE(v.HmaxOption);
}

TEST_F(WaveApp, UltrasonicGaugeAndExclusiveBoxes) {
    TFrmWave& dlg = *app.Objects.Find<TFrmWave>();
    dlg.Initialize();
    // The first page's two boxes exclude each other.
    EXPECT_TRUE(dlg.CheckBoxCutDeepWaterWave->isChecked());
    dlg.CheckBoxTransferFunc->setChecked(true);
    EXPECT_FALSE(dlg.CheckBoxCutDeepWaterWave->isChecked());
    EXPECT_FALSE(dlg.EditMaxTransferFunc->isHidden());
    dlg.CheckBoxCutDeepWaterWave->setChecked(true);
    EXPECT_FALSE(dlg.CheckBoxTransferFunc->isChecked());
    EXPECT_TRUE(dlg.EditMaxTransferFunc->isHidden());
    // A surface gauge with an item in cm proposes 0.01 and hides the
    // pressure-only controls.
    velmoratest::MainWindowOf(app).Channels().Channel[0].Scale = "cm";
    dlg.ComboBoxInputItem->setCurrentIndex(0);
    dlg.RadioGroupDataType->Buttons[1]->click();
    EXPECT_EQ(dlg.EditPresFactor->text(), QStringLiteral("0.01"));
    EXPECT_EQ(dlg.LabelPresFactor->text(), QStringLiteral("m単位への換算係数:"));
    EXPECT_TRUE(dlg.EditDensity->isHidden());
    EXPECT_TRUE(dlg.CheckBoxCutDeepWaterWave->isHidden());
    dlg.RadioGroupDataType->Buttons[0]->click();
    EXPECT_FALSE(dlg.EditDensity->isHidden());
    EXPECT_EQ(dlg.LabelPresScale->text(), QStringLiteral("水圧の単位"));
}

TEST_F(WaveApp, VelocitySeriesAndTheBatchList) {
    TFrmWave& dlg = *app.Objects.Find<TFrmWave>();
    std::vector<std::string> prompts;
    dlg.InputQuery = [&prompts](const std::string&, const std::string& prompt,
                                const std::string& value) -> std::optional<std::string> {
        prompts.push_back(prompt + "|" + value);
        return value;
    };
    WhenShown(Is<TFrmWave>, [&](QWidget* w) {
        auto* d = static_cast<TFrmWave*>(w);
        d->Edith_pres->setText(QStringLiteral("1"));
        d->Edith_vel->setText(QStringLiteral("0.5"));
        d->RadioGroupOutputVelUnit->Buttons[1]->click();
        d->CheckBoxVelGivenZ->setChecked(true);
        WhenShown(Is<TFrmMemo>, [&](QWidget* m) {
            WhenShown(Is<TFrmItemAssign>, [](QWidget* item) { item->close(); });
            static_cast<TFrmMemo*>(m)->BitBtnOK->click();
        });
        d->BitBtn1->click();
    });
    dlg.ShowFromMain();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], "軌道流速データの項目名を入力して下さい。|u_cal(z=0.5m)");
    velmora::ChannelList& ch = f.Channels();
    ASSERT_EQ(ch.NumberOfChannel, 4);
    EXPECT_EQ(ch.Channel[3].Item, "u_cal(z=0.5m)");
    EXPECT_EQ(ch.Channel[3].Scale, "cm/s");
    EXPECT_NEAR(static_cast<double>(ch.Channel[3].A), 0.1, 1e-7);
    // Display channels include the added result; a batch window's list
    // holds the file's items only.
    dlg.Initialize();
    EXPECT_EQ(dlg.ComboBoxInputItem->count(), 4);
    dlg.ListFileItemsWhile([] { return true; });
    dlg.Initialize();
    EXPECT_EQ(dlg.ComboBoxInputItem->count(), 3);
    EXPECT_EQ(dlg.ComboBoxInputItem->currentText(), QStringLiteral("Pressure"));
}

TEST_F(WaveApp, MissingSampleIsReportedAndTheDialogStaysOpen) {
    velmoratest::SeriesOf(app).DataInt[1][100] = core::ErrCode;
    TFrmWave& dlg = *app.Objects.Find<TFrmWave>();
    bool open = false;
    WhenShown(Is<TFrmWave>, [&](QWidget* w) {
        auto* d = static_cast<TFrmWave*>(w);
        d->BitBtn1->click();
        open = d->isVisible() && d->BitBtn1->isEnabled();
        d->close();
    });
    EXPECT_FALSE(dlg.ShowFromMain());
    EXPECT_TRUE(open);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "欠測値があるため、計算できません。");
}

// A sensor 20 m above the bed and a shift of -20 dbar: the depth stays
// above 0 (the depth check passes) but the mean pressure does not.
TEST_F(WaveApp, MeanPressureNotAboveZeroIsReportedAndTheDialogStaysOpen) {
    TFrmWave& dlg = *app.Objects.Find<TFrmWave>();
    bool open = false;
    WhenShown(Is<TFrmWave>, [&](QWidget* w) {
        auto* d = static_cast<TFrmWave*>(w);
        d->ComboBoxInputItem->setCurrentIndex(1);
        d->Edith_pres->setText(QStringLiteral("20"));
        d->EditPresShift->setText(QStringLiteral("-20"));
        d->BitBtn1->click();
        open = d->isVisible() && d->BitBtn1->isEnabled();
        d->close();
    });
    EXPECT_FALSE(dlg.ShowFromMain());
    EXPECT_TRUE(open);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, unitwave::kMeanPressureNotPositive);
}

// A surface gauge's level about its datum (256 samples of 0.5 s, a 16 s
// wave of 0.3 m) with the height at 0: refused, naming the height field,
// which is in front; typed as 5 m, the report has linear theory's velocity.
TEST_F(WaveApp, SurfaceGaugeAtHeightZeroNamesTheHeightAndFiveMetresReport) {
    WriteOneItem(tmp.Path("level.sdf"), "Level", "m", 0.001f, [](int s) {
        return static_cast<int16_t>(std::lround(300 * std::cos(2 * std::numbers::pi * s * 0.5 / 16)));
    });
    ASSERT_TRUE(f.OpenFile(tmp.Path("level.sdf")));
    TFrmWave& dlg = *app.Objects.Find<TFrmWave>();
    QString report;
    bool infront = false, reported = false;
    WhenShown(Is<TFrmWave>, [&](QWidget* w) {
        auto* dw = static_cast<TFrmWave*>(w);
        dw->RadioGroupDataType->Buttons[1]->click();
        dw->PageControl1->setCurrentIndex(1);
        dw->Edith_pres->setText(QStringLiteral("0"));
        dw->BitBtn1->click();
        infront =
            dw->isVisible() && dw->PageControl1->currentIndex() == 0 && dw->focusWidget() == dw->Edith_pres;
        dw->Edith_pres->selectAll();
        QTest::keyClicks(dw->Edith_pres, QStringLiteral("5"));
        WhenShown(Is<TFrmMemo>, [&](QWidget* m) {
            auto* memo = static_cast<TFrmMemo*>(m);
            report = memo->Memo1->toPlainText();
            reported = true;
            memo->BitBtnOK->click();
        });
        dw->BitBtn1->click();
        if (dw->isVisible()) dw->close();
    });
    dlg.ShowFromMain();
    EXPECT_TRUE(infront);
    ASSERT_TRUE(reported);
    ASSERT_EQ(prompter.shown.size(), 1u);
    const std::string& said = prompter.shown[0].text;
    EXPECT_EQ(said.rfind("水深がゼロまたは負値になりました。\n計算できません。\n", 0), 0u) << said;
    EXPECT_NE(said.find("「水深を求めるための諸量」の「測定点の海底からの高さ(m)」"), std::string::npos)
        << said;
    EXPECT_NE(said.find("超音波式"), std::string::npos) << said;
    // 16 s in 5 m: Ubrms = 0.3 σ / sinh(k h) / √2 at the bed.
    const double sg = 2 * std::numbers::pi / 16, k = numerics::WaveNumber(16, 5, 9.80665);
    const double Ubrms = 0.3 * sg / std::sinh(k * 5) / std::sqrt(2.0);
    // The value after "name = " in the report.
    const auto value = [&report](const char* name) {
        const QString key = QString::fromUtf8(name) + QStringLiteral(" = ");
        const qsizetype at = report.indexOf(key);
        return at < 0 ? -1.0 : report.mid(at + key.size()).section(QLatin1Char(' '), 0, 0).toDouble();
    };
    EXPECT_NEAR(value("Ubrms_cal"), Ubrms, 0.002) << report.toStdString();
    EXPECT_NEAR(value("Hs"), 4 * 0.3 / std::sqrt(2.0), 0.002) << report.toStdString();
}

// A surface gauge 0.5 m above the bed whose troughs pass 0.6 m below the
// mean: the mean depth is 0.5 m, but the trough is below the bed. The
// window, reached through its menu, says so and names the height field,
// as the per-burst run does; the field it names set to 0.7 m, as the
// message advises, the same window reports the waves in 0.7 m of water.
TEST_F(WaveApp, ATroughBelowTheBedIsToldAsSuch) {
    WriteOneItem(tmp.Path("deep_trough.sdf"), "Level", "m", 0.001f, [](int s) {
        return static_cast<int16_t>(std::lround(600 * std::cos(2 * std::numbers::pi * s * 0.5 / 16)));
    });
    ASSERT_TRUE(f.OpenFile(tmp.Path("deep_trough.sdf")));
    bool refused = false;
    QString report;
    WhenShown(Is<TFrmWave>, [&](QWidget* w) {
        auto* dw = static_cast<TFrmWave*>(w);
        dw->RadioGroupDataType->Buttons[1]->click(); // 超音波式
        dw->Edith_pres->setText(QStringLiteral("0.5"));
        dw->BitBtn1->click();
        refused = dw->isVisible();
        if (refused) {
            dw->Edith_pres->selectAll();
            QTest::keyClicks(dw->Edith_pres, QStringLiteral("0.7"));
            WhenShown(Is<TFrmMemo>, [&](QWidget* m) {
                auto* memo = static_cast<TFrmMemo*>(m);
                report = memo->Memo1->toPlainText();
                memo->BitBtnOK->click();
            });
            dw->BitBtn1->click();
        }
        if (dw->isVisible()) dw->close();
    });
    f.Command("WaveDataCmd")->trigger();
    EXPECT_TRUE(refused);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text,
              "水深が記録の最も低い水位でゼロ以下になりました：波の谷が海底より0.1 m下にあります"
              "（「水深を求めるための諸量」の「測定点の海底からの高さ(m)」：0.5 m）。\n計算できません。\n" +
                  unitwave::ShallowDepthAdvice(false, unitwave::kDialogHeightField));
    EXPECT_NE(report.indexOf(QStringLiteral("\n水深：0.7 m（データ 1～256）\n")), -1) << report.toStdString();
    const qsizetype hs = report.indexOf(QStringLiteral("Hs = "));
    ASSERT_GE(hs, 0) << report.toStdString();
    EXPECT_NEAR(report.mid(hs + 5).section(QLatin1Char(' '), 0, 0).toDouble(), 4 * 0.6 / std::sqrt(2.0),
                0.002)
        << report.toStdString();
}

} // namespace

// A fresh dialog names the height as the sensor's height above the bed, for
// both gauges; a gauge chosen from the keyboard (the button checked, not
// clicked) changes the labels and the factor; an ultrasonic gauge's factor
// is not marked for checking, and a pressure in pascals gets its factor.
TEST_F(WaveApp, GaugeChosenFromTheKeyboardAndPascals) {
    TFrmWave& dlg = *app.Objects.Find<TFrmWave>();
    dlg.Initialize();
    EXPECT_EQ(dlg.LabelH_pres->text(), QStringLiteral("測定点の海底からの高さ(m)："));
    dlg.ComboBoxInputItem->setCurrentIndex(2); // psi: marked
    EXPECT_TRUE(dlg.EditPresFactor->styleSheet().contains(QStringLiteral("red")));
    dlg.RadioGroupDataType->Buttons[1]->setChecked(true);
    EXPECT_EQ(dlg.LabelPresFactor->text(), QStringLiteral("m単位への換算係数:"));
    EXPECT_EQ(dlg.EditPresFactor->text(), QStringLiteral("1"));
    EXPECT_FALSE(dlg.EditPresFactor->styleSheet().contains(QStringLiteral("red")));
    EXPECT_TRUE(dlg.EditPresFactor->toolTip().isEmpty());
    EXPECT_TRUE(dlg.EditDensity->isHidden());
    EXPECT_EQ(dlg.LabelH_pres->text(), QStringLiteral("測定点の海底からの高さ(m)："));
    dlg.RadioGroupDataType->Buttons[0]->setChecked(true);
    EXPECT_FALSE(dlg.EditDensity->isHidden());
    velmoratest::MainWindowOf(app).Channels().Channel[2].Scale = "Pa";
    dlg.ComboBoxInputItem->setCurrentIndex(0);
    dlg.ComboBoxInputItem->setCurrentIndex(2);
    EXPECT_EQ(dlg.EditPresFactor->text(), QStringLiteral("0.010197"));
    EXPECT_FALSE(dlg.EditPresFactor->styleSheet().contains(QStringLiteral("red")));
    EXPECT_EQ(dlg.LabelH_pres->text(), QStringLiteral("測定点の海底からの高さ(m)："));
}

// The factor follows the file shown each time the dialog comes up through
// the menu, and a factor the user typed for the same unit stays; batch work
// that does not show the dialog gets the factor of the file shown too.
TEST_F(WaveApp, FactorFollowsTheShownFilesUnit) {
    TFrmWave& dlg = *app.Objects.Find<TFrmWave>();
    QAction* cmd = f.Command("WaveDataCmd");
    ASSERT_NE(cmd, nullptr);
    const std::string kpa = tmp.Path("kpa.sdf"), cm = tmp.Path("cm.sdf"), cm2 = tmp.Path("cm2.sdf");
    WritePressure(kpa, "kPa");
    WritePressure(cm, "cm");
    WritePressure(cm2, "cm");
    struct Step {
        const std::string* file;
        QString want;
        bool red;
        QString type; // typed into the factor before closing
    };
    const Step steps[] = {
        {&kpa, QStringLiteral("10.197"), false, QString()},
        {&cm, QStringLiteral("1"), true, QStringLiteral("2.5")},
        {&cm2, QStringLiteral("2.5"), true, QString()}, // typed for cm: stays
        {&kpa, QStringLiteral("10.197"), false, QString()},
    };
    for (const Step& c : steps) {
        ASSERT_TRUE(f.OpenFile(*c.file));
        // Before the dialog is shown, as a batch window would use it.
        EXPECT_EQ(dlg.Logic.Settings.EditPresFactor.Text(), c.want.toStdString()) << *c.file;
        bool seen = false;
        WhenShown(Is<TFrmWave>, [&](QWidget* w) {
            auto* d = static_cast<TFrmWave*>(w);
            seen = true;
            EXPECT_EQ(d->EditPresFactor->text(), c.want) << *c.file;
            EXPECT_EQ(d->EditPresFactor->styleSheet().contains(QStringLiteral("red")), c.red) << *c.file;
            if (!c.type.isEmpty()) {
                d->EditPresFactor->selectAll();
                QTest::keyClicks(d->EditPresFactor, c.type);
            }
            d->close();
        });
        cmd->trigger();
        ASSERT_TRUE(seen) << *c.file;
    }
    EXPECT_TRUE(prompter.shown.empty());
}

// The recorded pressure bursts (Pa, 10 Hz, sensor 0.05 m above the bed)
// through the menu with the dialog's defaults: the peak period from the
// maximum-entropy spectrum is the library's for the first burst (2.88 s, as
// the per-burst run gives it) and lies within a tenth of the transform's.
TEST_F(WaveApp, MemPeakOfARecordedBurstIsTheLibrarys) {
    ASSERT_TRUE(f.OpenFile(REAL_BURSTS_SDF));
    QAction* cmd = f.Command("WaveDataCmd");
    ASSERT_NE(cmd, nullptr);
    std::map<int, std::string> tp;
    for (int method : {0, 1}) {
        bool seen = false;
        WhenShown(Is<TFrmWave>, [&](QWidget* w) {
            auto* d = static_cast<TFrmWave*>(w);
            seen = true;
            EXPECT_EQ(d->EditPresFactor->text(), QStringLiteral("0.010197"));
            EXPECT_TRUE(d->CheckBoxCutDeepWaterWave->isChecked());
            d->Edith_pres->setText(QStringLiteral("0.05"));
            d->RadioGroupTpSpectrum->Buttons[method]->click();
            d->EditTmin->setText(QStringLiteral("0.2"));
            d->EditTmax->setText(QStringLiteral("1024"));
            d->EditNT_MEM->setText(QStringLiteral("5120"));
            WhenShown(Is<TFrmMemo>, [&](QWidget* m) {
                auto* memo = static_cast<TFrmMemo*>(m);
                const std::string report = memo->Memo1->toPlainText().toStdString();
                const std::size_t at = report.find("Tp = ");
                if (at != std::string::npos)
                    tp[method] = report.substr(at + 5, report.find('\n', at) - at - 5);
                memo->close();
            });
            d->BitBtn1->click();
        });
        cmd->trigger();
        ASSERT_TRUE(seen);
    }
    ASSERT_EQ(tp.size(), 2u);
    EXPECT_EQ(tp[1], "2.88 s");
    const double dft = std::stod(tp[0]), mem = std::stod(tp[1]);
    EXPECT_NEAR(mem, dft, 0.1 * dft) << tp[0] << " " << tp[1];
}
