#include "editor/main/SiteCommands.h"

#include "editor/main/EditorContext.h"
#include "editor/main/SiteCommandIds.h"
#include "editor/main/TFrmLocation.h"

#include <QEvent>

namespace quillon::site {

namespace {

// Puts the site window back under the main window when the importer's
// dialog it stands over is hidden, however that dialog ends.
class SiteWindowParker : public QObject {
  public:
    static constexpr const char* kName = "SiteWindowParker";
    SiteWindowParker(QWidget* importer, std::function<void()> park)
        : QObject(importer), importer_(importer), park_(std::move(park)) {
        setObjectName(kName);
        importer->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == importer_ && e->type() == QEvent::Hide) park_();
        return false;
    }

  private:
    QWidget* importer_;
    std::function<void()> park_;
};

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
                new SiteWindowParker(importer, [this] {
                    w_.hide();
                    Park();
                });
        }
        w_.show();
        w_.raise();
        w_.activateWindow();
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
