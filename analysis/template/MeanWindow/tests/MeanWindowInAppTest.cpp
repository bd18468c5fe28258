// The template module in a started Velmora9: registered after the program's
// own modules, its command takes its place in the table, its window is made
// by the first run of the command and shows the mean of each shown channel.
#include "analysis/main/testing/VelmoraInTempDir.h"
#include "analysis/template/MeanWindow/MeanCommands.h"
#include "analysis/template/MeanWindow/TFrmMean.h"

#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

TEST(MeanWindow, MadeByItsCommandItShowsTheMeanOfEachShownChannel) {
    velmoratest::VelmoraInTempDir v("mean-window");
    meanwindow::Register(v.app);
    ASSERT_NE(v.app.Commands.Find("MeanCmd"), nullptr);
    EXPECT_EQ(v.app.Objects.IfMade<TFrmMean>(), nullptr); // not made at start
    testfiles::Series s;
    s.NS = 4;
    s.Items = {"level", "temp"};
    s.Units = {"m", "degC"};
    s.A = {0.5f, 1.0f};
    s.B = {0, 10};
    // level: 0, 0.5, 1, 1.5 (mean 0.75); temp: 10 + 10c + s → 20..23 (mean 21.5)
    ASSERT_TRUE(v.WriteAndOpen("mean.sdf", s));
    ASSERT_TRUE(v.app.Commands.Run("MeanCmd"));
    TFrmMean* w = v.app.Objects.IfMade<TFrmMean>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Memo->toPlainText().toStdString(), "level: 0.75 m (4)\ntemp: 21.5 degC (4)\n");
    // Another file shown: the open window follows it.
    s.NS = 2;
    s.Items = {"depth"};
    s.Units = {"dbar"};
    s.A = {2.0f};
    s.B = {1};
    ASSERT_TRUE(v.WriteAndOpen("other.sdf", s));
    EXPECT_EQ(w->Memo->toPlainText().toStdString(), "depth: 2 dbar (2)\n");
    w->close();
}

} // namespace
