#pragma once
// Small services the chart dialogs call out to: choosing a colour and
// opening a help topic. Tests and the program plug in their own.
#include <QColor>

#include <functional>
#include <string>

class QWidget;

namespace chartdlg {

// Lets the user choose a colour starting from `color`; true and the choice
// in `color` on OK.
using ColorPicker = std::function<bool(QColor& color, QWidget* parent)>;
// The colour dialog of the platform.
ColorPicker DefaultColorPicker();

// Opens the help file at a topic keyword.
using HelpHandler = std::function<void(const std::string& topic)>;

} // namespace chartdlg
