// main() of the GUI test programs: one QApplication for all tests, created
// before and destroyed after them (a static one would outlive Qt's own
// globals and crash at exit).
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Tests close windows freely; closing the last one must not end the run.
    app.setQuitOnLastWindowClosed(false);
    // The header dialog's auto mode confirms itself after this many ms
    // instead of the program's second: tests then run, not wait.
    app.setProperty("headerDialogAutoConfirmMs", 20);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
