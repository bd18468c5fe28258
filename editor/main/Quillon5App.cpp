#include "Quillon5App.h"

#include "AlecCommands.h"
#include "CurrentMeterCommands.h"
#include "FileReplace.h"
#include "InputValueBox.h"
#include "SDFFileCommands.h"
#include "ServiceDataCommands.h"
#include "TAboutBox.h"
#include "TForm1.h"
#include "TFrmADCPdata.h"
#include "TFrmAlec.h"
#include "TFrmCombineSDF.h"
#include "TFrmCommaData.h"
#include "TFrmDateYearTable.h"
#include "TFrmEditSDF.h"
#include "TFrmExcel.h"
#include "TFrmJODCdata.h"
#include "TFrmKyowaS.h"
#include "TFrmLinkSDF.h"
#include "TFrmLocation.h"
#include "TFrmNortek.h"
#include "TFrmProgress.h"
#include "TFrmSDFdata.h"
#include "TFrmUnifyRepeatedFL.h"
#include "TFrmWaveHunter.h"
#include "TableCommands.h"
#include "TranCommands.h"
#include "Unit_InputBox.h"
#include "WholeSeries.h"

#include <QEvent>
#include <QInputDialog>
#include <QStatusBar>

#include <filesystem>

using quillon::TAboutBox;
using quillon::TForm1;

Quillon5App::Quillon5App(AppServices services)
    : Services(WithDefaults(std::move(services), "Quillon5")), Paths{Services.ProgramDir,
                                                                     Services.SettingsDir,
                                                                     Services.ProgramName},
      prompter_(Services.Prompter ? Services.Prompter : &qtPrompter_) {
    Services.Prompter = prompter_;
    // Windows of modules not in this build take their places in this order
    // when they land: TFrmRDInstruments after TFrmWaveHunter.
    Form1 = std::make_unique<TForm1>(*this);
    CreationOrder.push_back("TForm1");
    qtPrompter_.SetParent(Form1.get());
    AboutBox = std::make_unique<TAboutBox>(Form1.get());
    CreationOrder.push_back("TAboutBox");
    FrmLocation = std::make_unique<TFrmLocation>(Prompter(), Form1.get());
    CreationOrder.push_back("TFrmLocation");
    FrmKyowaS = std::make_unique<TFrmKyowaS>(FrmSDFdata, Prompter(), Form1.get());
    FrmKyowaS->SetDeclinationSource([this] { return FrmLocation->Decli; });
    FrmKyowaS->ShowStatus = [this](const QString& text) { Form1->statusBar()->showMessage(text); };
    CreationOrder.push_back("TFrmKyowaS");
    FrmAlec = std::make_unique<TFrmAlec>(FrmSDFdata, Prompter(), Form1.get());
    FrmAlec->SetDeclinationSource([this] { return FrmLocation->Decli; });
    FrmAlec->SetInputValue([this](const std::string& caption, const std::string& label,
                                  const std::string& def,
                                  std::string& value) { InputValue(caption, label, def, value); });
    FrmAlec->ShowSiteWindow = [this](bool show) { ShowSiteOver(FrmAlec.get(), show); };
    CreationOrder.push_back("TFrmAlec");
    FrmCombineSDF =
        std::make_unique<TFrmCombineSDF>(FrmSDFdata, Prompter(), ToolDialogs(), Help, Form1.get());
    CreationOrder.push_back("TFrmCombineSDF");
    FrmLinkSDF = std::make_unique<TFrmLinkSDF>(FrmSDFdata, Prompter(), ToolDialogs(), Help, Form1.get());
    CreationOrder.push_back("TFrmLinkSDF");
    FrmDateYearTable = std::make_unique<TFrmDateYearTable>(FrmSDFdata, Prompter(), Help, Form1.get());
    CreationOrder.push_back("TFrmDateYearTable");
    FrmEditSDF = std::make_unique<TFrmEditSDF>(FrmSDFdata, Form1.get());
    CreationOrder.push_back("TFrmEditSDF");
    FrmCommaData = std::make_unique<TFrmCommaData>(FrmSDFdata, Prompter(), Form1.get());
    CreationOrder.push_back("TFrmCommaData");
    FrmInputBox = std::make_unique<TFrmInputBox>(Help, Form1.get());
    CreationOrder.push_back("TFrmInputBox");
    FrmNortek = std::make_unique<TFrmNortek>(FrmSDFdata, Prompter(), Form1.get());
    CreationOrder.push_back("TFrmNortek");
    FrmProgress = std::make_unique<TFrmProgress>(Form1.get());
    CreationOrder.push_back("TFrmProgress");
    FrmSDFdata.SetPrompter(&Prompter());
    if (!Services.Progress) Services.Progress = FrmProgress.get();
    FrmSDFdata.SetProgress(&Progress());
    FrmSDFdataDialog = std::make_unique<TFrmSDFdata>(FrmSDFdata, Form1.get());
    FrmSDFdata.SetHeaderDialog(FrmSDFdataDialog.get());
    CreationOrder.push_back("TFrmSDFdata");
    FrmCommaData->Initial(); // after the header dialog has set itself up
    FrmExcel = std::make_unique<TFrmExcel>(&FrmSDFdata, &Progress(), &Prompter(), Form1.get());
    CreationOrder.push_back("TFrmExcel");
    FrmCommaData->SetExcelForm(FrmExcel.get());
    FrmDateYearTable->SetExcelForm(FrmExcel.get());
    FrmWaveHunter = std::make_unique<TFrmWaveHunter>(FrmSDFdata, Prompter(), Form1.get());
    CreationOrder.push_back("TFrmWaveHunter");
    Form2 = std::make_unique<TForm2>(Form1.get());
    CreationOrder.push_back("TForm2");
    FrmUnifyRepeatedFL =
        std::make_unique<TFrmUnifyRepeatedFL>(FrmSDFdata, Prompter(), ToolDialogs(), Help, Form1.get());
    CreationOrder.push_back("TFrmUnifyRepeatedFL");
    FrmJODCdata = std::make_unique<TFrmJODCdata>(
        FrmSDFdata, Prompter(),
        (std::filesystem::path(Paths.ProgramDir) / "reference" / "JODC_code.xlsx").string(), Form1.get());
    FrmJODCdata->ChooseSaveFile = [this](const std::string& caption, const std::string& filter,
                                         std::string& path) {
        return Form1->ChooseSaveFile(caption, filter, path);
    };
    CreationOrder.push_back("TFrmJODCdata");
    FrmADCPdata = std::make_unique<TFrmADCPdata>(FrmSDFdata, Prompter(), Form1.get());
    CreationOrder.push_back("TFrmADCPdata");

    if (HelpViewer* viewer = Services.Help)
        Help.Viewer = [viewer](const std::string&, const std::string& topic) { viewer->ShowTopic(topic); };
    else
        Help.Viewer = [this](const std::string& file, const std::string& topic) {
            ShowHelpFile(Prompter(), file.empty() ? Paths.ProgramName + ".chm" : file, topic);
        };
    InputBox = [this](const std::string& caption, const std::string& prompt, const std::string& def) {
        // The caption names what is asked (the station of a tide file): it
        // stands above the prompt too, as a title bar may cut it short.
        QInputDialog dlg(Form1.get());
        dlg.setObjectName("InputBox");
        dlg.setWindowTitle(QString::fromStdString(caption));
        dlg.setLabelText(QString::fromStdString(caption + "\n" + prompt));
        dlg.setTextValue(QString::fromStdString(def));
        dlg.setMinimumWidth(dlg.fontMetrics().horizontalAdvance(dlg.windowTitle()) + 160);
        return dlg.exec() == QDialog::Accepted ? dlg.textValue().toStdString() : def;
    };
    PlugOwnCommands();
    PlugFileTools();
    PlugWaveHunter();
    PlugNortek();
    PlugSDFFileCommands(*this);
    PlugServiceDataCommands(*this);
    PlugAlecCommands(*this);
    PlugCurrentMeterCommands(*this);
    PlugTableCommands(*this);
    PlugTranCommands(*this);
    Form1->BuildMenus();
}

Quillon5App::~Quillon5App() {
    // The site window may stand over an importer: it goes back under the
    // main window before the importers go.
    if (FrmLocation && Form1) ParkSiteWindow();
}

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

} // namespace

// The importers' dialogs are modal, and a modal window blocks every window
// but its own children: while the site window is shown for an import it is
// a child of the importer's dialog, so the site and the declination can be
// chosen during the import.
void Quillon5App::ShowSiteOver(QWidget* importer, bool on) {
    TFrmLocation& w = *FrmLocation;
    if (!on) {
        w.hide();
        ParkSiteWindow();
        return;
    }
    if (w.parentWidget() != importer) {
        const QPoint at = w.pos();
        w.setParent(importer, w.windowFlags());
        w.move(at);
        if (!importer->findChild<QObject*>(SiteWindowParker::kName, Qt::FindDirectChildrenOnly))
            new SiteWindowParker(importer, [this] {
                FrmLocation->hide();
                ParkSiteWindow();
            });
    }
    w.show();
    w.raise();
    w.activateWindow();
}

void Quillon5App::ParkSiteWindow() {
    TFrmLocation& w = *FrmLocation;
    if (w.parentWidget() == Form1.get()) return;
    const QPoint at = w.pos();
    const bool shown = w.isVisible();
    w.setParent(Form1.get(), w.windowFlags());
    w.move(at);
    if (shown) w.show();
}

void Quillon5App::PlugOwnCommands() {
    Commands.Plug(quillon::cmd::Exit1, [this](quillon::TCommandContext&) { Form1->close(); });
    Commands.Plug(quillon::cmd::L1, [this](quillon::TCommandContext&) {
        FrmLocation->show();
        FrmLocation->raise();
        FrmLocation->activateWindow();
    });
    Commands.Plug(quillon::cmd::DL2, [this](quillon::TCommandContext& ctx) {
        if (!ctx.Files.empty()) FrmKyowaS->LoadHeader(ctx.Files.front());
    });
    Commands.Plug(quillon::cmd::V1, [this](quillon::TCommandContext&) { AboutBox->exec(); });
    Commands.Plug(quillon::cmd::Contents1, [this](quillon::TCommandContext&) { Help.ShowContents(); });
    for (const auto& c : Commands.Commands())
        if (!c.HelpTopic.empty())
            Commands.Plug(c.Id,
                          [this, topic = c.HelpTopic](quillon::TCommandContext&) { Help.ShowTopic(topic); });
}

quillon::TToolDialogs Quillon5App::ToolDialogs() {
    quillon::TToolDialogs d;
    d.Dialogs = &Form1->Dialogs;
    d.ChooseFiles = [this](const quillon::TDialogState& state, std::vector<std::string>& files) {
        return Form1->ChooseFiles(state, files);
    };
    d.ChooseSaveFile = [this](const std::string& caption, const std::string& filter, std::string& path) {
        return Form1->ChooseSaveFile(caption, filter, path);
    };
    return d;
}

void Quillon5App::PlugFileTools() {
    Commands.Plug(quillon::cmd::CombineSDF, [this](quillon::TCommandContext&) { FrmCombineSDF->Initial(); });
    Commands.Plug(quillon::cmd::Link,
                  [this](quillon::TCommandContext& ctx) { FrmLinkSDF->OpenLinkSDF(ctx.Files); });
    const std::pair<core::CommandId, quillon::TPeriod> tables[] = {
        {quillon::cmd::TableinDateYear, quillon::TPeriod::OneDay},
        {quillon::cmd::T1, quillon::TPeriod::TenDay},
        {quillon::cmd::Y1, quillon::TPeriod::YearDay}};
    for (const auto& [id, period] : tables)
        Commands.Plug(id, [this, period](quillon::TCommandContext& ctx) {
            if (!ctx.Files.empty() && FrmDateYearTable->ShowTable(ctx.Files.front(), period))
                FrmDateYearTable->exec();
        });
    Commands.Plug(quillon::cmd::N11, [this](quillon::TCommandContext&) { FrmUnifyRepeatedFL->exec(); });
}

void Quillon5App::PlugWaveHunter() {
    FrmWaveHunter->SetDeclinationSource([this] { return FrmLocation->Decli; });
    FrmWaveHunter->ShowSiteWindow = [this](bool on) { ShowSiteOver(FrmWaveHunter.get(), on); };
    FrmWaveHunter->InputBox = [this](const std::string& caption, const std::string& prompt,
                                     const std::string& def) { return InputBox(caption, prompt, def); };
    Commands.Plug(quillon::cmd::WavehunterW1, [this](quillon::TCommandContext& ctx) {
        if (!ctx.Files.empty()) FrmWaveHunter->LoadHeader(ctx.Files.front());
    });
    DropRoutes.WaveHunterLoadHeader = [this](const std::string& file) { FrmWaveHunter->LoadHeader(file); };
}

void Quillon5App::PlugNortek() {
    FrmNortek->SetDeclinationSource([this] { return FrmLocation->Decli; });
    FrmNortek->ShowSiteWindow = [this](bool on) { ShowSiteOver(FrmNortek.get(), on); };
    FrmNortek->ShowHelp = [this](const std::string& topic) { Help.ShowTopic(topic); };
    Commands.Plug(quillon::cmd::VectorV2, [this](quillon::TCommandContext& ctx) {
        if (!ctx.Files.empty()) FrmNortek->VectorLoadHeader(ctx.Files.front());
    });
    // Each chosen file in turn, until one is not closed with OK.
    Commands.Plug(quillon::cmd::VectrinoL1, [this](quillon::TCommandContext& ctx) {
        for (const auto& file : ctx.Files) {
            if (ctx.RememberFolder) ctx.RememberFolder(file);
            if (!FrmNortek->VectrinoLoadHeader(file)) break;
        }
    });
}

void Quillon5App::InputValue(const std::string& caption, const std::string& label, const std::string& def,
                             std::string& value) {
    FrmInputBox->InputValue(caption, label, def, value);
}

int Quillon5App::ShowYesNoCancelInput(const std::string& caption, const std::string& message,
                                      std::string& text) {
    return Form2->ShowYesNoCancelInput(caption, message, text);
}

void Quillon5App::PlugWholeSeries(core::CommandId id, std::function<bool(const std::string&)> convert,
                                  bool reportSuccess) {
    Commands.Plug(id, [this, convert = std::move(convert), reportSuccess](quillon::TCommandContext& ctx) {
        quillon::TWholeSeries job;
        job.Convert = convert;
        job.ReportSuccess = reportSuccess;
        job.SetDialogCaption = [this](const std::string& file) { FrmSDFdata.DialogCaption = file; };
        quillon::ConvertWholeSeries(ctx.Files, job, FrmSDFdata, Prompter());
    });
}
