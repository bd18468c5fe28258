/*
 * Builds the context the modules share from the application services, and forwards their calls for
 * file dialogs, status text and value input to the main window and to the dialogs kept in Objects.
 * Missing services are filled by WithDefaults. When no prompter is given, the context falls back
 * to its own Qt prompter and writes that choice back into Services. The forwarding calls
 * dereference Form1 and fetch dialogs from Objects, so the main window and those dialogs must
 * exist before the calls are made.
 */
#include "editor/main/EditorContext.h"

#include "editor/main/InputValueBox.h"
#include "editor/main/TForm1.h"
#include "editor/main/Unit_InputBox.h"

#include <QCheckBox>
#include <QStatusBar>

namespace quillon {

// Paths can be filled from Services in the initializer list because Services is declared before
// Paths.
ModuleContext::ModuleContext(AppServices services)
    : Services(WithDefaults(std::move(services), "Quillon5")), Paths{Services.ProgramDir,
                                                                     Services.SettingsDir,
                                                                     Services.ProgramName} {
    prompter_ = Services.Prompter ? Services.Prompter : &qtPrompter_;
    // After this, anyone reading Services.Prompter asks through the same prompter as Prompter().
    Services.Prompter = prompter_;
}

ModuleContext::~ModuleContext() = default;

QWidget* ModuleContext::MainWidget() const {
    return Form1.get();
}

quillon::TToolDialogs ModuleContext::ToolDialogs() {
    quillon::TToolDialogs d;
    d.Dialogs = &Form1->Dialogs;
    // A main window without a ChooseFiles handler reports false and leaves files untouched, which
    // reads as a cancelled choice.
    d.ChooseFiles = [this](const quillon::TDialogState& state, std::vector<std::string>& files) {
        return Form1->ChooseFiles && Form1->ChooseFiles(state, files);
    };
    d.ChooseSaveFile = [this](const std::string& caption, const std::string& filter, std::string& path) {
        return Form1->ChooseSaveFile && Form1->ChooseSaveFile(caption, filter, path);
    };
    return d;
}

void ModuleContext::ShowStatus(const std::string& text) {
    Form1->statusBar()->showMessage(QString::fromStdString(text));
}

void ModuleContext::ShowContinuousTreatment(bool on) {
    // The box is checked and shown together, so hiding it also unchecks it.
    Form1->CheckBoxContinuousTreatment->setChecked(on);
    Form1->CheckBoxContinuousTreatment->setVisible(on);
}

// The main window's own dialogs, made by the shared dialogs' Register.
void ModuleContext::InputValue(const std::string& caption, const std::string& label, const std::string& def,
                               std::string& value) {
    Objects.Get<TFrmInputBox>().InputValue(caption, label, def, value);
}

int ModuleContext::ShowYesNoCancelInput(const std::string& caption, const std::string& message,
                                        std::string& text) {
    return Objects.Get<TForm2>().ShowYesNoCancelInput(caption, message, text);
}

} // namespace quillon
