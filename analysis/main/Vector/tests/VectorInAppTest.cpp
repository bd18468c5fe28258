// The vector display in the main window offscreen, reached through the
// Graph menu: the settings dialog, the overlay's axes and titles, its
// strokes in the SVG export, calculated items as components, calendar
// mode, the overlay held back by the chart's dialogs, and switching it off.
#include "analysis/main/Vector/TFrmSetVector.h"
#include "analysis/main/Vector/VectorCommands.h"
#include "analysis/main/Vector/VectorOverlay.h"
#include "analysis/main/dialogs/TFrmAxisSet.h"
#include "analysis/main/dialogs/TFrmItemAssign.h"
#include "analysis/main/dialogs/TFrmLegendBox.h"
#include "analysis/main/testing/VelmoraInTempDir.h"
#include "analysis/methods/CalItems/TFrmCalItems.h"
#include "analysis/services/CalItems/CalItems.h"
#include "core/DateTime.h"
#include "core/SDFdata.h"
#include "core/ui/StringGrid.h"
#include "platform/testing/ModalAnswer.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <cmath>
#include <fstream>
#include <sstream>

using velmora::TForm1;

namespace {

// A current record: 200 samples at 1 s turning once round, 50 cm/s.
testfiles::Series Currents() {
    testfiles::Series s;
    s.Comment.clear();
    s.Start = core::EncodeDateTime(2024, 6, 1);
    s.NS = 200;
    s.BurstUnit = 4;
    s.Items = {"Temp", "Veast", "Vnorth"};
    s.Units = {"degC", "cm/s", "cm/s"};
    s.A = {0.1f, 0.1f, 0.1f};
    s.B = {0.0f, 0.0f, 0.0f};
    s.Raw = [](int, int c, int q) {
        const double a = 2 * 3.141592653589793 * q / 200;
        return static_cast<int16_t>(c == 0 ? 150 : std::lround(500 * (c == 1 ? std::sin(a) : std::cos(a))));
    };
    return s;
}

struct Window : velmoratest::VelmoraInTempDir {
    std::string source;
    Window() : VelmoraInTempDir("velmora-vector") {
        f.resize(900, 600);
        EXPECT_TRUE(WriteAndOpen("currents.sdf", Currents()));
        source = path;
    }
    vectordisp::VectorDisplay& Vector() { return app.Objects.Get<vectordisp::VectorDisplay>(); }
    QAction* GraphEntry(const QString& caption) {
        QMenu* m = f.Menu({"グラフ(&G)"});
        if (!m) return nullptr;
        for (QAction* a : m->actions())
            if (a->text() == caption) return a;
        return nullptr;
    }
    // "ベクトル表示(&V)" from the Graph menu; `answer` runs on the dialog.
    void VectorMenu(std::function<void(TFrmSetVector&)> answer) {
        QAction* item = GraphEntry("ベクトル表示(&V)");
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        WhenModalShown([answer](QWidget* w) {
            auto* dlg = qobject_cast<TFrmSetVector*>(w);
            if (!dlg) {
                w->close();
                return;
            }
            answer(*dlg);
        });
        item->trigger();
    }
};

void ClickOk(TFrmSetVector& d) {
    QTest::mouseClick(d.findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
}

void DrawOnLeft(Window& w) {
    w.VectorMenu([](TFrmSetVector& d) {
        d.RadioLeft->setChecked(true);
        ClickOk(d);
    });
    ASSERT_TRUE(w.Vector().isVector);
}

int CountLines(const QByteArray& svg) {
    return static_cast<int>(svg.count("<polyline") + svg.count("<line") + svg.count("<path"));
}

TEST(VectorDisplay, DrawnWithoutCurvesOverTheWholeBurstAndTitledByTheVector) {
    Window w;
    velmora::ChannelList& ch = w.f.Channels();
    for (int i = 0; i < ch.NumberOfChannel; ++i)
        ch.Channel[static_cast<std::size_t>(i)].Line.Active = false;
    w.f.ResetGraph();
    std::string north, east;
    w.VectorMenu([&](TFrmSetVector& d) {
        north = d.ComboBoxNorth->currentText().toStdString();
        east = d.ComboBoxEast->currentText().toStdString();
        d.RadioLeft->setChecked(true);
        ClickOk(d);
    });
    EXPECT_EQ(north, "Vnorth");
    EXPECT_EQ(east, "Veast");
    ASSERT_TRUE(w.Vector().isVector);
    EXPECT_TRUE(w.f.ToolButton("VectorDisplay")->isChecked());
    EXPECT_DOUBLE_EQ(w.f.Chart1->xAxis->range().lower, 0);
    EXPECT_NEAR(w.f.Chart1->xAxis->range().upper, 199 * velmoratest::SeriesOf(w.app).SamplingInterval, 1e-9);
    EXPECT_EQ(w.f.Chart1->yAxis->label().toStdString(), "Velocity (cm/s)");
    // The channel list knows the title, so results and items added later
    // see a used axis.
    EXPECT_EQ(ch.LeftTitle, "Velocity (cm/s)");
    const vectordisp::VectorPicture p = w.Vector().ArrowSeries->Picture();
    EXPECT_EQ(p.arrows.size(), 600u); // 200 sticks with two head strokes each
    EXPECT_TRUE(p.hasLetter);
    // A grab to look at, and the strokes in the vector export.
    const QImage grab = w.f.Chart1->toPixmap(800, 500).toImage();
    grab.save(QString::fromStdString(testing::TempDir() + "vector_overlay.png"));
    const std::string svg = w.tmp.Path("chart.svg");
    ASSERT_TRUE(w.f.SaveChartImage(svg, velmora::ChartImageKind::Svg));
    std::ifstream in(svg);
    std::stringstream text;
    text << in.rdbuf();
    const int withArrows = CountLines(QByteArray::fromStdString(text.str()));
    EXPECT_GE(withArrows, 100) << "the SVG holds no arrow lines";

    // "非表示" turns it off and releases the tool button.
    w.VectorMenu([](TFrmSetVector& d) {
        d.RadioHidden->setChecked(true);
        ClickOk(d);
    });
    EXPECT_FALSE(w.Vector().isVector);
    EXPECT_FALSE(w.f.ToolButton("VectorDisplay")->isChecked());
}

TEST(VectorDisplay, HiddenBeforeAnyDrawingAndCancelChangeNothing) {
    Window w;
    w.VectorMenu([](TFrmSetVector& d) { d.reject(); });
    EXPECT_FALSE(w.Vector().isVector);
    w.VectorMenu([](TFrmSetVector& d) {
        d.RadioHidden->setChecked(true);
        ClickOk(d);
    });
    EXPECT_FALSE(w.Vector().isVector);
    EXPECT_EQ(w.Vector().ArrowSeries, nullptr);
    EXPECT_TRUE(w.prompter.shown.empty() || w.prompter.shown.back().type != core::MsgType::Error);
}

TEST(VectorDisplay, ClosingTheFileSwitchesItOff) {
    Window w;
    w.VectorMenu([](TFrmSetVector& d) {
        d.RadioRight->setChecked(true);
        ClickOk(d);
    });
    ASSERT_TRUE(w.Vector().isVector);
    w.f.CloseFile();
    w.f.Chart1->replot();
    EXPECT_FALSE(w.Vector().isVector);
    EXPECT_EQ(w.Vector().ArrowSeries, nullptr);
    // The next file draws with a new overlay.
    ASSERT_TRUE(w.f.OpenFile(w.source));
    DrawOnLeft(w);
    ASSERT_NE(w.Vector().ArrowSeries, nullptr);
    EXPECT_EQ(w.Vector().ArrowSeries->Picture().arrows.size(), 600u);
}

TEST(VectorDisplay, AFileWithoutTheComponentsTurnsItOffAndHiddenClearsAtOnce) {
    Window w;
    DrawOnLeft(w);
    ASSERT_TRUE(w.f.ToolButton("VectorDisplay")->isChecked());
    // A record of one level channel: no arrows over its chart.
    testfiles::Series level;
    level.NS = 300;
    level.Items = {"Level", "Temp"};
    level.Units = {"m", "degC"};
    level.A = {0.01f, 0.1f};
    level.B = {0.0f, 0.0f};
    ASSERT_TRUE(w.WriteAndOpen("level.sdf", level));
    EXPECT_FALSE(w.Vector().isVector);
    EXPECT_FALSE(w.f.ToolButton("VectorDisplay")->isChecked());
    if (w.Vector().ArrowSeries) {
        EXPECT_FALSE(w.Vector().ArrowSeries->visible());
        EXPECT_TRUE(w.Vector().ArrowSeries->Picture().arrows.empty());
    }
    // Another current record keeps it, with the button pressed.
    ASSERT_TRUE(w.f.OpenFile(w.source));
    DrawOnLeft(w);
    ASSERT_TRUE(w.WriteAndOpen("currents-2.sdf", Currents()));
    EXPECT_TRUE(w.Vector().isVector);
    EXPECT_TRUE(w.f.ToolButton("VectorDisplay")->isChecked());
    ASSERT_NE(w.Vector().ArrowSeries, nullptr);
    EXPECT_EQ(w.Vector().ArrowSeries->Picture().arrows.size(), 600u);

    // "非表示": what the chart shows loses the black strokes at once.
    const auto darkInPlot = [&w] {
        const QImage shown = w.f.Chart1->grab().toImage();
        const QRect plot = w.f.Chart1->axisRect()->rect().adjusted(3, 3, -3, -3);
        int n = 0;
        for (int y = plot.top(); y <= plot.bottom(); ++y)
            for (int x = plot.left(); x <= plot.right(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                if (c.red() < 80 && c.green() < 80 && c.blue() < 80) ++n;
            }
        return n;
    };
    const int withArrows = darkInPlot();
    w.VectorMenu([](TFrmSetVector& d) {
        d.RadioHidden->setChecked(true);
        ClickOk(d);
    });
    EXPECT_FALSE(w.Vector().ArrowSeries->visible());
    const int hidden = darkInPlot();
    EXPECT_LT(hidden * 4, withArrows) << withArrows << " dark pixels with the arrows, " << hidden << " after";
}

// Runs the calculated-item dialog through its command: `work` fills it,
// then "設定" or "設定解除"; the item dialog that follows is closed.
void CalItemsThrough(Window& w, std::function<void(TFrmCalItems*)> work) {
    WhenShown(Is<TFrmCalItems>, [work](QWidget* dlg) {
        auto* d = static_cast<TFrmCalItems*>(dlg);
        WhenShown(Is<TFrmItemAssign>, [](QWidget* item) { item->close(); });
        work(d);
    });
    QAction* a = w.f.Command("SetCalItemsCmd");
    ASSERT_TRUE(a->isEnabled());
    a->trigger();
}

TEST(VectorDisplay, CalculatedItemServesAsComponentUntilItIsReleased) {
    Window w;
    // North twice the file's north, as calculated item 1 (channel 3).
    CalItemsThrough(w, [](TFrmCalItems* d) {
        d->StringGrid1->SetCell(calitems::colName, 1, "Vn2");
        d->StringGrid1->SetCell(calitems::colUnit, 1, "cm/s");
        d->StringGrid1->SetCell(calitems::colFormula, 1, "X3*2");
        d->BitBtnSet->click();
    });
    ASSERT_EQ(w.app.CalItems().NumberOfCalItems(), 1);
    std::vector<std::string> listed;
    w.VectorMenu([&](TFrmSetVector& d) {
        for (int i = 0; i < d.ComboBoxNorth->count(); ++i)
            listed.push_back(d.ComboBoxNorth->itemText(i).toStdString());
        d.ComboBoxNorth->setCurrentIndex(3);
        d.RadioRight->setChecked(true);
        ClickOk(d);
    });
    EXPECT_EQ(listed, (std::vector<std::string>{"Temp", "Veast", "Vnorth", "Vn2"}));
    ASSERT_TRUE(w.Vector().isVector);
    EXPECT_EQ(w.Vector().Settings.ich_Vnorth, 3);
    const vectordisp::VectorSamples& s = w.Vector().ArrowSeries->Samples();
    ASSERT_EQ(s.V.size(), 200u);
    EXPECT_NEAR(s.V[0], 2 * 50.0, 1e-3); // north of sample 0: 500 × 0.1, doubled
    EXPECT_NEAR(s.U[50], 50.0, 1e-3);    // east from the file
    EXPECT_NEAR(s.V[50], 0.0, 1e-3);

    // Released: the component lies beyond the calculated items, the
    // overlay goes off before the chart is drawn again.
    CalItemsThrough(w, [](TFrmCalItems* d) { d->BitBtnRelease->click(); });
    EXPECT_EQ(w.app.CalItems().NumberOfCalItems(), 0);
    EXPECT_FALSE(w.Vector().isVector);
    EXPECT_FALSE(w.f.ToolButton("VectorDisplay")->isChecked());
    EXPECT_FALSE(w.Vector().ArrowSeries->visible());
    EXPECT_EQ(w.Vector().Settings.NorthList.size(), 3u);
}

TEST(VectorDisplay, ChartDialogsAndRedrawsHoldTheOverlayBack) {
    Window w;
    DrawOnLeft(w);
    VectorOverlay* o = w.Vector().ArrowSeries;
    ASSERT_NE(o, nullptr);
    const struct {
        const char* caption;
        std::function<bool(QWidget*)> is;
    } dialogs[] = {
        {"項目の設定(&I)", Is<TFrmItemAssign>},
        {"軸の設定(&A)", Is<TFrmAxisSet>},
        {"タイトルの設定(&T)", Is<TFrmLegendBox>},
        {"凡例の設定(&L)", Is<TFrmLegendBox>},
    };
    for (const auto& d : dialogs) {
        bool seen = false, drawingWhileOpen = true;
        WhenShown(d.is, [&](QWidget* dlg) {
            seen = true;
            drawingWhileOpen = o->DrawingEnabled();
            dlg->close();
        });
        QAction* a = w.GraphEntry(d.caption);
        ASSERT_NE(a, nullptr) << d.caption;
        a->trigger();
        EXPECT_TRUE(seen) << d.caption;
        EXPECT_FALSE(drawingWhileOpen) << d.caption;
        EXPECT_TRUE(o->DrawingEnabled()) << d.caption;
    }
    // A redraw lets pending messages run with the overlay held back.
    bool drawingInRedraw = true;
    QTimer pending; // dies with the test, so it cannot fire later
    pending.setSingleShot(true);
    QObject::connect(&pending, &QTimer::timeout, [&] { drawingInRedraw = o->DrawingEnabled(); });
    pending.start(0);
    w.f.ResetGraph();
    EXPECT_FALSE(drawingInRedraw);
    EXPECT_TRUE(o->DrawingEnabled());
    EXPECT_TRUE(w.Vector().isVector);
}

TEST(VectorDisplay, CalendarModePlacesTheArrowsAtTheBurstsDates) {
    Window w;
    // The axis dialog switches the time axis to dates.
    WhenShown(Is<TFrmAxisSet>, [](QWidget* dlg) {
        auto* d = static_cast<TFrmAxisSet*>(dlg);
        d->ComboAxis->setCurrentIndex(0);
        d->ComboType->setCurrentIndex(1);
        QTest::mouseClick(d->ButtonOK, Qt::LeftButton);
    });
    w.GraphEntry("軸の設定(&A)")->trigger();
    velmora::ChannelList& ch = w.f.Channels();
    ASSERT_TRUE(ch.isDateTime);
    const double start = core::EncodeDateTime(2024, 6, 1);
    EXPECT_NEAR(ch.DisplayedStartTime, start, 1e-9);
    for (int i = 0; i < ch.NumberOfChannel; ++i)
        ch.Channel[static_cast<std::size_t>(i)].Line.Active = false;
    w.f.ResetGraph();
    DrawOnLeft(w);
    // Without curves the bottom axis spans the burst in days.
    const QCPRange x = w.f.Chart1->xAxis->range();
    EXPECT_NEAR(x.lower, start, 1e-9);
    EXPECT_NEAR(x.upper, start + 199.0 / 86400, 1e-9);
    const vectordisp::VectorPicture p = w.Vector().ArrowSeries->Picture();
    ASSERT_EQ(p.arrows.size(), 600u);
    const QRect plot = w.f.Chart1->axisRect()->rect();
    EXPECT_EQ(p.arrows.front().x1, plot.left());
    EXPECT_NEAR(p.arrows[p.arrows.size() - 3].x1, plot.left() + plot.width(), 1);
    // Zoomed to the burst's second half.
    w.f.Chart1->xAxis->setRange(start + 100.0 / 86400, start + 199.0 / 86400);
    EXPECT_EQ(w.Vector().ArrowSeries->Picture().arrows.size(), 300u);
}

} // namespace
