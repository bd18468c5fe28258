/*
 * A small modal dialog with one labelled line edit, an OK button and a Help button, reused for
 * several value questions. InputValue retitles and relabels it, fills in the default and runs it
 * modally, copying the text out only on OK. The help button always opens the same topic through
 * the editor help, which the dialog holds by reference, so that help object must outlive the
 * dialog.
 */
#include "editor/main/InputValueBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmInputBox::TFrmInputBox(const quillon::TEditorHelp& help, QWidget* parent) : QDialog(parent), help_(help) {
    setObjectName("FrmInputBox");
    LabelValue = new QLabel(QStringLiteral("P (bar) ="), this);
    EditValue = new QLineEdit(this);
    EditValue->setObjectName("EditValue");
    LabelValue->setBuddy(EditValue);
    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    ButtonOK->setObjectName("ButtonOK");
    ButtonOK->setDefault(true);
    ButtonHelp = new QPushButton(QStringLiteral("ヘルプ(&H)"), this);
    ButtonHelp->setObjectName("ButtonHelp");
    // Help is not an auto-default button, so Enter always presses OK.
    ButtonHelp->setAutoDefault(false);

    auto* row = new QHBoxLayout;
    row->addWidget(LabelValue);
    row->addWidget(EditValue);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonHelp);
    auto* all = new QVBoxLayout(this);
    all->addLayout(row);
    all->addLayout(buttons);
    // The dialog is fixed at its preferred size, but never narrower than 260 pixels.
    setFixedSize(sizeHint().expandedTo(QSize(260, 0)));

    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonHelp, &QPushButton::clicked, this, [this] { help_.ShowTopic("PracticalSalinity"); });
}

void TFrmInputBox::InputValue(const std::string& caption, const std::string& label, const std::string& def,
                              std::string& value) {
    setWindowTitle(QString::fromStdString(caption));
    LabelValue->setText(QString::fromStdString(label));
    EditValue->setText(QString::fromStdString(def));
    // The default text is selected, so typing replaces it.
    EditValue->selectAll();
    EditValue->setFocus();
    // Any close other than OK, such as Escape or the window's close button, leaves value
    // unchanged.
    if (exec() == QDialog::Accepted) value = EditValue->text().toStdString();
}
