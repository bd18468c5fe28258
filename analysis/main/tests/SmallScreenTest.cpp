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
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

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

// The method settings as the smoothing, trend, prediction, derivative and
// anomaly-score commands open them (方法の設定), each choice of every group
// of choices made in turn: the page shown, which the window takes the
// height of, is seen whole, every control of it inside the visible part of
// the dialog's scroll area and on the screen, with no scroll bar.
TEST_F(SmallScreen, EveryPageOfTheMethodSettingsFitsWithoutScrolling) {
    const QRect screen = f.screen()->geometry();
    const auto button = [](QWidget* w, const QString& text) -> QAbstractButton* {
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
            if (b->text() == text && b->isVisibleTo(w)) return b;
        return nullptr;
    };
    // Every choice the dialog shows, the current page's checked after it.
    const auto checkEveryChoice = [&](QWidget* d, std::vector<std::string>& choices) {
        const auto* area = d->findChild<QScrollArea*>();
        ASSERT_NE(area, nullptr);
        const auto shownChoices = [d] {
            std::vector<QRadioButton*> radios;
            for (QRadioButton* r : d->findChildren<QRadioButton*>())
                if (r->isVisibleTo(d) && r->isEnabled()) radios.push_back(r);
            return radios;
        };
        // Each choice, and after it each choice of another group it shows.
        std::vector<std::pair<QRadioButton*, QRadioButton*>> steps;
        for (QRadioButton* first : shownChoices()) {
            steps.push_back({first, nullptr});
            first->click();
            QApplication::processEvents();
            for (QRadioButton* then : shownChoices())
                if (then->parentWidget() != first->parentWidget()) steps.push_back({first, then});
        }
        for (const auto& [first, then] : steps) {
            if (!first->isVisibleTo(d) || !first->isEnabled()) continue;
            first->click();
            for (int i = 0; i < 3; ++i)
                QApplication::processEvents();
            if (then) {
                if (!then->isVisibleTo(d) || !then->isEnabled()) continue;
                then->click();
                for (int i = 0; i < 3; ++i)
                    QApplication::processEvents();
            }
            const std::string choice =
                first->text().toStdString() + (then ? " / " + then->text().toStdString() : std::string());
            choices.push_back(choice);
            SCOPED_TRACE(choice);
            const QRect frame = d->frameGeometry();
            EXPECT_TRUE(screen.contains(frame))
                << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
            EXPECT_LE(frame.height() + kTitleBar, screen.height()) << "no room for the title bar";
            EXPECT_FALSE(area->verticalScrollBar()->isVisible())
                << "contents " << area->widget()->height() << " in " << area->viewport()->height();
            // Nor more room than the contents take (a larger page's height kept).
            EXPECT_LE(area->viewport()->height(), area->widget()->sizeHint().height() + 4)
                << "contents " << area->widget()->sizeHint().height();
            const QRect seen(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
            for (QWidget* w : area->widget()->findChildren<QWidget*>()) {
                if (!w->isVisibleTo(d) || !(qobject_cast<QAbstractButton*>(w) || w->inherits("QLineEdit") ||
                                            w->inherits("QComboBox") || w->inherits("QLabel")))
                    continue;
                const QRect at(w->mapToGlobal(QPoint(0, 0)), w->size());
                EXPECT_TRUE(seen.contains(at) && screen.contains(at))
                    << w->metaObject()->className() << " \"" << w->objectName().toStdString() << "\" at "
                    << at.x() << "," << at.y() << " " << at.width() << "x" << at.height() << ", seen to "
                    << seen.bottom();
            }
        }
    };
    for (const char* command :
         {"SmoothingCmd", "TrendCmd", "RegressionCmd", "DifferentialCmd", "OutlierCmd"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> choices;
        WhenModalShown([&](QWidget* job) {
            QAbstractButton* settings = button(job, QStringLiteral("方法の設定"));
            if (!settings) {
                ADD_FAILURE() << "no settings button";
                job->close();
                return;
            }
            WhenModalShown([&](QWidget* d) {
                checkEveryChoice(d, choices);
                if (QAbstractButton* ok = button(d, QStringLiteral("OK"))) ok->click();
                if (d->isVisible()) d->close();
            });
            settings->click();
            job->close();
        });
        QAction* action = f.Command(command);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        EXPECT_GE(choices.size(), 2u);
    }
}
