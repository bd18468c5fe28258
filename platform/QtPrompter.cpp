/*
 * Shows the prompt interface's questions and messages as Qt message boxes. Every box is a modal
 * QMessageBox owned by AskingWindow and filled through BoxText. MessageDlg, MessageDlgDefault and
 * MessageDlgTitled differ only in title and default button, and all three go through Show. Show
 * maps the core message type and button set to Qt's, then maps the pressed button back to core's
 * result codes. parent_ is only the last fallback owner.
 */
#include "platform/QtPrompter.h"

#include <QApplication>
#include <QMessageBox>

namespace {

// The box belongs to the window that asked: the modal dialog in front, else
// the active window of the program, else the main window. Parented to the
// main window, a box from an analysis window would bring the main window in
// front of it.
QWidget* AskingWindow(QWidget* fallback) {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    return fallback;
}

// The words a box shows: never none, and never more than a box can lay
// out (a text of megabytes draws as an empty box), cut between characters.
QString BoxText(const std::string& text) {
    constexpr std::size_t kMostBytes = 8000;
    // Empty or whitespace-only text would draw a blank box, so a generic error text is shown
    // instead.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        return QStringLiteral("予期しないエラーが発生しました。");
    if (text.size() <= kMostBytes) return QString::fromStdString(text);
    std::size_t cut = kMostBytes;
    // The cut backs up over UTF-8 continuation bytes (10xxxxxx) so no multi-byte character is
    // split. For example, if byte 8000 is the middle of a three-byte character starting at 7999,
    // cut becomes 7999 and substr keeps bytes 0 to 7998.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return QString::fromStdString(text.substr(0, cut)) + QStringLiteral("…");
}

} // namespace

int QtPrompter::MessageDlg(const std::string& text, core::MsgType type, core::Buttons buttons) {
    // mrNone matches no case of Show's default-button switch, so Qt chooses the default.
    return MessageDlgDefault(text, type, buttons, core::mrNone);
}

int QtPrompter::MessageDlgDefault(const std::string& text, core::MsgType type, core::Buttons buttons,
                                  int defaultButton) {
    // The application's display name is the title of every box asked for without one.
    return Show(QApplication::applicationDisplayName(), text, type, buttons, defaultButton);
}

int QtPrompter::MessageDlgTitled(const std::string& title, const std::string& text, core::MsgType type,
                                 core::Buttons buttons) {
    return Show(QString::fromStdString(title), text, type, buttons, core::mrNone);
}

int QtPrompter::Show(const QString& title, const std::string& text, core::MsgType type, core::Buttons buttons,
                     int defaultButton) {
    QMessageBox box(AskingWindow(parent_));
    box.setWindowTitle(title);
    box.setText(BoxText(text));
    switch (type) {
    case core::MsgType::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case core::MsgType::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case core::MsgType::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case core::MsgType::Confirmation:
        box.setIcon(QMessageBox::Question);
        break;
    }
    switch (buttons) {
    case core::Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case core::Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case core::Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case core::Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case core::Buttons::YesCancelRetry:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::Cancel | QMessageBox::Retry);
        break;
    case core::Buttons::YesIgnore:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::Ignore);
        break;
    case core::Buttons::YesNoIgnore:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Ignore);
        break;
    }
    // Only Ok, Yes, No and Cancel can be made the default; any other code, mrNone included, leaves
    // the choice to Qt.
    switch (defaultButton) {
    case core::mrOk:
        box.setDefaultButton(QMessageBox::Ok);
        break;
    case core::mrYes:
        box.setDefaultButton(QMessageBox::Yes);
        break;
    case core::mrNo:
        box.setDefaultButton(QMessageBox::No);
        break;
    case core::mrCancel:
        box.setDefaultButton(QMessageBox::Cancel);
        break;
    default:
        break;
    }
    // Any result other than Ok, Yes, No, Retry and Ignore, Cancel included, maps to mrCancel.
    switch (box.exec()) {
    case QMessageBox::Ok:
        return core::mrOk;
    case QMessageBox::Yes:
        return core::mrYes;
    case QMessageBox::No:
        return core::mrNo;
    case QMessageBox::Retry:
        return core::mrRetry;
    case QMessageBox::Ignore:
        return core::mrIgnore;
    default:
        return core::mrCancel;
    }
}

void QtPrompter::ShowMessage(const std::string& text) {
    // Unlike Show, no icon or buttons are set here, and nothing is returned.
    QMessageBox box(AskingWindow(parent_));
    box.setWindowTitle(QApplication::applicationDisplayName());
    box.setText(BoxText(text));
    box.exec();
}

void QtPrompter::Beep() {
    QApplication::beep();
}
