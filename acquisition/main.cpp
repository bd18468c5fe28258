#include "acquisition/DravelinApp.h"
#include "acquisition/TForm1.h"
#include "platform/AppStartup.h"

#include <QApplication>

using dravelin::TForm1;

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    InitApplication(qapp, "Dravelin");
    DravelinApp app;
    app.Form1->show();
    return qapp.exec();
}
