#pragma once
// The main window's dialogs that several modules use, each made in its
// place of the module list: the value input dialog, the progress window
// with the header dialog and the workbook sheet chooser, and the
// editable-line question. Modules reach the first and the last through the
// context (InputValue, ShowYesNoCancelInput), the others as themselves
// (core/ui).
namespace quillon {
class ModuleContext;
}

namespace quillon::valueinput {
void Register(quillon::ModuleContext& app);
}

namespace quillon::shareddialogs {
void Register(quillon::ModuleContext& app);
}

namespace quillon::yesnoinput {
void Register(quillon::ModuleContext& app);
}
