#pragma once
// The vector display of the main window: its settings, the overlay on the
// main chart and the "ベクトル表示" command. Kept in the program's
// objects (ModuleContext::Objects) by its Register; nothing outside the
// module reaches it but through the chart overlay (MainWindowServices.h).
#include "analysis/main/Vector/VectorSettings.h"

#include <string>
#include <vector>

namespace velmora {
class ModuleContext;
}
class VectorOverlay;

namespace vectordisp {

class VectorDisplay {
  public:
    explicit VectorDisplay(velmora::ModuleContext& app);

    VectorSettings Settings;
    bool isVector = false;
    // Created the first time the overlay is drawn; owned by the chart.
    VectorOverlay* ArrowSeries = nullptr;

    // The command: the dialog, then the overlay on (left or right axis) or off.
    void VectorDisplayClick();
    // Refreshes the component lists when the channels' names changed.
    void Initialize();
    // After every redraw of the channel list: components, axes and titles.
    void AfterRedraw();
    // Off: the overlay hidden, its tool button released.
    void SwitchOff();
    // The file closed: off, and the overlay destroyed (the next drawing
    // creates a new one).
    void Forget();
    // The overlay held back (false) while a dialog that redraws the chart
    // is open; holds nest, the last release lets it draw again.
    void SetDrawingEnabled(bool on);
    bool DrawingEnabled() const { return held_ == 0; }
    // Both components are file channels or calculated items, and, while
    // the overlay is on, still the channels it was turned on for.
    bool ComponentsAvailable() const;
    // Another file was shown: the overlay stays only where its channels
    // exist; the tool button shows whether it is on.
    void FileShown();

  private:
    std::vector<std::string> ItemNames() const;
    void Recompute();
    std::string ChannelName(int ich) const;
    velmora::ModuleContext& app_;
    int held_ = 0;
    // Names of the east and north channels the overlay was turned on for.
    std::string shownEast_, shownNorth_;
};

void Register(velmora::ModuleContext& app);

} // namespace vectordisp
