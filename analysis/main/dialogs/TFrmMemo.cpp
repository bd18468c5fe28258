/*
 * Modal text window for a report or a short edit. ShowMemo fills the caption, label and text,
 * decides whether help is shown and runs the dialog. It converts CR LF to LF on the way in and
 * back to CR LF on the way out, and only on OK. Controls are placed by hand in PlaceControls,
 * which runs on each resize and whenever the label text changes.
 */
#include "analysis/main/dialogs/TFrmMemo.h"

#include "core/Prompt.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVariant>

TFrmMemo::TFrmMemo(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmMemo");
    resize(520, 380);
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->move(8, 8);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    BitBtnOK = new QPushButton(QStringLiteral("OK"), this);
    BitBtnOK->setObjectName("BitBtnOK");
    BitBtnHelp = new QPushButton(QStringLiteral("ヘルプ"), this);
    BitBtnHelp->setObjectName("BitBtnHelp");
    // No button is default or auto-default, so pressing Return does not close the window through
    // the dialog's default-button handling.
    BitBtnOK->setDefault(false);
    BitBtnOK->setAutoDefault(false);
    BitBtnHelp->setAutoDefault(false);
    connect(BitBtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtnHelp, &QPushButton::clicked, this, [this] {
        if (OnHelp) OnHelp(HelpItem);
    });
    PlaceControls();
}

void TFrmMemo::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    PlaceControls();
}

// For the default 520x380 size, OK sits at (420, 344), Help at (322, 344), both 90x28. With no
// label the memo runs from y=5 and is 329 pixels high, stopping 10 pixels above the buttons.
void TFrmMemo::PlaceControls() {
    const int bw = 90, bh = 28;
    BitBtnOK->setGeometry(width() - bw - 10, height() - bh - 8, bw, bh);
    BitBtnHelp->setGeometry(BitBtnOK->x() - bw - 8, BitBtnOK->y(), bw, bh);
    Label1->adjustSize();
    // The top of the memo depends on whether the label has text, not on whether it is visible. An
    // empty label therefore leaves no gap.
    const int top = Label1->text().isEmpty() ? 5 : Label1->y() + Label1->height() + 5;
    Memo1->setGeometry(5, top, width() - 10, BitBtnOK->y() - top - 10);
}

int TFrmMemo::ShowMemo(const std::string& Caption, const std::string& LabelText, const std::string& Text,
                       const std::string& HelpTopic, std::string& Edited) {
    Memo1->clear();
    setWindowTitle(QString::fromStdString(Caption));
    Label1->setText(QString::fromStdString(LabelText));
    Label1->setVisible(!LabelText.empty());
    // Run again because the new label text changes the label's height and with it the top of the
    // memo.
    PlaceControls();
    QString text = QString::fromStdString(Text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Memo1->setPlainText(text);
    // The help button is also hidden when its dynamic "helpLeftOut" property is true. An unset
    // property converts to false.
    BitBtnHelp->setVisible(!HelpTopic.empty() && !BitBtnHelp->property("helpLeftOut").toBool());
    // Stored before exec so the help handler receives this call's topic.
    HelpItem = HelpTopic;
    const int result = exec() == QDialog::Accepted ? core::mrOk : core::mrCancel;
    if (result == core::mrOk) {
        QString edited = Memo1->toPlainText();
        edited.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        Edited = edited.toStdString();
    }
    return result;
}
