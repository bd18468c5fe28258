#include "AppStartup.h"
#include "EditorSettings.h"
#include "Quillon5App.h"
#include "TForm1.h"

#include <QApplication>
#include <QStandardPaths>
#include <QStringList>

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    qapp.setApplicationName(QStringLiteral("Quillon5"));
    InitApplication(qapp, "Quillon 5");
    TQuillonPaths paths;
    paths.ProgramDir = QCoreApplication::applicationDirPath().toStdString();
    paths.SettingsDir = quillon::ChooseSettingsFolder(
        paths.ProgramDir, QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString());
    Quillon5App app(paths);
    QStringList args = qapp.arguments();
    args.removeFirst();
    for (const QString& a : args)
        app.CommandLine.push_back(a.toStdString());
    app.Form1->show();
    return qapp.exec();
}
