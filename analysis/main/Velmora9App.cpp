#include "analysis/main/Velmora9App.h"

#include "analysis/main/ChartReplotHold.h"
#include "analysis/main/Modules.h"
#include "analysis/main/TAboutBox.h"
#include "analysis/main/TForm1.h"
#include "analysis/main/Vector/VectorCommands.h"
#include "analysis/main/dialogs/TFrmAxisSet.h"
#include "analysis/main/dialogs/TFrmItemAssign.h"
#include "analysis/main/dialogs/TFrmSetFont.h"
#include "analysis/main/dialogs/TFrmTickMark.h"
#include "analysis/numerics/PeakStat.h"
#include "analysis/services/CalItems/CalItems.h"
#include "analysis/services/Smoothing/SmoothingService.h"
#include "analysis/services/Smoothing/StateSpaceMethods.h"
#include "analysis/services/model/MethodMenu.h"
#include "core/ui/TFrmExcel.h"
#include "core/ui/TFrmProgress.h"
#include "core/ui/TFrmSDFdata.h"
#include "platform/HelpViewer.h"

#include <QAction>
#include <QMenu>

#include <utility>

using velmora::TAboutBox;
using velmora::TForm1;

namespace {

// The header dialog, made the first time a header is read or written.
class HeaderDialogOnFirstUse final : public core::HeaderDialog {
  public:
    explicit HeaderDialogOnFirstUse(core::ModuleObjects& objects) : objects_(objects) {}
    bool LoadHeader(std::string& FL) override { return objects_.Get<TFrmSDFdata>().LoadHeader(FL); }
    int SaveHeader(core::TFileKind kd) override { return objects_.Get<TFrmSDFdata>().SaveHeader(kd); }

  private:
    core::ModuleObjects& objects_;
};

// The progress window, made when work first shows its progress. Until
// then there is nothing to hide and nothing was cancelled.
class ProgressOnFirstUse final : public core::ProgressSink {
  public:
    explicit ProgressOnFirstUse(core::ModuleObjects& objects) : objects_(objects) {}
    void Reset(const std::string& caption) override { objects_.Get<TFrmProgress>().Reset(caption); }
    void BarPosition(int percent) override { objects_.Get<TFrmProgress>().BarPosition(percent); }
    bool IsCancelled() const override {
        const TFrmProgress* w = objects_.IfMade<TFrmProgress>();
        return w && w->IsCancelled();
    }
    void SetComment(const std::string& text) override { objects_.Get<TFrmProgress>().SetComment(text); }
    void Hide() override {
        if (TFrmProgress* w = objects_.IfMade<TFrmProgress>()) w->Hide();
    }

  private:
    core::ModuleObjects& objects_;
};

} // namespace

namespace velmora {

ModuleContext::ModuleContext(AppServices services, std::vector<std::string> commandLine)
    : Services(WithDefaults(std::move(services), "Velmora9")), Location{Services.SettingsDir,
                                                                        Services.ProgramName},
      CommandLine(std::move(commandLine)), Prompter(Services.Prompter ? *Services.Prompter : messageBoxes_) {}

ModuleContext::~ModuleContext() {
    // The modules' windows go before the services and the main window.
    Objects.Clear();
}

} // namespace velmora

Velmora9App::Velmora9App(AppServices services, std::vector<std::string> commandLine)
    : ModuleContext(std::move(services), std::move(commandLine)) {
    Services.Prompter = &Prompter;
    HelpDir = Services.ProgramDir + Services.ProgramName + "_help/";
    if (!Services.Help) {
        helpPages_ = std::make_unique<HtmlHelpViewer>(Prompter, HelpDir);
        Services.Help = helpPages_.get();
    }
    waveEngine_ = std::make_unique<numerics::PeakStat>();
    methods_ = std::make_unique<methods::MethodMenu>(Prompter);
    // Main window first, then its own dialogs and the shared forms; the
    // modules create their windows in RegisterModules, in the list's order.
    Form1 = std::make_unique<TForm1>(*this);
    messageBoxes_.SetParent(Form1.get());
    FrmSDFdata.SetPrompter(&Prompter);
    QWidget* owner = Form1.get();
    // The header and Excel dialogs and the about box are made on first use
    // (the table importer's, the item, memo and legend dialogs too, by
    // their modules): start-up builds only what the main window shows.
    velmora::ChannelList& channels = Form1->Channels();

    auto& axisSet = Objects.Add(std::make_unique<TFrmAxisSet>(Form1->Chart1, FrmSDFdata, channels.isDateTime,
                                                              channels.DisplayedStartTime, Prompter,
                                                              AxisSettings, owner));

    calItems_ = std::make_unique<calitems::CalItems>(FrmSDFdata);
    channels.SetCalItemSource(calItems_.get());

    // A result added by an analysis opens the item dialog on its channel; no
    // overlay is drawn half-way while it is open.
    channels.OpenItemDialog = [this](int ich) {
        const QcpChart::OverlayHold hold(*Form1->ChartView);
        return Objects.Get<TFrmItemAssign>().LoadedData(ich);
    };
    // With "always set items" pressed, a loaded file passes through the item
    // and axis dialogs before it is drawn.
    Form1->ItemDialogLoadedData = [this](int k) { return Objects.Get<TFrmItemAssign>().LoadedData(k); };
    Form1->AxisDialogExecute = [&axisSet] { return axisSet.Execute(); };

    AddWindowOnFirstUse<TAboutBox>([owner] { return std::make_unique<TAboutBox>(owner); });

    smoothing_ = std::make_unique<smoothing::SmoothingService>(FrmSDFdata);
    smoothing_->Shown = &Shown();
    smoothing_->Results = &Results();
    smoothing::PlugStateSpaceSmoothers(*smoothing_, &Prompter);
    smoothing_->SetMethods(methods_.get());
    // The smoothing service is prepared for the burst length of each new layout.
    Events.LayoutChangedEvent.Subscribe(
        [this](const auto&) { smoothing_->SetSmoothingParameters(static_cast<int>(FrmSDFdata.NS)); });

    // The font and tick-mark dialogs are made on first use.
    AddWindowOnFirstUse<TFrmTickMark>([owner] { return std::make_unique<TFrmTickMark>(owner); });
    AddWindowOnFirstUse<TFrmProgress>([owner] { return std::make_unique<TFrmProgress>(owner); });
    auto& progress = Objects.Add(std::make_unique<ProgressOnFirstUse>(Objects));
    if (!Services.Progress) Services.Progress = &progress;
    FrmSDFdata.SetProgress(&Progress());
    AddWindowOnFirstUse<TFrmSetFont>([owner] { return std::make_unique<TFrmSetFont>(owner); });
    // The axis dialog finds the font and tick dialogs when first needed.
    axisSet.Dialogs = &Objects;
    AddWindowOnFirstUse<TFrmSDFdata>([this] {
        // Made late, it leaves the header object's mode and display unit
        // as the caller set them.
        const core::TAccessMode mode = FrmSDFdata.acMode;
        const int unit = FrmSDFdata.DisplayUnit;
        auto w = std::make_unique<TFrmSDFdata>(FrmSDFdata, Form1.get());
        FrmSDFdata.acMode = mode;
        FrmSDFdata.DisplayUnit = unit;
        return w;
    });
    FrmSDFdata.SetHeaderDialog(&Objects.Add(std::make_unique<HeaderDialogOnFirstUse>(Objects)));
    AddWindowOnFirstUse<TFrmExcel>(
        [this] { return std::make_unique<TFrmExcel>(&FrmSDFdata, &Progress(), &Prompter, Form1.get()); });

    velmora::RegisterModules(*this);
    Form1->BuildCommandItems();
    Form1->ApplyCommandStates(true);
    // The windows made now draw their charts when first shown.
    velmora::HoldHiddenWindowsCharts(*Form1);
    // No help pages installed: the help commands are left out of the menus,
    // tool bar and windows rather than each saying there is no help.
    if (helpPages_ && !HelpPagesInstalled(HelpDir)) {
        for (const velmora::TVelmoraCommand& c : Commands.Commands())
            if (c.Id == "HelpContents" || !c.HelpTopic.empty())
                for (QAction* a : {Form1->Command(c.Id), Form1->ToolButton(c.Id)})
                    if (a) a->setVisible(false);
        LeaveOutHelp(Form1.get(), Form1->MenuHelp->menuAction());
        helpLeftOut_ = true;
    }
}

Velmora9App::~Velmora9App() = default;
