#pragma once
// What the forms of all three programs repeat: text between the logic's
// UTF-8 strings and Qt's, the open dialogs' filters, and labelled form rows.
#include "core/Prompt.h"

#include <QString>
#include <qnamespace.h>

#include <optional>
#include <string>

class QFormLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;
class TUpDown;

namespace coreui {

inline QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
inline std::string S(const QString& s) {
    return s.toStdString();
}

// A filter as the command tables write it ("text|p1;p2|text|p3") in the
// form Qt's file dialogs take ("text (p1 p2);;text (p3)"). File names are
// case-sensitive here, so each pattern is offered in lower and upper case.
QString QtFileFilter(const std::string& filter);

// Adds the row "label  edit" to form, with an up-down stepping min..max
// beside the edit when spin is given (*spin receives it). labelOut
// receives the label.
QLineEdit* AddLabelledEdit(QFormLayout* form, const QString& label, QLabel** labelOut = nullptr,
                           TUpDown** spin = nullptr, int min = 0, int max = 0);

// Adds "label  edit" to a grid: the label right-aligned in column 0 (the
// edit its buddy), the edit named name in column 1, at row (the next free
// row when -1).
QLineEdit* AddGridEdit(QGridLayout* grid, QWidget* parent, const char* name, const QString& label,
                       bool readOnly, int row = -1);

// Shows or hides a form row (label and field together).
void SetRowVisible(QLabel* label, QWidget* field, bool visible);

// After a save refused for its file name: the caret in the name's field and
// the name's own part selected, so that typing replaces it and keeps the
// folder and the extension.
void OfferAnotherName(QLineEdit* field);

inline constexpr const char* kNoResultName = "項目名が入力されていません。\n項目名を入力して下さい。";

// Blank: nothing but spaces (the ideographic one too).
inline bool IsBlank(const QString& s) {
    return s.trimmed().isEmpty();
}
inline bool IsBlank(const std::string& s) {
    return IsBlank(QString::fromStdString(s));
}

// Asks with `ask` (caption, prompt, proposal) for the name of a result
// channel until a name that is not blank is given, refusing a blank one
// with a message, or the question is cancelled (nullopt). A channel without
// a name would show only its number in the legend.
template <class Ask, class Text>
auto AskResultName(Ask&& ask, core::Prompter& prompter, const Text& caption, const Text& prompt,
                   const Text& proposal) -> decltype(ask(caption, prompt, proposal)) {
    for (;;) {
        auto name = ask(caption, prompt, proposal);
        if (!name || !IsBlank(*name)) return name;
        prompter.MessageDlg(kNoResultName, core::MsgType::Error, core::Buttons::Ok);
    }
}

} // namespace coreui

// Shows a modeless analysis window above the window that owns it: centred
// over the owner the first time, then where the user left it, and brought
// in front with the focus.
void ShowOverOwner(QWidget& window);
// Window flags of such a window: a dialog-type window with minimize,
// maximize and close buttons, which the window manager keeps above its
// owner (a plain window fell behind the main window after a message box).
Qt::WindowFlags AnalysisWindowFlags();
