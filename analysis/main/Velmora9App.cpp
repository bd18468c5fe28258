#include "Velmora9App.h"

#include "TForm1.h"
#include "TFrmProgress.h"

Velmora9App::Velmora9App() {
    // Main form first, then the services it uses.
    Form1 = std::make_unique<TForm1>(*this);
    FrmProgress = std::make_unique<TFrmProgress>(Form1.get());
    Prompter.SetParent(Form1.get());
    FrmSDFdata.SetPrompter(&Prompter);
    FrmSDFdata.SetProgress(FrmProgress.get());
}

Velmora9App::~Velmora9App() = default;
