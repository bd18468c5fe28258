#include "AppStartup.h"
#include "DravelinApp.h"
#include "TForm1.h"

#include <QApplication>

using dravelin::TForm1;

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    InitApplication(qapp, "Dravelin");
    DravelinApp app;
    app.Form1->show();
    return qapp.exec();
}
