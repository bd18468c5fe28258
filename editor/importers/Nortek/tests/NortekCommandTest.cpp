// The Nortek commands through Quillon5's real menu items: the modal form
// is answered by a timer like a user would.
#include "core/CutShort.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/SourceReport.h"
#include "core/testing/TestFiles.h"
#include "editor/importers/Nortek/TFrmNortek.h"
#include "editor/main/Quillon5App.h"
#include "editor/main/TForm1.h"
#include "editor/main/TFrmLocation.h"
#include "editor/main/testing/SiteWindowTesting.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <qcustomplot.h>

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

std::string L(const std::string& key, const std::string& value) {
    std::string s = key;
    s.resize(38, ' ');
    return s + value + "\r\n";
}

std::string VectorHdr() {
    std::string s = L("Time of first measurement", "01.07.2022 09:00:00") +
                    L("Time of last measurement", "01.07.2022 09:01:00") + L("Sampling rate", "1 Hz") +
                    L("Burst interval", "60 sec") + L("Samples per burst", "2") +
                    L("Coordinate system", "ENU") + L("Firmware version", "1.30") + L("Comments", "pier");
    s += "Data file format (V01.dat)\r\n";
    const char* data[] = {
        "Ensemble counter",    "Velocity (Beam1|X|East)", "Velocity (Beam2|Y|North)", "Velocity (Beam3|Z|Up)",
        "Correlation (Beam1)", "Correlation (Beam2)",     "Correlation (Beam3)",      "Pressure"};
    for (int k = 0; k < 8; ++k) {
        char n[4];
        std::snprintf(n, sizeof n, "%2d ", k + 1);
        s += L(n + std::string(data[k]), k >= 1 && k <= 3 ? "(m/s)" : k == 7 ? "(dbar)" : "");
    }
    s += "Sensor file format (V01.sen)\r\n";
    const char* sen[] = {"Month", "Day", "Year", "Hour", "Minute", "Second", "Temperature"};
    for (int k = 0; k < 7; ++k) {
        char n[4];
        std::snprintf(n, sizeof n, "%2d ", k + 1);
        s += L(n + std::string(sen[k]), "");
    }
    return s;
}

class NortekCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        services_.ProgramDir = dir_.Path("");
        services_.SettingsDir = dir_.Path("");
        services_.Prompter = &prompter_;
        app_ = std::make_unique<Quillon5App>(services_);
        app_->FrmSDFdata.isAutoMode = true;
        // The main window sets the site file when it is first shown.
        app_->Objects.Find<TFrmLocation>()->SiteFile = dir_.Path("Location.dat");
    }
    void Choose(std::vector<std::string> files) {
        app_->Form1->ChooseFiles = [files](const quillon::TDialogState&, std::vector<std::string>& out) {
            out = files;
            return true;
        };
        app_->Form1->UpdateMenus();
    }
    testfiles::TempDir dir_{"nortek_cmd"};
    AppServices services_;
    core::ScriptedPrompter prompter_;
    std::unique_ptr<Quillon5App> app_;
};

TEST_F(NortekCommand, VectorDrawsTheProbeProfileAndConverts) {
    testfiles::WriteAll(dir_.Path("V01.hdr"), VectorHdr());
    // Two profiles per burst; the first of each pair is shown.
    std::string pck;
    for (int p = 0; p < 4; ++p)
        for (int s = 1; s <= 30; ++s) {
            const int x = 100 + 10 * s;
            const int peak = p < 2 ? 250 : 300;
            const int amp = 60 + (x == peak ? 80 : 0) + (x < peak ? (x - 100) / 10 : 0);
            pck += std::to_string(s) + " " + std::to_string(x) + " " + std::to_string(amp) + " " +
                   std::to_string(amp) + " " + std::to_string(amp) + "\r\n";
        }
    testfiles::WriteAll(dir_.Path("V01.pck"), pck);
    testfiles::WriteAll(dir_.Path("V01.dat"), "1 0.1 0.2 0.3 90 90 90 5.0\n2 0.1 0.2 0.3 90 90 90 5.0\n"
                                              "1 0.1 0.2 0.3 90 90 90 5.0\n2 0.1 0.2 0.3 90 90 90 5.0\n");
    // The line after a window is used up by it.
    testfiles::WriteAll(dir_.Path("V01.sen"),
                        "7 1 2022 9 0 0 20\n7 1 2022 9 0 30 0\n7 1 2022 9 1 0 21\n7 1 2022 9 1 30 0\n");
    Choose({dir_.Path("V01.hdr")});

    TFrmNortek& f = *app_->Objects.Find<TFrmNortek>();
    QString title0, title1, time1;
    bool siteShown = false, pageShown = false;
    QTimer::singleShot(50, [&] {
        siteShown = app_->Objects.Find<TFrmLocation>()->isVisible();
        pageShown = f.PageControl1->isTabVisible(f.PageControl1->indexOf(f.TabSheetAmpProfile));
        f.PageControl1->setCurrentWidget(f.TabSheetAmpProfile);
        auto* t = qobject_cast<QCPTextElement*>(f.Chart1->plotLayout()->element(0, 0));
        title0 = t->text();
        f.ScrollBarBurstTime->setValue(1);
        title1 = t->text();
        time1 = f.EditTime->text();
        if (const char* shot = std::getenv("NORTEK_SCREENSHOT")) f.grab().save(shot);
        f.PageControl1->setCurrentWidget(f.TabSheetVector);
        f.CheckBoxBottomDist->setChecked(true);
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
    });
    ASSERT_TRUE(app_->Form1->Action("ConvertNortekVector")->isEnabled());
    app_->Form1->Action("ConvertNortekVector")->trigger();
    EXPECT_TRUE(siteShown);
    EXPECT_TRUE(pageShown);
    EXPECT_EQ(title0, "Distance to Detected Bed (mm): 250.0");
    EXPECT_EQ(title1, "Distance to Detected Bed (mm): 300.0");
    EXPECT_EQ(time1, "2022/07/01 09:01:00");
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(app_->Objects.Find<TFrmLocation>()->isVisible());
    // The whole record: what was written is said.
    ASSERT_EQ(prompter_.shown.size(), 1u);
    EXPECT_EQ(prompter_.shown[0].text, "出力ファイルに2バーストを保存しました。\n" + dir_.Path("V01.sdf"));

    core::SDFdata r;
    ASSERT_TRUE(r.ExecLoadHeader(dir_.Path("V01.sdf")));
    r.SDFfile = dir_.Path("V01.sdf");
    EXPECT_EQ(r.Iteration, 2);
    EXPECT_EQ(r.Nch2, 2);
    ASSERT_TRUE(r.LoadSDFData(1));
    EXPECT_EQ(r.DataInt2[0], 2100);
    EXPECT_EQ(r.DataInt2[1], 3000);
}

TEST_F(NortekCommand, VectrinoFilesInTurnUntilOneIsNotConfirmed) {
    const std::string hdr = L("Number of measurements", "2") +
                            L("Time of first measurement", "02.07.2022 10:00:00") +
                            L("Sampling rate", "25 Hz") + "Data file format (.dat)\r\n----\r\n\r\n" +
                            L(" 1 Time", "(s)") + L(" 2 Velocity (Beam1|X)", "(m/s)") + "\r\n";
    for (const char* n : {"A", "B", "C"}) {
        testfiles::WriteAll(dir_.Path(std::string(n) + ".hdr"), hdr);
        testfiles::WriteAll(dir_.Path(std::string(n) + ".dat"), "0 0.5\n0.04 0.25\n");
    }
    Choose({dir_.Path("A.hdr"), dir_.Path("B.hdr"), dir_.Path("C.hdr")});
    TFrmNortek& f = *app_->Objects.Find<TFrmNortek>();
    int shown = 0;
    std::function<void()> answer = [&] {
        ++shown;
        if (shown == 1) {
            QTest::mouseClick(f.ButtonSelectAll, Qt::LeftButton);
            QTest::mouseClick(f.BitBtn3, Qt::LeftButton);
        } else {
            EXPECT_EQ(f.CheckListBoxVectrino->item(0)->checkState(), Qt::Checked); // kept from A
            f.reject();
        }
    };
    QTimer timer;
    timer.setInterval(30);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (f.isVisible() && QApplication::activeModalWidget() == &f) answer();
    });
    timer.start();
    app_->Form1->Action("ConvertNortekVectrino")->trigger();
    timer.stop();
    EXPECT_EQ(shown, 2); // C is not read after B was closed without OK
    EXPECT_EQ(f.windowTitle(), "Vectrino/B.hdr");
    core::SDFdata r;
    ASSERT_TRUE(r.ExecLoadHeader(dir_.Path("A.sdf")));
    r.SDFfile = dir_.Path("A.sdf");
    ASSERT_TRUE(r.LoadSDFData(0));
    EXPECT_EQ(r.DataInt[0], (std::vector<int16_t>{500, 250}));
    EXPECT_FALSE(std::filesystem::exists(dir_.Path("B.sdf")));
}

// A refused Vectrino header is told naming the file and the line, and its
// name does not stay in the title over the next file's header.
TEST_F(NortekCommand, ARefusedVectrinoHeaderLeavesNoTitleBehind) {
    testfiles::WriteAll(dir_.Path("prof.hdr"),
                        L("Number of measurements", "2") + L("Time of first measurement", "12:00:00 AM") +
                            L("Sampling rate", "25 Hz") + "Data file format (.dat)\r\n----\r\n\r\n" +
                            L(" 1 Time", "(s)") + L(" 2 Velocity (Beam1|X)", "(m/s)"));
    testfiles::WriteAll(dir_.Path("prof.dat"), "0 0.5\n");
    Choose({dir_.Path("prof.hdr")});
    TFrmNortek& f = *app_->Objects.Find<TFrmNortek>();
    app_->Form1->Action("ConvertNortekVectrino")->trigger();
    ASSERT_EQ(prompter_.shown.size(), 1u);
    const std::string& text = prompter_.shown[0].text;
    EXPECT_NE(text.find("'12:00:00 AM'"), std::string::npos) << text;
    EXPECT_NE(text.find("2行目"), std::string::npos) << text;
    EXPECT_NE(text.find(dir_.Path("prof.hdr")), std::string::npos) << text;
    EXPECT_NE(f.windowTitle(), "Vectrino/prof.hdr");

    testfiles::WriteAll(dir_.Path("V01.hdr"), VectorHdr());
    testfiles::WriteAll(dir_.Path("V01.dat"), "1 0.1 0.2 0.3 90 90 90 5.0\n2 0.1 0.2 0.3 90 90 90 5.0\n");
    testfiles::WriteAll(dir_.Path("V01.sen"), "7 1 2022 9 0 0 20\n");
    Choose({dir_.Path("V01.hdr")});
    QString shownTitle;
    QTimer::singleShot(50, [&] {
        shownTitle = f.windowTitle();
        f.reject();
    });
    app_->Form1->Action("ConvertNortekVector")->trigger();
    EXPECT_EQ(shownTitle, "Nortek");
}

// A data line that does not convert is told once per file, naming the data
// file and the line and saying what was written; the next chosen file
// follows. A file in error from its first line leaves an older output as it
// was.
TEST_F(NortekCommand, VectrinoLineErrorsAreToldWithWhatWasWritten) {
    const std::string hdr = L("Number of measurements", "3") +
                            L("Time of first measurement", "02.07.2022 10:00:00") +
                            L("Sampling rate", "25 Hz") + "Data file format (.dat)\r\n----\r\n\r\n" +
                            L(" 1 Time", "(s)") + L(" 2 Velocity (Beam1|X)", "(m/s)") + "\r\n";
    const std::string olderBytes = "older output";
    const struct {
        const char* name;
        const char* data;
    } files[] = {
        {"A", "0 0.5\n0.04 x\n0.08 0.25\n"}, // line 2
        {"B", "0 x\n0.04 0.25\n"},           // line 1
        {"C", "0 0.5\n0.04 0.25\n0.08 0.125\n"},
    };
    std::vector<std::string> chosen;
    for (const auto& f : files) {
        testfiles::WriteAll(dir_.Path(std::string(f.name) + ".hdr"), hdr);
        testfiles::WriteAll(dir_.Path(std::string(f.name) + ".dat"), f.data);
        testfiles::WriteAll(dir_.Path(std::string(f.name) + ".sdf"), olderBytes);
        chosen.push_back(dir_.Path(std::string(f.name) + ".hdr"));
    }
    Choose(chosen);
    TFrmNortek& f = *app_->Objects.Find<TFrmNortek>();
    int shown = 0;
    QTimer timer;
    timer.setInterval(30);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!f.isVisible() || QApplication::activeModalWidget() != &f) return;
        ++shown;
        QTest::mouseClick(f.ButtonSelectAll, Qt::LeftButton);
        // B holds 2 of its 3 samples: told before the header dialog.
        if (shown == 2) prompter_.Answer(core::mrOk);
        prompter_.Answer(core::mrYes); // the header dialog's question before replacing the older file
        QTest::mouseClick(f.BitBtn3, Qt::LeftButton);
    });
    timer.start();
    app_->Form1->Action("ConvertNortekVectrino")->trigger();
    timer.stop();
    EXPECT_EQ(shown, 3);

    std::string notNumber;
    try {
        core::StrToFloat("x");
    } catch (const core::Error& e) {
        notNumber = e.what();
    }
    const auto wrong = [&](const char* name, int line) {
        return dir_.Path(std::string(name) + ".dat") + "の" + std::to_string(line) +
               "行目のデータ変換でエラーが発生しました。\n" + notNumber + "\n変換を中止します。";
    };
    std::vector<core::ScriptedPrompter::Shown> told; // besides the three questions
    int asked = 0;
    for (const auto& m : prompter_.shown)
        if (m.buttons == core::Buttons::Ok)
            told.push_back(m);
        else
            ++asked;
    EXPECT_EQ(asked, 3);
    ASSERT_EQ(told.size(), 4u);
    EXPECT_EQ(told[0].type, core::MsgType::Error);
    EXPECT_EQ(told[0].text,
              wrong("A", 2) + "\n" + core::PartialSamplesMessage(dir_.Path("A.sdf"), 1, 3, true));
    // B is short, told first; nothing of it was written: that is said too,
    // the older B.sdf kept.
    EXPECT_EQ(told[1].text.rfind(core::CutShortText(dir_.Path("B.dat"), 1, 0), 0), 0u) << told[1].text;
    core::SourceReport nothing;
    nothing.Output = dir_.Path("B.sdf");
    EXPECT_EQ(told[2].text, wrong("B", 1) + "\n" + core::SourceOutputText(nothing));
    // C is whole: what it wrote, over which older file, is said too.
    EXPECT_EQ(told[3].type, core::MsgType::Information);
    EXPECT_EQ(told[3].text,
              "出力ファイルに1バーストを保存しました（同名の以前のファイルを置き換えました）。\n" +
                  dir_.Path("C.sdf"));

    const auto samples = [&](const char* name) {
        core::SDFdata r;
        const std::string out = dir_.Path(std::string(name) + ".sdf");
        EXPECT_TRUE(r.ExecLoadHeader(out));
        r.SDFfile = out;
        EXPECT_TRUE(r.LoadSDFData(0));
        return r.DataInt.empty() ? std::vector<int16_t>{} : r.DataInt[0];
    };
    EXPECT_EQ(samples("A"), (std::vector<int16_t>{500, core::ErrCode, core::ErrCode}));
    EXPECT_EQ(testfiles::ReadAll(dir_.Path("B.sdf")), olderBytes);
    EXPECT_EQ(samples("C"), (std::vector<int16_t>{500, 250, 125}));
}

// While the modal Vector form is up, the site window it shows takes clicks:
// the position and the declination model can be chosen for this import.
// When the form ends, the site window is hidden and back under the main
// window.
TEST_F(NortekCommand, TheSiteWindowIsUsableDuringTheImport) {
    testfiles::WriteAll(dir_.Path("V01.hdr"), VectorHdr());
    testfiles::WriteAll(dir_.Path("V01.dat"), "1 0.1 0.2 0.3 90 90 90 5.0\n2 0.1 0.2 0.3 90 90 90 5.0\n");
    testfiles::WriteAll(dir_.Path("V01.sen"), "7 1 2022 9 0 0 20\n7 1 2022 9 0 30 0\n");
    Choose({dir_.Path("V01.hdr")});
    TFrmNortek& f = *app_->Objects.Find<TFrmNortek>();
    TFrmLocation& site = *app_->Objects.Find<TFrmLocation>();
    bool shown = false, modal = false;
    int clicks = 0;
    QString declination, otherModel;
    bool datesWhole = false;
    QTimer::singleShot(50, [&] {
        shown = site.isVisible();
        modal = QApplication::activeModalWidget() == &f;
        // However small the form is made (a Vectrino page shown before
        // left it narrow), the dates are shown whole.
        f.resize(50, 50);
        QApplication::processEvents();
        datesWhole = f.EdtStartTime->width() >
                         f.EdtStartTime->fontMetrics().horizontalAdvance(f.EdtStartTime->text()) &&
                     !f.EdtStartTime->text().isEmpty();
        clicks = sitetesting::EnterSiteAndCalculate(site);
        declination = site.EditDeclination->text();
        site.ComboBoxModel->setCurrentIndex(0);
        otherModel = site.EditDeclination->text();
        f.reject(); // closed without converting
    });
    app_->Form1->Action("ConvertNortekVector")->trigger();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(modal);
    EXPECT_TRUE(datesWhole);
    EXPECT_EQ(clicks, 1) << "the site window is blocked by the import form";
    EXPECT_FALSE(declination.isEmpty());
    EXPECT_NE(otherModel, declination);
    EXPECT_FALSE(site.isVisible());
    EXPECT_EQ(site.parentWidget(), app_->Form1.get());
}

// A Vector header cut short (no sampling and burst lines) is refused when
// it is read, by the file's name, before the form is shown.
TEST_F(NortekCommand, ACutShortVectorHeaderIsRefused) {
    const std::string whole = VectorHdr();
    testfiles::WriteAll(dir_.Path("V01.hdr"), whole.substr(0, 70));
    Choose({dir_.Path("V01.hdr")});
    bool formShown = false;
    QTimer close; // closes the form should it come up
    close.setSingleShot(true);
    QObject::connect(&close, &QTimer::timeout, [&] {
        formShown = app_->Objects.Find<TFrmNortek>()->isVisible();
        if (formShown) app_->Objects.Find<TFrmNortek>()->reject();
    });
    close.start(50);
    app_->Form1->Action("ConvertNortekVector")->trigger();
    EXPECT_FALSE(formShown);
    EXPECT_FALSE(app_->Objects.Find<TFrmNortek>()->isVisible());
    ASSERT_EQ(prompter_.shown.size(), 1u);
    const std::string& text = prompter_.shown[0].text;
    EXPECT_NE(text.find("ファイルが途中で切れている"), std::string::npos) << text;
    const std::size_t at = text.find(dir_.Path("V01.hdr"));
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find(dir_.Path("V01.hdr"), at + 1), std::string::npos) << text;
}

} // namespace
