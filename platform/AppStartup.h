#pragma once
// Process-wide set-up shared by the three programs.
class QApplication;
class QCoreApplication;
class QTranslator;

// Number texts of the files always use "." whatever the user's locale:
// QApplication switches the C library to the user's locale, so LC_NUMERIC
// goes back to "C" here. Qt's own texts are Japanese, as the programs' are.
void InitApplication(QApplication& app, const char* displayName);

// Installs Qt's Japanese texts (standard buttons, file dialogs, Qt's error
// texts) whatever the user's locale. Returns the translator, owned by app,
// or nullptr when the translations are not installed.
QTranslator* InstallJapaneseQtTexts(QCoreApplication& app);
