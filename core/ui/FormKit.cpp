/*
 * Converts the command tables' filter strings into Qt file-dialog filters and builds labelled
 * line-edit rows, in a QFormLayout (optionally with an up-down beside the edit) or in a
 * QGridLayout. SetRowVisible relies on the row widget AddLabelledEdit creates for a spin, so the
 * two must agree on its shape. OfferAnotherName and ShowOverOwner act on widgets already in use:
 * one selects part of a path, the other places a window over its owner once.
 */
#include "core/ui/FormKit.h"

#include "core/FileReplace.h"
#include "core/ui/Controls.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QVariant>

#include <algorithm>
#include <cctype>
#include <vector>

namespace coreui {

namespace {

std::string Lower(std::string s) {
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Keeps empty pieces: "a||b" gives "a", "", "b", a trailing separator gives a last empty piece,
// and an empty string gives one empty piece.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t p = s.find(sep, start);
        out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    return out;
}

} // namespace

QString QtFileFilter(const std::string& filter) {
    const std::vector<std::string> parts = Split(filter, '|');
    std::string out;
    // Parts pair up as text then patterns; with an odd count the last text has no patterns and is
    // dropped.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::vector<std::string> patterns;
        for (const auto& p : Split(parts[i + 1], ';')) {
            if (p.empty()) continue;
            // Each pattern as written, lower-cased and as core::UpperCase returns it, with repeats
            // dropped, so "*.txt" is not listed twice.
            for (const auto& v : {p, Lower(p), core::UpperCase(p)})
                if (std::find(patterns.begin(), patterns.end(), v) == patterns.end()) patterns.push_back(v);
        }
        if (!out.empty()) out += ";;";
        out += parts[i] + " (";
        for (std::size_t k = 0; k < patterns.size(); ++k)
            out += (k ? " " : "") + patterns[k];
        out += ")";
    }
    return Q(out);
}

QLineEdit* AddLabelledEdit(QFormLayout* form, const QString& label, QLabel** labelOut, TUpDown** spin,
                           int min, int max) {
    auto* edit = new QLineEdit;
    auto* lab = new QLabel(label);
    if (spin) {
        // The edit and the up-down share a row widget without margins or spacing, so the form sees
        // one field; SetRowVisible recognises this widget by its QHBoxLayout.
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        h->addWidget(edit);
        *spin = new TUpDown(edit, min, max, row);
        h->addWidget(*spin);
        form->addRow(lab, row);
    } else {
        form->addRow(lab, edit);
    }
    if (labelOut) *labelOut = lab;
    return edit;
}

void OfferAnotherName(QLineEdit* field) {
    const QString name = field->text();
    // Without a slash lastIndexOf gives -1, so from is 0. For "dir/name.txt" from is 4 and to is
    // 8, selecting "name"; for "dir/.cfg" or a name without a dot, to falls back to the end and
    // the whole last part is selected.
    const int from = static_cast<int>(name.lastIndexOf('/')) + 1;
    int to = static_cast<int>(name.lastIndexOf('.'));
    if (to <= from) to = static_cast<int>(name.size());
    field->setFocus(Qt::OtherFocusReason);
    field->setSelection(from, to - from);
}

void SetRowVisible(QLabel* label, QWidget* field, bool visible) {
    if (label) label->setVisible(visible);
    // An edit with a spin sits in a row widget of its own: hide the row.
    QWidget* row = field->parentWidget();
    // A field counts as in a spin row when its parent's layout is a QHBoxLayout holding it
    // directly; any other field is shown or hidden by itself.
    const bool inSpinRow =
        row && qobject_cast<QHBoxLayout*>(row->layout()) && row->layout()->indexOf(field) >= 0;
    (inSpinRow ? row : field)->setVisible(visible);
}

QLineEdit* AddGridEdit(QGridLayout* grid, QWidget* parent, const char* name, const QString& label,
                       bool readOnly, int row) {
    if (row < 0) row = grid->rowCount();
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(readOnly);
    auto* l = new QLabel(label, parent);
    l->setBuddy(edit);
    grid->addWidget(l, row, 0, Qt::AlignRight);
    grid->addWidget(edit, row, 1);
    return edit;
}

} // namespace coreui

void ShowOverOwner(QWidget& window) {
    QWidget* owner = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    // The property marks a window already placed once, so later calls keep it where the user moved
    // it; a visible window or one without an owner is not moved.
    if (!window.isVisible() && owner && !window.property("shownOverOwner").toBool()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(owner->frameGeometry().center());
        // Keep the title bar on the owner's screen.
        const QRect screen = owner->screen() ? owner->screen()->availableGeometry() : QRect();
        if (screen.isValid()) {
            // std::max keeps the upper bound at or above the lower one, as std::clamp requires: a
            // frame wider than the screen gets its left edge on the screen's left edge.
            frame.moveLeft(std::clamp(frame.left(), screen.left(),
                                      std::max(screen.left(), screen.right() - frame.width())));
            frame.moveTop(std::clamp(frame.top(), screen.top(),
                                     std::max(screen.top(), screen.bottom() - frame.height())));
        }
        window.move(frame.topLeft());
        window.setProperty("shownOverOwner", true);
    }
    window.show();
    window.raise();
    window.activateWindow();
}

Qt::WindowFlags AnalysisWindowFlags() {
    return Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
           Qt::WindowCloseButtonHint;
}
