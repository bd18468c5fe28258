#include "Velmora9App.h"

#include "HelpViewer.h"
#include "TForm1.h"
#include "TFrmExcel.h"
#include "TFrmMethodMenu.h"
#include "TFrmProgress.h"
#include "TFrmSDFdata.h"

#include <utility>

Velmora9App::Velmora9App(velmora::ProgramLocation location, std::vector<std::string> commandLine)
    : Location(std::move(location)), CommandLine(std::move(commandLine)) {
    HelpDir = Location.ProgramDir + Location.ProgramName + "_help/";
    // Main window first; the others may use only those created before them.
    Form1 = std::make_unique<TForm1>(*this);
    Prompter.SetParent(Form1.get());
    FrmSDFdata.SetPrompter(&Prompter);
    FrmMethodMenu = std::make_unique<TFrmMethodMenu>(FrmSDFdata, Form1.get());
    FrmMethodMenu->ProgramDir = Location.ProgramDir;
    FrmMethodMenu->ShowHelp = [this](const std::string& keyword) { ::ShowHelp(Prompter, HelpDir, keyword); };
    FrmProgress = std::make_unique<TFrmProgress>(Form1.get());
    FrmSDFdata.SetProgress(FrmProgress.get());
    FrmSDFdataDialog = std::make_unique<TFrmSDFdata>(FrmSDFdata, Form1.get());
    FrmSDFdata.SetHeaderDialog(FrmSDFdataDialog.get());
    FrmExcel = std::make_unique<TFrmExcel>(&FrmSDFdata, FrmProgress.get(), &Prompter, Form1.get());
}

Velmora9App::~Velmora9App() = default;

void Velmora9App::InitialItemAssign() {
    velmora::SetDefaultSeriesProps(SeriesProp);
    Form1->Channels().SeedLooks(SeriesProp);
}

void Velmora9App::InitialSDFdataDialog() { FrmSDFdataDialog->Initial(); }

void Velmora9App::InitialMethodMenu() { FrmMethodMenu->Initial(); }

void Velmora9App::LoadDefaultSmoother(const std::string& FL) { FrmMethodMenu->LoadNGModelPrm(FL); }

void Velmora9App::SaveDefaultSmoother(const std::string& FL) { FrmMethodMenu->SaveNGModelPrm(FL); }
