// The period-statistics window inside Velmora9, reached through the real
// menu command on three years of daily water temperatures.
#include "ModalAnswer.h"
#include "TFrmMonthlyAna.h"
#include "VelmoraInTempDir.h"

#include "Controls.h"
#include "Cp932.h"
#include "DateTime.h"
#include "TimeUnits.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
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
    EXPECT_EQ(prompter.shown[0].text, "計算結果を保存しました。");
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
    EXPECT_EQ(prompter.shown[1].text, "同名のファイルがあります。\n上書きしてよろしいですか。");
    EXPECT_EQ(testfiles::ReadAll(csv), core::Utf8ToCp932(expect));
    EXPECT_EQ(w.ArrayOfChart.size(), 1u);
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
