/*
 * Dialog for an axis tick pen and tick lengths. The pen is reached through a PenBinding, and the
 * lengths sit in public fields. Execute loads the controls from these and writes width and lengths
 * back only on OK. The colour button writes the pen at once, so a picked colour stays even without
 * OK.
 */
#include "analysis/main/dialogs/TFrmTickMark.h"

#include "core/Prompt.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Read-only number changed only by its arrows.
QSpinBox* NewLengthBox(QWidget* parent, const char* name) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    // setValue clamps to this range. A TickLength of 150 shows as 100 and comes back as 100 after
    // OK.
    s->setRange(0, 100);
    s->findChild<QLineEdit*>()->setReadOnly(true);
    return s;
}

} // namespace

TFrmTickMark::TFrmTickMark(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmTickMark");
    setWindowTitle(QStringLiteral("目盛線"));
    ButtonColor = new QPushButton(QStringLiteral("色"), this);
    ButtonColor->setObjectName("ButtonColor");
    ButtonColor->setAutoDefault(false);
    EditWidth = NewLengthBox(this, "EditWidth");
    EditOuter = NewLengthBox(this, "EditOuter");
    EditInner = NewLengthBox(this, "EditInner");
    LabelInner = new QLabel(QStringLiteral("内側長さ（ピクセル単位）："), this);
    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    ButtonOK->setObjectName("ButtonOK");

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("幅（ピクセル単位）："), EditWidth);
    form->addRow(QStringLiteral("外側長さ（ピクセル単位）："), EditOuter);
    form->addRow(LabelInner, EditInner);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ButtonColor);
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addLayout(buttons);

    connect(ButtonColor, &QPushButton::clicked, this, &TFrmTickMark::ButtonColorClick);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
}

// No binding, no picker, or a cancelled pick leaves the pen unchanged. Otherwise the new colour is
// written at once and Cancel does not undo it.
void TFrmTickMark::ButtonColorClick() {
    if (!Ticks) return;
    QPen pen = Ticks.get();
    QColor c = pen.color();
    if (!PickColor || !PickColor(c, this)) return;
    pen.setColor(c);
    Ticks.set(pen);
}

int TFrmTickMark::Execute() {
    // Without a binding the width box shows 1, and nothing is written back.
    EditWidth->setValue(Ticks ? Ticks.get().width() : 1);
    EditOuter->setValue(TickLength);
    // The inner length is shown and written back only for major ticks. For minor ticks
    // TickInnerLength is left as it was.
    const bool major = KindOfTicks == tkMajor;
    LabelInner->setVisible(major);
    EditInner->setVisible(major);
    if (major) EditInner->setValue(TickInnerLength);
    // Closing by the title bar returns mrCancel and leaves the width and lengths unchanged.
    if (exec() != QDialog::Accepted) return core::mrCancel;
    if (Ticks) {
        // The pen is read again, so a colour picked during this dialog is kept and only the width
        // is replaced.
        QPen pen = Ticks.get();
        pen.setWidth(EditWidth->value());
        Ticks.set(pen);
    }
    TickLength = EditOuter->value();
    if (major) TickInnerLength = EditInner->value();
    return core::mrOk;
}
