#include "platform/DesktopOpen.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QUrl>

const char* const kSdfMimeType = "application/x-burst-interval-sdf";
const char* const kTsdMimeType = "text/x-time-series-tsd";

bool DesktopKnowsTheKind(const QString& path, const QString& mimeType) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("sdf")) return mimeType == QLatin1String(kSdfMimeType);
    if (suffix == QLatin1String("tsd")) return mimeType == QLatin1String(kTsdMimeType);
    return true;
}

// The desktop opens a file through xdg-open, which succeeds in starting
// even when no program is registered for the file's type and then fails
// out of sight: the registration is asked for first.
bool OpenWithDesktopApplication(const QUrl& url) {
    if (url.isLocalFile()) {
        const QString type = QMimeDatabase().mimeTypeForFile(url.toLocalFile()).name();
        if (!DesktopKnowsTheKind(url.toLocalFile(), type)) return false;
        QProcess query;
        query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type});
        if (query.waitForFinished(3000) && query.exitStatus() == QProcess::NormalExit &&
            query.exitCode() == 0 && query.readAllStandardOutput().trimmed().isEmpty())
            return false;
    }
    return QDesktopServices::openUrl(url);
}

std::string NoProgramMessage(const std::string& path) {
    return "このファイルを開くプログラムが登録されていないため、ファイルを開けません。\n" + path;
}

bool OpenFileOrSay(core::Prompter& prompter, const std::string& path,
                   const std::function<bool(const std::string&)>& opener) {
    const bool opened =
        opener ? opener(path) : OpenWithDesktopApplication(QUrl::fromLocalFile(QString::fromStdString(path)));
    if (!opened) prompter.MessageDlg(NoProgramMessage(path), core::MsgType::Error, core::Buttons::Ok);
    return opened;
}
