#pragma once
// Quillon5's table importer (comma-separated files with a time column,
// workbooks and comma-, blank- and TAB-separated tables): its window
// TFrmCommaData (core/ui) and its commands.
namespace quillon {
class ModuleContext;
}

namespace quillon::tableimport {

void Register(quillon::ModuleContext& app);

} // namespace quillon::tableimport
