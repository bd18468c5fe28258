#pragma once
#include "Hooks.h"

#include <functional>
#include <string>

// The main window's channel list: its own folder may name it.
class ChannelList;

class Window {
  public:
    std::function<int(int ch, int sample)> OpenEditor;
    std::function<bool(const std::string& caption, const std::string& prompt, const std::string& value)>
        ReadPath;
    std::function<void()> First, Second;
    int Count = 0;

  private:
    std::function<void()> hidden_;
};
