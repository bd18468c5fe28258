// The Wave Hunter form driven like a user: load a file, untick a per-burst
// value, press "次へ", and the SDF file comes out (the header dialog
// confirms itself).
#include "editor/importers/WaveHunter/TFrmWaveHunter.h"
#include "editor/importers/WaveHunter/tests/WaveHunterFixtures.h"

#include "core/testing/TestFiles.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using testfiles::TempDir;
using testfiles::WriteAll;

// Each test builds its own form on the shared sdf and prompter. SetUp puts sdf in auto mode, so
// the header dialog confirms itself when OK converts, and the prompter keeps every message shown.
class TFrmWaveHunterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sdf.isAutoMode = true;
        sdf.SetProgress(&progress);
        sdf.SetPrompter(&prompter);
    }
    // An H10 file: pressure and east/north velocity, two bursts an hour apart.
    std::string WriteH10(int bursts = 2) {
        whfix::H10File h;
        h.codes = {0xC1, 0xC2, 0xC2};
        h.bInt = 60;
        h.bursts = whfix::Series(bursts, 60);
        for (auto& b : h.bursts)
            b.temperature = 215;
        // Channel 0 gets burst+1, channel 1 gets 0 and channel 2 gets 100. East 0 and north 100
        // therefore rotate, under declination 7, to the -12 and 99 checked after conversion.
        h.sample = [](int b, int, int c) -> int16_t {
            return c == 0 ? static_cast<int16_t>(b + 1) : c == 2 ? 100 : 0;
        };
        const std::string path = tmp.Path("siteM.H10");
        WriteAll(path, h.Build());
        return path;
    }

    TempDir tmp{"wavehunter_form"};
    core::SDFdata sdf;
    core::ScriptedPrompter prompter{core::mrYes};
    core::NullProgress progress;
};

TEST_F(TFrmWaveHunterTest, LoadHeaderShowsTheScanAndNextConverts) {
    const std::string path = WriteH10();
    TFrmWaveHunter form(sdf, prompter);
    std::vector<bool> site;
    form.ShowSiteWindow = [&](bool on) { site.push_back(on); };
    form.SetDeclinationSource([] { return 7.0; });
    ASSERT_TRUE(form.LoadHeader(path));
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isModal());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Wave hunter　（有）アイオーテクニック"));
    EXPECT_EQ(form.EditNBst->text(), "2");
    // prm is 0, so ns = 1 minute × 6000 / 100 = 60 samples.
    EXPECT_EQ(form.EditNS->text(), "60");
    EXPECT_EQ(form.EditSInt->text(), "10.0");
    EXPECT_EQ(form.EditBInt->text(), "60");
    EXPECT_EQ(form.EditNch->text(), "3");
    EXPECT_EQ(form.EdtStartTime->text(), "2022/07/01 09:00:00");
    EXPECT_EQ(form.Memo1->toPlainText(), "Measurements from Wave Hunter (type: WH-503, Machine No.3)");
    // The output defaults to the source's name with .sdf, in the same folder.
    EXPECT_EQ(form.EditSDFfile->text().toStdString(), tmp.Path("siteM.sdf"));
    ASSERT_EQ(form.CheckListBoxCh2->count(), 2);
    EXPECT_EQ(form.CheckListBoxCh2->item(0)->text(), QStringLiteral("平均方位(流速)"));
    EXPECT_TRUE(form.CheckBoxTransVel->isChecked());
    // A file with velocity ticks TransVel, which shows the site window once.
    EXPECT_EQ(site, std::vector<bool>{true});

    // The user clears the box (the site window goes), ticks it again, and
    // keeps only the water temperature.
    QTest::mouseClick(form.CheckBoxTransVel, Qt::LeftButton);
    QTest::mouseClick(form.CheckBoxTransVel, Qt::LeftButton);
    // Each click toggles the box and passes its new state to ShowSiteWindow: off, then on.
    EXPECT_EQ(site, (std::vector<bool>{true, false, true}));
    // Unticking the first per-burst value leaves only the second. The file then holds it as
    // ChItem[3], after the three sample channels, with Nch2 of 1.
    form.CheckListBoxCh2->item(0)->setCheckState(Qt::Unchecked);
    // The edited start time, not the scanned one, is what the output header gets.
    form.EdtStartTime->setText("2022/07/01 09:00:30");
    QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);

    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(site.back(), false);
    const std::string out = tmp.Path("siteM.sdf");
    // One box names the output and the bursts it holds.
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "出力ファイルに2バーストを保存しました。\n" + out);
    ASSERT_TRUE(form.LastOutcome().confirmed);
    core::SDFdata r;
    ASSERT_TRUE(r.ExecLoadHeader(out));
    r.SDFfile = out;
    EXPECT_EQ(r.Iteration, 2);
    // The 60-minute burst interval is stored as 1 with unit code 4.
    EXPECT_EQ(r.BurstInterval, 1);
    EXPECT_EQ(r.BurstInterUnit, 4);
    EXPECT_EQ(core::FormatDateTime("yyyy/mm/dd hh:nn:ss", r.StartTime), "2022/07/01 09:00:30");
    EXPECT_EQ(r.Nch2, 1);
    EXPECT_EQ(r.ChItem[3], "mean water temp");
    EXPECT_EQ(r.ChItem[1], "Veast");
    ASSERT_TRUE(r.LoadSDFData(1));
    // For burst 1, pressure is 1+1 = 2, the rotated velocity is -12 and 99, and the kept per-burst
    // value is the temperature 215.
    EXPECT_EQ(r.DataInt[0][0], 2);
    EXPECT_EQ(r.DataInt[1][0], -12);
    EXPECT_EQ(r.DataInt[2][0], 99);
    EXPECT_EQ(r.DataInt2[0], 215);
}

TEST_F(TFrmWaveHunterTest, SkipTimeIsAskedInTheInputBox) {
    whfix::H10File h;
    // Bursts 0 and 1 fall on day 1 at 09:00 and 09:30, and bursts 2 and 3 on day 5 at 10:00 and
    // 10:30. The scan therefore finds a restart at 2022/07/05 10:00.
    h.bursts = whfix::Series(4, 30);
    h.bursts[2].day = h.bursts[3].day = 5;
    const std::string path = tmp.Path("skipM.H10");
    WriteAll(path, h.Build());
    TFrmWaveHunter form(sdf, prompter);
    std::vector<std::string> asked;
    form.InputBox = [&](const std::string& caption, const std::string& prompt, const std::string& def) {
        asked = {caption, prompt, def};
        return std::string("2022/07/05 10:30:00");
    };
    // The queued answers are No to starting at the restart, then Yes to giving a skip time.
    prompter.Answer(core::mrNo);
    prompter.Answer(core::mrYes);
    ASSERT_TRUE(form.LoadHeader(path));
    // The input box offers the restart time as its default. The entry 10:30 leaves only burst 3,
    // so one burst remains.
    EXPECT_EQ(asked,
              (std::vector<std::string>{"スキップ時刻の設定", "yyyy/mm/dd hh:nn:ss", "2022/07/05 10:00:00"}));
    EXPECT_EQ(form.EditNBst->text(), "1");
    EXPECT_EQ(form.EdtStartTime->text(), "2022/07/05 10:30:00");
}

// A record cut inside its last burst (and so without its address table):
// the form counts the burst written in part among those to be written.
TEST_F(TFrmWaveHunterTest, APartlyWrittenBurstIsCountedInTheForm) {
    whfix::RecordFile k;
    // This is a K record of four channels at 60 samples: (60×4 + 12 + 511) / 512 = 1, so each
    // burst takes 1024 bytes.
    k.k = true;
    k.prmB = 0x0F;
    k.nch = 4;
    k.bursts = whfix::Series(3, 30);
    const std::string path = tmp.Path("cutM.K02");
    // The cut keeps two whole bursts plus the third's 24-byte header and 59 samples of 4×2 bytes.
    // It drops the rest of that burst and the address table.
    WriteAll(path, k.Build().substr(0, 2 * 1024 + 24 + 59 * 8));
    TFrmWaveHunter form(sdf, prompter);
    ASSERT_TRUE(form.LoadHeader(path));
    EXPECT_EQ(form.EditNBst->text(), "3");
    EXPECT_EQ(form.File().PartSamples, 59);
}

TEST_F(TFrmWaveHunterTest, CancelHidesAndOtherNamesAreIgnored) {
    const std::string path = WriteH10();
    TFrmWaveHunter form(sdf, prompter);
    ASSERT_TRUE(form.LoadHeader(path));
    // Cancel hides the form without writing any output.
    QTest::mouseClick(form.BitBtnCancel, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(std::filesystem::exists(tmp.Path("siteM.sdf")));

    // A name that is no Wave Hunter name is ignored without a message. 600 bytes of 'x' under a
    // master-file name raise one error message.
    EXPECT_FALSE(form.LoadHeader(tmp.Path("readme.txt")));
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(prompter.shown.empty());

    WriteAll(tmp.Path("badM.H10"), std::string(600, 'x'));
    EXPECT_FALSE(form.LoadHeader(tmp.Path("badM.H10")));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].type, core::MsgType::Error);
}

TEST_F(TFrmWaveHunterTest, BrowseSetsTheOutputName) {
    const std::string path = WriteH10();
    TFrmWaveHunter form(sdf, prompter);
    ASSERT_TRUE(form.LoadHeader(path));
    // The chosen .dat name comes back with its extension changed to .sdf, and OK writes there.
    form.ChooseSaveFile = [&](std::string& p) {
        p = tmp.Path("chosen.dat");
        return true;
    };
    QTest::mouseClick(form.ButtonRef, Qt::LeftButton);
    EXPECT_EQ(form.EditSDFfile->text().toStdString(), tmp.Path("chosen.sdf"));
    QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
    EXPECT_TRUE(std::filesystem::exists(tmp.Path("chosen.sdf")));
}

} // namespace
