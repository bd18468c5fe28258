// The per-burst batch analysis inside Velmora9, reached through the real
// menu: the dialog follows the shown file, "計算" writes the statistics
// file, and the answer to the last question shows it or reloads the file
// shown before.
#include "analysis/main/testing/VelmoraInTempDir.h"
#include "analysis/methods/ContAna/TFrmContAna.h"
#include "analysis/numerics/LinearWave.h"
#include "core/FileReplace.h"
#include "core/SDFdata.h"
#include "platform/testing/ModalAnswer.h"

#include "core/ui/Controls.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

using velmora::TForm1;

namespace {

struct ContAnaApp : ::testing::Test, velmoratest::VelmoraInTempDir {
    ContAnaApp() : VelmoraInTempDir("velmora-contana", core::mrYes) {}
    std::string input;

    void SetUp() override {
        testfiles::Series series;
        series.NS = 16;
        series.Iteration = 3;
        series.BurstInterval = 10;
        series.BurstUnit = 3; // min
        series.Items = {"Temp", "Vel_x"};
        series.Units = {"degC", "cm/s"};
        series.A = {0.01f, 0.1f};
        series.B = {0.0f, 0.0f};
        series.Raw = [](int b, int c, int q) {
            return static_cast<int16_t>(c == 0 ? 1000 * (b + 1) + q : 5);
        };
        ASSERT_TRUE(WriteAndOpen("obs.sdf", series));
        input = path;
    }

    // Opens the dialog through its menu command, checks the first item's
    // mean and runs; returns whether the dialog saw a run end.
    void RunFromMenu() {
        bool seen = false;
        WhenShown(Is<TFrmContAna>, [&](QWidget* w) {
            auto* d = static_cast<TFrmContAna*>(w);
            seen = true;
            // The dialog follows the shown file.
            EXPECT_EQ(d->EditFileName->text().toStdString(), tmp.Path("obs-sts.sdf"));
            EXPECT_EQ(d->EditLastData->text(), QStringLiteral("16"));
            EXPECT_EQ(d->EditFirstTime->text(), QStringLiteral("2023/03/15 00:00:00"));
            EXPECT_EQ(d->EditLastTime->text(), QStringLiteral("2023/03/15 00:20:00"));
            ASSERT_EQ(d->CheckListBoxItem->count(), 20);
            EXPECT_EQ(d->CheckListBoxItem->item(0)->text(), QStringLiteral("Tempの平均(mean)"));
            // "Vel_x" alone: proposed as the north component, one dimension.
            EXPECT_EQ(d->RadioGroupDim->ItemIndex(), 0);
            d->CheckListBoxItem->item(0)->setCheckState(Qt::Checked);
            d->CheckListBoxItem->item(1)->setCheckState(Qt::Checked);
            QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
            EXPECT_EQ(d->StatusPanels[0]->text(), QStringLiteral("終了"));
            EXPECT_EQ(d->StatusPanels[1]->text(), QStringLiteral("3/3"));
        });
        f.Command("ContAnaCmd")->trigger();
        EXPECT_TRUE(seen);
    }
};

TEST_F(ContAnaApp, TheCommandIsOnForAFileOfManyBursts) {
    EXPECT_TRUE(f.Command("ContAnaCmd")->isEnabled());
}

TEST_F(ContAnaApp, YesShowsTheStatisticsFile) {
    prompter.Answer(core::mrYes);
    RunFromMenu();
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().text, "解析結果は3サンプル（解析したバーストにつき1サンプル）です。\n"
                                          "出力ファイルに1バーストを保存しました。\n" +
                                              tmp.Path("obs-sts.sdf") + "\n保存した結果をみますか。");
    EXPECT_EQ(prompter.shown.back().buttons, core::Buttons::YesNo);
    const core::SDFdata& d = velmoratest::SeriesOf(app);
    EXPECT_EQ(f.InputFile, tmp.Path("obs-sts.sdf"));
    EXPECT_EQ(d.SDFfile, tmp.Path("obs-sts.sdf"));
    ASSERT_EQ(d.Nch, 2);
    EXPECT_EQ(d.NS, 3);
    EXPECT_EQ(d.DT, 10);
    EXPECT_EQ(d.ChItem[0], "Mean Temp");
    EXPECT_EQ(d.ChItem[1], "Max Temp");
    EXPECT_NEAR(d.Value(0, 2), 30.075, 0.006); // stored with A 0.01
    EXPECT_NEAR(d.Value(1, 0), 10.15, 1e-4);
    // The dialog now offers the statistics file's own items.
    EXPECT_EQ(app.Objects.Find<TFrmContAna>()->CheckListBoxItem->item(0)->text(),
              QStringLiteral("Mean Tempの平均(mean)"));
}

TEST_F(ContAnaApp, NoReloadsThePreviousFile) {
    prompter.Answer(core::mrNo);
    RunFromMenu();
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().text, "解析結果は3サンプル（解析したバーストにつき1サンプル）です。\n"
                                          "出力ファイルに1バーストを保存しました。\n" +
                                              tmp.Path("obs-sts.sdf") + "\n保存した結果をみますか。");
    const core::SDFdata& d = velmoratest::SeriesOf(app);
    EXPECT_EQ(d.SDFfile, input);
    EXPECT_EQ(d.NS, 16);
    EXPECT_EQ(d.ChItem[0], "Temp");
    // The shown burst, not the last one the run read.
    EXPECT_EQ(d.DataInt[0][0], 1000);
    EXPECT_TRUE(core::FileExists(tmp.Path("obs-sts.sdf")));
}

// An output of the chosen name exists: the question names it once, and
// "No" runs nothing and leaves the older file as it was, byte for byte.
TEST_F(ContAnaApp, TheOverwriteQuestionNamesTheFileAndNoKeepsIt) {
    const std::string output = tmp.Path("obs-sts.sdf");
    const std::string older = "an older statistics file\r\n";
    testfiles::WriteAll(output, older);
    bool seen = false;
    WhenShown(Is<TFrmContAna>, [&](QWidget* w) {
        auto* d = static_cast<TFrmContAna*>(w);
        seen = true;
        d->CheckListBoxItem->item(0)->setCheckState(Qt::Checked);
        prompter.Answer(core::mrNo); // keep the older file
        QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
        EXPECT_TRUE(d->isVisible()) << "the dialog closed on No";
        d->close();
    });
    f.Command("ContAnaCmd")->trigger();
    ASSERT_TRUE(seen);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "同名のファイルが存在します。\n上書きしてよろしいですか。\n" + output);
    EXPECT_EQ(prompter.shown[0].buttons, core::Buttons::YesNo);
    EXPECT_EQ(testfiles::ReadAll(output), older);
}

// The statistics file saved over the shown file itself (the overwrite
// agreed, the result not asked to be shown): the window takes the new
// file in, so that no burst of the old header is read from it.
TEST_F(ContAnaApp, AResultSavedOverTheShownFileIsShownAnew) {
    bool seen = false;
    WhenShown(Is<TFrmContAna>, [&](QWidget* w) {
        auto* d = static_cast<TFrmContAna*>(w);
        seen = true;
        d->EditFileName->setText(QString::fromStdString(input));
        d->CheckListBoxItem->item(0)->setCheckState(Qt::Checked);
        prompter.Answer(core::mrYes); // replace the older file
        prompter.Answer(core::mrNo);  // do not show the result
        QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
    });
    f.Command("ContAnaCmd")->trigger();
    ASSERT_TRUE(seen);
    const core::SDFdata& d = velmoratest::SeriesOf(app);
    EXPECT_EQ(d.Iteration, 1);
    EXPECT_EQ(d.NS, 3);
    EXPECT_EQ(d.ChItem[0], "Mean Temp");
    EXPECT_EQ(f.InputFile, input);
    prompter.shown.clear();
    QTest::mouseClick(f.BitBtnForward, Qt::LeftButton);
    for (const auto& m : prompter.shown)
        EXPECT_EQ(m.text.find("以後のデータがありません"), std::string::npos) << m.text;
}

// Nothing to compute: the message names where the items are chosen, and
// the dialog stays open on the item page with its list in focus.
TEST_F(ContAnaApp, NothingSelectedKeepsTheDialogOpenOnTheItemList) {
    bool seen = false;
    WhenShown(Is<TFrmContAna>, [&](QWidget* w) {
        auto* d = static_cast<TFrmContAna*>(w);
        seen = true;
        d->PageControl1->setCurrentIndex(0); // the output page in front
        QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->PageControl1->tabText(d->PageControl1->currentIndex()), QStringLiteral("記録項目"));
        EXPECT_EQ(d->focusWidget(), d->CheckListBoxItem); // the window itself may not be active yet
        d->BitBtn2->click();
    });
    f.Command("ContAnaCmd")->trigger();
    EXPECT_TRUE(seen);
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().text.rfind("計算項目が選択されていません。\n「記録項目」", 0), 0u)
        << prompter.shown.back().text;
    EXPECT_FALSE(core::FileExists(tmp.Path("obs-sts.sdf")));
}

// A field that holds no number is named, and its page comes to the front
// with the field in focus, the output page having been in front.
TEST_F(ContAnaApp, ANonNumberNamesItsFieldAndShowsIt) {
    bool seen = false;
    WhenShown(Is<TFrmContAna>, [&](QWidget* w) {
        auto* d = static_cast<TFrmContAna*>(w);
        seen = true;
        ASSERT_GT(d->CheckListBoxPresToWave->count(), 0);
        d->CheckListBoxPresToWave->item(0)->setCheckState(Qt::Checked);
        d->Edith_pres->setText("abc");
        d->PageControl1->setCurrentIndex(0);
        QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->PageControl1->tabText(d->PageControl1->currentIndex()), QStringLiteral("波高ﾃﾞｰﾀ処理"));
        EXPECT_EQ(d->focusWidget(), d->Edith_pres);
        d->BitBtn2->click();
    });
    f.Command("ContAnaCmd")->trigger();
    EXPECT_TRUE(seen);
    ASSERT_FALSE(prompter.shown.empty());
    const std::string& text = prompter.shown.back().text;
    EXPECT_NE(text.find("「海底からのセンサーの高さ(m)」"), std::string::npos) << text;
    EXPECT_NE(text.find("'abc'"), std::string::npos) << text;
    EXPECT_FALSE(core::FileExists(tmp.Path("obs-sts.sdf")));
}

// 全選択 acts on the list of the page in front; on the output page, which
// has none, it is off rather than pressed to no effect.
TEST_F(ContAnaApp, SelectAllActsOnTheListShownAndIsOffWithoutOne) {
    bool seen = false;
    WhenShown(Is<TFrmContAna>, [&](QWidget* w) {
        auto* d = static_cast<TFrmContAna*>(w);
        seen = true;
        EXPECT_EQ(d->PageControl1->currentIndex(), 0); // 出力
        EXPECT_FALSE(d->ButtonAllSelected->isEnabled());
        d->PageControl1->setCurrentIndex(d->PageControl1->indexOf(d->CheckListBoxItem->parentWidget()));
        EXPECT_TRUE(d->ButtonAllSelected->isEnabled());
        d->ButtonAllSelected->click();
        int checked = 0;
        for (int i = 0; i < d->CheckListBoxItem->count(); ++i)
            checked += d->CheckListBoxItem->item(i)->checkState() == Qt::Checked ? 1 : 0;
        EXPECT_GT(checked, 0);
        d->ButtonClear->click();
        for (int i = 0; i < d->CheckListBoxItem->count(); ++i)
            EXPECT_EQ(d->CheckListBoxItem->item(i)->checkState(), Qt::Unchecked) << i;
        d->PageControl1->setCurrentIndex(0);
        EXPECT_FALSE(d->ButtonClear->isEnabled());
        d->BitBtn2->click();
    });
    f.Command("ContAnaCmd")->trigger();
    EXPECT_TRUE(seen);
}

// Typed values survive the check-list buttons and reach the run: the
// output name, the first sample, the period's coefficient and the sensor
// height typed first, then "全選択" and "クリア" pressed on the items page.
TEST_F(ContAnaApp, TypedValuesSurviveTheCheckListButtons) {
    prompter.Answer(core::mrYes); // show the result
    const std::string chosen = tmp.Path("chosen-name.sdf");
    bool seen = false;
    WhenShown(Is<TFrmContAna>, [&](QWidget* w) {
        auto* d = static_cast<TFrmContAna*>(w);
        seen = true;
        const auto typeInto = [](QLineEdit* e, const QString& text) {
            e->selectAll();
            QTest::keyClicks(e, text);
        };
        typeInto(d->EditFileName, QString::fromStdString(chosen));
        typeInto(d->EditFirstData, QStringLiteral("3"));
        typeInto(d->EditPeriodCoefA, QStringLiteral("0.002"));
        typeInto(d->Ediths, QStringLiteral("0.05"));
        for (int t = 0; t < d->PageControl1->count(); ++t)
            if (d->PageControl1->tabText(t) == QStringLiteral("記録項目"))
                d->PageControl1->setCurrentIndex(t);
        ASSERT_TRUE(d->PageControl1->currentWidget()->isAncestorOf(d->CheckListBoxItem));
        for (QPushButton* b : {d->ButtonClear, d->ButtonAllSelected}) {
            QTest::mouseClick(b, Qt::LeftButton);
            EXPECT_EQ(d->EditFileName->text().toStdString(), chosen) << b->text().toStdString();
            EXPECT_EQ(d->EditFirstData->text(), QStringLiteral("3"));
            EXPECT_EQ(d->EditPeriodCoefA->text(), QStringLiteral("0.002"));
            EXPECT_EQ(d->Ediths->text(), QStringLiteral("0.05"));
        }
        EXPECT_EQ(d->CheckListBoxItem->item(0)->checkState(), Qt::Checked);
        QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
        EXPECT_EQ(d->StatusPanels[0]->text(), QStringLiteral("終了"));
    });
    f.Command("ContAnaCmd")->trigger();
    ASSERT_TRUE(seen);
    EXPECT_TRUE(core::FileExists(chosen));
    EXPECT_FALSE(core::FileExists(tmp.Path("obs-sts.sdf"))) << "nothing beside the input";
    const core::SDFdata& d = velmoratest::SeriesOf(app);
    EXPECT_EQ(d.SDFfile, chosen);
    ASSERT_GE(d.Nch, 1);
    EXPECT_EQ(d.ChItem[0], "Mean Temp");
    // Samples 3..16 of the first burst: 10.02 .. 10.15.
    EXPECT_NEAR(d.Value(0, 0), 10.085, 0.006);
}

} // namespace

// A record of four bursts whose pressure is below the air's in two: the run
// through the window says once how many bursts it could not compute.
TEST_F(ContAnaApp, BurstsWithoutWaterAboveTheGaugeAreToldOnceAtTheEnd) {
    testfiles::Series s;
    s.NS = 512;
    s.DT = 500;
    s.SampUnit = 1;
    s.Iteration = 4;
    s.Items = {"Pressure"};
    s.Units = {"dbar"};
    s.A = {0.0001f};
    s.B = {0.0f};
    s.Raw = [](int b, int, int q) {
        const double head = (b == 1 || b == 2 ? -1.0 : 2.0) + 0.3 * std::cos(q * 0.3);
        return static_cast<int16_t>(std::lround(head / 0.0001));
    };
    ASSERT_TRUE(WriteAndOpen("dry.sdf", s));
    prompter.shown.clear();
    bool seen = false;
    WhenShown(Is<TFrmContAna>, [&](QWidget* w) {
        auto* d = static_cast<TFrmContAna*>(w);
        seen = true;
        d->ComboBoxWaveItem->setCurrentIndex(0);
        d->CheckListBoxPresToWave->item(2)->setCheckState(Qt::Checked);
        QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
        if (d->isVisible()) d->BitBtn2->click();
    });
    f.Command("ContAnaCmd")->trigger();
    EXPECT_TRUE(seen);
    int told = 0;
    for (const auto& m : prompter.shown)
        if (m.text.rfind("2バーストは計算できませんでした。", 0) == 0) ++told;
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(core::FileExists(tmp.Path("dry-sts.sdf")));
}

namespace {

// Two bursts of a water-level record about its datum (m, 0.5 s samples): a
// 10.24 s wave of 0.3 m amplitude.
testfiles::Series LevelAboutItsDatum() {
    testfiles::Series s;
    s.NS = 512;
    s.DT = 500;
    s.SampUnit = 1;
    s.Iteration = 2;
    s.Items = {"Level"};
    s.Units = {"m"};
    s.A = {0.0001f};
    s.B = {0.0f};
    s.Raw = [](int, int, int q) {
        return static_cast<int16_t>(
            std::lround(0.3 * std::cos(2 * std::numbers::pi * q * 0.5 / 10.24) / 0.0001));
    };
    return s;
}

// One run of the dialog on the surface gauge's Hm0 and Urms_cal with the
// sensor height typed as given.
void RunSurfaceGauge(ContAnaApp& t, const QString& height) {
    bool seen = false;
    WhenShown(Is<TFrmContAna>, [&](QWidget* w) {
        auto* d = static_cast<TFrmContAna*>(w);
        seen = true;
        d->PageControl1->setCurrentIndex(d->PageControl1->indexOf(d->CheckListBoxPresToWave->parentWidget()));
        d->RadioGroupDataType->Buttons[1]->click();                      // 超音波式
        d->CheckListBoxPresToWave->item(2)->setCheckState(Qt::Checked);  // Hm0
        d->CheckListBoxPresToWave->item(16)->setCheckState(Qt::Checked); // Urms_cal
        d->Edith_pres->selectAll();
        QTest::keyClicks(d->Edith_pres, height);
        QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
        if (d->isVisible()) d->BitBtn2->click();
    });
    t.f.Command("ContAnaCmd")->trigger();
    EXPECT_TRUE(seen);
}

} // namespace

// The water-level record with a surface gauge and the height at 0, as a
// fresh dialog has it: Hm0 is written, the velocities are not, and the run
// names the height field; set to 5 m as told, the velocities are linear
// theory's in 5 m of water.
TEST_F(ContAnaApp, SurfaceGaugeFollowsItsDepthAndTheMessageNamesTheHeight) {
    ASSERT_TRUE(WriteAndOpen("level.sdf", LevelAboutItsDatum()));
    const std::string out = tmp.Path("level-sts.sdf");
    const double Hm0 = 4 * 0.3 / std::sqrt(2.0);
    prompter.shown.clear();
    prompter.Answer(core::mrOk); // the warning
    prompter.Answer(core::mrNo); // not the result: the record again
    RunSurfaceGauge(*this, QStringLiteral("0"));
    std::string told;
    for (const auto& m : prompter.shown)
        if (m.text.find("計算できませんでした") != std::string::npos) told += m.text;
    EXPECT_EQ(told.rfind("2バーストは軌道流速を計算できませんでした。", 0), 0u) << told;
    EXPECT_NE(told.find("「波高ﾃﾞｰﾀ処理」の「海底からのセンサーの高さ(m)」"), std::string::npos) << told;
    EXPECT_NE(told.find("超音波式"), std::string::npos) << told;
    EXPECT_EQ(told.find("水圧"), std::string::npos) << told;
    {
        core::SDFdata o;
        ASSERT_TRUE(testfiles::OpenSeries(o, out));
        o.ReserveMemArea();
        ASSERT_TRUE(o.LoadSDFData(0));
        ASSERT_EQ(o.Nch, 2);
        ASSERT_EQ(o.NS, 2);
        for (int b = 0; b < 2; ++b) {
            EXPECT_NEAR(o.Value(0, b), Hm0, 0.01 * Hm0);
            EXPECT_EQ(o.DataInt[1][static_cast<std::size_t>(b)], core::ErrCode) << b;
        }
    }
    EXPECT_EQ(velmoratest::SeriesOf(app).SDFfile, path);

    prompter.shown.clear();
    prompter.Answer(core::mrYes); // overwrite
    prompter.Answer(core::mrYes); // show the result
    RunSurfaceGauge(*this, QStringLiteral("5"));
    for (const auto& m : prompter.shown)
        EXPECT_EQ(m.text.find("計算できませんでした"), std::string::npos) << m.text;
    const core::SDFdata& o = velmoratest::SeriesOf(app);
    ASSERT_EQ(o.SDFfile, out);
    ASSERT_EQ(o.Nch, 2);
    const double s = 2 * std::numbers::pi / 10.24, k = numerics::WaveNumber(10.24, 5, 9.80665);
    const double Urms = 0.3 * s / std::sinh(k * 5) / std::sqrt(2.0);
    for (int b = 0; b < 2; ++b) {
        EXPECT_NEAR(o.Value(0, b), Hm0, 0.01 * Hm0);
        EXPECT_NEAR(o.Value(1, b), Urms, 0.01 * Urms);
    }
}

namespace {

// Every item the run writes of a wave gauge, by its column's name, and the
// name the wave window's result gives the same value.
struct SameValue {
    const char* column;
    const char* shown;
};
constexpr SameValue kEveryGaugeItem[] = {
    {"dmean", "水深"},
    {"Hrms", "Hrms"},
    {"Hm0", "Hs"},
    {"Tav", "Tav"},
    {"Tz", "Tz"},
    {"Te", "Te"},
    {"Tp", "Tp"},
    {"Nw", "Nw"},
    {"Hmean", "Hmean"},
    {"Tmean", "Tmean"},
    {"H1/3", "H1/3"},
    {"T1/3", "T1/3"},
    {"H1/10", "H1/10"},
    {"T1/10", "T1/10"},
    {"Hmax", "Hmax"},
    {"Tmax", "Tmax"},
    {"urms_cal", "Ubrms_cal"},
    {"Um_cal", "Ubm_cal"},
    {"Us_cal", "Us_cal"},
    {"Upp1/3_cal", "Upp1/3_cal"},
    {"Upp1/3_c_cal", "Upp1/3_c_cal"},
    {"Uppmax_cal", "Uppmax_cal"},
    {"Uppmax_c_cal", "Uppmax_c_cal"},
    {"Ucmax_cal", "Ucmax_cal"},
    {"Utmin_cal", "Utmin_cal"},
    {"Tu_max_cal", "Tu_max_cal"},
    {"Tu_pp_max_cal", "Tu_pp_max_cal"},
    {"Tu_zp_max_cal", "Tu_zp_max_cal"},
    {"tc_Hmax", "st_Hmax"},
    {"tc_Uppmax", "st_Uppmax"},
};

// The values of the wave window's result as it writes them ("Hs = 0.338 m",
// "水深：1.025 m（データ 1～10240）"), by name, each the text of its number.
std::map<std::string, std::string> ShownValues(const std::string& report) {
    std::map<std::string, std::string> values;
    const auto number = [](const std::string& s) { return s.substr(0, s.find_first_of(" （")); };
    std::string line;
    std::istringstream in(report);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("水深：", 0) == 0) values["水深"] = number(line.substr(std::string("水深：").size()));
        for (std::size_t from = 0; from < line.size();) {
            const std::size_t end = std::min(line.find(", ", from), line.size());
            const std::string part = line.substr(from, end - from);
            if (const std::size_t eq = part.find(" = "); eq != std::string::npos)
                values[part.substr(0, eq)] = number(part.substr(eq + 3));
            from = end + 2;
        }
    }
    return values;
}

// Half a unit in the last digit a number's text gives.
double HalfLastDigit(const std::string& text) {
    const std::size_t point = text.find('.');
    const int decimals = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
    return 0.5 * std::pow(10.0, -decimals);
}

// The per-burst run, its 詳細 page never opened, with every gauge item of
// the recorded `file` (the gauge's kind and its height as typed), and then
// the wave window, reached through its menu on each burst with the same
// kind and height: every column of the run holds for each burst the value
// the window shows, within the digits it writes and the file's step.
void RunAndWindowGiveOneAnswer(ContAnaApp& t, const std::string& file, const QString& gauge,
                               const QString& height, int bursts) {
    ASSERT_TRUE(t.f.OpenFile(file));
    bool seen = false;
    WhenShown(Is<TFrmContAna>, [&](QWidget* w) {
        auto* d = static_cast<TFrmContAna*>(w);
        seen = true;
        d->PageControl1->setCurrentIndex(d->PageControl1->indexOf(d->CheckListBoxPresToWave->parentWidget()));
        d->ComboBoxWaveItem->setCurrentIndex(0);
        for (QRadioButton* b : d->RadioGroupDataType->Buttons)
            if (b->text() == gauge) b->click();
        for (int i = 0; i < d->CheckListBoxPresToWave->count(); ++i)
            d->CheckListBoxPresToWave->item(i)->setCheckState(Qt::Checked);
        d->Edith_pres->selectAll();
        QTest::keyClicks(d->Edith_pres, height);
        QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
        if (d->isVisible()) d->BitBtn2->click();
    });
    t.f.Command("ContAnaCmd")->trigger(); // Yes to every question: the result is shown
    ASSERT_TRUE(seen);
    const core::SDFdata& run = velmoratest::SeriesOf(t.app);
    // The result shown is the run's file beside the record.
    ASSERT_EQ(run.SDFfile, file.substr(0, file.rfind('.')) + "-sts.sdf");
    constexpr int columns = static_cast<int>(std::size(kEveryGaugeItem));
    ASSERT_EQ(run.Nch, columns);
    ASSERT_EQ(run.NS, bursts);
    std::vector<std::vector<double>> written(static_cast<std::size_t>(bursts));
    std::vector<double> step;
    for (int c = 0; c < columns; ++c) {
        EXPECT_EQ(run.ChItem[static_cast<std::size_t>(c)], kEveryGaugeItem[c].column);
        step.push_back(std::fabs(run.A[static_cast<std::size_t>(c)]));
        for (int b = 0; b < bursts; ++b)
            written[static_cast<std::size_t>(b)].push_back(run.Value(c, b));
    }

    ASSERT_TRUE(t.f.OpenFile(file));
    for (int b = 0; b < bursts; ++b) {
        SCOPED_TRACE("burst " + std::to_string(b + 1));
        t.f.ScrollBar1->setValue(b);
        ASSERT_EQ(t.f.iRec_prev, b);
        std::string report;
        WhenShown([](QWidget* w) { return w->objectName() == "FrmWave"; },
                  [&](QWidget* w) {
                      for (QRadioButton* r : w->findChildren<QRadioButton*>())
                          if (r->text() == gauge) r->click();
                      auto* field = w->findChild<QLineEdit*>("Edith_pres");
                      ASSERT_NE(field, nullptr);
                      field->setText(height);
                      WhenShown([](QWidget* m) { return m->objectName() == "FrmMemo"; },
                                [&](QWidget* m) {
                                    if (auto* text = m->findChild<QPlainTextEdit*>())
                                        report = text->toPlainText().toStdString();
                                    m->close();
                                });
                      if (auto* ok = w->findChild<QPushButton*>("BitBtn1")) ok->click();
                      if (w->isVisible()) w->close();
                  });
        t.f.Command("WaveDataCmd")->trigger();
        const std::map<std::string, std::string> shown = ShownValues(report);
        for (int c = 0; c < columns; ++c) {
            const SameValue& v = kEveryGaugeItem[c];
            const auto it = shown.find(v.shown);
            ASSERT_NE(it, shown.end()) << v.shown << "\n" << report;
            const double value = std::stod(it->second);
            const double in = written[static_cast<std::size_t>(b)][static_cast<std::size_t>(c)];
            EXPECT_NEAR(in, value, HalfLastDigit(it->second) + step[static_cast<std::size_t>(c)] / 2 + 1e-9)
                << v.column << " / " << v.shown << "\n"
                << report;
        }
    }
}

} // namespace

// The recorded pressure bursts (10 Hz, the sensor 0.05 m above the bed):
// the per-burst run, its 詳細 page never opened, and the wave window on each
// burst with the same height give one answer per burst in every column, Tp
// too (the run smooths the spectrum over the 7 points the page and the
// window show).
TEST_F(ContAnaApp, RunAndWaveWindowGiveOneAnswerPerRecordedBurst) {
    const std::string file = tmp.Path("bursts.sdf");
    std::filesystem::copy_file(REAL_BURSTS_SDF, file);
    RunAndWindowGiveOneAnswer(*this, file, QStringLiteral("水圧式"), QStringLiteral("0.05"), 5);
}

// The recorded water level (2 Hz, a surface gauge; its lowest trough 0.69 m
// below the mean) with the gauge 1.5 m above the bed: the same in every
// column for each of its bursts.
TEST_F(ContAnaApp, RunAndWaveWindowGiveOneAnswerPerRecordedSurfaceBurst) {
    const std::string file = tmp.Path("level.sdf");
    std::filesystem::copy_file(REAL_LEVEL_SDF, file);
    RunAndWindowGiveOneAnswer(*this, file, QStringLiteral("超音波式"), QStringLiteral("1.5"), 5);
}
