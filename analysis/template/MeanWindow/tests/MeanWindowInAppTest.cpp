// The template module in a started Velmora9, which lists it as it lists
// every module: its command in the analysis menu, its window made by the
// first run of the command showing the mean of each shown channel, the
// window following another file, an error shown by the prompter, and its
// departures given back to the main chart without a dialog.
#include "analysis/main/TForm1.h"
#include "analysis/main/testing/VelmoraInTempDir.h"
#include "analysis/services/model/ShownSeries.h"
#include "analysis/template/MeanWindow/TFrmMean.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

TEST(MeanWindow, MadeByItsMenuCommandItShowsTheMeanOfEachShownChannel) {
    velmoratest::VelmoraInTempDir v("mean-window");
    EXPECT_EQ(v.app.Objects.IfMade<TFrmMean>(), nullptr); // not made at start
    testfiles::Series s;
    s.NS = 4;
    s.Items = {"level", "temp"};
    s.Units = {"m", "degC"};
    s.A = {0.5f, 1.0f};
    s.B = {0, 10};
    // level: 0, 0.5, 1, 1.5 (mean 0.75); temp: 10 + 10c + s → 20..23 (mean 21.5)
    ASSERT_TRUE(v.WriteAndOpen("mean.sdf", s));
    QAction* item = v.f.Command("MeanCmd");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    TFrmMean* w = v.app.Objects.IfMade<TFrmMean>();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->Memo->toPlainText().toStdString(), "level: 0.75 m (4)\ntemp: 21.5 degC (4)\n");

    // Samples 2..3 only.
    w->EditFirst->setText("2");
    w->BitBtnRun->click();
    EXPECT_EQ(w->Memo->toPlainText().toStdString(), "level: 1.25 m (2)\ntemp: 22.5 degC (2)\n");

    // The departures go back to the main chart as curves; no dialog opens.
    w->BitBtnAddCurves->click();
    ASSERT_EQ(v.app.Shown().AddedResultCount(), 2);
    std::vector<double> dep(2);
    v.app.Shown().StoreData(2, 2, 3, dep);
    EXPECT_DOUBLE_EQ(dep[0], -0.25);
    EXPECT_DOUBLE_EQ(dep[1], 0.25);

    // A range past the burst: the program's message, no numbers.
    w->EditLast->setText("9");
    w->BitBtnRun->click();
    EXPECT_EQ(w->Memo->toPlainText().toStdString(), "");
    ASSERT_FALSE(v.prompter.shown.empty());
    EXPECT_NE(v.prompter.shown.back().text.find("データ数 4 の外"), std::string::npos);

    // Another file shown: the open window follows it.
    w->EditFirst->setText("0");
    w->EditLast->setText("");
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
