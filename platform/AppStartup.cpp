#include "platform/AppStartup.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <clocale>

void InitApplication(QApplication& app, const char* displayName) {
    std::setlocale(LC_NUMERIC, "C");
    app.setApplicationDisplayName(QString::fromUtf8(displayName));
    InstallJapaneseQtTexts(app);
}

QTranslator* InstallJapaneseQtTexts(QCoreApplication& app) {
    auto* qtTexts = new QTranslator(&app);
    if (!qtTexts->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(qtTexts)) {
        delete qtTexts;
        return nullptr;
    }
    return qtTexts;
}
