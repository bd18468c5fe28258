// main() of the GUI test programs: one QApplication for all tests, created
// before and destroyed after them (a static one would outlive Qt's own
// globals and crash at exit).
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Tests close windows freely; closing the last one must not end the run.
    app.setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
