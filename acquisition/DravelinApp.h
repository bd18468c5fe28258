#pragma once
// Owns Dravelin's windows and services: the device, the clock of the
// acquisition schedule, the burst writer and the message boxes. Tests
// inject their own device, clock, prompter and folder.
#include "AcqClock.h"
#include "AcqRecord.h"
#include "AioDevice.h"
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

struct DravelinOptions {
    std::string Folder;                       // program folder ("default.apm"); empty: the program's
    dravelin::TAioDevice* Device = nullptr;    // none: the simulated device
    dravelin::TMsClock* Clock = nullptr;       // none: a steady millisecond clock
    dravelin::TBurstWriter* Writer = nullptr;  // none: the program's file writer
    core::Prompter* Prompter = nullptr;       // none: message boxes
    bool ShowAboutAtStart = true;
};

class DravelinApp {
public:
    explicit DravelinApp(const DravelinOptions& options = {});
    ~DravelinApp();

    core::Prompter& Prompt() { return prompter_ ? *prompter_ : Prompter; }
    dravelin::TAioDevice& Device() { return *device_; }
    const dravelin::TMsClock& Clock() const { return *clock_; }
    dravelin::TBurstWriter& Writer() { return *writer_; }
    const std::string& Folder() const { return folder_; }
    bool ShowAboutAtStart() const { return showAbout_; }

    QtPrompter Prompter;
    std::unique_ptr<TForm1> Form1;
    std::unique_ptr<TAboutBox> AboutBox;

private:
    std::string folder_;
    bool showAbout_;
    core::Prompter* prompter_;
    std::unique_ptr<dravelin::TMsClock> ownClock_;
    std::unique_ptr<dravelin::TAioDevice> ownDevice_;
    std::unique_ptr<dravelin::TBurstWriter> ownWriter_;
    dravelin::TMsClock* clock_;
    dravelin::TAioDevice* device_;
    dravelin::TBurstWriter* writer_;
};
