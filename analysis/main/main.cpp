#include "AppStartup.h"
#include "TForm1.h"
#include "Velmora9App.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    InitApplication(qapp, "Velmora9");
    Velmora9App app;
    app.Form1->show();
    // The whole command line is one path: names with blanks arrive split.
    QStringList args = qapp.arguments();
    args.removeFirst();
    if (!args.isEmpty()) app.Form1->OpenFile(args.join(' ').toStdString());
    return qapp.exec();
}
