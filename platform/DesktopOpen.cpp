#include "platform/DesktopOpen.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

const char* const kSdfMimeType = "application/x-burst-interval-sdf";
const char* const kTsdMimeType = "text/x-time-series-tsd";

bool DesktopKnowsTheKind(const QString& path, const QString& mimeType) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("sdf")) return mimeType == QLatin1String(kSdfMimeType);
    if (suffix == QLatin1String("tsd")) return mimeType == QLatin1String(kTsdMimeType);
    return true;
}

namespace {

// How long xdg-open's own verdict is waited for.
constexpr int kOpenerVerdictMs = 3000;

// xdg-open started by the desktop services counts as done once it runs,
// and may then fail out of sight: without a desktop running, its generic
// mode types the file by itself, may find no program and ends with a
// status of its own. It is run here, detached, with its status written to
// a file that is waited for a little: a failure is told; a program still
// running after the wait (the generic mode waits for it) has the file.
bool OpenWithXdgOpen(const QString& xdgOpen, const QString& path) {
    QTemporaryDir dir;
    if (!dir.isValid()) return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    const QString status = dir.filePath(QStringLiteral("status"));
    // Once the wait is over the folder is gone and the status goes nowhere.
    const QString script = QStringLiteral("\"$0\" \"$1\"; r=$?; { echo $r > \"$2\"; } 2>/dev/null");
    if (!QProcess::startDetached(QStringLiteral("/bin/sh"),
                                 {QStringLiteral("-c"), script, xdgOpen, path, status}))
        return false;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kOpenerVerdictMs) {
        QFile f(status);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray text = f.readAll().trimmed();
            if (!text.isEmpty()) return text == "0";
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

} // namespace

// The registration is asked for first: xdg-open succeeds in starting also
// when no program is registered for the file's type.
bool OpenWithDesktopApplication(const QUrl& url) {
    if (url.isLocalFile()) {
        const QString type = QMimeDatabase().mimeTypeForFile(url.toLocalFile()).name();
        if (!DesktopKnowsTheKind(url.toLocalFile(), type)) return false;
        QProcess query;
        query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type});
        if (query.waitForFinished(3000) && query.exitStatus() == QProcess::NormalExit &&
            query.exitCode() == 0 && query.readAllStandardOutput().trimmed().isEmpty())
            return false;
        const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (!xdgOpen.isEmpty()) return OpenWithXdgOpen(xdgOpen, url.toLocalFile());
    }
    return QDesktopServices::openUrl(url);
}

std::string NoProgramMessage(const std::string& path) {
    return "このファイルを開くプログラムが登録されていないか起動できなかったため、ファイルを開けません。\n" +
           path;
}

bool OpenFileOrSay(core::Prompter& prompter, const std::string& path,
                   const std::function<bool(const std::string&)>& opener) {
    const bool opened =
        opener ? opener(path) : OpenWithDesktopApplication(QUrl::fromLocalFile(QString::fromStdString(path)));
    if (!opened) prompter.MessageDlg(NoProgramMessage(path), core::MsgType::Error, core::Buttons::Ok);
    return opened;
}
