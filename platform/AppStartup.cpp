#include "AppStartup.h"

#include <QApplication>
#include <clocale>

void InitApplication(QApplication& app, const char* displayName) {
    std::setlocale(LC_NUMERIC, "C");
    app.setApplicationDisplayName(QString::fromUtf8(displayName));
}
