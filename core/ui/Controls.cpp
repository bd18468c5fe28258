/*
 * Builds a radio group laid out in a box column or a grid, which reports a user's choice through
 * Clicked and lets SetItemIndex set or clear the choice without a signal. Also builds an up-down
 * pair of arrow buttons tied to an existing line edit. Each press steps a position clamped to
 * min..max and writes its Text into the edit. Text entered in the edit moves the position back
 * through FromNumber.
 */
#include "core/ui/Controls.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : TRadioGroup(caption, items, 1, parent) {}

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)) {
    // One column keeps a box layout, to which callers may add rows.
    QVBoxLayout* column = columns > 1 ? nullptr : new QVBoxLayout(this);
    QGridLayout* grid = columns > 1 ? new QGridLayout(this) : nullptr;
    if (column) column->setSpacing(2);
    if (grid) grid->setVerticalSpacing(2);
    // Items fill each column top to bottom: 5 items in 2 columns give 3 rows, so item 3 lands at
    // row 0, column 1.
    const int rows = columns > 1 ? (static_cast<int>(items.size()) + columns - 1) / columns : 1;
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        group_->addButton(b, i);
        if (grid)
            grid->addWidget(b, i % rows, i / rows);
        else
            column->addWidget(b);
        Buttons.push_back(b);
    }
    // The checked state is what counts: a choice made with the arrow keys or
    // through the accessibility interface checks a button without a click.
    // A click on the button already checked still counts as the choice.
    connect(group_, &QButtonGroup::idPressed, this, [this](int) { toggledId_ = -1; });
    connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (!checked || setting_) return;
        toggledId_ = id;
        emit Clicked(id);
    });
    // A press clears toggledId_, and a toggle during that press records its id and emits, so this
    // skips a second emit. A click on the already checked button toggles nothing, so it emits
    // here.
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
        if (id != toggledId_) emit Clicked(id);
        toggledId_ = -1;
    });
}

int TRadioGroup::ItemIndex() const {
    return group_->checkedId();
}

void TRadioGroup::SetItemIndex(int index) {
    // Restoring the earlier flag, not false, keeps a nested call from re-enabling the signal too
    // early.
    const bool was = setting_;
    setting_ = true;
    if (index >= 0 && index < static_cast<int>(Buttons.size())) {
        Buttons[index]->setChecked(true);
    } else if (auto* b = group_->checkedButton()) {
        // An exclusive group will not uncheck its checked button, so exclusivity is dropped while
        // it is cleared.
        group_->setExclusive(false);
        b->setChecked(false);
        group_->setExclusive(true);
    }
    setting_ = was;
}

TUpDown::TUpDown(QLineEdit* edit, int min, int max, QWidget* parent)
    : QWidget(parent), edit_(edit), min_(min), max_(max), position_(min) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    Up = new QToolButton(this);
    Up->setArrowType(Qt::UpArrow);
    Up->setFixedSize(16, 11);
    Down = new QToolButton(this);
    Down->setArrowType(Qt::DownArrow);
    Down->setFixedSize(16, 11);
    lay->addWidget(Up);
    lay->addWidget(Down);
    Text = [](int p) { return QString::number(p); };
    FromNumber = [](int v) { return v; };
    connect(Up, &QToolButton::clicked, this, [this] { Step(1); });
    connect(Down, &QToolButton::clicked, this, [this] { Step(-1); });
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& t) {
        bool ok = false;
        int v = t.trimmed().toInt(&ok);
        if (ok && FromNumber) SetPosition(FromNumber(v));
    });
}

void TUpDown::SetPosition(int position) {
    // With min 0 and max 10, a position of 12 becomes 10.
    position_ = std::clamp(position, min_, max_);
}

void TUpDown::Step(int delta) {
    SetPosition(position_ + delta);
    // Setting the text fires textChanged, which passes the number through FromNumber back into
    // SetPosition.
    edit_->setText(Text(position_));
    emit Pressed(position_);
}
