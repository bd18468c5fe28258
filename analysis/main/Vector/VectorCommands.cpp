#include "analysis/main/Vector/VectorCommands.h"

#include "analysis/main/MainWindowServices.h"
#include "analysis/main/ModuleContext.h"
#include "analysis/main/Vector/TFrmSetVector.h"
#include "analysis/main/Vector/VectorCommandIds.h"
#include "analysis/main/Vector/VectorGeometry.h"
#include "analysis/main/Vector/VectorOverlay.h"
#include "analysis/services/model/ShownSeries.h"
#include "core/SDFdata.h"
#include "core/TimeUnits.h"
#include "platform/GuiGuard.h"

#include <QAction>

#include <algorithm>
#include <functional>
#include <qcustomplot.h>

namespace vectordisp {

VectorDisplay::VectorDisplay(velmora::ModuleContext& app) : app_(app) {}

std::vector<std::string> VectorDisplay::ItemNames() const {
    return app_.Shown().ChannelNames();
}

void VectorDisplay::Initialize() {
    Settings.Initialize(ItemNames());
}

void VectorDisplay::SetDrawingEnabled(bool on) {
    held_ = std::max(0, held_ + (on ? -1 : 1));
    if (ArrowSeries) ArrowSeries->SetDrawingEnabled(held_ == 0);
}

std::string VectorDisplay::ChannelName(int ich) const {
    const velmora::ShownSeries& shown = app_.Shown();
    if (ich < 0 || ich >= shown.ChannelCount()) return {};
    return shown.Channel(ich).Item;
}

bool VectorDisplay::ComponentsAvailable() const {
    const velmora::ShownSeries& shown = app_.Shown();
    const int limit =
        std::min(shown.ChannelCount(), shown.FileChannelCount() + shown.CalItems().NumberOfCalItems());
    if (Settings.ich_Veast < 0 || Settings.ich_Vnorth < 0 || Settings.ich_Veast >= limit ||
        Settings.ich_Vnorth >= limit)
        return false;
    // Another file's channels at the same places are not the vector shown.
    if (isVector &&
        (ChannelName(Settings.ich_Veast) != shownEast_ || ChannelName(Settings.ich_Vnorth) != shownNorth_))
        return false;
    return true;
}

void VectorDisplay::FileShown() {
    if (isVector && !ComponentsAvailable()) {
        SwitchOff();
        app_.MainChart()->replot();
    }
    if (QAction* b = app_.ToolButton(cmd::VectorDisplay)) b->setChecked(isVector);
}

void VectorDisplay::Recompute() {
    const velmora::ShownSeries& shown = app_.Shown();
    const core::SDFdata& d = shown.Header();
    const int nch = shown.FileChannelCount();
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
        const velmora::CalItemSource& cal = shown.CalItems();
        return [&cal, k = ich - nch](int i) { return cal.CalItemValue(k, i); };
    };
    VectorSamples s;
    if (ComponentsAvailable() && static_cast<std::size_t>(nch) <= d.DataInt.size())
        s = RotateComponents(shown.SampleCount(), component(Settings.ich_Veast),
                             component(Settings.ich_Vnorth), Settings.defang);
    const double x0 = shown.Calendar() ? shown.StartTime() : 0.0;
    ArrowSeries->SetSamples(std::move(s), x0, d.SamplingInterval);
}

void VectorDisplay::AfterRedraw() {
    if (!isVector || !ArrowSeries) return;
    const velmora::ShownSeries& shown = app_.Shown();
    // A closed file, or a component beyond the calculated items, ends it.
    if (shown.ChannelCount() == 0 || !ComponentsAvailable()) {
        SwitchOff();
        return;
    }
    Recompute();
    QCustomPlot* plot = app_.MainChart();
    QCPAxis* axis = ArrowSeries->VectorAxis();
    const AxisRange r = VectorAxisRange({axis->range().lower, axis->range().upper}, ArrowSeries->Samples());
    axis->setRange(r.lo, r.hi);
    axis->setVisible(true);
    if (app_.CurvesDrawn() == 0) {
        const double x0 = shown.Calendar() ? shown.StartTime() : 0.0;
        const double span = std::max(shown.SampleCount() - 1, 1) * shown.Header().SamplingInterval;
        plot->xAxis->setRange(x0, x0 + span);
    }
    // The redraw titled the vector's axis (ChannelList::VectorAxis).
    ArrowSeries->setVisible(true);
    plot->replot();
}

void VectorDisplay::SwitchOff() {
    isVector = false;
    if (ArrowSeries) {
        ArrowSeries->setVisible(false);
        ArrowSeries->SetSamples({}, 0, 1);
    }
    if (QAction* b = app_.ToolButton(cmd::VectorDisplay)) b->setChecked(false);
}

void VectorDisplay::Forget() {
    SwitchOff();
    delete ArrowSeries;
    ArrowSeries = nullptr;
}

void VectorDisplay::VectorDisplayClick() {
    // The lists follow a channel layout they have not seen (calculated
    // items dropped by a file of the same layout).
    if (ItemNames() != Settings.NorthList) Initialize();
    const velmora::TVertAxis northAxis = app_.ChannelAxis(Settings.ich_Vnorth);
    Settings.DefaultVector(ArrowSeries != nullptr, Settings.VectorAxis, northAxis);
    const bool ok = app_.Objects.Get<TFrmSetVector>().Execute() == QDialog::Accepted;
    if (ok) {
        if (Settings.AxisChoice == VectorAxisChoice::Hidden) {
            SwitchOff();
            app_.MainChart()->replot(); // the arrows go at once
        } else {
            if (!ArrowSeries) {
                ArrowSeries = new VectorOverlay(app_.MainChart(), Settings);
                ArrowSeries->SetDrawingEnabled(held_ == 0);
            }
            shownEast_ = ChannelName(Settings.ich_Veast);
            shownNorth_ = ChannelName(Settings.ich_Vnorth);
            isVector = true;
            app_.RedrawShown(); // its redraw draws the overlay (AfterRedraw)
        }
    }
    if (QAction* b = app_.ToolButton(cmd::VectorDisplay)) b->setChecked(isVector);
}

namespace {

// The vectors as the main window and its dialogs see them over the chart.
class VectorsOnChart final : public velmora::ChartOverlay {
  public:
    VectorsOnChart(velmora::ModuleContext& app, VectorDisplay& display) : app_(app), display_(display) {}

    // A redraw counts the vector's axis as used and titles it by the vector
    // (name and the north component's unit) when no curve uses it.
    velmora::ChannelList::VectorAxisUse AxisUse() const override {
        velmora::ChannelList::VectorAxisUse v;
        const VectorDisplay& vd = display_;
        v.on = vd.isVector && vd.ComponentsAvailable();
        if (!v.on) return v;
        v.axis = vd.Settings.VectorAxis;
        v.title = vd.Settings.NameOfVector + " (" + app_.Shown().Channel(vd.Settings.ich_Vnorth).Scale + ")";
        return v;
    }
    Titling ItemDialogTitling() const override {
        const VectorDisplay& vd = display_;
        Titling t;
        t.shown = vd.isVector;
        t.northChannel = vd.Settings.ich_Vnorth;
        t.name = vd.Settings.NameOfVector;
        t.axis = vd.Settings.VectorAxis;
        return t;
    }
    void SetDrawingEnabled(bool on) override { display_.SetDrawingEnabled(on); }

  private:
    velmora::ModuleContext& app_;
    VectorDisplay& display_;
};

} // namespace

void Register(velmora::ModuleContext& app) {
    // Its commands, at their places in the main window's menus.
    velmora::TVelmoraCommand& vector = app.Commands.Add(
        velmora::WithToolButton(velmora::MenuCommand({velmora::kMenuGraph}, velmora::place::GraphOverlay + 1,
                                                     cmd::VectorDisplay, "ベクトル表示(&V)"),
                                35, "ベクトルを表示する"));
    vector.Checkable = true;
    vector.Role = velmora::TItemRole::VectorOverlay;
    VectorDisplay& display = app.Objects.Add(std::make_unique<VectorDisplay>(app));
    app.AddWindowOnFirstUse<TFrmSetVector>([&app, &display] {
        return std::make_unique<TFrmSetVector>(display.Settings, app.Prompter, app.MainWidget());
    });
    app.Commands.Plug(cmd::VectorDisplay,
                      [&app, &display] { GuardedCall(app.Prompter, [&] { display.VectorDisplayClick(); }); });
    // The main window and its dialogs find the overlay there: its axis, its
    // titles, and held back while a dialog that redraws the chart is open.
    app.Objects.Add<velmora::ChartOverlay>(std::make_unique<VectorsOnChart>(app, display));
    // The overlay follows every redraw of the channel list.
    app.Events.ChartRedrawnEvent.Subscribe([&display](const auto&) { display.AfterRedraw(); });
    // The component lists follow a new file layout and the calculated items.
    app.Events.LayoutChangedEvent.Subscribe([&display](const auto&) { display.Initialize(); });
    app.Events.CalcItemsChangedEvent.Subscribe([&display](const auto&) { display.Initialize(); });
    app.Events.FileShownEvent.Subscribe([&display](const velmora::FileShown&) { display.FileShown(); });
    // Closing the file empties the list without a redraw: the overlay goes
    // with it. Fewer calculated items than a component needs switch it off
    // before the chart is repainted.
    QObject::connect(app.MainChart(), &QCustomPlot::beforeReplot, app.MainWidget(), [&app, &display] {
        VectorDisplay& v = display;
        if (app.Shown().ChannelCount() == 0) {
            if (v.ArrowSeries) v.Forget();
        } else if (v.isVector && !v.ComponentsAvailable()) {
            v.SwitchOff();
        }
    });
}

} // namespace vectordisp
