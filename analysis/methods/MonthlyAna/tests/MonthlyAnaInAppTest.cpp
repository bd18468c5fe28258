// The period-statistics window inside Velmora9, reached through the real
// menu command on three years of daily water temperatures.
#include "analysis/main/testing/VelmoraInTempDir.h"
#include "analysis/methods/MonthlyAna/TFrmMonthlyAna.h"
#include "platform/testing/ModalAnswer.h"

#include "core/Cp932.h"
#include "core/DateTime.h"
#include "core/FileReplace.h"
#include "core/TimeUnits.h"
#include "core/ui/Controls.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <cstdlib>

using velmora::TForm1;

namespace {

struct MonthlyInApp : ::testing::Test, velmoratest::VelmoraInTempDir {
    MonthlyInApp() : VelmoraInTempDir("velmora-monthly") {}
    std::string csv = tmp.Path("out.csv");

    void SetUp() override {
        // Daily values from 2019-01-01 for 3 years: 10 + month + year/2 °C
        // (0.1 °C steps); February 2020 and every December missing.
        testfiles::Series s;
        s.Start = core::EncodeDateTime(2019, 1, 1);
        s.NS = 365 + 366 + 365;
        s.DT = 1;
        s.SampUnit = 5; // days
        s.Items = {"水温"};
        s.Units = {"C"};
        s.A = {0.1f};
        s.B = {0.0f};
        s.Raw = [start = s.Start](int, int, int q) {
            const core::DateTimeParts p = core::DecodeDateTime(start + q);
            if (p.month == 12 || (p.year == 2020 && p.month == 2)) return core::ErrCode;
            return static_cast<int16_t>(100 + 10 * p.month + 5 * (p.year - 2019));
        };
        ASSERT_TRUE(WriteAndOpen("temp.sdf", s));
    }
    void TearDown() override { app.Objects.Find<TFrmMonthlyAna>()->close(); }

    TFrmMonthlyAna& Open() {
        QAction* cmd = f.Command("MonthlyAnaCmd");
        EXPECT_TRUE(cmd->isEnabled());
        cmd->trigger();
        TFrmMonthlyAna& w = *app.Objects.Find<TFrmMonthlyAna>();
        EXPECT_TRUE(w.isVisible());
        EXPECT_FALSE(w.isModal());
        return w;
    }
    static void Check(QListWidget* list, int row, bool on) {
        list->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
};

TEST_F(MonthlyInApp, MonthlyNormalMeansWithErrorBarsAndCsv) {
    TFrmMonthlyAna& w = Open();
    EXPECT_EQ(w.CheckListBox1->item(0)->text(), "水温");
    EXPECT_EQ(w.EditFirstTime->text(), "2019/01/01 00:00:00 000");
    EXPECT_EQ(w.EditLastTime->text(), "2021/12/31 00:00:00 000");
    // Normal values: the unit moves from year to month; SD is not offered.
    EXPECT_EQ(w.RadioGroupTimeUnit->ItemIndex(), monthlyana::puMonth);
    EXPECT_FALSE(w.RadioGroupTimeUnit->Buttons[monthlyana::puYear]->isEnabled());
    EXPECT_FALSE(w.CheckListBoxCalItems->item(monthlyana::stSD)->flags() & Qt::ItemIsEnabled);

    Check(w.CheckListBoxCalItems, monthlyana::stMean, true);
    w.CheckBoxFLOutput->setChecked(true);
    w.EditFLOutput->setText(QString::fromStdString(csv));
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);

    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "計算結果を保存しました。\n" + csv);
    std::string expect = "Month,Mean[水温] (C),-SD,SD\r\n1,11.5,-0.5,0.5\r\n2,12.5,-0.70711,0.70711\r\n";
    for (int m = 3; m <= 11; ++m)
        expect += std::to_string(m) + "," + std::to_string(10 + m) + ".5,-0.5,0.5\r\n";
    expect += "12,=,=,=\r\n";
    EXPECT_EQ(testfiles::ReadAll(csv), core::Utf8ToCp932(expect));

    ASSERT_EQ(w.ArrayOfChart.size(), 1u);
    EXPECT_TRUE(w.isReadyGraph);
    ASSERT_NE(w.ArrayOfBars[0], nullptr);
    EXPECT_EQ(w.ArrayOfBars[0]->dataCount(), 11);
    EXPECT_EQ(w.ArrayOfSeries[0]->dataCount(), 11);
    EXPECT_EQ(w.ArrayOfChart[0]->yAxis->label(), "Mean[水温] (C)");
    EXPECT_DOUBLE_EQ(w.ArrayOfChart[0]->xAxis->range().lower, -0.1);
    EXPECT_DOUBLE_EQ(w.ArrayOfChart[0]->xAxis->range().upper, 11.1);
    // The read-out of the January point.
    QCustomPlot* chart = w.ArrayOfChart[0];
    w.ShowPointValue(0, QPointF(chart->xAxis->coordToPixel(0), chart->yAxis->coordToPixel(11.5)));
    EXPECT_EQ(w.StatusText->text(), "1月, Mean[水温] (C) =11.5");
    if (const char* out = std::getenv("MONTHLY_GRAB")) w.grab().save(QString::fromLocal8Bit(out));

    // Run again: the file exists and the overwrite question comes; No
    // leaves it as it was.
    Check(w.CheckListBoxCalItems, monthlyana::stMax, true);
    prompter.Answer(core::mrNo);
    w.BitBtn1->click();
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[1].text, "同名のファイルがあります。\n上書きしてよろしいですか。\n" + csv);
    EXPECT_EQ(testfiles::ReadAll(csv), core::Utf8ToCp932(expect));
    EXPECT_EQ(w.ArrayOfChart.size(), 1u);
}

TEST_F(MonthlyInApp, AnotherFileShownWhileOpenIsReadAtOnce) {
    TFrmMonthlyAna& w = Open();
    Check(w.CheckListBoxCalItems, monthlyana::stMean, true);
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    ASSERT_EQ(w.ArrayOfChart.size(), 1u);
    // Hourly salinity for ten days from 2022-05-01, shown with the window open.
    testfiles::Series s;
    s.Start = core::EncodeDateTime(2022, 5, 1);
    s.NS = 240;
    s.DT = 1;
    s.SampUnit = 4; // hours
    s.Items = {"塩分"};
    s.Units = {"psu"};
    s.A = {0.01f};
    s.B = {0.0f};
    s.Raw = [](int, int, int q) { return static_cast<int16_t>(3000 + q); };
    ASSERT_TRUE(WriteAndOpen("salinity.sdf", s));
    ASSERT_TRUE(w.isVisible());
    EXPECT_EQ(w.CheckListBox1->item(0)->text(), "塩分");
    EXPECT_EQ(w.EditFirstTime->text(), "2022/05/01 00:00:00 000");
    EXPECT_EQ(w.EditLastTime->text(), "2022/05/10 23:00:00 000");
    EXPECT_EQ(w.ScrollBar2->maximum(), 239);
    EXPECT_TRUE(w.ArrayOfChart.empty()) << "no chart of the other file";
    // A run now reads the shown file: one day, the mean of its 24 hours.
    w.RadioGroupTreatment->Buttons[1]->click(); // a series of periods
    w.RadioGroupTimeUnit->Buttons[monthlyana::puDay]->click();
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(prompter.shown.empty()) << prompter.shown.front().text;
    ASSERT_EQ(w.ArrayOfChart.size(), 1u);
    EXPECT_EQ(w.ArrayOfChart[0]->yAxis->label(), "Mean[塩分] (psu)");
}

TEST_F(MonthlyInApp, YearlyMaximaInEnglishAsASeries) {
    TFrmMonthlyAna& w = Open();
    w.RadioGroupTreatment->Buttons[1]->click();
    EXPECT_TRUE(w.RadioGroupTimeUnit->Buttons[monthlyana::puYear]->isEnabled());
    w.RadioGroupTimeUnit->Buttons[monthlyana::puYear]->click();
    w.RadioGroupTimeDisp->Buttons[1]->click();
    Check(w.CheckListBoxCalItems, monthlyana::stMax, true);
    Check(w.CheckListBoxCalItems, monthlyana::stSD, true);
    w.CheckBoxFLOutput->setChecked(true);
    w.ButtonDefaultNameClick();
    EXPECT_EQ(w.EditFLOutput->text().toStdString(), (tmp.dir / "年最大・標準偏差temp.csv").string());
    w.BitBtn1->click();
    ASSERT_EQ(prompter.shown.size(), 1u);
    // Decembers are missing: 334 of 365 days (91 %) still give the year.
    const std::string out = testfiles::ReadAll((tmp.dir / "年最大・標準偏差temp.csv").string());
    EXPECT_EQ(out.substr(0, out.find('\r')), core::Utf8ToCp932("Year,Max[水温] (C),SD[水温](C)"));
    ASSERT_EQ(w.Points.size(), 2u);
    EXPECT_EQ(w.Points[0].Labels, (std::vector<std::string>{"2019", "2020", "2021"}));
    EXPECT_DOUBLE_EQ(w.Points[0].Y[0], core::PhysicalValue(210, 0.1f, 0)); // November
    EXPECT_EQ(w.ArrayOfChart.size(), 2u);
    EXPECT_FALSE(w.isReadyGraph);
}

// The name the window proposed follows the settings the run uses, a name
// typed stays, and the end message names the file written.
TEST_F(MonthlyInApp, TheDefaultNameFollowsTheSettingsUsed) {
    TFrmMonthlyAna& w = Open();
    const std::string opened = w.EditFLOutput->text().toStdString();
    EXPECT_EQ(opened, (tmp.dir / "平年月temp.csv").string());
    w.RadioGroupTreatment->Buttons[1]->click(); // a series of periods
    w.RadioGroupTimeUnit->Buttons[monthlyana::puDay]->click();
    Check(w.CheckListBoxCalItems, monthlyana::stMean, true);
    w.CheckBoxFLOutput->setChecked(true);
    const std::string daily = (tmp.dir / "日平均temp.csv").string();
    EXPECT_EQ(w.EditFLOutput->text().toStdString(), daily);
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "計算結果を保存しました。\n" + daily);
    EXPECT_TRUE(core::FileExists(daily));
    EXPECT_FALSE(core::FileExists(opened));
    // A name typed is the user's: settings changed after it leave it.
    w.EditFLOutput->setText(QString::fromStdString(csv));
    w.RadioGroupTimeUnit->Buttons[monthlyana::puMonth]->click();
    EXPECT_EQ(w.EditFLOutput->text().toStdString(), csv);
}

// 開始時刻 and 最終時刻 take a typed time: the bar moves to that sample and
// the time stays; a time off the samples goes to the nearest, one outside
// the record to its end, and a text that is no time is told and undone.
TEST_F(MonthlyInApp, StartAndEndTimesCanBeTyped) {
    TFrmMonthlyAna& w = Open();
    struct Case {
        QLineEdit* edit;
        QScrollBar* bar;
        QString typed, shown;
        int position;
        bool told;
    };
    const Case cases[] = {
        {w.EditFirstTime, w.ScrollBar1, "2020/03/01", "2020/03/01 00:00:00 000", 425, false},
        {w.EditLastTime, w.ScrollBar2, "2021/06/30 00:00:00 000", "2021/06/30 00:00:00 000", 911, false},
        {w.EditLastTime, w.ScrollBar2, "2021/06/30 13:00", "2021/07/01 00:00:00 000", 912, false},
        {w.EditFirstTime, w.ScrollBar1, "2018/01/01", "2019/01/01 00:00:00 000", 0, false},
        {w.EditFirstTime, w.ScrollBar1, "March 1", "2019/01/01 00:00:00 000", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        prompter.shown.clear();
        c.edit->setFocus();
        c.edit->selectAll();
        QTest::keyClicks(c.edit, c.typed);
        QTest::keyClick(c.edit, Qt::Key_Return);
        EXPECT_EQ(c.bar->value(), c.position);
        EXPECT_EQ(c.edit->text(), c.shown);
        EXPECT_EQ(prompter.shown.size(), c.told ? 1u : 0u);
    }
}

TEST_F(MonthlyInApp, RefusedSettingsSayWhy) {
    TFrmMonthlyAna& w = Open();
    struct Case {
        std::function<void()> set;
        const char* message;
        int page; // -1: not checked
    } cases[] = {
        {[&] { Check(w.CheckListBox1, 0, false); }, "対象項目が設定されていません。", 0},
        {[&] { Check(w.CheckListBox1, 0, true); }, "選択された統計量がありません。", 1},
        {[&] {
             Check(w.CheckListBoxCalItems, monthlyana::stQuantile, true);
             w.EditQ->setText("1.5");
         },
         "q分位数のq値は0～1の値を入れて下さい。", -1},
        {[&] {
             w.EditQ->setText("0.5");
             w.ScrollBar2->setValue(700);
         },
         "２年以上のデータがないため，平年値は計算できません。", -1},
        {[&] {
             w.ScrollBar1->setValue(800);
             w.RadioGroupTreatment->Buttons[1]->click();
         },
         "開始時刻が最終時刻より後になっています。", -1},
    };
    for (const Case& c : cases) {
        prompter.shown.clear();
        c.set();
        w.PageControl1->setCurrentIndex(2);
        w.BitBtn1->click();
        ASSERT_EQ(prompter.shown.size(), 1u) << c.message;
        EXPECT_EQ(prompter.shown[0].text, c.message);
        EXPECT_EQ(prompter.shown[0].type, core::MsgType::Error);
        if (c.page >= 0) {
            EXPECT_EQ(w.PageControl1->currentIndex(), c.page) << c.message;
        }
    }
}

} // namespace

// The window opens centred over the main window as its own; the default
// output name follows the unit the window settled on ("平年月…", never
// "平年年…"); a series' bottom axis names the periods and keeps the last
// point off the frame.
TEST_F(MonthlyInApp, NamesAndAxisAsAUserReadsThem) {
    TFrmMonthlyAna& w = Open();
    EXPECT_EQ(w.parentWidget(), &f);
    const std::string name = core::ExtractFileName(w.EditFLOutput->text().toStdString());
    EXPECT_EQ(name.rfind("平年月", 0), 0u) << name;
    w.RadioGroupTreatment->Buttons[1]->click();
    w.RadioGroupTimeUnit->Buttons[monthlyana::puYear]->click();
    Check(w.CheckListBoxCalItems, monthlyana::stMax, true);
    w.BitBtn1->click();
    ASSERT_EQ(w.ArrayOfChart.size(), 1u);
    QCPAxis* x = w.ArrayOfChart[0]->xAxis;
    auto ticker = x->ticker().dynamicCast<QCPAxisTickerText>();
    ASSERT_TRUE(ticker);
    EXPECT_EQ(ticker->ticks().value(0), QStringLiteral("2019年"));
    EXPECT_EQ(ticker->ticks().value(2), QStringLiteral("2021年"));
    EXPECT_LT(x->range().lower, 0);
    EXPECT_GT(x->range().upper, 2);
}
