// The vertical-profile window inside Velmora9, reached through the real
// menu command on a file of U_/V_ channels at three heights.
#include "analysis/main/testing/VelmoraInTempDir.h"
#include "analysis/methods/ShowProfile/TFrmShowProfile.h"
#include "platform/testing/ModalAnswer.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <cstdlib>

using velmora::TForm1;

namespace {

// Fixture: each test runs the application in its own temporary directory and opens a 20-step
// series with U and V channels at heights 1, 2 and 3 plus one "temp" channel that is not part of
// any profile.
struct ProfileInApp : ::testing::Test, velmoratest::VelmoraInTempDir {
    ProfileInApp() : VelmoraInTempDir("velmora-profile") {}

    void SetUp() override {
        testfiles::Series s;
        s.NS = 20;
        s.Items = {"U_1", "U_2", "U_3", "V_1", "V_2", "V_3", "temp"};
        s.Units = {"cm/s", "cm/s", "cm/s", "cm/s", "cm/s", "cm/s", "C"};
        // With a scale of 0.1 and no offset, as the expectations below read it, U_3 has raw 300 +
        // 10q: 30 cm/s at step 0 and 35 at step 5. Every V channel has raw 200, which reads 20.
        s.A = std::vector<float>(7, 0.1f);
        s.B = std::vector<float>(7, 0.0f);
        // U grows with the height and the step, V is constant 20 cm/s.
        s.Raw = [](int, int c, int q) { return static_cast<int16_t>(c < 3 ? (c + 1) * 100 + q * 10 : 200); };
        ASSERT_TRUE(WriteAndOpen("adcp.sdf", s));
    }
};

TEST_F(ProfileInApp, VectorProfileFollowsTheScrollBarAndIsCopied) {
    QAction* cmd = f.Command("ShowProfileCmd");
    ASSERT_TRUE(cmd->isEnabled());
    bool ran = false;
    // The window is modal, so every check runs in this hook while the command at the end is still
    // inside Execute. An ASSERT here leaves only the lambda, which is why `ran` is checked once
    // the command returns.
    WhenModalShown([&](QWidget* w) {
        auto* dlg = qobject_cast<TFrmShowProfile*>(w);
        ASSERT_TRUE(dlg);
        ran = true;
        EXPECT_FALSE(dlg->CopyPicture->isEnabled()); // nothing drawn yet
        EXPECT_FALSE(dlg->CopyData->isEnabled());
        EXPECT_EQ(dlg->EditIncrement->text(), "50"); // cm/s ranges
        EXPECT_EQ(dlg->EditXTitle->text(), "U (cm/s)");
        dlg->ButtonDraw->click();
        EXPECT_TRUE(prompter.shown.empty());
        ASSERT_EQ(dlg->Profdata.size(), 3u);
        // Picks the sticks out of the picture by the stick colour and keeps their end x, so a
        // redraw with other values can be told apart.
        const auto sticks = [dlg] {
            std::vector<int> ends;
            for (const auto& l : dlg->Picture.lines)
                if (l.color == 0x0000FF) ends.push_back(l.x2);
            return ends;
        };
        const std::vector<int> first = sticks();
        EXPECT_EQ(first.size(), 3u);
        // Profdata is sorted by height, so index 2 is height 3, and x holds its U value.
        EXPECT_NEAR(dlg->Profdata[2].x, 30.0, 1e-5);
        EXPECT_FALSE(dlg->Image1->pixmap().isNull());
        if (const char* out = std::getenv("PROFILE_GRAB")) dlg->grab().save(QString::fromLocal8Bit(out));

        // Setting the value alone has to redraw; no draw button is pressed here.
        dlg->ScrollBar1->setValue(5); // redrawn at step 5: U is 5 cm/s more
        EXPECT_NEAR(dlg->Profdata[2].x, 35.0, 1e-5);
        EXPECT_NE(sticks(), first);

        // Rows are tab-separated and end in CRLF, with none after the last row. At step 5 the U
        // values are 15, 25 and 35.
        dlg->CopyData->trigger();
        EXPECT_EQ(QApplication::clipboard()->text(),
                  "z (m)\tU (cm/s)\tV (cm/s)\r\n1\t15\t20\r\n2\t25\t20\r\n3\t35\t20");
        dlg->CopyPicture->trigger();
        const QMimeData* mime = QApplication::clipboard()->mimeData();
        ASSERT_TRUE(mime->hasFormat("image/svg+xml"));
        const QByteArray svg = mime->data("image/svg+xml");
        EXPECT_TRUE(svg.contains("<svg"));
        EXPECT_TRUE(svg.contains("#0000ff")); // the sticks

        // A vector range above 0 is refused with its message; nothing changes.
        dlg->EditUmin->setText("10");
        // The line count is kept so that the refused draw can be shown to leave the previous
        // picture in place.
        const auto before = dlg->Picture.lines.size();
        dlg->ButtonDraw->click();
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].text,
                  "ベクトル表示の場合は、数値軸の範囲にゼロが含まれるように設定して下さい。");
        EXPECT_EQ(dlg->Picture.lines.size(), before);
        dlg->close();
    });
    cmd->trigger();
    EXPECT_TRUE(ran);
}

} // namespace
