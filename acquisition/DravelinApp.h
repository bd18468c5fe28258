#pragma once
// Owns Dravelin's windows and services: the device, the clock of the
// acquisition schedule, the burst writer and the message boxes. Tests
// inject their own device, clock, prompter and folder.
#include "AcqClock.h"
#include "AcqRecord.h"
#include "AioDevice.h"
#include "AppServices.h"
#include "QtPrompter.h"

#include <QDialog>

#include <memory>
#include <string>

class TForm1;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
};

// The acquisition's own parts; the shared services come in AppServices.
struct DravelinOptions {
    dravelin::TAioDevice* Device = nullptr;   // none: the simulated device
    dravelin::TMsClock* Clock = nullptr;      // none: a steady millisecond clock
    dravelin::TBurstWriter* Writer = nullptr; // none: the program's file writer
    bool ShowAboutAtStart = true;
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

    AppServices Services; // every service set once the constructor is done
    QtPrompter Prompter;  // the message boxes, unless the services bring a prompter
    std::unique_ptr<TForm1> Form1;
    std::unique_ptr<TAboutBox> AboutBox;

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
};
