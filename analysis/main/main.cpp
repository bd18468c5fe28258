/*
 * Starts the Qt application, finds where the program and its settings belong, and builds the
 * application object from those locations and the user's arguments. It then shows the main widget
 * and runs the Qt event loop, returning its exit code.
 */
#include "analysis/main/ProgramLocation.h"
#include "analysis/main/TForm1.h"
#include "analysis/main/Velmora9App.h"
#include "platform/AppStartup.h"

#include <QApplication>
#include <QStandardPaths>
#include <QStringList>

using velmora::TForm1;

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    qapp.setApplicationName("Velmora9");
    InitApplication(qapp, "Velmora9");
    const auto location = velmora::ResolveProgramLocation(
        QCoreApplication::applicationFilePath().toStdString(),
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString());
    QStringList args = qapp.arguments();
    // arguments() lists the executable path first; dropping it leaves only what the user passed.
    args.removeFirst();
    std::vector<std::string> commandLine;
    for (const QString& a : args)
        commandLine.push_back(a.toStdString());
    AppServices services;
    services.ProgramDir = QCoreApplication::applicationDirPath().toStdString();
    // Settings go to the folder the resolver chose from the executable path and the writable
    // configuration location. It can differ from the executable's folder set just above.
    services.SettingsDir = location.ProgramDir;
    services.ProgramName = location.ProgramName;
    Velmora9App app(services, commandLine);
    app.MainWidget()->show(); // start-up steps and the command line run as it is first shown
    return qapp.exec();
}
