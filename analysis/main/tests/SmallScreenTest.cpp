// Every window of Velmora9 on a screen of 1024 × 768 (the test runs on an
// offscreen screen of that size): shown with a file of many items, each of
// its pages brought to the front in turn, its frame and every button in
// view lie on the screen, and the frame leaves room for a title bar (which
// the offscreen frame does not draw).
#include "analysis/main/testing/VelmoraInTempDir.h"
#include "platform/testing/ModalAnswer.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What a window manager's title bar takes above a frame.
constexpr int kTitleBar = 30;

struct SmallScreen : ::testing::Test, velmoratest::VelmoraInTempDir {
    SmallScreen() : VelmoraInTempDir("velmora-small-screen") {}

    void SetUp() override {
        const QRect screen = f.screen()->geometry();
        ASSERT_EQ(screen.size(), QSize(1024, 768)) << "the test needs its screen configuration";
        // Current, pressure, temperature: every dialog's lists are full.
        testfiles::Series s;
        s.NS = 256;
        s.Iteration = 4;
        s.DT = 500;
        s.SampUnit = 1;
        s.BurstInterval = 1;
        s.BurstUnit = 4;
        s.Items = {"Veast", "Vnorth", "Vup", "Pressure", "Temp", "Sal", "Turb", "Chl"};
        s.Units = {"m/s", "m/s", "m/s", "dbar", "degC", "psu", "FTU", "ug/l"};
        s.A.assign(8, 0.001f);
        s.B.assign(8, 0.0f);
        s.Raw = [](int b, int c, int q) { return static_cast<int16_t>(1000 + 100 * c + 10 * b + q % 17); };
        ASSERT_TRUE(WriteAndOpen("many.sdf", s));
        f.setGeometry(0, kTitleBar, 1024, 768 - 2 * kTitleBar);
    }
};

// Brings every page of every tab widget of w to the front, the way a user
// looks through them (a window that grows then must still fit).
void VisitPages(QWidget* w) {
    for (QTabWidget* tabs : w->findChildren<QTabWidget*>()) {
        const int keep = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i)) continue;
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
        }
        tabs->setCurrentIndex(keep);
        QApplication::processEvents();
    }
}

std::string Name(const QWidget* w) {
    return w->metaObject()->className() + std::string(" \"") + w->windowTitle().toStdString() + "\"";
}

// The windows a test cannot show on their own (they belong to another's
// modal loop, or are the program's message boxes and file dialogs).
bool Skipped(const QWidget* w) {
    return w->inherits("QMessageBox") || w->inherits("QFileDialog") || w->inherits("QInputDialog") ||
           w->inherits("QColorDialog") || w->inherits("QFontDialog") || w->inherits("QPrintDialog");
}

} // namespace

TEST_F(SmallScreen, EveryDialogAndItsButtonsLieOnTheScreen) {
    const QRect screen = f.screen()->geometry();
    // Windows are made on first use: make them all, each reading the file shown.
    app.Objects.MakeAll();
    std::vector<QDialog*> dialogs;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && !Skipped(d)) dialogs.push_back(d);
    ASSERT_GE(dialogs.size(), 20u) << "the program's dialogs are all made";
    for (QDialog* d : dialogs) {
        SCOPED_TRACE(Name(d));
        d->show();
        QApplication::processEvents();
        VisitPages(d);
        // Twice: a window that only grows shows it the second time round.
        VisitPages(d);
        const QRect frame = d->frameGeometry();
        EXPECT_TRUE(screen.contains(frame))
            << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        EXPECT_LE(frame.height() + kTitleBar, screen.height()) << "no room for the title bar";
        for (QAbstractButton* b : d->findChildren<QAbstractButton*>()) {
            if (!b->isVisibleTo(d) || !qobject_cast<QPushButton*>(b)) continue;
            const QRect r(b->mapToGlobal(QPoint(0, 0)), b->size());
            EXPECT_TRUE(screen.contains(r)) << b->text().toStdString() << " at " << r.x() << "," << r.y();
        }
        d->hide();
        QApplication::processEvents();
    }
}

// The search window as its two commands open it: the whole window, its
// title bar included, on the screen.
TEST_F(SmallScreen, TheSearchWindowOpensOnTheScreenInBothModes) {
    const QRect screen = f.screen()->geometry();
    for (const char* command : {"SearchCmd", "ReplaceCmd"}) {
        SCOPED_TRACE(command);
        QRect frame;
        std::vector<std::string> off;
        WhenModalShown([&](QWidget* w) {
            QApplication::processEvents();
            frame = w->frameGeometry();
            for (QPushButton* b : w->findChildren<QPushButton*>())
                if (b->isVisibleTo(w) && !screen.contains(QRect(b->mapToGlobal(QPoint(0, 0)), b->size())))
                    off.push_back(b->text().toStdString());
            w->close();
        });
        f.Command(command)->trigger();
        EXPECT_TRUE(screen.contains(frame))
            << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        EXPECT_LE(frame.height() + kTitleBar, screen.height()) << "no room for the title bar";
        EXPECT_TRUE(off.empty()) << off.front();
    }
}
