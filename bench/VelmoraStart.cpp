// The Velmora9 side of the start-up benchmark: Velmora9's start from a new
// process to its main window exposed, in a program of its own (Velmora9's
// libraries and this start, nothing of the benchmark library), started by
// startup_bench as it starts bare_main_window. Usage: velmora_start <dir>
// (the program and settings folder). Ends as soon as the window is exposed.
#include "analysis/main/TForm1.h"
#include "analysis/main/Velmora9App.h"
#include "core/Prompt.h"
#include "platform/AppStartup.h"

#include <QApplication>
#include <QWindow>

#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string dir = argv[1];
    int qargc = 1;
    QApplication qapp(qargc, argv);
    qapp.setApplicationName("Velmora9");
    InitApplication(qapp, "Velmora9");
    core::ScriptedPrompter prompter;
    AppServices services;
    services.ProgramDir = dir;
    services.SettingsDir = dir;
    services.Prompter = &prompter;
    Velmora9App app(services);
    app.MainWidget()->show();
    while (!app.MainWidget()->windowHandle() || !app.MainWidget()->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    ::_exit(0);
}
