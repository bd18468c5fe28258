/*
 * Starts the editor: sets up Qt, picks the program and settings folders, builds the application
 * object, passes it the command-line arguments and shows its main form until the event loop ends.
 */
#include "editor/main/EditorSettings.h"
#include "editor/main/Quillon5App.h"
#include "editor/main/TForm1.h"
#include "platform/AppStartup.h"

#include <QApplication>
#include <QStandardPaths>
#include <QStringList>

using quillon::TForm1;

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    qapp.setApplicationName(QStringLiteral("Quillon5"));
    InitApplication(qapp, "Quillon 5");
    AppServices services;
    services.ProgramDir = QCoreApplication::applicationDirPath().toStdString();
    services.SettingsDir = quillon::ChooseSettingsFolder(
        services.ProgramDir,
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString());
    Quillon5App app(services);
    QStringList args = qapp.arguments();
    // The first argument is the program's own path, so only the ones after it reach CommandLine.
    args.removeFirst();
    for (const QString& a : args)
        app.CommandLine.push_back(a.toStdString());
    app.Form1->show();
    return qapp.exec();
}
