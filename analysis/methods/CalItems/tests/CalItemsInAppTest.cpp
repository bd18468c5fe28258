// The calculated items inside Velmora9, reached through the real menu and
// tool button: an item becomes a channel after the file's channels, the
// navigator keeps it for a file of the same layout, Open drops it, and
// ".tfm" files are written and read through the dialog's tool buttons.
#include "analysis/main/dialogs/TFrmItemAssign.h"
#include "analysis/main/testing/VelmoraInTempDir.h"
#include "analysis/methods/CalItems/TFrmCalItems.h"
#include "analysis/services/CalItems/CalItems.h"
#include "core/SDFdata.h"
#include "core/testing/CommitAtEnd.h"
#include "core/ui/StringGrid.h"
#include "platform/testing/ModalAnswer.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTableWidgetSelectionRange>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using velmora::TForm1;

namespace {

// Two channels "Veast_2", "Vnorth_2" (cm/s, A = 0.1) of 50 samples, or one
// channel "Level" for another layout.
void WriteSdf(const std::string& path, bool velocity) {
    // Fifty samples per burst, and a single burst.
    core::SDFdata d;
    d.Nch = velocity ? 2 : 1;
    d.NS = 50;
    d.DT = 1;
    d.SampInterUnit = 2;
    d.Iteration = 1;
    d.BurstInterval = 1;
    d.BurstInterUnit = 4;
    d.ChItem[0] = velocity ? "Veast_2" : "Level";
    d.ChScale[0] = velocity ? "cm/s" : "m";
    d.ChItem[1] = "Vnorth_2";
    d.ChScale[1] = "cm/s";
    // Both channels have A = 0.1, so at sample 30 channel X1 holds raw 100, which is 10.0 after
    // scaling.
    d.A[0] = d.A[1] = 0.1f;
    d.EditFileName = path;
    d.ReserveMemArea();
    ASSERT_EQ(d.SaveHeader(core::flkdSDF), core::mrOk);
    testfiles::CommitAtEnd commitAtEnd{d};
    for (int s = 0; s < d.NS; ++s) {
        d.DataInt[0][static_cast<std::size_t>(s)] = static_cast<int16_t>(10 * s - 200);
        if (velocity) d.DataInt[1][static_cast<std::size_t>(s)] = static_cast<int16_t>(5 * s - 100);
    }
    ASSERT_TRUE(d.WriteSDFData(0));
}

// Files a and b share the two-channel layout, while c has the one-channel layout.
struct InApp : ::testing::Test, velmoratest::VelmoraInTempDir {
    InApp() : VelmoraInTempDir("velmora-calitems") {}
    std::string a = tmp.Path("a.sdf"), b = tmp.Path("b.sdf"), c = tmp.Path("c.sdf");

    void SetUp() override {
        WriteSdf(a, true);
        WriteSdf(b, true);
        WriteSdf(c, false);
    }

    // Runs the dialog through action: work on it, then "設定"; the item
    // dialog that follows is closed.
    void SetThrough(QAction* action, std::function<void(TFrmCalItems*)> work) {
        // Registered before the trigger, because the dialog runs modally and the trigger does not
        // return until it closes.
        WhenShown(Is<TFrmCalItems>, [work](QWidget* w) {
            auto* d = static_cast<TFrmCalItems*>(w);
            work(d);
            // Registered before the click, since the item dialog opens while "設定" is still being
            // handled.
            WhenShown(Is<TFrmItemAssign>, [](QWidget* item) { item->close(); });
            d->BitBtnSet->click();
        });
        // An enabled action is required, or the trigger would do nothing and the handlers would
        // never run.
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
    }
};

TEST_F(InApp, ItemBecomesAChannelAfterTheFileChannels) {
    ASSERT_TRUE(f.OpenFile(a));
    SetThrough(f.Command("SetCalItemsCmd"),
               [](TFrmCalItems* d) { d->StringGrid1->SetCell(calitems::colFormula, 1, "X1*2"); });
    velmora::ChannelList& ch = f.Channels();
    // Two file channels plus one item, so the item is channel index 2.
    ASSERT_EQ(ch.NumberOfChannel, 3);
    EXPECT_EQ(ch.Channel[2].Item, "名称 1");
    std::vector<double> v(1);
    // Asks for the single sample 30 of channel 2; the expected value is 2 * (10 * 30 - 200) * 0.1
    // = 20.
    ch.StoreData(2, 30, 30, v);
    EXPECT_NEAR(v[0], 2 * (10 * 30 - 200) * 0.1, 1e-4);
    EXPECT_TRUE(f.ToolButton("SetCalItemsCmd")->isChecked());
    // The texts stay in the settings fields after the dialog closes.
    EXPECT_EQ(app.FrmCalItems.StringGrid1[1][calitems::colFormula], "X1*2");
    // The reference grid lists the file's channels.
    EXPECT_EQ(app.Objects.Find<TFrmCalItems>()->StringGrid2->Cells(1, 2), QStringLiteral("Vnorth_2"));
}

TEST_F(InApp, ToolButtonNavigatorKeepsOpenDrops) {
    f.InputQuery = [](const QString&, const QString&, const QString&) -> std::optional<QString> {
        return QStringLiteral("2");
    };
    f.OpenFiles({a, b});
    ASSERT_EQ(f.NumFile, 2);
    SetThrough(f.ToolButton("SetCalItemsCmd"), [](TFrmCalItems* d) {
        d->StringGrid1->SetCell(calitems::colFormula, 1, "X1+X2");
        d->StringGrid1->SetCell(calitems::colUnit, 1, "cm/s");
    });
    EXPECT_TRUE(f.ToolButton("SetCalItemsCmd")->isChecked());
    ASSERT_EQ(f.Channels().NumberOfChannel, 3);
    // Moving to b, which has the same layout, keeps the item channel.
    f.TrackBarFile->setValue(1); // same layout: kept
    EXPECT_EQ(f.InputFile, b);
    EXPECT_EQ(f.Channels().NumberOfChannel, 3);
    EXPECT_EQ(app.CalItems().NumberOfCalItems(), 1);
    // Opening the same file again through the Open path clears the items and unchecks the button.
    ASSERT_TRUE(f.OpenFile(b)); // the Open path drops them
    EXPECT_EQ(f.Channels().NumberOfChannel, 2);
    EXPECT_EQ(app.CalItems().NumberOfCalItems(), 0);
    EXPECT_FALSE(f.ToolButton("SetCalItemsCmd")->isChecked());
}

TEST_F(InApp, RefusedFormulaKeepsTheDialogAndReleaseSwitchesOff) {
    ASSERT_TRUE(f.OpenFile(a));
    WhenShown(Is<TFrmCalItems>, [this](QWidget* w) {
        auto* d = static_cast<TFrmCalItems*>(w);
        // The formula is refused, so the dialog must stay visible with a message shown and the
        // cursor placed on the bad cell.
        d->StringGrid1->SetCell(calitems::colFormula, 1, "X1*-X2");
        d->BitBtnSet->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_FALSE(prompter.shown.empty());
        if (!prompter.shown.empty()) {
            EXPECT_EQ(prompter.shown.back().text, "計算式が不正です。");
        }
        EXPECT_EQ(d->StringGrid1->currentRow(), 1);
        EXPECT_EQ(d->StringGrid1->currentColumn(), calitems::colFormula);
        WhenShown(Is<TFrmItemAssign>, [](QWidget* item) { item->close(); });
        // Release accepts the dialog, so the channels fall back to the file's two and the button
        // is unchecked.
        d->BitBtnRelease->click();
    });
    f.Command("SetCalItemsCmd")->trigger();
    EXPECT_EQ(f.Channels().NumberOfChannel, 2);
    EXPECT_FALSE(f.ToolButton("SetCalItemsCmd")->isChecked());
}

TEST_F(InApp, FormulaFilesThroughTheToolButtons) {
    // c has one channel, so the reference grid holds a header row plus one channel row.
    ASSERT_TRUE(f.OpenFile(c)); // another layout: the reference grid follows
    EXPECT_EQ(app.FrmCalItems.StringGrid2RowCount, 2);
    const std::string path = tmp.Path("items");
    TFrmCalItems& d = *app.Objects.Find<TFrmCalItems>();
    // The save name has no extension because SaveClick adds ".tfm"; the open name must carry it.
    d.SaveFileName = [&] { return QString::fromStdString(path); };
    d.OpenFileName = [&] { return QString::fromStdString(path + ".tfm"); };
    WhenShown(Is<TFrmCalItems>, [&](QWidget*) {
        d.ToolButtonAdd->trigger();
        d.StringGrid1->SetCell(calitems::colName, 2, "水位差");
        d.ToolButtonSave->trigger();
        // The first save writes the file. The second finds it, and the scripted answer is not
        // "Yes", so the file is not rewritten; this question is the only prompt in the test.
        d.ToolButtonSave->trigger(); // exists now: asked first (scripted "OK" is no "Yes")
        // The current cell is row 2, column 1, which is the added row that the delete then
        // removes.
        d.StringGrid1->setCurrentCell(2, 1);
        d.ToolButtonDelete->trigger();
        EXPECT_EQ(d.StringGrid1->RowCount(), 2);
        // Reading the saved file brings back the three rows, including the name set before saving.
        d.ToolButtonOpen->trigger();
        EXPECT_EQ(d.StringGrid1->RowCount(), 3);
        EXPECT_EQ(d.StringGrid1->Cells(1, 2), QStringLiteral("水位差"));
        d.close();
    });
    f.Command("SetCalItemsCmd")->trigger();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text,
              "同名のファイルが存在します。\n上書き保存してよろしいですか。\n" + path + ".tfm");
    // The file on disk is the one written by the first save.
    EXPECT_EQ(testfiles::ReadAll(path + ".tfm").substr(0, 3), "2\r\n");
    // Closed by its frame: nothing published, the grid's texts kept.
    EXPECT_EQ(app.CalItems().NumberOfCalItems(), 0);
    // Three rows remain because Execute wrote the grid back even though the dialog was closed by
    // its frame.
    EXPECT_EQ(app.FrmCalItems.StringGrid1.size(), 3u);
}

TEST_F(InApp, CopiedReferenceCellsPasteIntoTheItemGrid) {
    ASSERT_TRUE(f.OpenFile(a));
    TFrmCalItems& d = *app.Objects.Find<TFrmCalItems>();
    WhenShown(Is<TFrmCalItems>, [&](QWidget*) {
        // Item name and unit of channel X1 from the reference grid.
        d.StringGrid2->setRangeSelected(QTableWidgetSelectionRange(1, 1, 1, 2), true);
        // Copies the range just selected: row 1, columns 1 to 2, because
        // QTableWidgetSelectionRange takes top, left, bottom, right.
        d.CopyFrom(d.StringGrid2);
        d.StringGrid1->clearSelection();
        // The paste anchor is the single cell (1,1), and the copied block spreads right into
        // columns 1 and 2.
        d.StringGrid1->setRangeSelected(QTableWidgetSelectionRange(1, 1, 1, 1), true);
        d.PasteItem->trigger();
        EXPECT_EQ(d.StringGrid1->Cells(1, 1), QStringLiteral("Veast_2"));
        EXPECT_EQ(d.StringGrid1->Cells(2, 1), QStringLiteral("cm/s"));
        d.close();
    });
    f.Command("SetCalItemsCmd")->trigger();
    // The pasted name reached the fields, since closing wrote the grid back.
    EXPECT_EQ(app.FrmCalItems.StringGrid1[1][calitems::colName], "Veast_2");
}

} // namespace
