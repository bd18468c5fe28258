// The reference of the start-up benchmark: a bare Qt main window with a menu
// bar, started as Velmora9 is (offscreen, the suite's application set-up),
// built on its own so that nothing of Velmora9 is linked in or loaded. Ends
// as soon as its window is exposed.
#include "platform/AppStartup.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QWindow>

#include <unistd.h>

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    InitApplication(qapp, "Bare");
    QMainWindow w;
    w.menuBar()->addMenu(QStringLiteral("ファイル"))->addAction(QStringLiteral("開く"));
    w.resize(800, 600);
    w.show();
    while (!w.windowHandle() || !w.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    ::_exit(0);
}
