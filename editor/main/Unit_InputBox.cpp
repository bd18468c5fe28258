/*
 * Builds a fixed-size modal dialog with a wrapped two-line message, one edit line and Yes, No and
 * Cancel buttons. ShowYesNoCancelInput fills in the caption, message and starting text, runs the
 * dialog and copies the edited text back into the caller's string. Each button ends the dialog
 * with its core result code, and any other ending counts as Cancel.
 */
#include "editor/main/Unit_InputBox.h"

#include "core/Prompt.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
    setObjectName("Form2");
    setWindowTitle(QStringLiteral("Form2"));
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setWordWrap(true);
    // The label is fixed at two lines of its font plus 4 pixels, so the dialog's height does not
    // follow the message's length.
    Label1->setFixedHeight(QFontMetrics(Label1->font()).lineSpacing() * 2 + 4);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    Button1 = new QPushButton(QStringLiteral("Yes"), this);
    Button2 = new QPushButton(QStringLiteral("No"), this);
    Button3 = new QPushButton(QStringLiteral("Cancel"), this);
    Button1->setObjectName("Button1");
    Button2->setObjectName("Button2");
    Button3->setObjectName("Button3");
    // As the default button, Yes is what Enter in the edit line chooses.
    Button1->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    auto* all = new QVBoxLayout(this);
    all->addWidget(Label1);
    all->addWidget(Edit1);
    all->addLayout(buttons);
    // This has to follow the layout: the height comes from the finished layout's size hint, and
    // the width is fixed at 360.
    setFixedSize(360, sizeHint().height());

    // done() ends exec() with this code, which ShowYesNoCancelInput then returns.
    connect(Button1, &QPushButton::clicked, this, [this] { done(core::mrYes); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(core::mrNo); });
    connect(Button3, &QPushButton::clicked, this, [this] { done(core::mrCancel); });
}

int TForm2::ShowYesNoCancelInput(const std::string& caption, const std::string& message, std::string& text) {
    setWindowTitle(QString::fromStdString(caption));
    Label1->setText(QString::fromStdString(message));
    Edit1->setText(QString::fromStdString(text));
    Edit1->setFocus();
    int r = exec();
    // The text is copied back whatever the outcome, Cancel included.
    text = Edit1->text().toStdString();
    // The close box and Escape reject the dialog: that counts as "Cancel".
    if (r != core::mrYes && r != core::mrNo) r = core::mrCancel;
    return r;
}
