/*
 * Checks the progress window and the string grid through their widgets. The progress tests drive
 * Reset, BarPosition, SetComment, ElapsedTime and the cancel button, then read back the labels,
 * the bar and the cancel flag. They inject a clock so that the pacing of the detail line can be
 * stepped by hand. The grid tests cover cell addressing as (col, row), the default fixed row and
 * column, selection and paste text, column autosizing and the edit mode switch.
 */
#include "core/ui/MyTableUtil.h"
#include "core/ui/StringGrid.h"
#include "core/ui/TFrmProgress.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Reset shows the window under the given title. BarPosition writes both the "N %" label and the
// bar. Clicking BitBtn1 sets isCancel and hides the window.
TEST(TFrmProgress, ShowsPercentAndCancelSetsFlag) {
    TFrmProgress p;
    p.Reset("読込み中");
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(p.windowTitle(), QString("読込み中"));
    p.BarPosition(42);
    EXPECT_EQ(p.LblPercent->text(), QString("42 %"));
    EXPECT_EQ(p.ProgressBar1->value(), 42);
    EXPECT_FALSE(p.IsCancelled());
    QTest::mouseClick(p.BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(p.isCancel);
    EXPECT_TRUE(p.IsCancelled());
    EXPECT_FALSE(p.isVisible());

    p.SetComment("detail");
    p.Reset("again"); // clears the flag, the detail line and the bar
    EXPECT_FALSE(p.isCancel);
    EXPECT_TRUE(p.LblComment->text().isEmpty());
    EXPECT_EQ(p.ProgressBar1->value(), 0);
    p.BarPosition(100);
    EXPECT_EQ(p.LblPercent->text(), QString("100 %"));
    EXPECT_EQ(p.ProgressBar1->value(), 100);
    // Values above 100 go into the label unchanged; only the label is checked here.
    p.BarPosition(150);
    EXPECT_EQ(p.LblPercent->text(), QString("150 %"));
    // ElapsedTime reuses the percent label for seconds.
    p.ElapsedTime(12);
    EXPECT_EQ(p.LblPercent->text(), QString("12 秒"));
}

// A loop that reports each of tens of thousands of records redraws the
// detail line a few times a second, showing the latest text given.
TEST(TFrmProgress, DetailLineAndUnchangedStepsArePaced) {
    // The pacer has a 100-unit interval. 5 is due as the first call, 104 is only 99 after it, and
    // 105 is exactly 100 after it. After Restart the next call is due at once, although 106 is
    // just 1 after 105.
    core::UpdatePacer pacer(100);
    EXPECT_TRUE(pacer.Due(5));
    EXPECT_FALSE(pacer.Due(104));
    EXPECT_TRUE(pacer.Due(105));
    pacer.Restart();
    EXPECT_TRUE(pacer.Due(106));

    TFrmProgress p;
    int64_t now = 1000;
    // The clock stays at 1000 through the loop, so no interval passes while the 1000 details
    // arrive.
    p.SetClock([&now] { return now; });
    p.Reset("ファイルの読み取り");
    // The first detail after Reset is drawn at once.
    p.SetComment("2019/01/01 00:00");
    EXPECT_EQ(p.LblComment->text(), QString("2019/01/01 00:00"));
    for (int i = 0; i < 1000; ++i) {
        p.SetComment("record " + std::to_string(i));
        p.BarPosition(3);
    }
    // Inside one interval the later details are held back, so the label keeps the first text.
    EXPECT_EQ(p.LblComment->text(), QString("2019/01/01 00:00"));
    EXPECT_EQ(p.LblPercent->text(), QString("3 %")); // a changed step is always shown
    now += 300;
    // Once 300 units have passed, even an unchanged step redraws the detail with the last text
    // given, "record 999".
    p.BarPosition(3);
    EXPECT_EQ(p.LblComment->text(), QString("record 999"));
    now += 300;
    p.SetComment("last");
    EXPECT_EQ(p.LblComment->text(), QString("last"));
    p.Reset("again"); // a new title shows its first detail at once
    p.SetComment("first");
    EXPECT_EQ(p.LblComment->text(), QString("first"));
}

// A fresh grid has fixed row 0 and column 0: (0, 2) is fixed and the head cell (1, 0) is not
// editable. The selected 2x2 block comes back with tabs between columns and CRLF between rows.
TEST(StringGrid, CellsFixedCellsAndClipboardText) {
    TStringGrid g;
    g.SetColCount(3);
    g.SetRowCount(3);
    g.SetCell(1, 1, "a");
    g.SetCell(2, 1, "b");
    g.SetCell(1, 2, "c");
    g.SetCell(2, 2, "d");
    EXPECT_EQ(g.Cells(2, 1), QString("b"));
    EXPECT_TRUE(g.IsFixed(0, 2));
    EXPECT_FALSE(g.item(1, 0)->flags() & Qt::ItemIsEditable);
    g.setRangeSelected(QTableWidgetSelectionRange(1, 1, 2, 2), true);
    EXPECT_EQ(g.SelectionText(), QString("a\tb\r\nc\td"));

    g.clearSelection();
    g.setCurrentCell(1, 1);
    // Pasting starts at the current cell (1, 1). The trailing CRLF adds no empty row.
    g.PasteText("x\ty\tz\r\nw\r\n"); // z falls beyond the last column
    EXPECT_EQ(g.Cells(1, 1), QString("x"));
    EXPECT_EQ(g.Cells(2, 1), QString("y"));
    EXPECT_EQ(g.Cells(1, 2), QString("w"));
}

// Each column is autosized to the advance of its widest text plus 12 pixels.
TEST(StringGrid, AutoSizeAndEditMode) {
    TStringGrid g;
    g.SetColCount(2);
    g.SetRowCount(1);
    g.SetFixedRows(0);
    g.SetFixedCols(0);
    g.SetCell(0, 0, "Item");
    g.SetCell(1, 0, "a much longer head");
    AutoSizeGridColumns(g);
    QFontMetrics fm(g.font());
    EXPECT_EQ(g.columnWidth(0), fm.horizontalAdvance("Item") + 12);
    EXPECT_EQ(g.columnWidth(1), fm.horizontalAdvance("a much longer head") + 12);

    // Mode 1 turns editing on, 2 leaves the state as it is, and 0 turns it off and sets contiguous
    // selection.
    SetGridEditMode(g, 1);
    EXPECT_TRUE(g.Editing());
    SetGridEditMode(g, 2); // no change
    EXPECT_TRUE(g.Editing());
    SetGridEditMode(g, 0);
    EXPECT_FALSE(g.Editing());
    EXPECT_EQ(g.selectionMode(), QAbstractItemView::ContiguousSelection);
}

} // namespace
