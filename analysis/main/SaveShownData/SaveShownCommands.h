#pragma once
// The commands of the File menu's "save the shown data" submenu.
#include <functional>
#include <optional>
#include <string>

class Velmora9App;

namespace saveshown {

// The save dialog of the CSV and workbook exports: a filter and the
// proposed path in, the chosen path out (none when cancelled). Tests
// replace it.
using SaveDialogFn =
    std::function<std::optional<std::string>(const std::string& filter, const std::string& proposed)>;
SaveDialogFn& SaveDialog();

void Register(Velmora9App& app);

// The commands themselves (kind 0 SDF, 1 TSD).
void SaveShownData(Velmora9App& app, int kind);
void CSVSaveClick(Velmora9App& app);
void xlsxE1Click(Velmora9App& app);

} // namespace saveshown
