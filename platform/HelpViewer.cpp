/*
 * Finds help pages in an HTML folder or checks a single help file, opens them in the desktop's
 * browser, and hides help buttons and actions when no pages exist. FindHelpPage is the one lookup:
 * ShowHelp and HelpPagesInstalled both go through it, so a folder counts as installed exactly when
 * its index.html is a file. Missing pages are reported through the given prompter, not raised.
 */
#include "platform/HelpViewer.h"

#include <QAbstractButton>
#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <QVariant>
#include <QWidget>

std::string FindHelpPage(const std::string& helpDir, const std::string& keyword) {
    const QString dir = QString::fromStdString(helpDir);
    if (!keyword.empty()) {
        // helpDir is joined as is, so it must end in '/'; e.g. "/opt/help/" and "open" give
        // "/opt/help/open.html".
        const QString page = dir + QString::fromStdString(keyword) + ".html";
        if (QFileInfo(page).isFile()) return page.toStdString();
    }
    // A missing topic page falls back to the contents instead of failing.
    const QString index = dir + "index.html";
    if (QFileInfo(index).isFile()) return index.toStdString();
    return {};
}

bool ShowHelp(core::Prompter& prompter, const std::string& helpDir, const std::string& keyword) {
    const std::string page = FindHelpPage(helpDir, keyword);
    if (page.empty()) {
        prompter.MessageDlg("ヘルプが見つかりません。\n" + helpDir, core::MsgType::Information,
                            core::Buttons::Ok);
        return false;
    }
    // openUrl's result is not checked: true means only that a page file was found.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(page)));
    return true;
}

bool ShowHelpFile(core::Prompter& prompter, const std::string& file, const std::string& topic) {
    if (file.empty() || !QFileInfo(QString::fromStdString(file)).isFile()) {
        prompter.MessageDlg("ヘルプファイルが見つかりません。\n" + file +
                                (topic.empty() ? std::string() : "\n(" + topic + ")"),
                            core::MsgType::Warning, core::Buttons::Ok);
        return false;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file)));
    return true;
}

bool HelpPagesInstalled(const std::string& helpDir) {
    return !FindHelpPage(helpDir, "").empty();
}

namespace {

bool IsHelpText(QString text) {
    // Ampersands are dropped so "&ヘルプ" and "ヘルプ(&H)" both match.
    text.remove(QLatin1Char('&'));
    return text == QStringLiteral("ヘルプ") || text == QStringLiteral("ヘルプ(H)");
}

} // namespace

void LeaveOutHelp(QWidget* root, const QAction* keep) {
    if (!root) return;
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
        if (IsHelpText(b->text())) {
            b->setProperty("helpLeftOut", true);
            b->hide();
        }
    for (QAction* a : root->findChildren<QAction*>())
        if (a != keep && IsHelpText(a->text())) {
            a->setProperty("helpLeftOut", true);
            a->setVisible(false);
        }
}
