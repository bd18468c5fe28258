/*
 * Drives the memo, tick-mark, font and legend/title dialogs through their modal loops, and checks
 * what each hands back and what it writes to a test chart. Each test queues a callback with
 * WhenModalShown before calling the blocking Execute or ShowMemo. That callback runs while the
 * dialog is open: it reads the widgets, changes them with QTest or setters, and ends the loop with
 * OK, Cancel or close(). The checks after the call then compare the returned core result code, the
 * dialog's output fields and the chart state. The TextOutRotated test instead paints into an image
 * and counts pixels.
 */
#include "analysis/main/dialogs/ChartLegend.h"
#include "analysis/main/dialogs/ChartParts.h"
#include "analysis/main/dialogs/TFrmLegendBox.h"
#include "analysis/main/dialogs/TFrmMemo.h"
#include "analysis/main/dialogs/TFrmSetFont.h"
#include "analysis/main/dialogs/TFrmTickMark.h"
#include "analysis/main/dialogs/tests/GuiTestSupport.h"
#include "core/Prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <memory>

namespace {

// ---------------------------------------------------------------- memo

TEST(TFrmMemo, OkReturnsTheEditedTextAndTitleBarCloseKeepsIt) {
    TestApp();
    TFrmMemo memo;
    std::string edited = "before";
    // The callback is queued before ShowMemo because ShowMemo does not return until the dialog's
    // modal loop ends.
    WhenModalShown([&](QWidget*) {
        EXPECT_EQ(memo.windowTitle(), QString("計算結果"));
        EXPECT_EQ(memo.Memo1->toPlainText(), QString("line 1\nline 2"));
        memo.Memo1->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo.Memo1, " more");
        QTest::mouseClick(memo.BitBtnOK, Qt::LeftButton);
    });
    EXPECT_EQ(memo.ShowMemo("計算結果", "", "line 1\r\nline 2", "", edited), core::mrOk);
    EXPECT_EQ(edited, "line 1\r\nline 2 more");

    // Second round: closing through the title bar counts as mrCancel, and the output string keeps
    // its earlier value although text was typed.
    std::string kept = "unchanged";
    WhenModalShown([&](QWidget*) {
        QTest::keyClicks(memo.Memo1, "typed but not taken");
        memo.close(); // title-bar button
    });
    EXPECT_EQ(memo.ShowMemo("sdfファイルのメモの入力", "必要に応じてメモを修正して下さい", "memo", "", kept),
              core::mrCancel);
    EXPECT_EQ(kept, "unchanged");
}

TEST(TFrmMemo, LabelMovesTheEditAndHelpFollowsTheTopic) {
    TestApp();
    TFrmMemo memo;
    std::string topic;
    memo.OnHelp = [&](const std::string& t) { topic = t; };
    std::string out;
    WhenModalShown([&](QWidget*) {
        // With an empty label the edit starts 5 pixels from the top and ends 10 pixels above OK.
        // With no help topic the help button stays hidden.
        EXPECT_EQ(memo.Memo1->y(), 5);
        EXPECT_EQ(memo.Memo1->height(), memo.BitBtnOK->y() - 10 - 5);
        EXPECT_FALSE(memo.BitBtnHelp->isVisible());
        memo.close();
    });
    memo.ShowMemo("回帰分析の結果", "", "report", "", out);

    WhenModalShown([&](QWidget*) {
        // With a label the edit starts 5 pixels below the label's bottom and still ends 10 pixels
        // above OK.
        EXPECT_EQ(memo.Memo1->y(), memo.Label1->y() + memo.Label1->height() + 5);
        EXPECT_EQ(memo.Memo1->height(), memo.BitBtnOK->y() - memo.Memo1->y() - 10);
        EXPECT_TRUE(memo.BitBtnHelp->isVisible());
        QTest::mouseClick(memo.BitBtnHelp, Qt::LeftButton);
        memo.close();
    });
    memo.ShowMemo("計算結果", "説明", "report", "WaveProcessing", out);
    // The help click passes the fourth ShowMemo argument to OnHelp unchanged.
    EXPECT_EQ(topic, "WaveProcessing");
}

// ---------------------------------------------------------------- tick marks

TEST(TFrmTickMark, MinorTicksKeepTheInnerLength) {
    TestApp();
    std::unique_ptr<QCustomPlot> chart(NewChartWithGraphs(1));
    TFrmTickMark dlg;
    // MinorTickPen binds the x axis's sub-tick pen, so the width chosen on OK must show up in
    // subTickPen().
    dlg.Ticks = chartdlg::MinorTickPen(chart->xAxis);
    dlg.TickLength = 2;
    dlg.TickInnerLength = 7;
    dlg.KindOfTicks = tkMinor;
    WhenModalShown([&](QWidget*) {
        // For minor ticks only the outer length is offered. The inner edit is hidden and its value
        // is ignored: outer 2 steps up to 3, while the inner length stays 7 even after the edit is
        // set to 50.
        EXPECT_FALSE(dlg.EditInner->isVisible());
        EXPECT_EQ(dlg.EditOuter->value(), 2);
        dlg.EditOuter->stepUp();
        dlg.EditInner->setValue(50);
        dlg.EditWidth->setValue(3);
        QTest::mouseClick(dlg.ButtonOK, Qt::LeftButton);
    });
    EXPECT_EQ(dlg.Execute(), core::mrOk);
    EXPECT_EQ(dlg.TickLength, 3);
    EXPECT_EQ(dlg.TickInnerLength, 7);
    EXPECT_EQ(chart->xAxis->subTickPen().width(), 3);
}

TEST(TFrmTickMark, ColourStaysWithoutOkButLengthsAndWidthDoNot) {
    TestApp();
    std::unique_ptr<QCustomPlot> chart(NewChartWithGraphs(1));
    chart->xAxis->setTickPen(QPen(Qt::black, 1));
    TFrmTickMark dlg;
    dlg.PickColor = [](QColor& c, QWidget*) {
        c = Qt::red;
        return true;
    };
    dlg.Ticks = chartdlg::TickPen(chart->xAxis);
    dlg.TickLength = 4;
    dlg.TickInnerLength = 5;
    dlg.KindOfTicks = tkMajor;
    WhenModalShown([&](QWidget*) {
        EXPECT_TRUE(dlg.EditInner->isVisible());
        EXPECT_EQ(dlg.EditInner->value(), 5);
        // The colour reaches the pen at once, but width and outer length are taken only on OK.
        // After close() the pen keeps width 1 and the lengths stay 4 and 5.
        QTest::mouseClick(dlg.ButtonColor, Qt::LeftButton);
        dlg.EditWidth->setValue(4);
        dlg.EditOuter->setValue(9);
        dlg.close();
    });
    EXPECT_EQ(dlg.Execute(), core::mrCancel);
    EXPECT_EQ(chart->xAxis->tickPen().color(), QColor(Qt::red));
    EXPECT_EQ(chart->xAxis->tickPen().width(), 1);
    EXPECT_EQ(dlg.TickLength, 4);
    EXPECT_EQ(dlg.TickInnerLength, 5);
}

// ---------------------------------------------------------------- fonts

TEST(TFrmSetFont, ChangesReachTheChartAtOnceAndOkGivesTheSample) {
    TestApp();
    std::unique_ptr<QCustomPlot> chart(NewChartWithGraphs(1));
    // A family name that matches no installed font, so the dialog has to show whatever face Qt
    // substitutes.
    chart->xAxis->setLabelFont(QFont("NoSuchFamilyAtAll", 10));
    TFrmSetFont dlg;
    // The test needs at least one font listed, and no entry may contain '@'.
    ASSERT_GT(dlg.ListFont->count(), 0);
    for (int i = 0; i < dlg.ListFont->count(); ++i)
        EXPECT_FALSE(dlg.ListFont->item(i)->text().contains('@'));
    // An unknown family shows as the face that stands in for it.
    const QString selectedBefore = QFontInfo(QFont("NoSuchFamilyAtAll", 10)).family();
    ASSERT_FALSE(dlg.ListFont->findItems(selectedBefore, Qt::MatchExactly).isEmpty());
    const chartdlg::FontBinding target = chartdlg::AxisTitleFont(chart->xAxis);
    WhenModalShown([&](QWidget*) {
        // Nothing changes yet.
        EXPECT_EQ(dlg.ListFont->currentItem()->text(), selectedBefore);
        EXPECT_EQ(dlg.EditSize->text(), QString("10"));
        EXPECT_EQ(chart->xAxis->labelFont().family(), QString("NoSuchFamilyAtAll"));
        // An empty size changes nothing.
        dlg.EditSize->clear();
        EXPECT_EQ(chart->xAxis->labelFont().pointSize(), 10);
        // A size from the list reaches the axis at once, with the selected family.
        QListWidgetItem* size14 = dlg.ListSize->findItems("14", Qt::MatchExactly).first();
        // List widgets take mouse input on their viewport, so the click goes to the centre of the
        // item's visual rectangle there.
        QTest::mouseClick(dlg.ListSize->viewport(), Qt::LeftButton, {},
                          dlg.ListSize->visualItemRect(size14).center());
        EXPECT_EQ(chart->xAxis->labelFont().pointSize(), 14);
        // Once a size is picked, the axis font carries the family shown in the list (the
        // substitute), not the missing name it started with.
        EXPECT_EQ(chart->xAxis->labelFont().family(), selectedBefore);
        // Entry 2 of the style list is the one the dialog echoes as 太字, and it makes the axis font
        // bold.
        QListWidgetItem* bold = dlg.ListStyle->item(2);
        QTest::mouseClick(dlg.ListStyle->viewport(), Qt::LeftButton, {},
                          dlg.ListStyle->visualItemRect(bold).center());
        EXPECT_EQ(dlg.EditStyle->text(), QString("太字"));
        EXPECT_TRUE(chart->xAxis->labelFont().bold());
        EXPECT_EQ(dlg.LabelSample->text(), QString("abcdefg"));
        QTest::mouseClick(dlg.ButtonOK, Qt::LeftButton);
    });
    // The binding is made before the callback is queued, and Execute reads the chart font from it
    // when the dialog opens.
    ASSERT_EQ(dlg.Execute(target), core::mrOk);
    EXPECT_EQ(dlg.Font.font.pointSize(), 14);
    EXPECT_TRUE(dlg.Font.font.bold());
}

TEST(TFrmSetFont, OkWithoutAChoiceKeepsAFamilyThatIsNotInstalled) {
    TestApp();
    std::unique_ptr<QCustomPlot> chart(NewChartWithGraphs(1));
    QFont arial("Arial", 10);
    chart->xAxis->setTickLabelFont(arial);
    TFrmSetFont dlg;
    // Whatever family Qt reports for Arial is what the list must select, whether that is Arial
    // itself or a substitute.
    const QString shownAs = QFontInfo(arial).family();
    WhenModalShown([&](QWidget*) {
        ASSERT_TRUE(dlg.ListFont->currentItem());
        // Installed: itself; missing: its substitute.
        EXPECT_EQ(dlg.ListFont->currentItem()->text(), shownAs);
        EXPECT_EQ(dlg.EditName->text(), shownAs);
        QTest::mouseClick(dlg.ButtonOK, Qt::LeftButton);
    });
    ASSERT_EQ(dlg.Execute(chartdlg::AxisLabelFont(chart->xAxis)), core::mrOk);
    // Unlike a click in the list, OK without any choice keeps the requested family "Arial" both in
    // Font and on the axis.
    EXPECT_EQ(dlg.Font.font.family(), QString("Arial"));
    EXPECT_EQ(dlg.Font.font.pointSize(), 10);
    EXPECT_EQ(chart->xAxis->tickLabelFont().family(), QString("Arial"));
}

TEST(TFrmSetFont, ShowsStyleSizeAndColourOfTheHandedFont) {
    TestApp();
    std::unique_ptr<QCustomPlot> chart(NewChartWithGraphs(1));
    QFont f = chart->legend->font();
    f.setPointSize(13); // not in the size list
    f.setItalic(true);
    chart->legend->setFont(f);
    chart->legend->setTextColor(QColor(10, 20, 30));
    TFrmSetFont dlg;
    WhenModalShown([&](QWidget*) {
        // The edit shows 13 although the list has no such entry. The italic flag shows as 斜体, and
        // the colour box selects the legend's text colour.
        EXPECT_EQ(dlg.EditSize->text(), QString("13"));
        EXPECT_EQ(dlg.EditStyle->text(), QString("斜体"));
        EXPECT_EQ(dlg.ColorBox->currentData().value<QColor>(), QColor(10, 20, 30));
        QTest::mouseClick(dlg.ButtonCancel, Qt::LeftButton);
    });
    EXPECT_EQ(dlg.Execute(chartdlg::LegendFont(chart->legend)), core::mrCancel);
    // Cancel leaves the legend font as handed in.
    EXPECT_EQ(chart->legend->font().pointSize(), 13);
}

TEST(TextOutRotated, DrawsAtTheAnchorWithoutBackground) {
    TestApp();
    QImage img(200, 200, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(Qt::black);
    p.setBrush(Qt::red);
    QFont font = p.font();
    font.setPointSize(10);
    p.setFont(font);
    // Turned by 90 degrees counter-clockwise and anchored at its top centre:
    // the text runs upward along x = 100, to the right of it.
    TextOutRotated(p, "HHHHHHHH", 100, 100, 90, 0);
    // The transform is read before end() so the test can check that TextOutRotated restores the
    // painter's transform after rotating.
    const QTransform kept = p.transform();
    p.end();
    EXPECT_TRUE(kept.isIdentity());
    int inkLeft = 0, inkRight = 0, inkAbove = 0, inkBelow = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            // Any pixel that is not white is counted as ink. Red would mean the brush painted a
            // background box behind the text.
            if (img.pixelColor(x, y) == QColor(Qt::white)) continue;
            EXPECT_NE(img.pixelColor(x, y), QColor(Qt::red));
            (x < 100 ? inkLeft : inkRight)++;
            (y < 100 ? inkAbove : inkBelow)++;
        }
    EXPECT_GT(inkRight, 0);
    // No ink falls left of x = 100. Ink on both sides of y = 100 shows the anchor sits at the
    // middle of the text's length.
    EXPECT_EQ(inkLeft, 0);
    EXPECT_GT(inkAbove, 0);
    EXPECT_GT(inkBelow, 0);
}

// ---------------------------------------------------------------- legend and title

struct LegendFixture : ::testing::Test {
    // The legend dialog opens this font dialog from its title font button, so the pointer is set
    // before any test runs.
    void SetUp() override { dlg.FrmSetFont = &font; }
    // Members are built in declaration order, so the chart exists before dlg is constructed from
    // chart.get().
    std::unique_ptr<QCustomPlot> chart{NewChartWithGraphs(6)};
    TFrmSetFont font;
    TFrmLegendBox dlg{chart.get()};
};

TEST_F(LegendFixture, TopGivesOneRowOfSixAndLeftSixRowsOfOne) {
    WhenModalShown([&](QWidget*) {
        // Execute(0) opens the first page.
        EXPECT_EQ(dlg.PageControl1->currentIndex(), 0);
        dlg.ComboPosition->setCurrentText("上側");
        chart->replot();
        // With six graphs, the top position gives one row of six. The left position gives six rows
        // of one and disables the rows edit.
        EXPECT_EQ(dlg.EditRows->value(), 1);
        EXPECT_EQ(chart->legend->rowCount(), 1);
        EXPECT_EQ(chart->legend->columnCount(), 6);
        dlg.ComboPosition->setCurrentText("左側");
        EXPECT_EQ(chart->legend->rowCount(), 6);
        EXPECT_EQ(chart->legend->columnCount(), 1);
        EXPECT_FALSE(dlg.EditRows->isEnabled());
        QTest::mouseClick(dlg.ButtonOK, Qt::LeftButton);
    });
    EXPECT_EQ(dlg.Execute(0), core::mrOk);
    const chartdlg::LegendState s = chartdlg::GetLegendState(chart.get());
    // After OK the state read back from the chart keeps the last choice: left, at most 6 rows, 1
    // column.
    EXPECT_EQ(s.Alignment, chartdlg::LegendAlign::Left);
    EXPECT_EQ(s.MaxNumRows, 6);
    EXPECT_EQ(s.Columns, 1);
}

TEST_F(LegendFixture, TopAndBottomLegendsSitBesideThePlotWhichShrinks) {
    // A fixed size gives the layout rectangles real extents to compare.
    chart->resize(640, 400);
    chart->replot();
    // Baseline row count of the plot layout, with the legend inside the axis rect.
    const int rows = chart->plotLayout()->rowCount();
    using chartdlg::LegendAlign;
    // The steps switch between inside, above and below more than once, so rows added by an earlier
    // move must be taken away again.
    struct Step {
        LegendAlign align;
        bool custom;
        const char* where; // "above", "below", "inside"
    } steps[] = {{LegendAlign::Top, false, "above"},   {LegendAlign::Bottom, false, "below"},
                 {LegendAlign::Left, false, "inside"}, {LegendAlign::Top, false, "above"},
                 {LegendAlign::Right, true, "inside"}, {LegendAlign::Bottom, false, "below"},
                 {LegendAlign::Right, false, "inside"}};
    for (const Step& st : steps) {
        SCOPED_TRACE(st.where);
        chartdlg::LegendState s = chartdlg::GetLegendState(chart.get());
        s.Alignment = st.align;
        s.CustomPosition = st.custom;
        // The percentages matter only for the custom step, where the legend's top-left corner goes
        // to 50% of the plot in each direction.
        s.LeftPercent = 50;
        s.TopPercent = 50;
        chartdlg::SetLegendState(chart.get(), s);
        chart->replot();
        const QRect legend = chart->legend->outerRect();
        const QRect plot = chart->axisRect()->rect();
        const std::string where = st.where;
        if (where == "above") {
            EXPECT_LE(legend.bottom(), plot.top());
        }
        if (where == "below") {
            // Below is checked against the axis rect's outer rectangle, which includes the space
            // of the bottom axis under the plot area.
            EXPECT_GE(legend.top(), chart->axisRect()->outerRect().bottom());
        }
        if (where == "inside") {
            // A custom legend is placed by its top-left corner, the aligned ones are checked by
            // their centre.
            EXPECT_TRUE(plot.contains(st.custom ? legend.topLeft() : legend.center()));
        }
        // Moving the legend about leaves no empty rows behind.
        EXPECT_EQ(chart->plotLayout()->rowCount(), rows + (where == "inside" ? 0 : 1));
    }
}

TEST_F(LegendFixture, CustomPositionShowsPercentEditsAndLeavingItHidesThem) {
    WhenModalShown([&](QWidget*) {
        // 任意 (custom) shows both percent edits and enables the rows edit. The edits write straight
        // into the chart's legend state.
        dlg.ComboPosition->setCurrentText("任意");
        EXPECT_TRUE(dlg.EditLeft->isVisible());
        EXPECT_TRUE(dlg.EditTop->isVisible());
        EXPECT_TRUE(dlg.EditRows->isEnabled());
        dlg.EditLeft->setValue(60);
        dlg.EditTop->setValue(10);
        EXPECT_TRUE(chartdlg::GetLegendState(chart.get()).CustomPosition);
        EXPECT_EQ(chartdlg::GetLegendState(chart.get()).LeftPercent, 60);
        dlg.EditRows->setValue(2);
        // A limit of two rows with six series gives three columns.
        EXPECT_EQ(chart->legend->columnCount(), 3);
        EXPECT_EQ(chart->legend->rowCount(), 2);
        // Leaving 任意 for 下側 hides the edits again and clears CustomPosition on the chart.
        dlg.ComboPosition->setCurrentText("下側");
        EXPECT_FALSE(dlg.EditLeft->isVisible());
        EXPECT_FALSE(dlg.EditTop->isVisible());
        EXPECT_FALSE(chartdlg::GetLegendState(chart.get()).CustomPosition);
        QTest::mouseClick(dlg.ButtonOK, Qt::LeftButton);
    });
    dlg.Execute(0);
    // Opening again on a custom legend shows "任意" with its percentages.
    chartdlg::LegendState s = chartdlg::GetLegendState(chart.get());
    s.CustomPosition = true;
    s.LeftPercent = 25;
    s.TopPercent = 35;
    chartdlg::SetLegendState(chart.get(), s);
    WhenModalShown([&](QWidget*) {
        EXPECT_EQ(dlg.ComboPosition->currentText(), QString("任意"));
        EXPECT_EQ(dlg.EditLeft->value(), 25);
        EXPECT_EQ(dlg.EditTop->value(), 35);
        QTest::mouseClick(dlg.ButtonOK, Qt::LeftButton);
    });
    dlg.Execute(0);
}

TEST_F(LegendFixture, NoShownSeriesGivesOneColumn) {
    // With no shown series reported, the right position still gets one column, not zero.
    dlg.NumShownSeries = [] { return 0; };
    WhenModalShown([&](QWidget*) {
        dlg.ComboPosition->setCurrentText("右側");
        EXPECT_EQ(chartdlg::GetLegendState(chart.get()).Columns, 1);
        QTest::mouseClick(dlg.ButtonOK, Qt::LeftButton);
    });
    dlg.Execute(0);
}

TEST_F(LegendFixture, TitleStaysOneLineAndVisibilityFollowsTheBox) {
    WhenModalShown([&](QWidget*) {
        // Execute(1) opens the title page.
        EXPECT_EQ(dlg.PageControl1->currentIndex(), 1);
        QTest::keyClicks(dlg.EditTitle, "Tide");
        // The second keyClicks appends to the first, giving the single line "Tide 2024".
        QTest::keyClicks(dlg.EditTitle, " 2024");
        // Unchecking the box hides the title once OK is pressed.
        dlg.CheckTitleVisible->setChecked(false);
        QTest::mouseClick(dlg.ButtonOK, Qt::LeftButton);
    });
    dlg.Execute(1);
    QCPTextElement* title = chartdlg::ChartTitle(chart.get());
    EXPECT_EQ(title->text(), QString("Tide 2024"));
    EXPECT_FALSE(title->text().contains('\n'));
    EXPECT_FALSE(title->visible());
}

TEST_F(LegendFixture, TitleFontButtonClosesTheDialog) {
    WhenModalShown([&](QWidget*) {
        // The inner callback is queued first, so it runs in the font dialog that the title font
        // button opens modally. Its size 20 and OK must then close the legend dialog with mrOk and
        // reach the title font.
        WhenModalShown([&](QWidget*) {
            QListWidgetItem* size20 = font.ListSize->findItems("20", Qt::MatchExactly).first();
            QTest::mouseClick(font.ListSize->viewport(), Qt::LeftButton, {},
                              font.ListSize->visualItemRect(size20).center());
            QTest::mouseClick(font.ButtonOK, Qt::LeftButton);
        });
        QTest::mouseClick(dlg.ButtonTitleFont, Qt::LeftButton);
    });
    EXPECT_EQ(dlg.Execute(1), core::mrOk);
    EXPECT_EQ(chartdlg::ChartTitle(chart.get())->font().pointSize(), 20);
}

} // namespace
