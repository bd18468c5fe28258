#pragma once
// The vector-component dialog as the writer of files with added items uses
// it: settings only, for the program's directvel::Vtheta.
#include <functional>

namespace directvel {

class VthetaDialog {
  public:
    virtual ~VthetaDialog() = default;
    // The channel choices for the shown file.
    virtual void Initialize() = 0;
    // Settings only; true on OK.
    virtual bool ShowForSetting() = 0;
    // While shown() is true the writer is on screen: the lists then hold the
    // file's channels and the calculated items.
    virtual void ListFileItemsWhile(std::function<bool()> shown) = 0;
};

} // namespace directvel
