// What the user does with the main chart besides loading data: the chart
// dialogs, the time-axis window, the mouse read-out with its cross, zoom and
// pop-up guards, printing, images, the clipboard (through ChartOutput) and
// graph-format files.
#include "analysis/main/ChartOutput.h"
#include "analysis/main/MainWindowServices.h"
#include "analysis/main/ModuleContext.h"
#include "analysis/main/TAboutBox.h"
#include "analysis/main/TForm1.h"
#include "analysis/main/dialogs/ChartAxisTicker.h"
#include "analysis/main/dialogs/ChartParts.h"
#include "analysis/main/dialogs/TFrmAxisSet.h"
#include "analysis/main/dialogs/TFrmItemAssign.h"
#include "analysis/main/dialogs/TFrmLegendBox.h"
#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/SDFdata.h"
#include "core/ui/FormKit.h"
#include "platform/GuiGuard.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRubberBand>
#include <QScrollBar>
#include <QShortcut>
#include <QToolBar>
#include <qcustomplot.h>

#include <cmath>

using velmora::TAboutBox;
using velmora::TForm1;

using coreui::Q;

using namespace velmora;

namespace {

// Formats v in general notation with 5 significant digits for the two time-axis fields;
// SetTimeScroll sizes those fields for this width of text.
QString General5(double v) {
    return Q(core::FormatGeneral(v, 5));
}

// Copies an axis's value range and the pixel span of its axis rect into a PixelAxis, so that
// FindNearestPoint can map values to chart pixels without the plot widget. For example, a rect
// with left 50 and width 400 gives Origin 50 and Length 400 for a horizontal axis.
PixelAxis ToPixelAxis(const QCPAxis* a) {
    PixelAxis p;
    const QRect r = a->axisRect()->rect();
    p.Lower = a->range().lower;
    p.Upper = a->range().upper;
    p.Vertical = a->orientation() == Qt::Vertical;
    // Pixel y grows downward while values grow upward, so a vertical axis starts at the rect's
    // bottom edge.
    p.Origin = p.Vertical ? r.bottom() : r.left();
    p.Length = p.Vertical ? r.height() : r.width();
    p.Logarithmic = a->scaleType() == QCPAxis::stLogarithmic;
    return p;
}

} // namespace

// ---------------------------------------------------------------- set-up

void TForm1::BuildChartView() {
    // The chart as designed: white, legend on top, time axis titled, a
    // dash-dot-dot grid on the left axis only.
    Chart1->setBackground(Qt::white);
    Chart1->xAxis->setLabel(QStringLiteral("Time (s)"));
    Chart1->xAxis->grid()->setVisible(false);
    QPen grid = Chart1->yAxis->grid()->pen();
    grid.setStyle(Qt::DashDotDotLine);
    Chart1->yAxis->grid()->setPen(grid);
    Chart1->yAxis->grid()->setVisible(true);
    Chart1->yAxis2->grid()->setVisible(false);
    Chart1->xAxis2->grid()->setVisible(false);
    // Without mouse tracking, mouseMove would fire only while a button is held, and the read-out
    // would not follow a free mouse.
    Chart1->setMouseTracking(true);
    // The right button is handled by the press and release handlers below, for the pop-up and for
    // panning; no context-menu event is raised in its place.
    Chart1->setContextMenuPolicy(Qt::PreventContextMenu);

    // The cross of the read-out, redrawn on the overlay layer alone.
    for (QCPItemLine** line : {&crossH_, &crossV_}) {
        *line = new QCPItemLine(Chart1);
        (*line)->setLayer(QStringLiteral("overlay"));
        (*line)->setPen(QPen(Qt::blue, 1));
        (*line)->setClipToAxisRect(false);
        (*line)->setSelectable(false);
        (*line)->start->setType(QCPItemPosition::ptAbsolute);
        (*line)->end->setType(QCPItemPosition::ptAbsolute);
        (*line)->setVisible(false);
        MarkReadOut(*line);
    }
    // A child of Chart1, so its geometry is in the same chart pixels as the event positions used
    // in the zoom handlers.
    rubber_ = new QRubberBand(QRubberBand::Rectangle, Chart1);

    connect(Chart1, &QCustomPlot::mousePress, this, [this](QMouseEvent* e) { Chart1MousePress(e); });
    // Any move with the left or right button held also feeds the zoom rectangle or the pan; the
    // read-out is updated on every move.
    connect(Chart1, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) {
        if (e->buttons() & (Qt::LeftButton | Qt::RightButton)) Chart1MouseDrag(e);
        Chart1MouseMove(e->pos());
    });
    connect(Chart1, &QCustomPlot::mouseRelease, this, [this](QMouseEvent* e) { Chart1MouseRelease(e); });
    connect(Chart1, &QCustomPlot::mouseDoubleClick, this, [this](QMouseEvent* e) {
        if (e->button() == Qt::LeftButton) Chart1DoubleClick();
    });
    connect(Chart1, &QCustomPlot::axisClick, this,
            [this](QCPAxis* axis, QCPAxis::SelectablePart, QMouseEvent* e) {
                // Only the left button opens an axis dialog; a right click on an axis is left to
                // the pop-up and pan handling.
                if (e->button() != Qt::LeftButton) return;
                // The top axis opens nothing.
                if (axis == Chart1->xAxis)
                    A1Click(0);
                else if (axis == Chart1->yAxis)
                    A1Click(1);
                else if (axis == Chart1->yAxis2)
                    A1Click(2);
            });
    // A left click on the legend opens the legend page of the title and legend dialog.
    connect(Chart1, &QCustomPlot::legendClick, this,
            [this](QCPLegend*, QCPAbstractLegendItem*, QMouseEvent* e) {
                if (e->button() == Qt::LeftButton) LegendBoxClick(0);
            });
    // A left click on the chart title opens the title page of the same dialog.
    connect(chartdlg::ChartTitle(Chart1), &QCPTextElement::clicked, this, [this](QMouseEvent* e) {
        if (e->button() == Qt::LeftButton) LegendBoxClick(1);
    });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape drops a zoom in progress and blocks new ones; Chart1MouseMove allows zooming again
    // once the mouse is inside the plot.
    connect(escape, &QShortcut::activated, this, [this] {
        AllowZoom = false;
        zooming_ = false;
        rubber_->hide();
    });

    // The time-axis window in a bar of its own below the chart.
    PanelTimeScroll = new QToolBar(QStringLiteral("PanelTimeScroll"), this);
    PanelTimeScroll->setObjectName("PanelTimeScroll");
    PanelTimeScroll->setMovable(false);
    // A line of its own under the burst box: side by side the two would make
    // the window wider than many screens.
    addToolBarBreak(Qt::BottomToolBarArea);
    // The bar stays hidden until SetTimeScroll first shows it.
    addToolBar(Qt::BottomToolBarArea, PanelTimeScroll);
    GroupBoxScroll = new QGroupBox(QStringLiteral("時間軸スクロール"), PanelTimeScroll);
    GroupBoxScroll->setObjectName("GroupBoxScroll");
    EditMin = new QLineEdit(GroupBoxScroll);
    EditMin->setObjectName("EditMin");
    // The start field is only written by the code; the width field is the one the user edits
    // (EditWidthApply).
    EditMin->setReadOnly(true);
    EditWidth = new QLineEdit(GroupBoxScroll);
    EditWidth->setObjectName("EditWidth");
    CheckBoxTimeScroll = new QCheckBox(QStringLiteral("スクロール"), GroupBoxScroll);
    CheckBoxTimeScroll->setObjectName("CheckBoxTimeScroll");
    ScrollBar2 = new QScrollBar(Qt::Horizontal, GroupBoxScroll);
    ScrollBar2->setObjectName("ScrollBar2");
    ScrollBar2->setMinimumWidth(240);
    auto* row = new QHBoxLayout(GroupBoxScroll);
    row->addWidget(new QLabel(QStringLiteral("始点："), GroupBoxScroll));
    row->addWidget(EditMin);
    row->addWidget(new QLabel(QStringLiteral("幅："), GroupBoxScroll));
    row->addWidget(EditWidth);
    row->addWidget(CheckBoxTimeScroll);
    row->addWidget(ScrollBar2, 1);
    PanelTimeScroll->addWidget(GroupBoxScroll);
    PanelTimeScroll->setVisible(false);

    // A typed width is applied when editing finishes (Enter or focus loss), not on every
    // keystroke.
    connect(ScrollBar2, &QScrollBar::valueChanged, this, [this](int p) { ScrollBar2Change(p); });
    connect(EditWidth, &QLineEdit::editingFinished, this, [this] { EditWidthApply(); });
    connect(CheckBoxTimeScroll, &QCheckBox::clicked, this, [this] { CheckBoxTimeScrollClick(); });

    // Every redraw gives the record's length; the window follows it unless on.
    channels_->Redrawn = [this] {
        // The record length runs from the first to the last sample: 1001 samples at an interval of
        // 0.01 give TL = 10. One sample or none gives 0, and such a record cannot be scrolled.
        const int n = channels_->SampleSize;
        Scroll.TL = n > 1 ? (n - 1) * app_.FrmSDFdata.SamplingInterval : 0.0;
        if (!CheckBoxTimeScroll->isChecked()) SetTimeScroll();
        // The numbers were drawn in the display unit now in effect.
        if (auto* a = app_.Objects.Find<TFrmAxisSet>()) a->TitleTimeAxis();
        app_.Events.ChartRedrawnEvent.Publish({});
    };
    // An overlay over the curves (the vectors) keeps its axis titled, and is
    // held back while a dialog that redraws the chart is open.
    channels_->VectorAxis = [this] {
        const auto* overlay = app_.Objects.Find<ChartOverlay>();
        // With no overlay object registered, the default VectorAxisUse is returned.
        return overlay ? overlay->AxisUse() : ChannelList::VectorAxisUse{};
    };
    ChartView->OverlayDrawing = [this](bool on) {
        // Forwards the chart's request to pause or resume overlay drawing; it does nothing when no
        // module provides an overlay.
        if (auto* overlay = app_.Objects.Find<ChartOverlay>()) overlay->SetDrawingEnabled(on);
    };
}

// ---------------------------------------------------------------- dialogs

void TForm1::A1Click(int axis) {
    // A click on an axis must not start a zoom.
    AllowZoom = false;
    // Ends any rubber band already started by the same press.
    zooming_ = false;
    rubber_->hide();
    TFrmAxisSet& dlg = app_.Objects.Get<TFrmAxisSet>();
    // The calendar mode and sampling interval from before the dialog are kept, so that a change
    // made in it can be detected after OK.
    const bool oldCalendar = channels_->isDateTime;
    const double oldInterval = app_.FrmSDFdata.SamplingInterval;
    dlg.idChart = chTimeSeries;
    // While set, Chart1MouseMove returns at once, so the read-out does not pick points during the
    // dialog.
    isDrawing = true;
    GuardedCall(app_.Prompter, [&] {
        int r = core::mrCancel;
        {
            // The overlay is held only for as long as the dialog runs; it is released before the
            // curves are rescaled below.
            const QcpChart::OverlayHold hold(*ChartView);
            r = dlg.Execute(axis);
        }
        // Cancel changes nothing here, but the re-titling, window reset and replot after the call
        // still run.
        if (r != core::mrOk) return;
        const bool calendar = channels_->isDateTime;
        // In calendar mode the ticker step is taken from the time format the dialog may have
        // changed.
        if (calendar) SetDateTimeIncrement();
        const double newInterval = app_.FrmSDFdata.SamplingInterval;
        // Example: an interval going from 0.01 to 0.02 gives factor 2. An old interval of 0 gives
        // factor 1, so no division by zero happens.
        const double factor = oldInterval != 0 ? newInterval / oldInterval : 1.0;
        // Curves are rescaled only when the mode switched or the interval changed; otherwise they
        // stay as drawn.
        if (calendar != oldCalendar || factor != 1.0) {
            // The dialog set the mode already; the channel list compares it
            // with the mode the curves were drawn in.
            channels_->isDateTime = oldCalendar;
            channels_->TimeAxisChanged(factor, calendar);
        }
    });
    isDrawing = false;
    // Set again after the dialog, so that the release of the click that opened it cannot begin a
    // zoom; a move inside the plot allows zooming again.
    AllowZoom = false;
    dlg.TitleTimeAxis();
    // The record length or calendar mode may have changed, so the window fields and scroll range
    // are rebuilt.
    SetTimeScroll();
    Chart1->replot();
}

void TForm1::SetDateTimeIncrement() {
    // A time format without a calendar step returns None, and the ticker keeps its current
    // increment.
    const CalendarStep step = CalendarStepOfFormat(app_.AxisSettings.TimeFormat);
    if (step == CalendarStep::None) return;
    auto* t = chartdlg::ChartAxisTicker::Of(Chart1->xAxis);
    // The increment is given in days, the unit of the calendar axis values.
    t->Increment = CalendarStepDays(step);
    // Like the chart's own increment, the step grows when labels would crowd.
    t->IncrementIsMinimum = true;
}

void TForm1::ItemSetClick() {
    GuardedCall(app_.Prompter, [&] {
        int r = core::mrCancel;
        {
            const QcpChart::OverlayHold hold(*ChartView);
            // The item dialog is run on argument 0; the chart's channels are reset only when it
            // ends with OK.
            r = app_.Objects.Get<TFrmItemAssign>().LoadedData(0);
        }
        if (r == core::mrOk) channels_->ResetGraph();
    });
}

void TForm1::LegendBoxClick(int page) {
    // Same zoom cancelling as in A1Click, so that the click on the legend or title does not become
    // a zoom.
    AllowZoom = false;
    zooming_ = false;
    rubber_->hide();
    GuardedCall(app_.Prompter, [&] {
        const QcpChart::OverlayHold hold(*ChartView);
        app_.Objects.Get<TFrmLegendBox>().Execute(page);
    });
    // Replotted after every exit from the dialog, OK or not.
    Chart1->replot();
}

void TForm1::AboutClick() {
    // Shown modally; its result is not used.
    app_.Objects.Get<TAboutBox>().exec();
}

// ---------------------------------------------------------------- time-axis window

void TForm1::SetTimeScroll() {
    // The window is on only when the box is checked and the record has a length to scroll through.
    const bool windowOn = CheckBoxTimeScroll->isChecked() && Scroll.Scrollable();
    if (CheckBoxTimeScroll->isChecked() && !windowOn) {
        // A record without length cannot be scrolled: the window goes off.
        CheckBoxTimeScroll->setChecked(false);
        // After unchecking, the bottom axis returns to automatic scaling over the whole record.
        chartdlg::SetAxisAutomatic(Chart1->xAxis, true);
    }
    // With the window off, a bottom axis held to a part of the record (a
    // zoom, a typed width) is what the fields show.
    const QCPRange shown = Chart1->xAxis->range();
    // Example: with TL = 10 and the window off, a zoom to 2..5 gives held, Xwidth = 3, and the
    // fields show 2 and 3. An automatic axis, or one showing the whole record or more, is not
    // held.
    const bool held = !windowOn && Scroll.Scrollable() && !chartdlg::AxisAutomatic(Chart1->xAxis) &&
                      shown.size() > 0 && shown.size() < Scroll.TL;
    if (held) Scroll.Xwidth = shown.size();
    // Scroll recomputes its state from the calendar mode and the displayed start time; its Min,
    // Max and X0 are read below.
    Scroll.Reset(channels_->isDateTime, channels_->DisplayedStartTime, windowOn || held);
    EditMin->setText(General5(held ? shown.lower : Scroll.X0));
    EditWidth->setText(General5(Scroll.Xwidth));
    // Signals are blocked so that resetting the range and value does not call ScrollBar2Change and
    // move the axis.
    ScrollBar2->blockSignals(true);
    ScrollBar2->setRange(Scroll.Min, Scroll.Max);
    ScrollBar2->setValue(0);
    ScrollBar2->blockSignals(false);
    // For an unscrollable record the box cannot be checked at all.
    CheckBoxTimeScroll->setEnabled(Scroll.Scrollable());
    // Both fields show 5 significant digits: room for the longest such
    // text, measured when the bar is first shown (hidden at start, it
    // would load the digits' glyphs for nothing).
    if (!timeFieldsSized_) {
        for (QLineEdit* e : {EditMin, EditWidth})
            e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("-1.2346E-05")) + 16);
        timeFieldsSized_ = true;
    }
    // Every call shows the bar, so the first redraw of a record reveals it.
    PanelTimeScroll->setVisible(true);
}

void TForm1::ApplyBottomRange() {
    // Automatic scaling is turned off first; otherwise the next automatic rescale would replace
    // the window's range.
    chartdlg::SetAxisAutomatic(Chart1->xAxis, false);
    Chart1->xAxis->setRange(Scroll.Lower(), Scroll.Upper());
    // A queued replot merges the many calls of a dragged scroll bar into one redraw.
    Chart1->replot(QCustomPlot::rpQueuedReplot);
}

void TForm1::ScrollBar2Change(int position) {
    // Moves are ignored while the bar is hidden or the record cannot scroll.
    if (!GroupBoxScroll->isVisibleTo(this) || !Scroll.Scrollable()) return;
    Scroll.ScrollTo(position);
    // ScrollTo may settle on another position than the one asked for; the bar is set to it without
    // signals, so this handler is not entered again.
    if (ScrollBar2->value() != Scroll.Position) {
        ScrollBar2->blockSignals(true);
        ScrollBar2->setValue(Scroll.Position);
        ScrollBar2->blockSignals(false);
    }
    // The start field shows the window start as X0 plus Xmin.
    EditMin->setText(General5(Scroll.X0 + Scroll.Xmin));
    ApplyBottomRange();
}

void TForm1::EditWidthApply() {
    if (applyingWidth_) return;
    applyingWidth_ = true;
    struct Done {
        bool& flag;
        // Clears the guard on every return below, the early ones too.
        ~Done() { flag = false; }
    } done{applyingWidth_};
    const std::string text = EditWidth->text().toStdString();
    long double w = 0;
    // Text that does not parse returns with everything unchanged.
    if (!GuardedCall(app_.Prompter, [&] { w = core::StrToFloat(text); })) return;
    switch (Scroll.ApplyWidth(static_cast<double>(w))) {
    case TimeScroll::WidthResult::TooLong:
        // A width longer than the record is replaced by the whole length TL, and the message
        // quotes that length.
        EditWidth->setText(General5(Scroll.TL));
        app_.Prompter.MessageDlg(WidthTooLongMessage(EditWidth->text().toStdString()), core::MsgType::Error,
                                 core::Buttons::Ok);
        return;
    case TimeScroll::WidthResult::NotPositive:
        // A zero or negative width puts back the width in use.
        EditWidth->setText(General5(Scroll.Xwidth));
        app_.Prompter.MessageDlg(WidthNotPositiveMessage, core::MsgType::Error, core::Buttons::Ok);
        return;
    case TimeScroll::WidthResult::NoRecord:
        // With no record there is nothing to apply, and no message is given.
        return;
    case TimeScroll::WidthResult::Applied:
        break;
    }
    // An applied width holds the bottom axis, rebuilds the scroll range for that width, and then
    // moves the window to its start through ScrollBar2Change(0).
    chartdlg::SetAxisAutomatic(Chart1->xAxis, false);
    ScrollBar2->blockSignals(true);
    ScrollBar2->setRange(Scroll.Min, Scroll.Max);
    ScrollBar2->setValue(0);
    ScrollBar2->blockSignals(false);
    ScrollBar2Change(0);
}

void TForm1::CheckBoxTimeScrollClick() {
    if (CheckBoxTimeScroll->isChecked()) {
        // Checking the box for a record without length is undone at once.
        if (!Scroll.Scrollable()) {
            CheckBoxTimeScroll->setChecked(false);
            return;
        }
        chartdlg::SetAxisAutomatic(Chart1->xAxis, false);
        // Turning the window on applies the width in the field, which also places the window at
        // the start of the record.
        EditWidthApply();
    } else {
        // Turning it off shows the whole record again.
        chartdlg::SetAxisAutomatic(Chart1->xAxis, true);
        ChartView->Replot();
    }
    // Refreshes the fields and the scroll range for the new state in both cases.
    SetTimeScroll();
}

// ---------------------------------------------------------------- read-out

void TForm1::ClearPick() {
    // Panel 1 is the mouse read-out; it is cleared only if the status bar has been built that far.
    if (StatusPanels.size() > 1) StatusPanels[1]->clear();
    PrePos = QPoint(0, 0);
    PreCh = -1;
    DrawCross();
}

void TForm1::DrawCross() {
    const bool on = PrePos.x() != 0;
    crossH_->setVisible(on);
    crossV_->setVisible(on);
    if (on) {
        const double x = PrePos.x(), y = PrePos.y();
        // Each arm reaches 10 pixels on both sides of the picked point, so the cross is 21 pixels
        // wide and high.
        crossH_->start->setCoords(x - 10, y);
        crossH_->end->setCoords(x + 10, y);
        crossV_->start->setCoords(x, y - 10);
        crossV_->end->setCoords(x, y + 10);
    }
    // A hidden chart has no picture to draw over yet; it draws the cross
    // with everything else when it is shown.
    if (Chart1->isVisible()) Chart1->layer(QStringLiteral("overlay"))->replot();
}

void TForm1::Chart1MouseMove(const QPoint& pos) {
    // No read-out while a dialog or a redraw has set isDrawing.
    if (isDrawing) return;
    const QRect r = Chart1->axisRect()->rect();
    // Strict comparisons leave the border pixels of the axis rect outside the plot.
    isInGraph = pos.x() > r.left() && pos.x() < r.right() && pos.y() > r.top() && pos.y() < r.bottom();
    if (isInGraph && !AllowZoom) {
        zooming_ = false;
        rubber_->hide();
        AllowZoom = true;
    }
    PickResult pick;
    // Outside the plot the pick stays empty, which clears a shown read-out once and then does
    // nothing.
    if (isInGraph)
        pick = FindNearestPoint(channels_->LineSeries, channels_->NSeries, ToPixelAxis(Chart1->xAxis),
                                ToPixelAxis(Chart1->yAxis), ToPixelAxis(Chart1->yAxis2), pos.x(), pos.y());
    if (!pick.Found()) {
        if (PrePos.x() != 0) ClearPick();
        return;
    }
    const double x = pick.X, y = pick.Y;
    int ch = -1;
    // The picked curve is matched to a display channel by its LineNo. A curve with no channel
    // leaves ch at -1, with an empty title and scale.
    for (int i = 0; i < channels_->NumberOfChannel; ++i)
        if (channels_->Channel[static_cast<std::size_t>(i)].LineNo == pick.Curve) {
            ch = i;
            break;
        }
    const bool calendar = channels_->isDateTime;
    // Calendar values are shown as date and time; other values get 7 significant digits followed
    // by the time unit.
    const std::string xText =
        calendar ? core::FormatDateTime("yyyy/mm/dd hh:nn:ss", x) : core::FormatGeneral(x, 7);
    const std::string unit = calendar ? std::string() : app_.AxisSettings.TimeUnit;
    std::string title, scale;
    if (ch >= 0) {
        const TChannel& c = channels_->Channel[static_cast<std::size_t>(ch)];
        title = Trim(c.Line.Title);
        scale = c.Scale;
    }
    if (StatusPanels.size() > 1)
        StatusPanels[1]->setText(Q(ReadOutText(xText, unit, title, core::FormatGeneral(y, 7), scale)));
    PrePos = QPoint(pick.Px, pick.Py);
    PreCh = ch;
    // The sample index is derived from the picked x, the displayed start time and the sampling
    // interval; a double click or the pop-up then uses it.
    PreDataID =
        PickedSampleIndex(x, calendar, channels_->DisplayedStartTime, app_.FrmSDFdata.SamplingInterval);
    DrawCross();
}

void TForm1::Chart1DoubleClick() {
    // The editor opens only for a pick that PickOpensDataEditor accepts, given the channel count
    // Nch of the file.
    if (!PickOpensDataEditor(PreCh, PreDataID, app_.FrmSDFdata.Nch)) return;
    if (!OpenDataEditor) return; // unset: no data editor
    // A double click that does not end with OK must not start a zoom.
    if (OpenDataEditor(PreCh, PreDataID) != core::mrOk) AllowZoom = false;
}

// ---------------------------------------------------------------- zoom and pop-up

void TForm1::Chart1MousePress(QMouseEvent* e) {
    const QPoint pos = e->pos();
    const QRect r = Chart1->axisRect()->rect();
    const bool inside = r.contains(pos);
    // Panning starts only from a press inside the plot, though any right press arms the pop-up
    // again.
    if (e->button() == Qt::RightButton) {
        // A right press brings the pop-up back; dragging then scrolls.
        popupAuto_ = true;
        panning_ = inside;
        panLast_ = pos;
        return;
    }
    if (e->button() != Qt::LeftButton || !inside) return;
    // A press on the legend starts no zoom, so the legend click can open its dialog.
    if (Chart1->legend->visible() && Chart1->legend->outerRect().contains(pos)) return;
    // While zooming is blocked, the press only drops any zoom in progress.
    if (!AllowZoom) {
        zooming_ = false;
        return;
    }
    zooming_ = true;
    dragStart_ = pos;
    rubber_->hide();
}

void TForm1::Chart1MouseDrag(QMouseEvent* e) {
    const QPoint pos = e->pos();
    if ((e->buttons() & Qt::LeftButton) && zooming_) {
        // Normalized, so a drag up or to the left still gives a valid rectangle.
        rubber_->setGeometry(QRect(dragStart_, pos).normalized());
        rubber_->show();
    }
    if ((e->buttons() & Qt::RightButton) && panning_ && pos != panLast_) {
        // After an actual drag the release shows no pop-up.
        popupAuto_ = false;
        for (QCPAxis* a : {Chart1->xAxis, Chart1->yAxis, Chart1->yAxis2}) {
            const bool h = a->orientation() == Qt::Horizontal;
            // Example: dragging 10 pixels right at 0.1 units per pixel gives from - to = -1. The
            // range moves down by 1, so the data under the cursor follows the mouse.
            const double from = a->pixelToCoord(h ? panLast_.x() : panLast_.y());
            const double to = a->pixelToCoord(h ? pos.x() : pos.y());
            if (a->scaleType() == QCPAxis::stLogarithmic) {
                // A logarithmic axis is shifted by the ratio of the two values; this is skipped
                // when either value is not positive.
                if (from > 0 && to > 0)
                    a->setRange(a->range().lower * from / to, a->range().upper * from / to);
            } else {
                a->moveRange(from - to);
            }
            chartdlg::SetAxisZoomed(a);
        }
        // Each drag step moves the axes by the distance since the last one.
        panLast_ = pos;
        Chart1->replot(QCustomPlot::rpQueuedReplot);
    }
}

void TForm1::Chart1MouseRelease(QMouseEvent* e) {
    const QPoint pos = e->pos();
    if (e->button() == Qt::RightButton) {
        // The pop-up is shown only when no pan has cleared popupAuto_ since the right press.
        const bool show = popupAuto_;
        panning_ = false;
        if (show) ShowPopup(e->globalPosition().toPoint());
        return;
    }
    if (e->button() != Qt::LeftButton || !zooming_) return;
    zooming_ = false;
    rubber_->hide();
    const QPoint d = pos - dragStart_;
    // A drag of under 4 pixels in either direction counts as a click, and the axes do not change.
    if (std::abs(d.x()) < 4 || std::abs(d.y()) < 4) return;
    if (d.x() > 0 && d.y() > 0) {
        // Down and right: zoom into the rectangle.
        for (QCPAxis* a : {Chart1->xAxis, Chart1->yAxis, Chart1->yAxis2}) {
            const bool h = a->orientation() == Qt::Horizontal;
            const double p1 = a->pixelToCoord(h ? dragStart_.x() : dragStart_.y());
            const double p2 = a->pixelToCoord(h ? pos.x() : pos.y());
            // min and max order the ends, because pixel order runs opposite to value order on the
            // vertical axes.
            a->setRange(std::min(p1, p2), std::max(p1, p2));
            chartdlg::SetAxisZoomed(a);
        }
        Chart1->replot(QCustomPlot::rpQueuedReplot);
    } else {
        // Up or left: back to the whole data.
        for (QCPAxis* a : {Chart1->xAxis, Chart1->yAxis, Chart1->yAxis2})
            chartdlg::SetAxisAutomatic(a, true);
        // With the time window on, the bottom axis stays held to the window instead of the whole
        // record.
        if (CheckBoxTimeScroll->isChecked()) chartdlg::SetAxisAutomatic(Chart1->xAxis, false);
        ChartView->Replot();
    }
}

void TForm1::ShowPopup(const QPoint& globalPos) {
    // Editing the picked sample is offered only when the picked channel is one of the file's Nch
    // channels.
    EnablePopupItem(TItemRole::EditPickedSample, PreCh >= 0 && PreCh < app_.FrmSDFdata.Nch);
    PopupMenu1->popup(globalPos);
}

// ---------------------------------------------------------------- printing, images and clipboard

void TForm1::PrintChart(QPrinter& printer) {
    velmora::PrintChart(Chart1, printer);
}

void TForm1::PrintClick() {
    PrintChartClick(Chart1, this, app_.Prompter);
}

void TForm1::PrintPreviewClick() {
    PrintPreviewChartClick(Chart1, this, app_.Prompter);
}

bool TForm1::SaveChartImage(const std::string& path, ChartImageKind kind) {
    velmora::SaveChartImage(Chart1, path, kind);
    // Returns true whatever happens in the saving call.
    return true;
}

void TForm1::SaveGraphClick() {
    // The suggested name is the input file's path without its extension.
    SaveChartImageClick(Chart1, this, PathWithoutExtension(InputFile), app_.Prompter);
}

void TForm1::CopyChartToClipboard(bool asVector) {
    velmora::CopyChartToClipboard(Chart1, asVector, app_.Prompter);
}

// ---------------------------------------------------------------- graph formats

void TForm1::LoadGraphFormatClick() {
    // Opens in the last graph-format folder; an empty result means the dialog was cancelled.
    const QString f = QFileDialog::getOpenFileName(this, QString(), Q(GraphFormatDialogDir),
                                                   QStringLiteral("Graph Format Files (*.gft)"));
    if (f.isEmpty()) return;
    GuardedCall(app_.Prompter, [&] { LoadGraphFormat(GraphFormatFileName(f.toStdString())); });
}

void TForm1::SaveGraphFormatClick() {
    // Same start folder and filter as loading; an empty name also cancels the save.
    const QString f = QFileDialog::getSaveFileName(this, QString(), Q(GraphFormatDialogDir),
                                                   QStringLiteral("Graph Format Files (*.gft)"));
    if (f.isEmpty()) return;
    GuardedCall(app_.Prompter, [&] { SaveGraphFormat(GraphFormatFileName(f.toStdString())); });
}
