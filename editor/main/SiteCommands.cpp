#include "editor/main/SiteCommands.h"

#include "editor/main/EditorContext.h"
#include "editor/main/SiteCommandIds.h"
#include "editor/main/TFrmLocation.h"

#include <QAbstractButton>
#include <QEvent>
#include <QScreen>

#include <algorithm>
#include <vector>

namespace quillon::site {

namespace {

// Puts the site window back under the main window when the importer's
// dialog it stands over is hidden, however that dialog ends, and beside the
// dialog when the dialog is shown (only then is the dialog's place known).
class SiteWindowParker : public QObject {
  public:
    static constexpr const char* kName = "SiteWindowParker";
    SiteWindowParker(QWidget* importer, std::function<void()> park, std::function<void()> place)
        : QObject(importer), importer_(importer), park_(std::move(park)), place_(std::move(place)) {
        setObjectName(kName);
        importer->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == importer_ && e->type() == QEvent::Hide) park_();
        if (watched == importer_ && e->type() == QEvent::Show) place_();
        return false;
    }

  private:
    QWidget* importer_;
    std::function<void()> park_;
    std::function<void()> place_;
};

// Where a window of `size` goes beside `dialog` on `screen` (frames, in
// screen coordinates): on the first side (right, left, below, above) where
// it lies whole on the screen without covering the dialog; on a screen too
// small for that, the place of those and the screen's corners that covers
// none of `buttons` (the dialog's) and the least of the dialog.
QPoint PlaceBeside(const QRect& screen, const QRect& dialog, const QSize& size,
                   const std::vector<QRect>& buttons) {
    const auto clampX = [&](int x) {
        return std::max(screen.left(), std::min(x, screen.right() + 1 - size.width()));
    };
    const auto clampY = [&](int y) {
        return std::max(screen.top(), std::min(y, screen.bottom() + 1 - size.height()));
    };
    const QPoint sides[] = {
        {dialog.right() + 1, clampY(dialog.top())},
        {dialog.left() - size.width(), clampY(dialog.top())},
        {clampX(dialog.left()), dialog.bottom() + 1},
        {clampX(dialog.left()), dialog.top() - size.height()},
    };
    for (const QPoint& at : sides) {
        const QRect r(at, size);
        if (screen.contains(r) && !r.intersects(dialog)) return at;
    }
    std::vector<QPoint> places;
    for (const QPoint& at : sides)
        places.emplace_back(clampX(at.x()), clampY(at.y()));
    for (const QPoint& corner :
         {screen.topLeft(), screen.topRight(), screen.bottomLeft(), screen.bottomRight()})
        places.emplace_back(clampX(corner.x()), clampY(corner.y()));
    const auto covered = [&](const QPoint& at) {
        const QRect r(at, size);
        const bool onButton =
            std::any_of(buttons.begin(), buttons.end(), [&](const QRect& b) { return r.intersects(b); });
        const QRect over = r.intersected(dialog);
        return std::pair<bool, int64_t>(onButton, int64_t{over.width()} * over.height());
    };
    return *std::min_element(places.begin(), places.end(),
                             [&](const QPoint& a, const QPoint& b) { return covered(a) < covered(b); });
}

// The importers' dialogs are modal, and a modal window blocks every window
// but its own children: while the site window is shown for an import it is
// a child of the importer's dialog, so the site and the declination can be
// chosen during the import.
class SiteOverImporters : public quillon::SiteWindow {
  public:
    SiteOverImporters(TFrmLocation& w, QWidget* main) : w_(w), main_(main) {}

    double Declination() const override { return w_.Decli; }

    void ShowOver(QWidget* importer, bool on) override {
        if (!on) {
            w_.hide();
            Park();
            return;
        }
        if (w_.parentWidget() != importer) {
            const QPoint at = w_.pos();
            w_.setParent(importer, w_.windowFlags());
            w_.move(at);
            if (!importer->findChild<QObject*>(SiteWindowParker::kName, Qt::FindDirectChildrenOnly))
                new SiteWindowParker(
                    importer,
                    [this] {
                        w_.hide();
                        Park();
                    },
                    [this, importer] { PlaceBeside(importer); });
        }
        if (importer->isVisible()) PlaceBeside(importer);
        w_.show();
        w_.raise();
        w_.activateWindow();
    }

    // Out of the way of the importer's dialog, so that the buttons of both
    // can be reached (a screen without a window manager moves neither); a
    // place the user chose that covers nothing of the dialog is kept.
    void PlaceBeside(QWidget* importer) {
        if (!w_.isVisible() || w_.parentWidget() != importer) return;
        const QScreen* screen = importer->screen();
        if (!screen) return;
        const QRect room = screen->availableGeometry();
        const QRect dialog = importer->frameGeometry();
        const QRect site = w_.frameGeometry();
        if (room.contains(site) && !site.intersects(dialog)) return;
        std::vector<QRect> buttons;
        for (const QAbstractButton* b : importer->findChildren<QAbstractButton*>())
            if (b->isVisibleTo(importer)) buttons.emplace_back(b->mapToGlobal(QPoint(0, 0)), b->size());
        w_.move(quillon::site::PlaceBeside(room, dialog, site.size(), buttons));
    }

    // The site window back under the main window, hidden.
    void Park() {
        if (w_.parentWidget() == main_) return;
        const QPoint at = w_.pos();
        const bool shown = w_.isVisible();
        w_.setParent(main_, w_.windowFlags());
        w_.move(at);
        if (shown) w_.show();
    }

  private:
    TFrmLocation& w_;
    QWidget* main_;
};

} // namespace

void Register(quillon::ModuleContext& app) {
    auto& w = app.AddWindow("TFrmLocation", std::make_unique<TFrmLocation>(app.Prompter(), app.MainWidget()));
    auto& site = app.Objects.Add(std::make_unique<SiteOverImporters>(w, app.MainWidget()));
    app.Objects.Expose<quillon::SiteWindow>(site);

    app.Commands.Add(quillon::MenuCommand({quillon::kMenuInfo}, quillon::place::InfoSite + 1, cmd::SiteList,
                                          "位置情報(&L)"));
    app.Commands.Plug(cmd::SiteList, [&w](quillon::TCommandContext&) {
        w.show();
        w.raise();
        w.activateWindow();
    });
    // The last chosen site is kept in the main window's settings file.
    app.Events.SettingsReadEvent.Subscribe(
        [&w](const quillon::SettingsRead& e) { w.SiteID = e.Settings->SiteID; });
    app.Events.SettingsWritingEvent.Subscribe(
        [&w](const quillon::SettingsWriting& e) { e.Settings->SiteID = w.SiteID; });
    app.Events.StartedEvent.Subscribe([&w, &app](const quillon::ProgramStarted&) {
        w.SiteFile = quillon::WithSeparator(app.Paths.SettingsDir) + "Location.dat";
    });
    app.Events.EndingEvent.Subscribe([&site](const quillon::ProgramEnding&) { site.Park(); });
}

} // namespace quillon::site
