/*
 * Declares Hook, an alias of std::function, and Channels, which holds one.
 */
#pragma once
#include <functional>

using Hook = std::function<void()>;

struct Channels {
    Hook Redrawn;
    void Take(const std::function<void()>& done);
};
