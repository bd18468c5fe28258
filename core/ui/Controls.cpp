#include "Controls.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)) {
    auto* lay = new QVBoxLayout(this);
    lay->setSpacing(2);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        group_->addButton(b, i);
        lay->addWidget(b);
        Buttons.push_back(b);
    }
    connect(group_, &QButtonGroup::idClicked, this, &TRadioGroup::Clicked);
}

int TRadioGroup::ItemIndex() const {
    return group_->checkedId();
}

void TRadioGroup::SetItemIndex(int index) {
    if (index >= 0 && index < static_cast<int>(Buttons.size())) {
        Buttons[index]->setChecked(true);
    } else if (auto* b = group_->checkedButton()) {
        group_->setExclusive(false);
        b->setChecked(false);
        group_->setExclusive(true);
    }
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
    position_ = std::clamp(position, min_, max_);
}

void TUpDown::Step(int delta) {
    SetPosition(position_ + delta);
    edit_->setText(Text(position_));
    emit Pressed(position_);
}
