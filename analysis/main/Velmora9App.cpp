#include "Velmora9App.h"

#include "TForm1.h"
#include "TFrmProgress.h"

#include <utility>

Velmora9App::Velmora9App(velmora::ProgramLocation location, std::vector<std::string> commandLine)
    : Location(std::move(location)), CommandLine(std::move(commandLine)) {
    HelpDir = Location.ProgramDir + Location.ProgramName + "_help/";
    // Main window first; the others may use only those created before them.
    Form1 = std::make_unique<TForm1>(*this);
    FrmProgress = std::make_unique<TFrmProgress>(Form1.get());
    Prompter.SetParent(Form1.get());
    FrmSDFdata.SetPrompter(&Prompter);
    FrmSDFdata.SetProgress(FrmProgress.get());
}

Velmora9App::~Velmora9App() = default;

void Velmora9App::InitialItemAssign() {
    velmora::SetDefaultSeriesProps(SeriesProp);
    Form1->Channels().SeedLooks(SeriesProp);
}

void Velmora9App::InitialSDFdataDialog() {}

void Velmora9App::InitialMethodMenu() {}

void Velmora9App::LoadDefaultSmoother(const std::string&) {}

void Velmora9App::SaveDefaultSmoother(const std::string&) {}
