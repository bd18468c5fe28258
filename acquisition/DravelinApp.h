#pragma once
// Owns Dravelin's windows and services: the device, the clock of the
// acquisition schedule, the burst writer and the message boxes. Tests
// inject their own device, clock, prompter and folder.
#include "acquisition/AcqClock.h"
#include "acquisition/AcqRecord.h"
#include "acquisition/AioDevice.h"
#include "platform/AppServices.h"
#include "platform/QtPrompter.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <string>

namespace dravelin {
class TForm1;
} // namespace dravelin

namespace dravelin {

class TAboutBox : public QDialog {
    Q_OBJECT
  public:
    explicit TAboutBox(QWidget* parent = nullptr);
};

} // namespace dravelin

// The acquisition's own parts; the shared services come in AppServices.
struct DravelinOptions {
    dravelin::TAioDevice* Device = nullptr;   // none: the simulated device
    dravelin::TMsClock* Clock = nullptr;      // none: a steady millisecond clock
    dravelin::TBurstWriter* Writer = nullptr; // none: the program's file writer
    bool ShowAboutAtStart = true;
    // Desktop actions of the tool commands; empty: the real ones.
    // Starts `program` detached, without a shell; false when it did not start
    // (default QProcess::startDetached).
    std::function<bool(const QString& program, const QStringList& arguments, const QString& workingFolder)>
        Launcher;
    // Opens a file with the desktop's application for it (default QDesktopServices::openUrl).
    std::function<bool(const QUrl& url)> UrlOpener;
    // Asks for the program file, starting in `folder`; empty when cancelled (default QFileDialog).
    std::function<QString(QWidget* parent, const QString& folder)> ProgramChooser;
};

class DravelinApp {
  public:
    // services: the program folder ("default.apm", "help/"; empty: the
    // program's own), and the prompter and help to use instead of the
    // program's own.
    explicit DravelinApp(AppServices services = {}, const DravelinOptions& options = {});
    ~DravelinApp();

    core::Prompter& Prompt() { return *Services.Prompter; }
    HelpViewer& Help() { return *Services.Help; }
    dravelin::TAioDevice& Device() { return *device_; }
    const dravelin::TMsClock& Clock() const { return *clock_; }
    dravelin::TBurstWriter& Writer() { return *writer_; }
    const std::string& Folder() const { return folder_; }
    bool ShowAboutAtStart() const { return showAbout_; }
    bool Launch(const QString& program, const QStringList& arguments, const QString& workingFolder) const {
        return launcher_(program, arguments, workingFolder);
    }
    bool OpenUrl(const QUrl& url) const { return urlOpener_(url); }
    QString ChooseProgram(QWidget* parent, const QString& folder) const {
        return programChooser_(parent, folder);
    }

    AppServices Services; // every service set once the constructor is done
    QtPrompter Prompter;  // the message boxes, unless the services bring a prompter
    std::unique_ptr<dravelin::TForm1> Form1;
    std::unique_ptr<dravelin::TAboutBox> AboutBox;

  private:
    std::string folder_;
    bool showAbout_;
    core::NullProgress noProgress_;
    std::unique_ptr<HtmlHelpViewer> helpPages_;
    std::unique_ptr<dravelin::TMsClock> ownClock_;
    std::unique_ptr<dravelin::TAioDevice> ownDevice_;
    std::unique_ptr<dravelin::TBurstWriter> ownWriter_;
    dravelin::TMsClock* clock_;
    dravelin::TAioDevice* device_;
    dravelin::TBurstWriter* writer_;
    std::function<bool(const QString&, const QStringList&, const QString&)> launcher_;
    std::function<bool(const QUrl&)> urlOpener_;
    std::function<QString(QWidget*, const QString&)> programChooser_;
};
