/*
 * Drives the dialog that puts a file's channels on the left axis, the right axis or a hidden list,
 * working on the main window's ChannelList over a real QCustomPlot. Each test queues its actions
 * with WhenModalShown and then calls LoadedData, which blocks while the dialog is open and returns
 * mrOk or mrCancel. After OK, ResetGraph redraws so the test can read the curves, the axis labels
 * and the LeftUnit and RightUnit the list keeps. Rows are found by the channel number in their
 * text rather than by position, and drags are imitated with DropFrom.
 */
#include "analysis/main/Channels.h"
#include "analysis/main/QcpChart.h"
#include "analysis/main/dialogs/ItemAssignLogic.h"
#include "analysis/main/dialogs/TFrmItemAssign.h"
#include "analysis/main/dialogs/tests/GuiTestSupport.h"
#include "core/Prompt.h"
#include "core/SDFdata.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <memory>

namespace {

// The main window's channel list over a real chart, with a file of three
// channels: Depth (m), Tide (m), Temp (degC).
struct ItemFixture : ::testing::Test {
    void SetUp() override {
        sdf.Nch = 3;
        sdf.NS = 20;
        sdf.DT = 1;
        const char* items[3] = {"Depth", "Tide", "Temp"};
        const char* units[3] = {"m", "m", "degC"};
        for (int c = 0; c < 3; ++c) {
            sdf.ChItem[c] = items[c];
            sdf.ChScale[c] = units[c];
            // Raw samples are scaled by A and B; the values 100 * c + s keep each channel
            // distinct.
            sdf.A[c] = 0.01f;
            sdf.B[c] = 0;
        }
        // Storage is reserved once Nch and NS are set, and DataInt is written only afterwards.
        sdf.ReserveMemArea();
        for (int c = 0; c < 3; ++c)
            for (int s = 0; s < sdf.NS; ++s)
                sdf.DataInt[c][s] = static_cast<int16_t>(100 * c + s);
        sdf.SetSamplingInterval();
        // The dialog is initialised before the list takes the file's channels and builds the
        // graphs.
        dlg.Initial();
        list.TakeFileChannels(0);
        list.ResetGraph();
    }
    // A hidden channel has no visible graph, so this counts the curves that are shown.
    int VisibleGraphs() const {
        int n = 0;
        for (int i = 0; i < plot->graphCount(); ++i)
            if (plot->graph(i)->visible()) ++n;
        return n;
    }
    // Matching by the channel number parsed from the text keeps the lookup valid after sorting and
    // moving; null if the channel is not in that list.
    QListWidgetItem* ItemOf(QListWidget* l, int channel) {
        for (int i = 0; i < l->count(); ++i)
            if (chartdlg::ChannelOfEntry(l->item(i)->text().toStdString()) == channel) return l->item(i);
        return nullptr;
    }
    void Click(QListWidget* l, QListWidgetItem* it) {
        // Clicks the centre of the row, as a user picking the channel whose look the dialog then
        // shows.
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(it).center());
    }
    std::unique_ptr<QCustomPlot> plot = std::make_unique<QCustomPlot>();
    core::SDFdata sdf;
    // Order matters: the chart wraps plot, the list uses sdf and the chart, and the dialog uses
    // both, so each is built after what it uses.
    QcpChart chart{plot.get()};
    velmora::ChannelList list{sdf, chart};
    TFrmItemAssign dlg{list, plot.get()};
};

TEST_F(ItemFixture, ListsShowChannelsByAxisAndTwoOfOneUnitTitleTheAxisWithIt) {
    // Channel index 2 (Temp) goes to the right axis before the dialog opens, which leaves Depth
    // and Tide on the left.
    list.Channel[2].Line.VertAxis = velmora::TVertAxis::Right;
    WhenModalShown([&](QWidget*) {
        EXPECT_EQ(dlg.ListLeft->count(), 2);
        EXPECT_EQ(dlg.ListLeft->item(0)->text(), QString("Ch.001:Depth"));
        EXPECT_EQ(dlg.ListRight->item(0)->text(), QString("Ch.003:Temp"));
        EXPECT_EQ(dlg.GroupLook->title(), QString("Ch.001"));
        EXPECT_EQ(dlg.EditTitle->text(), QString("Depth"));
        QTest::mouseClick(dlg.ButtonOK, Qt::LeftButton);
    });
    ASSERT_EQ(dlg.LoadedData(0), core::mrOk);
    list.ResetGraph();
    // Two left channels sharing m title the axis with the bare unit; the lone right channel gets
    // its name and unit.
    EXPECT_EQ(plot->yAxis->label(), QString("m"));
    EXPECT_EQ(list.LeftUnit, "m");
    EXPECT_EQ(plot->yAxis2->label(), QString("Temp (degC)"));
    EXPECT_EQ(list.RightUnit, "degC");
}

TEST_F(ItemFixture, LoneDepthGivesTitleWithUnitAndEmptyRightStaysEmpty) {
    WhenModalShown([&](QWidget*) {
        // Tide and Temp move to the hidden list, leaving Depth alone on the left and nothing on
        // the right.
        ItemOf(dlg.ListLeft, 1)->setSelected(true);
        ItemOf(dlg.ListLeft, 2)->setSelected(true);
        dlg.ListHidden->DropFrom(dlg.ListLeft);
        EXPECT_EQ(dlg.ListLeft->count(), 1);
        EXPECT_EQ(dlg.ListHidden->count(), 2);
        QTest::mouseClick(dlg.ButtonOK, Qt::LeftButton);
    });
    ASSERT_EQ(dlg.LoadedData(0), core::mrOk);
    list.ResetGraph();
    EXPECT_EQ(plot->yAxis->label(), QString("Depth (m)"));
    // An empty right axis gets an empty label and unit.
    EXPECT_EQ(plot->yAxis2->label(), QString(""));
    EXPECT_EQ(list.RightUnit, "");
}

TEST_F(ItemFixture, HiddenCurveLeavesTheChartAndComesBackWithItsLook) {
    // Give channel 1 a look of its own first.
    WhenModalShown([&](QWidget*) {
        // Clicking a row picks that channel for editing; ich is its zero-based index.
        Click(dlg.ListLeft, ItemOf(dlg.ListLeft, 1));
        EXPECT_EQ(dlg.ich, 1);
        dlg.ComboLine->setCurrentIndex(2); // dash
        dlg.SpinWidth->setValue(3);
        dlg.ComboMarker->setCurrentIndex(1); // circle
        QTest::mouseClick(dlg.ButtonOK, Qt::LeftButton);
    });
    ASSERT_EQ(dlg.LoadedData(0), core::mrOk);
    list.ResetGraph();
    ASSERT_EQ(VisibleGraphs(), 3);
    // The pen is kept for comparison after the curve has been hidden and shown again.
    const QPen before = chart.Curve(list.Channel[1].LineNo)->pen();

    WhenModalShown([&](QWidget*) {
        ItemOf(dlg.ListLeft, 1)->setSelected(true);
        dlg.ListHidden->DropFrom(dlg.ListLeft);
        QTest::mouseClick(dlg.ButtonOK, Qt::LeftButton);
    });
    ASSERT_EQ(dlg.LoadedData(0), core::mrOk);
    list.ResetGraph();
    EXPECT_EQ(VisibleGraphs(), 2);
    EXPECT_FALSE(list.Channel[1].Line.Active);
    // A hidden channel is inactive and owns no graph, so its LineNo is -1.
    EXPECT_EQ(list.Channel[1].LineNo, -1);

    WhenModalShown([&](QWidget*) {
        ASSERT_EQ(dlg.ListHidden->count(), 1);
        dlg.ListHidden->item(0)->setSelected(true);
        dlg.ListLeft->DropFrom(dlg.ListHidden);
        EXPECT_EQ(dlg.ListLeft->item(1)->text(), QString("Ch.002:Tide")); // sorted in
        QTest::mouseClick(dlg.ButtonOK, Qt::LeftButton);
    });
    ASSERT_EQ(dlg.LoadedData(0), core::mrOk);
    list.ResetGraph();
    EXPECT_EQ(VisibleGraphs(), 3);
    QCPGraph* g = chart.Curve(list.Channel[1].LineNo);
    // The curve keeps the dash, width 3 and circle markers it had before it was hidden.
    EXPECT_EQ(g->pen(), before);
    EXPECT_EQ(g->pen().style(), Qt::DashLine);
    EXPECT_EQ(g->pen().width(), 3);
    EXPECT_EQ(g->scatterStyle().shape(), QCPScatterStyle::ssCircle);
}

TEST_F(ItemFixture, CancelKeepsOnlyTheSharedMarkerColours) {
    // A copy of the series properties, compared after Cancel.
    const velmora::TSeriesProperty before = list.Channel[0].Line;
    // The colour picker is replaced so both colour buttons receive a fixed colour without a
    // dialog.
    dlg.PickColor = [](QColor& c, QWidget*) {
        c = QColor(0, 128, 255);
        return true;
    };
    WhenModalShown([&](QWidget*) {
        QTest::mouseClick(dlg.ButtonOutlineColor, Qt::LeftButton);
        QTest::mouseClick(dlg.ButtonLineColor, Qt::LeftButton);
        dlg.SpinWidth->setValue(5);
        ItemOf(dlg.ListLeft, 0)->setSelected(true);
        dlg.ListRight->DropFrom(dlg.ListLeft);
        QTest::mouseClick(dlg.ButtonCancel, Qt::LeftButton);
    });
    EXPECT_EQ(dlg.LoadedData(0), core::mrCancel);
    const velmora::TSeriesProperty& after = list.Channel[0].Line;
    EXPECT_EQ(after.PointerPen->Color, velmora::MakeColor(0, 128, 255)); // shared pen: kept
    // Line colour, width and the move to the right axis are all undone by Cancel.
    EXPECT_EQ(after.Color, before.Color);
    EXPECT_EQ(after.Width, before.Width);
    EXPECT_EQ(after.VertAxis, velmora::TVertAxis::Left);
    EXPECT_TRUE(after.Active);
}

TEST_F(ItemFixture, RenamingChangesTheEntryAtOnceAndTheLegendAfterOk) {
    WhenModalShown([&](QWidget*) {
        dlg.EditTitle->selectAll();
        dlg.EditTitle->insert("水深");         // typed (key clicks carry ASCII only)
        emit dlg.EditTitle->editingFinished(); // leaving the edit
        EXPECT_EQ(dlg.ListLeft->item(0)->text(), QString("Ch.001:水深"));
        // Another channel's look; the first keeps its new title.
        Click(dlg.ListLeft, ItemOf(dlg.ListLeft, 2));
        EXPECT_EQ(dlg.EditTitle->text(), QString("Temp"));
        EXPECT_EQ(dlg.GroupLook->title(), QString("Ch.003"));
        QTest::mouseClick(dlg.ButtonOK, Qt::LeftButton);
    });
    ASSERT_EQ(dlg.LoadedData(0), core::mrOk);
    list.ResetGraph();
    // After OK the new title reaches the series and the graph name, which the legend shows.
    EXPECT_EQ(list.Channel[0].Line.Title, "水深");
    EXPECT_EQ(chart.Curve(list.Channel[0].LineNo)->name(), QString("水深"));
}

TEST_F(ItemFixture, VectorsTitleAnEmptyRightAxis) {
    // Vectors are stubbed as shown on the right axis; with ich_Vnorth 2 the unit comes out as
    // Temp's degC.
    dlg.VectorInfo = [] {
        TVectorAxisInfo v;
        v.shown = true;
        v.ich_Vnorth = 2;
        v.NameOfVector = "Velocity";
        v.VectorAxis = velmora::TVertAxis::Right;
        return v;
    };
    // The right axis starts hidden. With every channel on the left, only the vectors title it, and
    // they make it visible.
    plot->yAxis2->setVisible(false);
    WhenModalShown([&](QWidget*) { QTest::mouseClick(dlg.ButtonOK, Qt::LeftButton); });
    ASSERT_EQ(dlg.LoadedData(0), core::mrOk);
    EXPECT_EQ(plot->yAxis2->label(), QString("Velocity (degC)"));
    EXPECT_TRUE(plot->yAxis2->visible());
    EXPECT_EQ(list.RightUnit, "degC");
}

} // namespace
