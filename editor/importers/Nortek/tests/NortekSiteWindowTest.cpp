// The site window that the Vector form shows for its declination, on the
// screen the test runs on (offscreen, of the size its configuration gives:
// 1024 × 768 and 1600 × 1000, where no window manager moves a window):
// it lies on the screen and covers none of the form's buttons, wherever
// the form stands, so that both windows can be used.
#include "core/testing/TestFiles.h"
#include "editor/importers/Nortek/TFrmNortek.h"
#include "editor/importers/Nortek/tests/NortekFixtures.h"
#include "editor/main/Quillon5App.h"
#include "editor/main/TForm1.h"
#include "editor/main/TFrmLocation.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

std::string At(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// The buttons of a window in view, in screen coordinates.
std::vector<std::pair<std::string, QRect>> Buttons(const QWidget& w) {
    std::vector<std::pair<std::string, QRect>> out;
    for (const QAbstractButton* b : w.findChildren<QAbstractButton*>())
        if (b->window() == &w && b->isVisibleTo(&w)) // not those of a window over it
            out.emplace_back(b->text().toStdString(), QRect(b->mapToGlobal(QPoint(0, 0)), b->size()));
    return out;
}

TEST(NortekSiteWindow, CoversNoButtonOfTheFormAndLiesOnTheScreen) {
    testfiles::TempDir dir("nortek_site");
    testfiles::WriteAll(dir.Path("V01.hdr"), nortektest::VectorHdr());
    std::string data;
    for (int b = 0; b < 3; ++b)
        for (int s = 1; s <= 4; ++s)
            data += nortektest::DataLine(s, 0.1, 0.2, 0.3);
    testfiles::WriteAll(dir.Path("V01.dat"), data);
    testfiles::WriteAll(dir.Path("V01.sen"), "7 1 2022 9 0 0 20\n7 1 2022 9 1 0 21\n7 1 2022 9 2 0 22\n");
    core::ScriptedPrompter prompter;
    AppServices services;
    services.ProgramDir = dir.Path("");
    services.SettingsDir = dir.Path("");
    services.Prompter = &prompter;
    Quillon5App app(services);
    app.Objects.Find<TFrmLocation>()->SiteFile = dir.Path("Location.dat");
    app.Form1->ChooseFiles = [&](const quillon::TDialogState&, std::vector<std::string>& out) {
        out = {dir.Path("V01.hdr")};
        return true;
    };
    app.Form1->UpdateMenus();
    TFrmNortek& form = *app.Objects.Find<TFrmNortek>();
    TFrmLocation& site = *app.Objects.Find<TFrmLocation>();
    const QRect screen = form.screen()->availableGeometry();
    SCOPED_TRACE("screen " + At(screen));

    // Where the program puts the form, then at the screen's corner, as a
    // screen without a window manager shows it under the main window.
    for (const bool corner : {false, true}) {
        SCOPED_TRACE(corner ? "the form at the corner" : "the form where it opens");
        if (corner) form.move(screen.topLeft());
        bool seen = false;
        QTimer::singleShot(50, [&] {
            seen = true;
            EXPECT_TRUE(site.isVisible());
            const QRect siteFrame = site.frameGeometry();
            EXPECT_TRUE(screen.contains(form.frameGeometry())) << At(form.frameGeometry());
            EXPECT_TRUE(screen.contains(siteFrame)) << At(siteFrame);
            for (const auto& [text, r] : Buttons(form)) {
                EXPECT_TRUE(screen.contains(r)) << text << " at " << At(r);
                EXPECT_FALSE(siteFrame.intersects(r))
                    << text << " at " << At(r) << " under " << At(siteFrame);
            }
            for (const auto& [text, r] : Buttons(site))
                EXPECT_TRUE(screen.contains(r)) << text << " at " << At(r);
            form.reject();
        });
        app.Form1->Action("ConvertNortekVector")->trigger();
        EXPECT_TRUE(seen);
        EXPECT_FALSE(site.isVisible());
    }
    EXPECT_TRUE(prompter.shown.empty()) << prompter.shown.front().text;
}

} // namespace
