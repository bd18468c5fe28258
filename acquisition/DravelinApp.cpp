/*
 * Builds the acquisition program's application object. It fills in every service the caller did
 * not inject: a Qt-timer clock, the simulated device, the file writer, help pages, and the desktop
 * launch, open and choose actions. Injected parts are borrowed, and defaults are owned through the
 * own* pointers. The main window is created last, because it takes the finished object.
 */
#include "acquisition/DravelinApp.h"

#include "acquisition/FileLibWriter.h"
#include "acquisition/SimulatedAio.h"
#include "acquisition/TForm1.h"
#include "platform/DesktopOpen.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMimeDatabase>
#include <QProcess>
#include <QVBoxLayout>

using dravelin::TAboutBox;
using dravelin::TForm1;

namespace {

// Monotonic milliseconds since the program started.
class TElapsedClock : public dravelin::TMsClock {
  public:
    TElapsedClock() { timer_.start(); }
    // Converting from nanoseconds keeps fractions of a millisecond. The count starts when the
    // clock is constructed.
    double NowMs() const override { return static_cast<double>(timer_.nsecsElapsed()) / 1e6; }

  private:
    QElapsedTimer timer_;
};

} // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName("AboutBox");
    setWindowTitle(QStringLiteral("バージョン情報"));
    auto* lay = new QVBoxLayout(this);
    // An empty application version is shown as "1.0".
    lay->addWidget(new QLabel(QStringLiteral("Dravelin\nアナログ入力の計測プログラム\nVersion %1")
                                  .arg(QCoreApplication::applicationVersion().isEmpty()
                                           ? "1.0"
                                           : QCoreApplication::applicationVersion())));
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    lay->addWidget(box);
}

DravelinApp::DravelinApp(AppServices services, const DravelinOptions& o)
    : showAbout_(o.ShowAboutAtStart), launcher_(o.Launcher), urlOpener_(o.UrlOpener),
      programChooser_(o.ProgramChooser) {
    // The program folder is filled in before WithDefaults, so the defaults and folder_ see the
    // real folder.
    if (services.ProgramDir.empty())
        services.ProgramDir = QCoreApplication::applicationDirPath().toStdString();
    Services = WithDefaults(std::move(services), "Dravelin");
    folder_ = Services.ProgramDir;
    if (!Services.Prompter) Services.Prompter = &Prompter;
    // No long work shows progress here.
    if (!Services.Progress) Services.Progress = &noProgress_;
    if (!Services.Help) {
        // Help pages are HTML files named after their topic in the "help"
        // folder beside the program ("index.html" for the contents).
        helpPages_ = std::make_unique<HtmlHelpViewer>(Prompt(), folder_ + "help/");
        Services.Help = helpPages_.get();
    }
    if (o.Clock) {
        clock_ = o.Clock;
    } else {
        ownClock_ = std::make_unique<TElapsedClock>();
        clock_ = ownClock_.get();
    }
    if (o.Device) {
        device_ = o.Device;
    } else {
        // No vendor driver binding in this build: the simulated device.
        ownDevice_ = std::make_unique<dravelin::TSimulatedAio>(*clock_);
        device_ = ownDevice_.get();
    }
    if (o.Writer) {
        writer_ = o.Writer;
    } else {
        ownWriter_ = std::make_unique<dravelin::TFileLibWriter>(Prompt());
        writer_ = ownWriter_.get();
    }
    if (!launcher_)
        launcher_ = [](const QString& program, const QStringList& arguments, const QString& workingFolder) {
            return QProcess::startDetached(program, arguments, workingFolder);
        };
    if (!urlOpener_) urlOpener_ = OpenWithDesktopApplication;
    if (!programChooser_)
        programChooser_ = [](QWidget* parent, const QString& folder) {
            return QFileDialog::getOpenFileName(parent, QString(), folder);
        };
    // The window goes last, once every service it reaches through *this is set. The prompter then
    // gets the window as its parent.
    Form1 = std::make_unique<TForm1>(*this);
    Prompter.SetParent(Form1.get());
    AboutBox = std::make_unique<TAboutBox>(Form1.get());
}

DravelinApp::~DravelinApp() {
    // The about box is a Qt child of Form1, so it is destroyed first. Destroying Form1 first would
    // delete the box through Qt's parent, and the unique_ptr would delete it again.
    AboutBox.reset();
    Form1.reset();
}
