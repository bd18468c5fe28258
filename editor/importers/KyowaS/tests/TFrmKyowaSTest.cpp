// The DL-2 form driven like a user: load a file, press "次へ", and the SDF
// file comes out (the header dialog confirms itself).
#include "editor/importers/KyowaS/TFrmKyowaS.h"

#include "core/SourceReport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The SDF header keeps the blanks that pad the comment.
std::string TrimRight(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::string N(int v) {
    std::string s = std::to_string(v);
    return std::string(5 - s.size(), ' ') + s;
}

class TFrmKyowaSTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("kyowas_form_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        source = (dir / "current.txt").string();
        output = (dir / "current.sdf").string();
        sdf.isAutoMode = true;
        sdf.SetProgress(&progress);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Two bursts of 2 current pairs, 30 minutes apart, sampled every 0.5 s;
    // with cutLastLine the file ends inside the second burst's data line
    // (" 4000   10 18", no line end).
    void WriteCurrentFile(bool cutLastLine = false) {
        std::string f = std::string("\x93\x8c\x8b\x9e\x98\x70", 6) + std::string(9, ' ') + "St.1      " +
                        "10m  " + "CURRENT   " + "\r\n";
        f += N(2022) + N(7) + N(1) + N(9) + N(0) + N(7) + N(1) + N(9) + N(30) + "  0.5" + "cm/s " + N(2) +
             "\r\n";
        f += N(7) + N(1) + N(9) + N(0) + "\r\n" + N(900) + N(10) + N(0) + N(25) + "\r\n";
        f += N(7) + N(1) + N(9) + N(30) + "\r\n" + N(4000) + N(10) + N(1800) + N(8) + "\r\n";
        if (cutLastLine) f.resize(f.size() - 9);
        std::ofstream(source, std::ios::binary) << f;
    }

    fs::path dir;
    std::string source, output;
    core::SDFdata sdf;
    core::ScriptedPrompter prompter;
    core::NullProgress progress;
};

TEST_F(TFrmKyowaSTest, LoadHeaderNextWritesTheSdfFile) {
    WriteCurrentFile();
    TFrmKyowaS form(sdf, prompter);
    form.SetDeclinationSource([] { return 7.38; });
    ASSERT_TRUE(form.LoadHeader(source));
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isModal());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("DL-2 協和商工（株）"));
    EXPECT_EQ(form.EditSite->text(), QStringLiteral("東京湾"));
    EXPECT_EQ(form.EditStation->text(), QStringLiteral("St.1"));
    EXPECT_EQ(form.EditLayer->text(), QStringLiteral("10m"));
    EXPECT_EQ(form.EditKind->text(), QStringLiteral("CURRENT"));
    EXPECT_EQ(form.EdtStartTime->text(), QStringLiteral("2022/07/01 09:00:00"));
    EXPECT_EQ(form.EdtFinalTime->text(), QStringLiteral("2022/07/01 09:30:00"));
    // The dates are shown whole at the form's own size.
    QApplication::processEvents();
    for (QLineEdit* e : {form.EdtStartTime, form.EdtFinalTime})
        EXPECT_GE(e->width(), e->fontMetrics().horizontalAdvance(e->text()) + 8) << e->width();
    EXPECT_EQ(form.EditDT->text(), QStringLiteral("0.5"));
    EXPECT_EQ(form.EditUnit->text(), QStringLiteral("cm/s"));
    EXPECT_EQ(form.EditNS->text(), QStringLiteral("2"));
    EXPECT_EQ(form.EditBInt->text(), QStringLiteral("30"));
    EXPECT_TRUE(form.EditKind->isReadOnly());
    EXPECT_FALSE(form.EditSite->isReadOnly());
    EXPECT_TRUE(form.CheckBoxTransVel->isChecked());

    // The user types a station and keeps the declination correction.
    form.EditStation->clear();
    QTest::keyClicks(form.EditStation, "P-3");
    QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);

    EXPECT_FALSE(form.isVisible());
    // A whole conversion says what it wrote, in the words a partial one uses.
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "出力ファイルに2バーストを保存しました。\n" + output);
    EXPECT_TRUE(form.LastOutcome().confirmed);
    EXPECT_EQ(sdf.EditFileName, output);
    EXPECT_EQ(sdf.DialogCaption, source);

    core::SDFdata r;
    ASSERT_TRUE(r.ExecLoadHeader(output));
    r.SDFfile = output; // the block readers read this name
    EXPECT_EQ(TrimRight(r.Comment), "Site: 東京湾, Station: P-3, Deployment Layer: 10m");
    EXPECT_EQ(r.Nch, 2);
    EXPECT_EQ(r.NS, 2);
    EXPECT_EQ(r.Iteration, 2);
    EXPECT_EQ(r.DT, 500);
    EXPECT_EQ(r.SampInterUnit, 1);
    EXPECT_EQ(r.BurstInterval, 30);
    EXPECT_EQ(r.BurstInterUnit, 3);
    EXPECT_EQ(core::FormatDateTime("yyyy/mm/dd hh:nn:ss", r.StartTime), "2022/07/01 09:00:00");
    ASSERT_TRUE(r.LoadSDFData(0));
    EXPECT_EQ(r.DataInt[0], (std::vector<int16_t>{1, 25}));  // north, corrected by 7.38
    EXPECT_EQ(r.DataInt[1], (std::vector<int16_t>{10, -3})); // east
    ASSERT_TRUE(r.LoadSDFData(1));
    EXPECT_EQ(r.DataInt[0], (std::vector<int16_t>{core::ErrCode, -8}));
    EXPECT_EQ(r.DataInt[1], (std::vector<int16_t>{core::ErrCode, 1}));
}

// A last line cut inside a value keeps its whole columns, the value its end
// cuts stored missing: every box that tells it names the line and the value.
TEST_F(TFrmKyowaSTest, ALastLineCutInsideAValueIsToldAndKeptButForIt) {
    WriteCurrentFile(true);
    TFrmKyowaS form(sdf, prompter);
    ASSERT_TRUE(form.LoadHeader(source));
    QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
    int told = 0;
    for (const auto& m : prompter.shown) {
        if (m.text.find("切れているかもしれない") == std::string::npos) continue;
        ++told;
        EXPECT_NE(m.text.find(core::DoubtfulLastValueText(6, "18")), std::string::npos) << m.text;
    }
    // Told before the header dialog, and again with what was written.
    EXPECT_EQ(told, 2);
    core::SDFdata r;
    ASSERT_TRUE(r.ExecLoadHeader(output));
    r.SDFfile = output;
    ASSERT_EQ(r.Iteration, 2);
    ASSERT_TRUE(r.LoadSDFData(1));
    EXPECT_EQ(r.DataInt[0][1], core::ErrCode); // the pair the end cuts
}

TEST_F(TFrmKyowaSTest, ClearedCheckBoxIgnoresTheDeclination) {
    WriteCurrentFile();
    TFrmKyowaS form(sdf, prompter);
    form.SetDeclinationSource([] { return 7.38; });
    ASSERT_TRUE(form.LoadHeader(source));
    QTest::keyClick(form.CheckBoxTransVel, Qt::Key_Space);
    EXPECT_FALSE(form.CheckBoxTransVel->isChecked());
    QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
    core::SDFdata r;
    ASSERT_TRUE(r.ExecLoadHeader(output));
    r.SDFfile = output; // the block readers read this name
    ASSERT_TRUE(r.LoadSDFData(0));
    EXPECT_EQ(r.DataInt[0], (std::vector<int16_t>{0, 25}));
    EXPECT_EQ(r.DataInt[1], (std::vector<int16_t>{10, 0}));
}

TEST_F(TFrmKyowaSTest, CancelHidesAndWritesNothing) {
    WriteCurrentFile();
    TFrmKyowaS form(sdf, prompter);
    ASSERT_TRUE(form.LoadHeader(source));
    QTest::mouseClick(form.BitBtnCancel, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(fs::exists(output));
}

TEST_F(TFrmKyowaSTest, UnreadableFileIsReportedAndNothingShown) {
    std::ofstream(source, std::ios::binary) << "only one line\r\n";
    TFrmKyowaS form(sdf, prompter);
    EXPECT_FALSE(form.LoadHeader(source));
    EXPECT_FALSE(form.isVisible());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].type, core::MsgType::Error);
}

// A file of another kind (here the start of an SDF file, NUL bytes and all)
// is refused with a message that shows the odd bytes escaped, names the
// file once, and is cut nowhere.
TEST_F(TFrmKyowaSTest, BinaryBytesInTheMessageAreEscaped) {
    std::string bytes = "Standard Burst-Interval Data Format Ver.4         \n";
    bytes += std::string("\x00\x00\x01\x00\x02\x00\x1b", 7) + "abc\r\n";
    std::ofstream(source, std::ios::binary) << bytes;
    TFrmKyowaS form(sdf, prompter);
    EXPECT_FALSE(form.LoadHeader(source));
    ASSERT_EQ(prompter.shown.size(), 1u);
    const std::string& text = prompter.shown[0].text;
    EXPECT_EQ(text.find('\0'), std::string::npos);
    EXPECT_NE(text.find("'\\x00\\x00\\x01"), std::string::npos) << text;
    const std::size_t at = text.find(source);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find(source, at + 1), std::string::npos) << text;
}

} // namespace
