#include "Velmora9App.h"

#include "CalItems.h"
#include "ChartReplotHold.h"
#include "ContAnaCommands.h"
#include "HelpViewer.h"
#include "Modules.h"
#include "SaveAddItemsCommands.h"
#include "StateSpaceMethods.h"
#include "TAboutBox.h"
#include "TForm1.h"
#include "TFrmAxisSet.h"
#include "TFrmCalItems.h"
#include "TFrmCommaData.h"
#include "TFrmContAna.h"
#include "TFrmEditData.h"
#include "TFrmExcel.h"
#include "TFrmHarmonicAna.h"
#include "TFrmItemAssign.h"
#include "TFrmLegendBox.h"
#include "TFrmMemo.h"
#include "TFrmMethodMenu.h"
#include "TFrmMonthlyAna.h"
#include "TFrmMultiFile.h"
#include "TFrmPeakStat.h"
#include "TFrmProgress.h"
#include "TFrmSDFdata.h"
#include "TFrmSaveAdd.h"
#include "TFrmSearchData.h"
#include "TFrmSetFont.h"
#include "TFrmSetVector.h"
#include "TFrmShowProfile.h"
#include "TFrmSmoothing.h"
#include "TFrmSpectrum.h"
#include "TFrmStatistics.h"
#include "TFrmTickMark.h"
#include "TFrmVtheta.h"
#include "TFrmWave.h"
#include "VectorCommands.h"
#include "WaveCommands.h"

#include <QAction>
#include <QMenu>

#include <span>
#include <utility>

using velmora::TAboutBox;
using velmora::TForm1;

Velmora9App::Velmora9App(AppServices services, std::vector<std::string> commandLine)
    : Services(WithDefaults(std::move(services), "Velmora9")), Location{Services.SettingsDir,
                                                                        Services.ProgramName},
      CommandLine(std::move(commandLine)), Prompter(Services.Prompter ? *Services.Prompter : messageBoxes_) {
    Services.Prompter = &Prompter;
    HelpDir = Services.ProgramDir + Services.ProgramName + "_help/";
    if (!Services.Help) {
        helpPages_ = std::make_unique<HtmlHelpViewer>(Prompter, HelpDir);
        Services.Help = helpPages_.get();
    }
    // Main window first; the others may use only those created before them.
    Form1 = std::make_unique<TForm1>(*this);
    messageBoxes_.SetParent(Form1.get());
    FrmSDFdata.SetPrompter(&Prompter);
    QWidget* owner = Form1.get();
    FrmCommaData = std::make_unique<TFrmCommaData>(FrmSDFdata, Prompter, owner);
    velmora::ChannelList& channels = Form1->Channels();
    const auto help = [this](const std::string& keyword) { ShowHelpTopic(keyword); };

    FrmAxisSet = std::make_unique<TFrmAxisSet>(Form1->Chart1, FrmSDFdata, channels.isDateTime,
                                               channels.DisplayedStartTime, Prompter, AxisSettings, owner);

    CalItemTable = std::make_unique<calitems::CalItems>(FrmSDFdata);
    channels.SetCalItemSource(CalItemTable.get());
    FrmCalItemsDialog =
        std::make_unique<TFrmCalItems>(*CalItemTable, FrmCalItems, FrmSDFdata, Prompter, owner);
    FrmCalItemsDialog->ShowHelp = help;

    // The per-burst analysis's zero-crossing records start from their own
    // defaults; the services created later are wired at the end.
    AnalysisParameters.Wave[velmora::wrContAnaItem] = {false, 0, 0, true, 0, false};
    AnalysisParameters.Wave[velmora::wrContAnaVel] = {false, 0, 1, false, 0, true};
    contana::Services contAna;
    contAna.Sdf = &FrmSDFdata;
    contAna.CalItems = CalItemTable.get();
    contAna.Prompter = &Prompter;
    FrmContAna = std::make_unique<TFrmContAna>(contAna, AnalysisParameters.Wave[velmora::wrContAnaItem],
                                               AnalysisParameters.Wave[velmora::wrContAnaVel], owner);
    Events.CalcItemsChangedEvent.Subscribe([this](const auto&) { FrmContAna->Initialize(); });

    FrmItemAssign = std::make_unique<TFrmItemAssign>(channels, Form1->Chart1, owner);
    FrmItemAssign->OnHelp = help;
    // A result added by an analysis opens the item dialog on its channel.
    channels.OpenItemDialog = [this](int ich) { return FrmItemAssign->LoadedData(ich); };
    // With "always set items" pressed, a loaded file passes through the item
    // and axis dialogs before it is drawn.
    Form1->ItemDialogLoadedData = [this](int k) { return FrmItemAssign->LoadedData(k); };
    Form1->AxisDialogExecute = [this] { return FrmAxisSet->Execute(); };

    FrmLegendBox = std::make_unique<TFrmLegendBox>(Form1->Chart1, owner);
    FrmLegendBox->NumShownSeries = [&channels] { return channels.NumShownSeries; };
    FrmMonthlyAna = std::make_unique<TFrmMonthlyAna>(channels, FrmSDFdata, Form1->InputFile, Prompter,
                                                     AnalysisParameters, owner);
    FrmMonthlyAna->ShowHelp = help;

    FrmPeakStat = std::make_unique<TFrmPeakStat>(owner);
    FrmPeakStat->Prompter = &Prompter;
    FrmPeakStat->ShowHelp = help;

    AboutBox = std::make_unique<TAboutBox>(owner);
    Vector = std::make_unique<vectordisp::VectorDisplay>(*this);
    FrmSetVector = std::make_unique<TFrmSetVector>(Vector->Settings, Prompter, owner);
    Smoothing = std::make_unique<smoothing::SmoothingService>(FrmSDFdata);
    Smoothing->Channels = &channels;
    smoothing::PlugStateSpaceSmoothers(*Smoothing, &Prompter);
    FrmSmoothing = std::make_unique<TFrmSmoothing>(*Smoothing, owner);
    FrmSmoothing->Prompter = &Prompter;
    FrmSpectrum = std::make_unique<TFrmSpectrum>(channels, FrmSDFdata, Form1->InputFile, Prompter,
                                                 FrmAxisSet.get(), owner);
    FrmSpectrum->ShowHelp = help;
    FrmStatistics = std::make_unique<TFrmStatistics>(channels, FrmSDFdata,
                                                     AnalysisParameters.Wave[velmora::wrStatistics], owner);
    FrmStatistics->Prompter = &Prompter;
    FrmStatistics->FrmPeakStat = FrmPeakStat.get();
    FrmStatistics->Smoothing = Smoothing.get();
    FrmStatistics->ShowHelp = help;
    FrmTickMark = std::make_unique<TFrmTickMark>(owner);
    FrmVtheta = std::make_unique<TFrmVtheta>(Prompter, owner);
    FrmVtheta->ShowHelp = help;
    FrmVtheta->ChannelNames = [this, &channels] {
        std::vector<std::string> names;
        if (FrmVtheta->SaveAddVisible && FrmVtheta->SaveAddVisible()) {
            // The writer of files with added items reads the file's channels,
            // then the calculated items.
            for (int i = 0; i < FrmSDFdata.Nch; ++i)
                names.push_back(FrmSDFdata.ChItem[static_cast<std::size_t>(i)]);
            for (const velmora::TCalItem& it : CalItemTable->CalItemTable())
                names.push_back(it.Title);
            return names;
        }
        for (int i = 0; i < channels.NumberOfChannel; ++i)
            names.push_back(channels.Channel[static_cast<std::size_t>(i)].Item);
        return names;
    };
    FrmVtheta->SampleCount = [this] { return FrmSDFdata.NS; };
    FrmVtheta->Logic.StoreData = [&channels](int ich, std::vector<double>& dat) {
        if (!dat.empty()) channels.StoreData(ich, 0, static_cast<int>(dat.size()) - 1, dat);
    };
    FrmVtheta->Logic.SetSmoothingParameters = [this](int n) { return Smoothing->SetSmoothingParameters(n); };
    FrmVtheta->Logic.ExecSmoothing = [this](std::span<double> d) {
        return Smoothing->ExecSmoothing(static_cast<int>(d.size()), d);
    };
    FrmMemo = std::make_unique<TFrmMemo>(owner);
    FrmMemo->OnHelp = help;

    FrmMethodMenu = std::make_unique<TFrmMethodMenu>(FrmSDFdata, owner);
    FrmMethodMenu->ProgramDir = Location.ProgramDir;
    FrmMethodMenu->ShowHelp = help;
    // Reports of the method set-up go to the memo window.
    FrmMethodMenu->Engine().ShowMemo = [this](const std::string& caption, const std::string& label,
                                              const std::string& text, const std::string& topic) {
        std::string edited;
        FrmMemo->ShowMemo(caption, label, text, topic, edited);
    };
    FrmPeakStat->FrmMethodMenu = FrmMethodMenu.get();
    Smoothing->SetMethods(&FrmMethodMenu->Engine());
    Smoothing->ShowMemo = FrmMethodMenu->Engine().ShowMemo;
    FrmSmoothing->FrmMethodMenu = FrmMethodMenu.get();
    FrmSpectrum->FrmMethodMenu = FrmMethodMenu.get();
    FrmVtheta->ShowSmoothingSettings = [this] { FrmMethodMenu->ShowSmoothing(); };
    FrmMethodMenu->SmoothingItemIndex = [this] { return FrmSmoothing->ItemIndex(); };
    FrmMethodMenu->SmoothingND = [this] { return Smoothing->ND; };
    FrmProgress = std::make_unique<TFrmProgress>(owner);
    if (!Services.Progress) Services.Progress = FrmProgress.get();
    FrmSDFdata.SetProgress(&Progress());
    FrmSpectrum->Progress = &Progress();
    FrmMonthlyAna->Progress = &Progress();
    FrmSetFont = std::make_unique<TFrmSetFont>(owner);
    // The axis and legend dialogs reach the font and tick dialogs created after them.
    FrmAxisSet->FrmSetFont = FrmSetFont.get();
    FrmAxisSet->FrmTickMark = FrmTickMark.get();
    FrmLegendBox->FrmSetFont = FrmSetFont.get();
    FrmSDFdataDialog = std::make_unique<TFrmSDFdata>(FrmSDFdata, Form1.get());
    FrmSDFdata.SetHeaderDialog(FrmSDFdataDialog.get());
    FrmExcel = std::make_unique<TFrmExcel>(&FrmSDFdata, &Progress(), &Prompter, Form1.get());
    FrmCommaData->SetExcelForm(FrmExcel.get());
    // The wave dialog's zero-crossing records are kept in the analysis
    // parameters; the velocity's starts from its own defaults.
    AnalysisParameters.Wave[velmora::wrWaveVelMethod] = {false, 0, 1, true, 0, true};
    FrmWave = std::make_unique<TFrmWave>(Prompter, AnalysisParameters.Wave[velmora::wrWaveMethod],
                                         AnalysisParameters.Wave[velmora::wrWaveVelMethod], owner);
    unitwave::ConnectWaveDialog(*this);
    FrmSaveAdd = std::make_unique<TFrmSaveAdd>(FrmSDFdata, *CalItemTable, Prompter, owner);
    saveadd::ConnectSaveAddDialog(*this);
    FrmMultiFile = std::make_unique<TFrmMultiFile>(*this, owner);
    FrmShowProfile = std::make_unique<TFrmShowProfile>(channels, FrmSDFdata, Prompter, owner);
    FrmShowProfile->ShowHelp = help;
    FrmHarmonicAna = std::make_unique<TFrmHarmonicAna>(FrmSDFdata, channels, Prompter, owner);
    FrmHarmonicAna->ShowHelp = help;
    FrmEditData = std::make_unique<TFrmEditData>(FrmSDFdata, Prompter, Progress(), EditGraphCount, owner);
    FrmSearchData = std::make_unique<TFrmSearchData>(FrmSDFdata, Prompter, owner);

    contana::ConnectContAnaDialog(*this);

    velmora::RegisterModules(*this);
    Form1->ApplyCommandStates(true);
    // Every window is made now; their charts draw when first shown.
    velmora::HoldHiddenWindowsCharts(*Form1);
    // No help pages installed: the help commands are left out of the menus,
    // tool bar and windows rather than each saying there is no help.
    if (helpPages_ && !HelpPagesInstalled(HelpDir)) {
        for (const velmora::TVelmoraCommand& c : Commands.Commands())
            if (c.Id == "HelpContents" || !c.HelpTopic.empty())
                for (QAction* a : {Form1->Command(c.Id), Form1->ToolButton(c.Id)})
                    if (a) a->setVisible(false);
        LeaveOutHelp(Form1.get(), Form1->MenuHelp->menuAction());
    }
}

Velmora9App::~Velmora9App() = default;

void Velmora9App::InitialItemAssign() {
    FrmItemAssign->Initial();
}

void Velmora9App::InitialAxisSet() {
    FrmAxisSet->Initial();
}

void Velmora9App::ShowHelpTopic(const std::string& keyword) {
    Help().ShowTopic(keyword);
}

numerics::PeakStat& Velmora9App::WaveEngine() {
    return FrmPeakStat->Engine();
}

void Velmora9App::InitialSDFdataDialog() {
    FrmSDFdataDialog->Initial();
}

void Velmora9App::InitialCommaData() {
    FrmCommaData->Initial();
}

void Velmora9App::InitialMethodMenu() {
    FrmMethodMenu->Initial();
}

void Velmora9App::LoadDefaultSmoother(const std::string& FL) {
    FrmMethodMenu->LoadNGModelPrm(FL);
}

void Velmora9App::SaveDefaultSmoother(const std::string& FL) {
    FrmMethodMenu->SaveNGModelPrm(FL);
}

void Velmora9App::SmoothingMenu(int job) {
    switch (job) {
    case smoothing::prTrend:
        FrmSmoothing->MenuTrend();
        break;
    case smoothing::prDifferential:
        FrmSmoothing->MenuDifferential();
        break;
    case smoothing::prRegression:
        FrmSmoothing->MenuRegression();
        break;
    case smoothing::prOutlier:
        FrmSmoothing->MenuOutlier();
        break;
    default:
        FrmSmoothing->MenuSmoothing();
        break;
    }
}

void Velmora9App::InitialDataEditor() {
    if (FrmEditData) FrmEditData->Initialize();
    if (FrmSearchData) FrmSearchData->Initialize();
}

void Velmora9App::DataEditorFileShown() {
    if (FrmEditData) FrmEditData->Initialize();
    if (FrmSearchData) FrmSearchData->SetTimePeriod();
}

void Velmora9App::InitialSmoothing(int NS) {
    Smoothing->SetSmoothingParameters(NS);
}

void Velmora9App::InitialStatistics() {
    FrmStatistics->Initialize();
}

void Velmora9App::InitialHarmonicAna() {
    FrmHarmonicAna->initialize();
}

void Velmora9App::InitialCalItems() {
    FrmCalItemsDialog->Initialize();
}

void Velmora9App::InitialVtheta() {
    FrmVtheta->Initialize();
}

void Velmora9App::InitialSetVector() {
    Vector->Initialize();
}

void Velmora9App::InitialContAna(bool sameLayout) {
    if (sameLayout)
        FrmContAna->SetDefaultParameters();
    else
        FrmContAna->Initialize();
}
