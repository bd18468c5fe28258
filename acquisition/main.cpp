#include "AppStartup.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    InitApplication(qapp, "Dravelin");
    QMainWindow form1;
    form1.setObjectName("Form1");
    form1.setWindowTitle(QStringLiteral("Dravelin"));
    form1.resize(640, 480);
    form1.show();
    return qapp.exec();
}
