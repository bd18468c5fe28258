/*
 * Puts into practice the calls that modules make on the main window by forwarding them to Form1
 * and to the working series FrmSDFdata. Most of these calls are one-line delegations.
 * ReloadShownData chooses between reading the shown file again and restoring the working series,
 * ShowLoadedFile adjusts the file list, and ChannelChoices builds the names for a channel choice.
 * Form1 is dereferenced without a check, so the main window must exist before any of these calls.
 */
#include "analysis/main/ModuleContext.h"

#include "analysis/main/Channels.h"
#include "analysis/main/ChartReplotHold.h"
#include "analysis/main/TForm1.h"
#include "analysis/main/dialogs/TFrmMemo.h"
#include "analysis/services/CalItems/CalItems.h"
#include "analysis/services/model/ShownSeries.h"
#include "core/FileReplace.h"
#include "platform/HelpViewer.h"

namespace velmora {

QWidget* ModuleContext::MainWidget() const {
    return Form1.get();
}

// This runs for every module window made through AddWindowOnFirstUse. Help is left out only when
// helpLeftOut_ was set before the window was made.
void ModuleContext::WindowMade(QWidget& w) {
    HoldWindowChartsUntilShown(w);
    if (helpLeftOut_) LeaveOutHelp(&w);
}

bool ModuleContext::SeriesShown() const {
    return Form1->isDataLoaded;
}

const ShownSeries& ModuleContext::Shown() const {
    return Form1->Shown();
}

ResultCurves& ModuleContext::Results() {
    return Form1->Channels();
}

bool ModuleContext::ReloadShownData(const std::string& file) {
    // The work wrote over the shown file with another header (a result
    // saved under its name), or another program changed it: the display
    // takes the new file in.
    if (Form1->IsShownFile(file) && FrmSDFdata.SDFfile == file && FrmSDFdata.HeldFileChanged()) {
        Form1->ReadShownFileAgain();
        return Form1->isDataLoaded;
    }
    return Form1->RestoreFileData(file);
}

bool ModuleContext::ShowFile(std::string& FL) {
    return Form1->SDFloadMain(FL);
}

void ModuleContext::ShowLoadedFile(const std::string& FL) {
    TForm1& f = *Form1;
    // A single shown file, or none, is replaced by FL as the only loaded file, and NumFile 0
    // becomes 1. A list of several files is kept.
    if (f.NumFile <= 1) {
        f.NumFile = 1;
        f.LoadedFile = {FL};
    }
    f.InputFile = FL;
    f.SetSDFdataToGraph(FL);
}

void ModuleContext::RedrawShown() {
    Form1->ResetGraph();
}

bool ModuleContext::ShowBurst(int b) {
    // A replaced file has been read again from its first burst, so burst b is not shown and the
    // call gives false.
    if (Form1->ReloadIfReplaced()) return false;
    return Form1->ShowBurstData(b);
}

bool ModuleContext::IsShownFile(const std::string& FL) const {
    return Form1->IsShownFile(FL);
}

std::string ModuleContext::ShownBurstCut(const std::string& use) {
    // Empty both when nothing is loaded and when the working series names no file.
    if (!Form1->isDataLoaded || FrmSDFdata.SDFfile.empty()) return {};
    return PartBurstText(FrmSDFdata, Form1->Holding(), Shown().Burst(), use);
}

void ModuleContext::ReadShownFileAgain() {
    Form1->ReadShownFileAgain();
}

void ModuleContext::ShownFileRenamed(const std::string& FL) {
    TForm1& f = *Form1;
    f.InputFile = FL;
    f.AssignFilenames();
    f.OpenDialogDir = core::ExtractFileDir(FL);
}

void ModuleContext::ShowFileName(const std::string& FL) {
    Form1->ShowFileName(FL);
}

void ModuleContext::ListRecentFile(const std::string& FL) {
    Form1->ListRecentFile(FL);
}

ModuleContext::PickedSample ModuleContext::Picked() const {
    return {Form1->PreCh, Form1->PreDataID};
}

TVertAxis ModuleContext::ChannelAxis(int ich) const {
    const ChannelList& ch = Form1->Channels();
    // Out-of-range indices, such as -1 for no pick, give Both rather than indexing Channel.
    if (ich < 0 || ich >= ch.NumberOfChannel) return TVertAxis::Both;
    return ch.Channel[static_cast<std::size_t>(ich)].Line.VertAxis;
}

int ModuleContext::CurvesDrawn() const {
    return Form1->Channels().NumShownSeries;
}

const ChannelList& ModuleContext::ChartChannels() const {
    return Form1->Channels();
}

TForm1& MainWindowOf(ModuleContext& app) {
    return *app.Form1;
}

QCustomPlot* ModuleContext::MainChart() const {
    return Form1->Chart1;
}

QAction* ModuleContext::ToolButton(core::CommandId id) const {
    return Form1->ToolButton(id.Name);
}

void ModuleContext::CalItemCountChanged(int oldCount) {
    Form1->Channels().CalItemCountChanged(oldCount);
}

int ModuleContext::ShowMemo(const std::string& caption, const std::string& label, const std::string& text,
                            const std::string& topic, std::string& edited) {
    return Objects.Get<TFrmMemo>().ShowMemo(caption, label, text, topic, edited);
}

std::vector<std::string> ModuleContext::ChannelChoices(bool fileWithCalItems) const {
    std::vector<std::string> names;
    if (fileWithCalItems) {
        // The file's Nch channel names come first and the calculated item titles follow: with 3
        // channels and 2 items, 5 names.
        for (int i = 0; i < FrmSDFdata.Nch; ++i)
            names.push_back(FrmSDFdata.ChItem[static_cast<std::size_t>(i)]);
        for (const TCalItem& it : calItems_->CalItemTable())
            names.push_back(it.Title);
        return names;
    }
    return Shown().ChannelNames();
}

} // namespace velmora
