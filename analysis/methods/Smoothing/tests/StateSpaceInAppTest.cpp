// Methods 4 and 5 inside Velmora9, reached through the real smoothing
// command on a channel with a gap: each adds a complete curve and reports
// its model in the memo window.
#include "analysis/main/TForm1.h"
#include "analysis/main/Velmora9App.h"
#include "analysis/main/dialogs/TFrmItemAssign.h"
#include "analysis/main/dialogs/TFrmMemo.h"
#include "analysis/methods/Smoothing/TFrmSmoothing.h"
#include "analysis/methods/Smoothing/tests/SmoothingAppFixture.h"
#include "analysis/methods/TFrmMethodMenu.h"
#include "core/SDFdata.h"
#include "core/TimeUnits.h"
#include "core/testing/TestFiles.h"
#include "platform/testing/ModalAnswer.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using velmora::TForm1;

namespace {

// Channel "Level" (m, A = 0.001, B = 2): a slow wave with a little ripple and
// samples 40 .. 49 missing.
testfiles::Series WaveWithGap(int ns) {
    // One channel of ns samples; the scale and offset lists hold one entry each, matching Items
    // and Units.
    testfiles::Series s;
    s.NS = ns;
    s.Items = {"Level"};
    s.Units = {"m"};
    s.A = {0.001f};
    s.B = {2.0f};
    // Only the third argument, the sample index q, is used, so the values depend on q alone.
    s.Raw = [](int, int, int q) {
        // Indexes 40 to 49 give core::ErrCode, ten missing samples in a row; every other index
        // gives the slow wave of amplitude 1500 plus a ripple of 200 raw steps.
        return q >= 40 && q < 50
                   ? core::ErrCode
                   : static_cast<int16_t>(1500 * std::sin(q * 0.05) + 200 * std::sin(q * 1.3 + 0.5));
    };
    return s;
}

struct StateSpaceInApp : SmoothingApp {
    // Three hundred samples put the gap well inside the burst, with forty good samples before it.
    StateSpaceInApp() : SmoothingApp("velmora-statespace", "gap.sdf", WaveWithGap(300)) {}

    // Runs the smoothing dialog through its menu command; returns the report.
    QString RunSmoothing() {
        QString memo;
        RunThrough(f.Command("SmoothingCmd"), &memo);
        return memo;
    }

    // The samples of the last channel, checked complete.
    void ExpectLastChannelComplete() {
        velmora::ChannelList& ch = f.Channels();
        std::vector<double> y(300);
        // StoreData must deliver all 300 samples of the added channel.
        EXPECT_EQ(ch.StoreData(ch.NumberOfChannel - 1, 0, 299, y), 300u);
        // Indexes 35 to 54 span the gap with five samples on each side; the expected value keeps
        // only the slow wave, so the ripple must fit in the 0.5 tolerance.
        for (int i = 35; i < 55; ++i)
            EXPECT_NEAR(y[static_cast<std::size_t>(i)], 2 + 1.5 * std::sin(i * 0.05), 0.5) << i;
    }
};

TEST_F(StateSpaceInApp, FixedIntervalSmoothingFillsTheGapAndReportsItsModel) {
    auto& s = app.Objects.Find<TFrmMethodMenu>()->Settings();
    s.Method = methods::smFixedInterval;
    s.FixedInterval.AROrder = 4;
    const QString memo = RunSmoothing();
    velmora::ChannelList& ch = f.Channels();
    // ASSERT rather than EXPECT, so the test stops before Channel[1] is read when no curve was
    // added.
    ASSERT_EQ(ch.NumberOfChannel, 2);
    // The name captured in asked and the new channel's item both carry the method's suffix.
    EXPECT_EQ(asked, "Level(FIS)");
    EXPECT_EQ(ch.Channel[1].Item, "Level(FIS)");
    EXPECT_EQ(ch.Channel[1].Scale, "m");
    ExpectLastChannelComplete();
    EXPECT_TRUE(memo.startsWith(QStringLiteral("固定区間平滑化")));
    // The reported missing count must equal the ten samples 40 to 49, and the next check requires
    // that none stays unfilled.
    EXPECT_TRUE(memo.contains(QStringLiteral("欠測数：10")));
    EXPECT_TRUE(memo.contains(QStringLiteral("未補完データ数:0")));
    EXPECT_TRUE(memo.contains(QStringLiteral("ARモデルの次数：4")));
    EXPECT_TRUE(memo.contains(QStringLiteral("AIC：")));
}

TEST_F(StateSpaceInApp, NonGaussianSmoothingFillsTheGapAndReportsTheLikelihood) {
    auto& s = app.Objects.Find<TFrmMethodMenu>()->Settings();
    s.Method = methods::smNonGaussian;
    s.NonGaussian.SystemNoiseKind = methods::sysCauchy; // Cauchy
    s.NonGaussian.SystemParm2 = 0.001;
    s.NonGaussian.ObservationNoiseKind = methods::obsNormal;
    // The observation parameter at index 2 is the value the memo must echo as the noise variance
    // 0.05.
    s.NonGaussian.ObservationParm[2] = 0.05;
    const QString memo = RunSmoothing();
    velmora::ChannelList& ch = f.Channels();
    ASSERT_EQ(ch.NumberOfChannel, 2);
    EXPECT_EQ(asked, "Level(NGS)");
    EXPECT_EQ(ch.Channel[1].Item, "Level(NGS)");
    ExpectLastChannelComplete();
    EXPECT_TRUE(memo.startsWith(QStringLiteral("非ガウス型状態空間モデル")));
    EXPECT_TRUE(memo.contains(QStringLiteral("観測ノイズ分散：0.05")));
    EXPECT_TRUE(memo.contains(QStringLiteral("対数尤度：")));
}

} // namespace
