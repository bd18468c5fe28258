// The data-service commands through Quillon5's real menu items.
#include "core/Cp932.h"
#include "core/FileReplace.h"
#include "core/SourceReport.h"
#include "core/testing/TestFiles.h"
#include "core/ui/TFrmSDFdata.h"
#include "editor/main/Quillon5App.h"
#include "editor/main/TForm1.h"
#include "platform/testing/ModalAnswer.h"

#include <QAction>
#include <QCheckBox>
#include <QInputDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <gtest/gtest.h>

using quillon::TForm1;

namespace {

// A tide day's 24 hourly values (0 to 23 cm), three columns each, before
// its date and station.
std::string TideHours() {
    std::string hours;
    char buf[8];
    for (int h = 0; h < 24; ++h) {
        std::snprintf(buf, sizeof buf, "%3d", h);
        hours += buf;
    }
    return hours;
}

class ServiceDataWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        services_.ProgramDir = dir_.Path("");
        services_.SettingsDir = dir_.Path("");
        services_.Prompter = &prompter_;
        app_ = std::make_unique<Quillon5App>(services_);
    }
    std::string Write(const std::string& name, const std::string& utf8) {
        const std::string path = dir_.Path(name);
        testfiles::WriteAll(path, core::Utf8ToCp932(utf8));
        return path;
    }
    void Choose(std::vector<std::string> files, std::string* filter = nullptr) {
        app_->Form1->ChooseFiles = [files, filter](const quillon::TDialogState& d,
                                                   std::vector<std::string>& out) {
            if (filter) *filter = d.Filter;
            out = files;
            return true;
        };
    }
    static core::SDFdata ReadBack(const std::string& file) {
        core::SDFdata r;
        EXPECT_TRUE(r.ExecLoadHeader(file)) << file;
        r.SDFfile = file;
        EXPECT_TRUE(r.LoadSDFData(0)) << file;
        return r;
    }

    testfiles::TempDir dir_{"servicedata_ui"};
    AppServices services_;
    core::ScriptedPrompter prompter_;
    std::unique_ptr<Quillon5App> app_;
};

TEST_F(ServiceDataWindow, TideCommandAsksTheDatumAndWritesAReadableFile) {
    const std::string line = TideHours();
    const std::string source = Write("tide.txt", line + "20 5 1TK\r\n");
    Choose({source});
    std::vector<std::string> asked;
    app_->InputBox = [&](const std::string& caption, const std::string& prompt, const std::string& def) {
        asked.push_back(caption + "|" + prompt + "|" + def);
        return std::string("10");
    };
    app_->FrmSDFdata.isAutoMode = true; // the header dialog confirms itself
    app_->Form1->UpdateMenus();
    QAction* item = app_->Form1->Action("ConvertJmaTide");
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_EQ(asked,
              std::vector<std::string>{"観測地点(東京)における観測基準面|高さをcm単位で入力して下さい|0"});
    ASSERT_FALSE(prompter_.shown.empty());
    EXPECT_EQ(prompter_.shown.back().text,
              "正常に変換を終了しました。\n出力ファイルに1バーストを保存しました。\n" +
                  dir_.Path("tide.sdf"));
    const core::SDFdata r = ReadBack(dir_.Path("tide.sdf"));
    EXPECT_EQ(r.NS, 24);
    EXPECT_EQ(r.DataInt[0][5], 150); // (5 + 10) cm

    // A second day cut inside its date, no line end after it: no one can
    // say which day it is. Told before the datum is asked, the day before
    // converted, and the end message tells it too: never a plain success.
    const std::string cut = Write("tide2.txt", line + "20 5 1TK\r\n" + line + "20 5");
    Choose({cut});
    std::size_t toldBeforeAsked = 0;
    app_->InputBox = [&](const std::string&, const std::string&, const std::string&) {
        toldBeforeAsked = prompter_.shown.size();
        return std::string("10");
    };
    const std::size_t before = prompter_.shown.size();
    app_->Form1->Action("ConvertJmaTide")->trigger();
    ASSERT_EQ(prompter_.shown.size(), before + 2);
    EXPECT_EQ(toldBeforeAsked, before + 1);
    const std::string told = "2行目（ファイルの最後の行）は日付が「20 5」で切れていて";
    EXPECT_EQ(prompter_.shown[before].text.rfind(told, 0), 0u) << prompter_.shown[before].text;
    const std::string& done = prompter_.shown.back().text;
    EXPECT_EQ(done,
              told +
                  "、何日の値か分からないため、この日の値は保存していません（その前の日までを変換しました）"
                  "。\n" +
                  core::kWholeOnceLineEndAdded + "\n" + cut + "\n出力ファイルに1バーストを保存しました。\n" +
                  dir_.Path("tide2.sdf"));
    EXPECT_EQ(prompter_.shown.back().type, core::MsgType::Warning);
    EXPECT_EQ(ReadBack(dir_.Path("tide2.sdf")).NS, 24);
}

// A last line without its line end cut inside what places it, through the
// menu, with an older output beside: a tide day cut inside its date or
// before it is named as the date it is, before the datum question and at
// the end, in the same words; a weather line cut inside its time quotes
// the time the line holds, whole. The file is named once in each box.
TEST_F(ServiceDataWindow, ALastLineCutInsideItsDateOrTimeIsNamedAsWhatItIs) {
    const std::string day = TideHours();
    const std::string weatherHead =
        "データ種別,地点名,期間区分,表示期間\r\n地上観測,東京,時別値,2020年 1月 1日 "
        "1時～2020年 1月 1日 3時\r\n年月日時,気圧(hPa)\r\n2020/1/1 "
        "1:00,1013.2\r\n2020/1/1 2:00,1012.5\r\n";
    const std::string leftOut = "何日の値か分からないため、この日の値は";
    const struct Case {
        const char* command;
        std::string text;
        std::string warning; // told first (before the datum question of a tide file)
        std::string end;     // what the end message says of the source, before its name
        int32_t ns;
    } cases[] = {
        {"ConvertJmaTide", day + "20 5 1TK\r\n" + day + "20 5",
         "2行目（ファイルの最後の行）は日付が「20 5」で切れていて、" + leftOut +
             "保存しません（その前の日までを変換します）。",
         "2行目（ファイルの最後の行）は日付が「20 5」で切れていて、" + leftOut +
             "保存していません（その前の日までを変換しました）。",
         24},
        {"ConvertJmaTide", day + "20 5 1TK\r\n" + day.substr(0, 71),
         "2行目（ファイルの最後の行）は日付の前の「2」で切れていて、" + leftOut +
             "保存しません（その前の日までを変換します）。",
         "2行目（ファイルの最後の行）は日付の前の「2」で切れていて、" + leftOut +
             "保存していません（その前の日までを変換しました）。",
         24},
        {"ConvertJmaWeather", weatherHead + "2020/1/1 3:",
         "6行目（ファイルの最後の行）の最後の値「2020/1/1 3:」は書込みの途中で切れているかもしれないため、"
         "欠測としました（その行のほかの値はそのまま読みました）。",
         "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(c.text.size() - 12));
        const std::string source = Write("cut.txt", c.text);
        const std::string output = dir_.Path("cut.sdf");
        testfiles::WriteAll(output, "an older output");
        Choose({source});
        std::size_t toldBeforeAsked = 0;
        app_->InputBox = [&](const std::string&, const std::string&, const std::string& def) {
            toldBeforeAsked = prompter_.shown.size();
            return def;
        };
        app_->FrmSDFdata.isAutoMode = true;
        prompter_.shown.clear();
        prompter_.Answer(core::mrOk);  // the warning
        prompter_.Answer(core::mrYes); // the older output replaced
        app_->Form1->UpdateMenus();
        app_->Form1->Action(c.command)->trigger();
        ASSERT_EQ(prompter_.shown.size(), 3u);
        EXPECT_NE(prompter_.shown[1].text.find("上書きしてよろしいですか"), std::string::npos);
        if (std::string(c.command) == "ConvertJmaTide") {
            EXPECT_EQ(toldBeforeAsked, 1u);
        }
        const std::string whole = std::string("\n") + core::kWholeOnceLineEndAdded + "\n" + source;
        EXPECT_EQ(prompter_.shown[0].text, c.warning + whole);
        EXPECT_EQ(prompter_.shown[2].text,
                  (c.end.empty() ? c.warning : c.end) + whole +
                      "\n出力ファイルに1バーストを保存しました（同名の以前のファイルを置き換えました）。\n" +
                      output);
        EXPECT_EQ(prompter_.shown[2].type, core::MsgType::Warning);
        EXPECT_EQ(ReadBack(output).NS, c.ns);
    }
}

TEST_F(ServiceDataWindow, NowphasBatchGoesAutomaticAfterTheFirstFile) {
    std::vector<std::string> files;
    for (const char* code : {"301", "302", "303"})
        files.push_back(Write(std::string("h") + code + "a.txt",
                              std::string(code) + "  x" + std::string(25, ' ') + "\r\n" +
                                  "2020050100  0 120 1.23 6.5 1.80 7.2 2.30 7.8 3.10 8.1 90\r\n" +
                                  "2020050101  0 120 1.23 6.5 1.80 7.2 2.30 7.8 3.10 8.1 90\r\n"));
    std::string filter;
    Choose(files, &filter);
    prompter_.Answer(core::mrYes); // convert the others automatically
    // The first header dialog is confirmed by hand.
    int confirmedByHand = 0;
    QTimer hand;
    QObject::connect(&hand, &QTimer::timeout, [&] {
        TFrmSDFdata& dlg = *app_->Objects.Find<TFrmSDFdata>();
        if (dlg.isVisible() && !app_->FrmSDFdata.isAutoMode) {
            ++confirmedByHand;
            QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
        }
    });
    hand.start(20);
    app_->Form1->UpdateMenus();
    QAction* item = app_->Form1->Action("ConvertNowphas");
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    hand.stop();
    EXPECT_EQ(filter, "ナウファスデータ(*.txt)|*.txt|すべてのファイル(*.*)|*.*");
    EXPECT_EQ(confirmedByHand, 1);
    ASSERT_EQ(prompter_.shown.size(), 2u);
    EXPECT_EQ(prompter_.shown[0].text,
              "正常に変換を終了しました。\n出力ファイルに1バーストを保存しました。\n" +
                  dir_.Path("h0301_2020.sdf") + "\n以降のファイルを自動変換しますか。");
    // The files converted unattended, named when the batch ends.
    EXPECT_EQ(prompter_.shown[1].text,
              "出力ファイルに1バーストを保存しました。\n" + dir_.Path("h0302_2020.sdf") +
                  "\n出力ファイルに1バーストを保存しました。\n" + dir_.Path("h0303_2020.sdf"));
    for (const char* name : {"h0301_2020.sdf", "h0302_2020.sdf", "h0303_2020.sdf"}) {
        const core::SDFdata r = ReadBack(dir_.Path(name));
        EXPECT_EQ(r.DataInt[0][1], 120) << name;
    }
    EXPECT_FALSE(app_->Form1->CheckBoxContinuousTreatment->isVisible());
    EXPECT_FALSE(app_->Form1->CheckBoxContinuousTreatment->isChecked());
    EXPECT_FALSE(app_->FrmSDFdata.isAutoMode);
    EXPECT_TRUE(app_->Form1->statusBar()->currentMessage().isEmpty());
}

// Cut-short files and a file of another kind given to the JMA commands end
// in the message that says so, naming the file, never in the success
// message; a file of another kind or cut short is refused before the datum
// question.
TEST_F(ServiceDataWindow, CutShortAndForeignFilesAreReportedNotConverted) {
    const std::string day = TideHours();
    const std::string fullDay = day + "20 5 1TK\r\n";
    const struct Case {
        const char* command;
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"ConvertJmaWeather", "weather.csv",
         "データ種別,地点名,期間区分,表示期間\r\n地上観測,東京,時別値,2020年 1月 1日 1時～2020年 1月 1日 "
         "3時\r\n"
         "年月日時,気温(℃),気圧(hPa)\r\n2020/1/1 1:00,12.3,1013.2\r\n2020/1/1 2:\r\n",
         "5行目のデータが途中で切れています。"},
        // Short lines with their line ends: not cut while written, but the
        // end of a file cut short or of another kind.
        {"ConvertJmaTide", "tide.txt", fullDay + day.substr(0, 40) + "\r\n",
         "2行目のデータが途中で切れています。"},
        {"ConvertJmaTide", "dl2.txt",
         "東京湾        St.1      10m  CURRENT   \r\n 2022    7    1    9    0    7\r\n",
         "は気象庁の潮位観測データではありません"},
        // A short last line, ended: the file was cut at a line end after it.
        {"ConvertJodcCoastalWeather", "coastal.txt",
         "LTF001,2020/05/01,00:00,B,1013,10,N,5.2,3,1.5,2\r\nLTF001,2020/05/01,03:00,RS,10\r\n",
         "2行目のデータが途中で切れています。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = Write(c.name, c.text);
        Choose({source});
        int asked = 0;
        app_->InputBox = [&](const std::string&, const std::string&, const std::string& def) {
            ++asked;
            return def;
        };
        app_->FrmSDFdata.isAutoMode = true;
        const auto before = prompter_.shown.size();
        app_->Form1->UpdateMenus();
        app_->Form1->Action(c.command)->trigger();
        ASSERT_EQ(prompter_.shown.size(), before + 1);
        const std::string& text = prompter_.shown.back().text;
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_NE(text.find(source), std::string::npos) << text;
        EXPECT_EQ(prompter_.shown.back().type, core::MsgType::Error);
        EXPECT_FALSE(core::FileExists(core::ChangeFileExt(source, ".sdf")));
        EXPECT_EQ(asked, 0); // refused before the datum question
    }
}

// The datum question shows the whole caption with the station's name in
// the window, not only in a title bar that may cut it.
TEST_F(ServiceDataWindow, TheDatumQuestionShowsTheStationInFull) {
    const std::string line = TideHours();
    Choose({Write("tide.txt", line + "20 5 1TK\r\n")});
    app_->FrmSDFdata.isAutoMode = true;
    QString label;
    int width = 0, titleWidth = 0;
    WhenShown(Is<QInputDialog>, [&](QWidget* w) {
        auto* d = qobject_cast<QInputDialog*>(w);
        label = d->labelText();
        width = d->width();
        titleWidth = d->fontMetrics().horizontalAdvance(d->windowTitle());
        d->setTextValue("5");
        d->accept();
    });
    app_->Form1->UpdateMenus();
    app_->Form1->Action("ConvertJmaTide")->trigger();
    EXPECT_TRUE(label.startsWith(QStringLiteral("観測地点(東京)における観測基準面\n")))
        << label.toStdString();
    EXPECT_GT(width, titleWidth);
    const core::SDFdata r = ReadBack(dir_.Path("tide.sdf"));
    EXPECT_EQ(r.DataInt[0][0], 50); // (0 + 5) cm
}

} // namespace
