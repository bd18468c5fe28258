#include "VectorCommands.h"

#include "Channels.h"
#include "FormKit.h"
#include "GuiGuard.h"
#include "SDFdata.h"
#include "TForm1.h"
#include "TFrmItemAssign.h"
#include "TFrmSetVector.h"
#include "TimeUnits.h"
#include "VectorGeometry.h"
#include "VectorOverlay.h"
#include "Velmora9App.h"

#include <QAction>

#include <algorithm>
#include <functional>
#include <qcustomplot.h>

namespace vectordisp {

using coreui::Q;

VectorDisplay::VectorDisplay(Velmora9App& app) : app_(app) {}

std::vector<std::string> VectorDisplay::ItemNames() const {
    const velmora::ChannelList& ch = app_.Form1->Channels();
    std::vector<std::string> names;
    for (int i = 0; i < ch.NumberOfChannel; ++i)
        names.push_back(ch.Channel[static_cast<std::size_t>(i)].Item);
    return names;
}

void VectorDisplay::Initialize() {
    std::vector<std::string> names = ItemNames();
    if (names != Settings.NorthList) Settings.Initialize(names);
}

void VectorDisplay::SetDrawingEnabled(bool on) {
    if (ArrowSeries) ArrowSeries->SetDrawingEnabled(on);
}

bool VectorDisplay::ComponentsAvailable() const {
    const velmora::ChannelList& ch = app_.Form1->Channels();
    const int limit = std::min(ch.NumberOfChannel, ch.Nch() + ch.NumberOfCalItems());
    return Settings.ich_Veast >= 0 && Settings.ich_Vnorth >= 0 && Settings.ich_Veast < limit &&
           Settings.ich_Vnorth < limit;
}

void VectorDisplay::Recompute() {
    const velmora::ChannelList& ch = app_.Form1->Channels();
    const core::SDFdata& d = app_.FrmSDFdata;
    const int nch = ch.Nch();
    // File channels from the raw burst, calculated items from their source.
    auto component = [&](int ich) -> std::function<double(int)> {
        if (ich < nch)
            return [&d, ich](int i) -> double {
                const auto& col = d.DataInt[static_cast<std::size_t>(ich)];
                if (static_cast<std::size_t>(i) >= col.size() ||
                    col[static_cast<std::size_t>(i)] == core::ErrCode)
                    return core::MissingValue;
                return core::PhysicalValue(col[static_cast<std::size_t>(i)],
                                           d.A[static_cast<std::size_t>(ich)],
                                           d.B[static_cast<std::size_t>(ich)]);
            };
        const velmora::CalItemSource& cal = ch.CalItems();
        return [&cal, k = ich - nch](int i) { return cal.CalItemValue(k, i); };
    };
    VectorSamples s;
    if (ComponentsAvailable() && static_cast<std::size_t>(nch) <= d.DataInt.size())
        s = RotateComponents(ch.SampleSize, component(Settings.ich_Veast), component(Settings.ich_Vnorth),
                             Settings.defang);
    const double x0 = ch.isDateTime ? ch.DisplayedStartTime : 0.0;
    ArrowSeries->SetSamples(std::move(s), x0, d.SamplingInterval);
}

void VectorDisplay::AfterRedraw() {
    if (!isVector || !ArrowSeries) return;
    velmora::TForm1& f = *app_.Form1;
    velmora::ChannelList& ch = f.Channels();
    Initialize();
    // A closed file, or a component beyond the calculated items, ends it.
    if (ch.NumberOfChannel == 0 || !ComponentsAvailable()) {
        SwitchOff();
        return;
    }
    Recompute();
    QCustomPlot* plot = f.Chart1;
    QCPAxis* axis = ArrowSeries->VectorAxis();
    const AxisRange r = VectorAxisRange({axis->range().lower, axis->range().upper}, ArrowSeries->Samples());
    axis->setRange(r.lo, r.hi);
    axis->setVisible(true);
    if (ch.NumShownSeries == 0) {
        const double x0 = ch.isDateTime ? ch.DisplayedStartTime : 0.0;
        const double span = std::max(ch.SampleSize - 1, 1) * app_.FrmSDFdata.SamplingInterval;
        plot->xAxis->setRange(x0, x0 + span);
    }
    // Axis titles: the vector's axis counts as used; it is titled by the
    // vector when no curve uses it.
    bool leftUsed = false, rightUsed = false;
    for (int i = 0; i < ch.NumberOfChannel; ++i) {
        const velmora::TChannel& c = ch.Channel[static_cast<std::size_t>(i)];
        if (!c.Line.Active) continue;
        (c.Line.VertAxis == velmora::TVertAxis::Right ? rightUsed : leftUsed) = true;
    }
    const std::string title =
        Settings.NameOfVector + " (" + ch.Channel[static_cast<std::size_t>(Settings.ich_Vnorth)].Scale + ")";
    const bool right = Settings.VectorAxis == velmora::TVertAxis::Right;
    if (ch.NumShownSeries == 0) {
        plot->yAxis->setLabel(QString());
        plot->yAxis2->setLabel(QString());
    }
    if (right && !rightUsed) plot->yAxis2->setLabel(Q(title));
    if (!right && !leftUsed) plot->yAxis->setLabel(Q(title));
    ArrowSeries->setVisible(true);
    plot->replot();
}

void VectorDisplay::SwitchOff() {
    isVector = false;
    if (ArrowSeries) {
        ArrowSeries->setVisible(false);
        ArrowSeries->SetSamples({}, 0, 1);
    }
    if (QAction* b = app_.Form1->ToolButton("VectorDisplay")) b->setChecked(false);
}

void VectorDisplay::VectorDisplayClick() {
    velmora::TForm1& f = *app_.Form1;
    velmora::ChannelList& ch = f.Channels();
    Initialize();
    const velmora::TVertAxis northAxis =
        Settings.ich_Vnorth < ch.NumberOfChannel
            ? ch.Channel[static_cast<std::size_t>(Settings.ich_Vnorth)].Line.VertAxis
            : velmora::TVertAxis::Both;
    Settings.DefaultVector(ArrowSeries != nullptr && isVector, Settings.VectorAxis, northAxis);
    const bool ok = app_.FrmSetVector->Execute() == QDialog::Accepted;
    if (ok) {
        if (Settings.AxisChoice == VectorAxisChoice::Hidden) {
            SwitchOff();
        } else {
            if (!ArrowSeries) ArrowSeries = new VectorOverlay(f.Chart1, Settings);
            isVector = true;
            f.ResetGraph(); // its redraw draws the overlay (AfterRedraw)
        }
    }
    if (QAction* b = f.ToolButton("VectorDisplay")) b->setChecked(isVector);
}

void Register(Velmora9App& app) {
    app.Commands.Plug("VectorDisplay",
                      [&app] { GuardedCall(app.Prompter, [&] { app.Vector->VectorDisplayClick(); }); });
    // The overlay follows every redraw of the channel list.
    velmora::ChannelList& ch = app.Form1->Channels();
    auto previous = ch.Redrawn;
    ch.Redrawn = [previous, &app] {
        if (previous) previous();
        app.Vector->AfterRedraw();
    };
    if (QAction* b = app.Form1->ToolButton("VectorDisplay")) b->setCheckable(true);
    // The item dialog titles an axis by the vector when no curve uses it.
    app.FrmItemAssign->VectorInfo = [&app] {
        TVectorAxisInfo v;
        v.shown = app.Vector->isVector;
        v.ich_Vnorth = app.Vector->Settings.ich_Vnorth;
        v.NameOfVector = app.Vector->Settings.NameOfVector;
        v.VectorAxis = app.Vector->Settings.VectorAxis;
        return v;
    };
    // No overlay is drawn half-way while the item dialog on a new result is open.
    auto openItemDialog = ch.OpenItemDialog;
    ch.OpenItemDialog = [openItemDialog, &app](int ich) {
        struct Held {
            VectorDisplay& v;
            ~Held() { v.SetDrawingEnabled(true); }
        } held{*app.Vector};
        app.Vector->SetDrawingEnabled(false);
        return openItemDialog ? openItemDialog(ich) : static_cast<int>(core::mrCancel);
    };
    // Closing the file empties the list without a redraw: the overlay goes with it.
    QObject::connect(app.Form1->Chart1, &QCustomPlot::beforeReplot, app.Form1.get(), [&app] {
        if (app.Vector->isVector && app.Form1->Channels().NumberOfChannel == 0) app.Vector->SwitchOff();
    });
}

} // namespace vectordisp
