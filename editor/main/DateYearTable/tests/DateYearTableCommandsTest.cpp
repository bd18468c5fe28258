// The three table commands through Quillon5's menu: the table read into
// the dialog, converted with "変換" and read back as SDF.
#include "core/Cp932.h"
#include "core/DateTime.h"
#include "core/SourceReport.h"
#include "core/testing/TestFiles.h"
#include "core/ui/StringGrid.h"
#include "core/ui/TFrmExcel.h"
#include "core/workbook/Workbook.h"
#include "editor/main/DateYearTable/DateTable.h"
#include "editor/main/DateYearTable/TFrmDateYearTable.h"
#include "editor/main/Quillon5App.h"
#include "editor/main/TForm1.h"
#include "platform/testing/ModalAnswer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;
using quillon::TPeriod;

namespace {

class DateYearTableCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(dir_.dir / "bin");
        services_.ProgramDir = dir_.Path("bin");
        services_.SettingsDir = dir_.Path("bin");
        services_.Prompter = &prompter_;
        app_ = std::make_unique<Quillon5App>(services_);
        app_->FrmSDFdata.isAutoMode = true; // the header dialog confirms itself
    }
    void TearDown() override { app_.reset(); }

    // Runs a table command on `file`; `work` operates the dialog while it is
    // shown, which the test then closes. False when no dialog came.
    bool Run(const std::string& id, const std::string& file, std::function<void(TFrmDateYearTable&)> work) {
        app_->Form1->ChooseFiles = [&, file](const quillon::TDialogState& d,
                                             std::vector<std::string>& files) {
            filter_ = d.Filter;
            files = {file};
            return true;
        };
        // The watcher outlives a run that shows no dialog; it then answers nothing.
        struct Watch {
            bool active = true;
            bool shown = false;
            std::function<void(TFrmDateYearTable&)> work;
        };
        auto watch = std::make_shared<Watch>();
        watch->work = std::move(work);
        WhenShown([watch](QWidget* w) { return watch->active && Is<TFrmDateYearTable>(w); },
                  [watch](QWidget* w) {
                      watch->shown = true;
                      auto* dlg = qobject_cast<TFrmDateYearTable*>(w);
                      watch->work(*dlg);
                      dlg->reject();
                  });
        app_->Form1->UpdateMenus();
        QAction* a = app_->Form1->Action(id);
        EXPECT_TRUE(a && a->isEnabled()) << id;
        if (a) a->trigger();
        watch->active = false;
        const bool shown = watch->shown;
        watch->work = nullptr;
        return shown;
    }

    // What a whole conversion tells: that it saved, and what, where.
    std::string Saved(const std::string& output) const {
        return std::string(quillon::kMsgTableSaved) + "\n出力ファイルに1バーストを保存しました。\n" + output;
    }

    std::vector<std::string> Shown() const {
        std::vector<std::string> t;
        for (const auto& s : prompter_.shown)
            t.push_back(s.text);
        return t;
    }

    testfiles::TempDir dir_{"quillon-tables"};
    core::ScriptedPrompter prompter_;
    AppServices services_;
    std::unique_ptr<Quillon5App> app_;
    std::string filter_;
};

struct Read {
    core::SDFdata d;
    explicit Read(const std::string& path) {
        EXPECT_TRUE(d.ExecLoadHeader(path)) << path;
        d.SDFfile = path;
        EXPECT_TRUE(d.LoadBlockData(0));
    }
};

// A month-day table of 2004 whose cell of month m, day d holds m.dd.
std::string MonthDayTable2004() {
    std::string csv = "2004年 水温\n日,1月,2月,3月,4月,5月,6月,7月,8月,9月,10月,11月,12月\n";
    for (int d = 1; d <= 31; ++d) {
        csv += std::to_string(d);
        for (int m = 1; m <= 12; ++m)
            csv += "," + std::to_string(m) + (d < 10 ? ".0" : ".") + std::to_string(d);
        csv += "\n";
    }
    return csv;
}

TEST_F(DateYearTableCommands, MonthDayTableOfOneYear) {
    const std::string csv = MonthDayTable2004();
    const std::string file = dir_.Path("md2004.csv");
    testfiles::WriteAll(file, core::Utf8ToCp932(csv));
    const bool shown = Run("ConvertMonthDayTable", file, [&](TFrmDateYearTable& f) {
        EXPECT_EQ(f.windowTitle(), QString("月別日別表データ"));
        EXPECT_FALSE(f.EditYear->isHidden());
        EXPECT_EQ(f.EditYear->text(), QString("2004"));
        EXPECT_EQ(f.EditStartTime->text(), QString("2004/01/01 10:00"));
        EXPECT_EQ(f.EditLastTime->text(), QString("2004/12/31 10:00"));
        EXPECT_EQ(f.StringGrid1->Cells(2, 29), QString("2.29"));
        f.EditChItem->setText("WT");
        f.EditUnit->setText("degC");
        f.EditA->setText("0.01");
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
        EXPECT_TRUE(f.isVisible()); // stays open for another conversion
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(filter_, "月別日別表データファイル(*.csv;*.xls;*.xlsx)|*.csv;*.xls;*.xlsx");
    EXPECT_EQ(Shown(), std::vector<std::string>{Saved(dir_.Path("md2004.sdf"))});
    Read r(dir_.Path("md2004.sdf"));
    EXPECT_EQ(r.d.NS, 366);
    EXPECT_EQ(r.d.ChItem[0], "WT");
    EXPECT_NEAR(r.d.Value(0, 31 + 28), 2.29, 1e-6); // 29 February of a leap year
    EXPECT_NEAR(r.d.Value(0, 365), 12.31, 1e-6);
}

// A table whose last line was cut inside its last value: that value is
// stored missing, the rest of its line kept, asked nothing; it is told
// before the dialog, and the end says so of the value and its line.
TEST_F(DateYearTableCommands, ACutLastValueIsStoredMissingAloneAndSaidSo) {
    std::string csv = MonthDayTable2004();
    csv.resize(csv.size() - 2); // "...,12.3": no line end, the last digit gone
    const std::string file = dir_.Path("md2004.csv");
    testfiles::WriteAll(file, core::Utf8ToCp932(csv));
    const bool shown = Run("ConvertMonthDayTable", file, [&](TFrmDateYearTable& f) {
        f.EditA->setText("0.01");
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
    });
    ASSERT_TRUE(shown);
    ASSERT_EQ(prompter_.shown.size(), 2u);
    EXPECT_EQ(prompter_.shown[0].text, core::DoubtfulLastValueText(33, "12.3") + "\n" + file);
    const std::string& end = prompter_.shown[1].text;
    EXPECT_NE(end.find(core::DoubtfulLastValueText(33, "12.3")), std::string::npos) << end;
    EXPECT_NE(end.find(dir_.Path("md2004.sdf")), std::string::npos) << end;
    Read r(dir_.Path("md2004.sdf"));
    EXPECT_EQ(r.d.DataInt[0][365], core::ErrCode); // 31 December: the cut value
    EXPECT_EQ(r.d.DataInt[0][304], 1031);          // 31 October, of the same line
}

TEST_F(DateYearTableCommands, TenDayTableWithPredictionAndAScaleWarning) {
    std::string csv = "月,旬,2001年,2002年\n";
    const char* parts[] = {"上", "中", "下"};
    for (int i = 0; i < 36; ++i)
        csv += std::to_string(i / 3 + 1) + "," + parts[i % 3] + "," + (i == 4 ? "40000" : "15") + ",20\n";
    const std::string file = dir_.Path("td.csv");
    testfiles::WriteAll(file, core::Utf8ToCp932(csv));
    prompter_.Answer(core::mrIgnore);
    const bool shown = Run("ConvertYearTenDayTable", file, [&](TFrmDateYearTable& f) {
        EXPECT_EQ(f.windowTitle(), QString("年別旬別表データ"));
        EXPECT_TRUE(f.EditYear->isHidden());
        EXPECT_FALSE(f.CheckBoxShowEverydayData->isHidden());
        f.CheckBoxShowEverydayData->setChecked(true);
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
        EXPECT_EQ(f.StringGrid1->currentRow(), 5); // the cell of the warning
        EXPECT_EQ(f.StringGrid1->currentColumn(), 2);
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(Shown(), (std::vector<std::string>{quillon::kMsgScaleOver, Saved(dir_.Path("td.sdf"))}));
    EXPECT_EQ(prompter_.shown[0].buttons, core::Buttons::YesIgnore);
    Read r(dir_.Path("td.sdf"));
    ASSERT_EQ(r.d.Nch, 2);
    EXPECT_EQ(r.d.NS, 365 * 2);
    EXPECT_EQ(r.d.ChItem[0], "Item?_旬平均");
    EXPECT_EQ(r.d.ChItem[1], "Item?_日予測");
    EXPECT_EQ(r.d.DataInt[0][45], core::ErrCode); // 15 February: the ignored cell
    EXPECT_EQ(r.d.DataInt[0][0], 15);
    EXPECT_EQ(r.d.DataInt[0][365], 20);
    EXPECT_EQ(r.d.DataInt[1][365], 20); // a constant year predicts itself
    EXPECT_EQ(r.d.DataInt[1][729], 20);
    EXPECT_NE(r.d.DataInt[1][0], core::ErrCode);
}

TEST_F(DateYearTableCommands, YearDayTableFromAWorkbookSheet) {
    const std::string file = dir_.Path("yd.xlsx");
    {
        auto book = workbook::NewWorkbook();
        book->AddSheet();
        book->SetCell(1, 1, 1, workbook::CellValue::Text("観測値"));
        book->SetCell(1, 2, 1, workbook::CellValue::Text("月"));
        book->SetCell(1, 2, 2, workbook::CellValue::Text("日"));
        book->SetCell(1, 2, 3, workbook::CellValue::Int(2003));
        int row = 3;
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= core::DaysInMonth(2000, m); ++d, ++row) {
                if (d == 1)
                    book->SetCell(1, row, 1, workbook::CellValue::Int(m)); // empty below: the same month
                book->SetCell(1, row, 2, workbook::CellValue::Int(d));
                book->SetCell(1, row, 3, workbook::CellValue::Int(m * 100 + d));
            }
        book->SaveAs(file);
    }
    bool chooser = false;
    WhenShown(Is<TFrmExcel>, [&](QWidget* w) {
        chooser = true;
        QTest::mouseClick(qobject_cast<TFrmExcel*>(w)->BitBtnOK, Qt::LeftButton);
    });
    const bool shown = Run("ConvertYearDayTable", file, [&](TFrmDateYearTable& f) {
        EXPECT_EQ(f.windowTitle(), QString("年別月日別表データ"));
        EXPECT_EQ(f.StringGrid1->RowCount(), 367);
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
    });
    EXPECT_TRUE(chooser);
    ASSERT_TRUE(shown);
    EXPECT_EQ(Shown(), std::vector<std::string>{Saved(dir_.Path("yd.sdf"))});
    Read r(dir_.Path("yd.sdf"));
    EXPECT_EQ(r.d.NS, 365);
    EXPECT_EQ(r.d.DataInt[0][0], 101);
    EXPECT_EQ(r.d.DataInt[0][59], 301); // no 29 February in 2003
    EXPECT_EQ(r.d.DataInt[0][364], 1231);
}

TEST_F(DateYearTableCommands, TablesThatCannotBeReadShowNoDialog) {
    testfiles::WriteAll(dir_.Path("t.txt"), "月,日,2001\n1,1,5\n");
    EXPECT_FALSE(Run("ConvertYearDayTable", dir_.Path("t.txt"), [](TFrmDateYearTable&) {}));
    EXPECT_TRUE(prompter_.shown.empty());
    testfiles::WriteAll(dir_.Path("none.csv"), "a,b\n1,2\n");
    EXPECT_FALSE(Run("ConvertYearTenDayTable", dir_.Path("none.csv"), [](TFrmDateYearTable&) {}));
    EXPECT_EQ(Shown(),
              std::vector<std::string>{std::string(quillon::kMsgNoHeader) + "\n" + dir_.Path("none.csv")});
}

// A table cut short (20 of the 36 ten-day rows, the last one cut inside)
// is not read silently: the user is told, by the file's name, and "No"
// ends the command without a dialog.
TEST_F(DateYearTableCommands, ACutShortTableIsNotReadSilently) {
    std::string csv = "月,旬,2001年,2002年\n";
    const char* parts[] = {"上", "中", "下"};
    for (int i = 0; i < 20; ++i)
        csv += std::to_string(i / 3 + 1) + "," + parts[i % 3] + ",15,20\n";
    csv += "7,下,1";
    const std::string file = dir_.Path("cut.csv");
    testfiles::WriteAll(file, core::Utf8ToCp932(csv));
    prompter_.Answer(core::mrNo);
    EXPECT_FALSE(Run("ConvertYearTenDayTable", file, [](TFrmDateYearTable&) {}));
    ASSERT_EQ(prompter_.shown.size(), 1u);
    const std::string& text = prompter_.shown[0].text;
    // Its doubtful last value told in the same question.
    EXPECT_EQ(text.rfind(core::DoubtfulLastValueText(22, "1") +
                             "\n表のデータが21行しかありません（36行の表です）。",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find(file), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(dir_.Path("cut.sdf")));
}

} // namespace
