/*
 * Modal dialog that edits a chart pen through a PenBinding. Each control change rebuilds the pen
 * from the current one and writes it back at once. Because of this, the result of Execute only
 * tells the caller how the dialog closed.
 */
#include "analysis/main/dialogs/PenEditor.h"

#include "core/Prompt.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFrmPenEdit::TFrmPenEdit(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmPenEdit");
    setWindowTitle(QStringLiteral("線の設定"));
    CheckVisible = new QCheckBox(QStringLiteral("表示"), this);
    CheckVisible->setObjectName("CheckVisible");
    EditWidth = new QSpinBox(this);
    EditWidth->setObjectName("EditWidth");
    EditWidth->setRange(0, 20);
    ButtonColor = new QPushButton(QStringLiteral("色"), this);
    ButtonColor->setObjectName("ButtonColor");
    // Not auto-default, so Enter in the width box is not taken by the colour button.
    ButtonColor->setAutoDefault(false);
    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    auto* form = new QFormLayout;
    form->addRow(CheckVisible);
    form->addRow(QStringLiteral("幅："), EditWidth);
    form->addRow(ButtonColor);
    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(ButtonOK, 0, Qt::AlignRight);
    connect(CheckVisible, &QCheckBox::toggled, this, &TFrmPenEdit::Apply);
    connect(EditWidth, &QSpinBox::valueChanged, this, &TFrmPenEdit::Apply);
    connect(ButtonColor, &QPushButton::clicked, this, [this] {
        // Works on a copy, so a cancelled pick leaves color_ as it was.
        QColor c = color_;
        if (PickColor && PickColor(c, this)) {
            color_ = c;
            Apply();
        }
    });
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
}

void TFrmPenEdit::Apply() {
    // Nothing is written while no binding is held. This covers the time Execute loads the
    // controls, whose setChecked and setValue emit the signals wired here.
    if (!pen_) return;
    QPen p = pen_.get();
    // Hiding the pen sets NoPen, but style_ keeps the line style, so showing it again restores
    // dashes rather than forcing a solid line.
    p.setStyle(CheckVisible->isChecked() ? style_ : Qt::NoPen);
    p.setWidth(EditWidth->value());
    p.setColor(color_);
    pen_.set(p);
}

int TFrmPenEdit::Execute(const chartdlg::PenBinding& pen) {
    pen_ = {};
    const QPen p = pen.get();
    color_ = p.color();
    // A hidden pen has no style to keep, so showing it later draws a solid line.
    style_ = p.style() == Qt::NoPen ? Qt::SolidLine : p.style();
    CheckVisible->setChecked(p.style() != Qt::NoPen);
    EditWidth->setValue(p.width());
    pen_ = pen;
    const int result = exec() == QDialog::Accepted ? core::mrOk : core::mrCancel;
    // The binding is dropped after the dialog closes, so later control changes touch no pen.
    pen_ = {};
    return result;
}
