#pragma once
// The commands of the File menu's "save the shown data" submenu.
#include <functional>
#include <optional>
#include <string>

namespace velmora {
class ModuleContext;
}

namespace saveshown {

// The save dialog of the CSV and workbook exports: a filter and the
// proposed path in, the chosen path out (none when cancelled). Tests
// replace it.
using SaveDialogFn =
    std::function<std::optional<std::string>(const std::string& filter, const std::string& proposed)>;
SaveDialogFn& SaveDialog();

void Register(velmora::ModuleContext& app);

// The commands themselves (kind 0 SDF, 1 TSD).
void SaveShownData(velmora::ModuleContext& app, int kind);
void CSVSaveClick(velmora::ModuleContext& app);
void xlsxE1Click(velmora::ModuleContext& app);

} // namespace saveshown
