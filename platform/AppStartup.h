#pragma once
// Process-wide set-up shared by the three programs.
class QApplication;

// Number texts of the files always use "." whatever the user's locale:
// QApplication switches the C library to the user's locale, so LC_NUMERIC
// goes back to "C" here.
void InitApplication(QApplication& app, const char* displayName);
