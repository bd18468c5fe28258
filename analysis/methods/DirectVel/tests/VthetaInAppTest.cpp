// The vector-component dialog inside Velmora9, reached through the real
// menu: "計算" adds "Vmain" in the north channel's unit and scale.
#include "analysis/main/dialogs/TFrmItemAssign.h"
#include "analysis/main/testing/VelmoraInTempDir.h"
#include "analysis/methods/DirectVel/TFrmVtheta.h"
#include "core/SDFdata.h"
#include "core/testing/CommitAtEnd.h"
#include "platform/testing/ModalAnswer.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using velmora::TForm1;

namespace {

// East and north velocities along one line (north = east / 2), 64 samples.
void WriteSdf(const std::string& path) {
    // Three channels: a temperature, east in cm/s and north in m/s, each with its own scale A;
    // only the north channel has an offset (B[2] = 0.5), so the new channel's unit and scale show
    // which source it copied.
    core::SDFdata d;
    d.Nch = 3;
    d.NS = 64;
    d.DT = 1;
    d.SampInterUnit = 2;
    d.Iteration = 1;
    d.BurstInterval = 1;
    d.BurstInterUnit = 4;
    d.ChItem[0] = "Temp";
    d.ChScale[0] = "degC";
    d.ChItem[1] = "Veast_1";
    d.ChScale[1] = "cm/s";
    d.ChItem[2] = "Vnorth_2";
    d.ChScale[2] = "m/s";
    d.A[0] = 0.01f;
    d.A[1] = 0.1f;
    d.A[2] = 0.001f;
    d.B[2] = 0.5f;
    d.EditFileName = path;
    d.ReserveMemArea();
    ASSERT_EQ(d.SaveHeader(core::flkdSDF), core::mrOk);
    testfiles::CommitAtEnd commitAtEnd{d};
    for (int s = 0; s < d.NS; ++s) {
        const double e = 100 * std::sin(s * 0.3);
        d.DataInt[0][static_cast<std::size_t>(s)] = 1500;
        // Counts are e / A[1]; for example e = 100 cm/s stores 1000 counts.
        d.DataInt[1][static_cast<std::size_t>(s)] = static_cast<int16_t>(std::lround(e / 0.1));
        // The north count takes the offset B[2] off e / 2 and applies the factor 100 between cm
        // and m before dividing by A[2].
        d.DataInt[2][static_cast<std::size_t>(s)] =
            static_cast<int16_t>(std::lround((e / 2 - 0.5) / 0.001 / 100));
    }
    ASSERT_TRUE(d.WriteSDFData(0));
}

TEST(VthetaInApp, PrincipalAxisAddsVmainInTheNorthUnit) {
    velmoratest::VelmoraInTempDir v("velmora-vtheta");
    Velmora9App& app = v.app;
    TForm1& f = v.f;
    const testfiles::TempDir& tmp = v.tmp;
    core::ScriptedPrompter& prompter = v.prompter;
    const std::string path = tmp.Path("vel.sdf");
    WriteSdf(path);
    ASSERT_TRUE(f.OpenFile(path));
    // The layout's channels are preselected by name.
    EXPECT_EQ(app.Objects.Find<TFrmVtheta>()->ComboBoxVnorth->currentText(), QStringLiteral("Vnorth_2"));
    EXPECT_EQ(app.Objects.Find<TFrmVtheta>()->ComboBoxVeast->currentText(), QStringLiteral("Veast_1"));

    // The handlers must be registered before the command is triggered, because the dialog opens
    // modally. The inner one is registered before the click, so the item-assign dialog that the
    // calculation opens is closed as soon as it appears.
    WhenShown(Is<TFrmVtheta>, [](QWidget* w) {
        WhenShown(Is<TFrmItemAssign>, [](QWidget* item) { item->close(); });
        static_cast<TFrmVtheta*>(w)->BitBtnCal->click();
    });
    QAction* cmd = f.Command("VectorComponent");
    ASSERT_TRUE(cmd->isEnabled());
    cmd->trigger();

    ASSERT_FALSE(prompter.shown.empty());
    // rfind from position 0 returns 0 only when the text begins with the angle prompt; the rest of
    // the text holds the computed angle.
    EXPECT_EQ(prompter.shown[0].text.rfind("主変動方向\nX軸(東方）からの反時計回りの角度:", 0), 0u)
        << prompter.shown[0].text;
    velmora::ChannelList& ch = f.Channels();
    // The three channels from the file keep indices 0 to 2, so "Vmain" is appended at index 3.
    ASSERT_EQ(ch.NumberOfChannel, 4);
    EXPECT_EQ(ch.Channel[3].Item, "Vmain");
    // The unit, A and B match the north channel (m/s, 0.001, 0.5), not the east channel's cm/s and
    // 0.1.
    EXPECT_EQ(ch.Channel[3].Scale, "m/s");
    EXPECT_NEAR(static_cast<double>(ch.Channel[3].A), 0.001, 1e-9);
    EXPECT_NEAR(static_cast<double>(ch.Channel[3].B), 0.5, 1e-9);
    // One result per sample: NS = 64.
    EXPECT_EQ(app.Objects.Find<TFrmVtheta>()->Result.size(), 64u);
    f.close();
}

} // namespace
