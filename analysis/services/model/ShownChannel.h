#pragma once
// What a module knows of one display channel and of the calculated items:
// small on purpose, so that a module reading the shown series does not
// depend on the main window's channel list (its looks and curves).
#include "core/TimeUnits.h"

#include <string>

namespace velmora {

// The main window has 999 channel slots: the shown file's channels, the
// calculated items and the added results together.
constexpr int MaxChannels = 999;

// Name, unit, scale A and offset B of a display channel.
struct ShownChannel {
    std::string Item;  // at most 16 CP932 bytes
    std::string Scale; // unit, at most 8 CP932 bytes here
    long double A = 1; // physical = raw × A + B
    long double B = 0;
};

// A calculated item as the channel list needs it.
struct TCalItem {
    std::string Title, Scale, Eq;
    double A = 1, B = 0;
};

// The calculated items of the method set-up. Until they exist there are none.
class CalItemSource {
  public:
    virtual ~CalItemSource() = default;
    virtual int NumberOfCalItems() const = 0;
    virtual TCalItem Item(int k) const = 0;
    // Value of item k at sample i of the current burst; MissingValue when missing.
    virtual double CalItemValue(int k, int i) const = 0;
};

class NoCalItems : public CalItemSource {
  public:
    int NumberOfCalItems() const override { return 0; }
    TCalItem Item(int) const override { return {}; }
    double CalItemValue(int, int) const override { return core::MissingValue; }
};

} // namespace velmora
