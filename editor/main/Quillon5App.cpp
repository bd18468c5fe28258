#include "Quillon5App.h"

#include "FileReplace.h"
#include "InputValueBox.h"
#include "SDFFileCommands.h"
#include "ServiceDataCommands.h"
#include "TAboutBox.h"
#include "TForm1.h"
#include "TFrmEditSDF.h"
#include "TFrmKyowaS.h"
#include "TFrmLocation.h"
#include "TFrmNortek.h"
#include "TFrmProgress.h"
#include "TFrmSDFdata.h"
#include "TFrmWaveHunter.h"
#include "Unit_InputBox.h"
#include "WholeSeries.h"

#include <QDesktopServices>
#include <QInputDialog>
#include <QUrl>

Quillon5App::Quillon5App(TQuillonPaths paths, core::Prompter* prompter)
    : Paths(std::move(paths)), prompter_(prompter ? prompter : &qtPrompter_) {
    // Windows of modules not in this build take their places in this order
    // when they land: TFrmAlec, TFrmCombineSDF, TFrmLinkSDF,
    // TFrmDateYearTable before TFrmEditSDF, TFrmCommaData after it;
    // TFrmExcel before TFrmWaveHunter,
    // TFrmRDInstruments after it; TFrmUnifyRepeatedFL,
    // TFrmJODCdata, TFrmADCPdata after TForm2.
    Form1 = std::make_unique<TForm1>(*this);
    CreationOrder.push_back("TForm1");
    qtPrompter_.SetParent(Form1.get());
    AboutBox = std::make_unique<TAboutBox>(Form1.get());
    CreationOrder.push_back("TAboutBox");
    FrmLocation = std::make_unique<TFrmLocation>(Prompter(), Form1.get());
    CreationOrder.push_back("TFrmLocation");
    FrmKyowaS = std::make_unique<TFrmKyowaS>(FrmSDFdata, Prompter(), Form1.get());
    FrmKyowaS->SetDeclinationSource([this] { return FrmLocation->Decli; });
    CreationOrder.push_back("TFrmKyowaS");
    FrmEditSDF = std::make_unique<TFrmEditSDF>(FrmSDFdata, Form1.get());
    CreationOrder.push_back("TFrmEditSDF");
    FrmInputBox = std::make_unique<TFrmInputBox>(Help, Form1.get());
    CreationOrder.push_back("TFrmInputBox");
    FrmNortek = std::make_unique<TFrmNortek>(FrmSDFdata, Prompter(), Form1.get());
    CreationOrder.push_back("TFrmNortek");
    FrmProgress = std::make_unique<TFrmProgress>(Form1.get());
    CreationOrder.push_back("TFrmProgress");
    FrmSDFdata.SetPrompter(&Prompter());
    FrmSDFdata.SetProgress(FrmProgress.get());
    FrmSDFdataDialog = std::make_unique<TFrmSDFdata>(FrmSDFdata, Form1.get());
    FrmSDFdata.SetHeaderDialog(FrmSDFdataDialog.get());
    CreationOrder.push_back("TFrmSDFdata");
    FrmWaveHunter = std::make_unique<TFrmWaveHunter>(FrmSDFdata, Prompter(), Form1.get());
    CreationOrder.push_back("TFrmWaveHunter");
    Form2 = std::make_unique<TForm2>(Form1.get());
    CreationOrder.push_back("TForm2");

    Help.Viewer = [this](const std::string& file, const std::string& topic) {
        if (file.empty() || !core::FileExists(file)) {
            Prompter().MessageDlg("ヘルプファイルが見つかりません。\n" +
                                      (file.empty() ? Paths.ProgramName + ".chm" : file) +
                                      (topic.empty() ? std::string() : "\n(" + topic + ")"),
                                  core::MsgType::Warning, core::Buttons::Ok);
            return;
        }
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file)));
    };
    InputBox = [this](const std::string& caption, const std::string& prompt, const std::string& def) {
        bool ok = false;
        const QString text =
            QInputDialog::getText(Form1.get(), QString::fromStdString(caption), QString::fromStdString(prompt),
                                  QLineEdit::Normal, QString::fromStdString(def), &ok);
        return ok ? text.toStdString() : def;
    };
    PlugOwnCommands();
    PlugWaveHunter();
    PlugNortek();
    PlugSDFFileCommands(*this);
    PlugServiceDataCommands(*this);
    Form1->BuildMenus();
}

Quillon5App::~Quillon5App() = default;

void Quillon5App::PlugOwnCommands() {
    Commands.Plug("Exit1", [this](quillon::TCommandContext&) { Form1->close(); });
    Commands.Plug("L1", [this](quillon::TCommandContext&) {
        FrmLocation->show();
        FrmLocation->raise();
        FrmLocation->activateWindow();
    });
    Commands.Plug("DL2", [this](quillon::TCommandContext& ctx) {
        if (!ctx.Files.empty()) FrmKyowaS->LoadHeader(ctx.Files.front());
    });
    Commands.Plug("V1", [this](quillon::TCommandContext&) { AboutBox->exec(); });
    Commands.Plug("Contents1", [this](quillon::TCommandContext&) { Help.ShowContents(); });
    for (const auto& c : Commands.Commands())
        if (!c.HelpTopic.empty())
            Commands.Plug(c.Id,
                          [this, topic = c.HelpTopic](quillon::TCommandContext&) { Help.ShowTopic(topic); });
}

void Quillon5App::PlugWaveHunter() {
    FrmWaveHunter->SetDeclinationSource([this] { return FrmLocation->Decli; });
    FrmWaveHunter->ShowSiteWindow = [this](bool on) {
        if (!on) {
            FrmLocation->hide();
            return;
        }
        FrmLocation->show();
        FrmLocation->raise();
    };
    FrmWaveHunter->InputBox = [this](const std::string& caption, const std::string& prompt,
                                     const std::string& def) { return InputBox(caption, prompt, def); };
    Commands.Plug("WavehunterW1", [this](quillon::TCommandContext& ctx) {
        if (!ctx.Files.empty()) FrmWaveHunter->LoadHeader(ctx.Files.front());
    });
    DropRoutes.WaveHunterLoadHeader = [this](const std::string& file) { FrmWaveHunter->LoadHeader(file); };
}

void Quillon5App::PlugNortek() {
    FrmNortek->SetDeclinationSource([this] { return FrmLocation->Decli; });
    FrmNortek->ShowSiteWindow = [this](bool on) {
        if (!on) {
            FrmLocation->hide();
            return;
        }
        FrmLocation->show();
        FrmLocation->raise();
    };
    FrmNortek->ShowHelp = [this](const std::string& topic) { Help.ShowTopic(topic); };
    Commands.Plug("VectorV2", [this](quillon::TCommandContext& ctx) {
        if (!ctx.Files.empty()) FrmNortek->VectorLoadHeader(ctx.Files.front());
    });
    // Each chosen file in turn, until one is not closed with OK.
    Commands.Plug("VectrinoL1", [this](quillon::TCommandContext& ctx) {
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

void Quillon5App::PlugWholeSeries(const std::string& id, std::function<bool(const std::string&)> convert,
                                  bool reportSuccess) {
    Commands.Plug(id, [this, convert = std::move(convert), reportSuccess](quillon::TCommandContext& ctx) {
        quillon::TWholeSeries job;
        job.Convert = convert;
        job.ReportSuccess = reportSuccess;
        job.SetDialogCaption = [this](const std::string& file) { FrmSDFdata.DialogCaption = file; };
        quillon::ConvertWholeSeries(ctx.Files, job, FrmSDFdata, Prompter());
    });
}
