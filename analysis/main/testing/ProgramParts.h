#pragma once
// What tests and measurements of the started program reach beside its
// menus and the context the modules get: the main window and its
// time-series object. No source of the program names these.
#include "analysis/main/ModuleContext.h"
#include "analysis/main/TForm1.h"

namespace velmoratest {

struct ProgramParts {
    static velmora::TForm1& MainWindow(velmora::ModuleContext& app) { return *app.Form1; }
    static core::SDFdata& Series(velmora::ModuleContext& app) { return app.FrmSDFdata; }
};

inline velmora::TForm1& MainWindowOf(velmora::ModuleContext& app) {
    return ProgramParts::MainWindow(app);
}
// The time-series object the main window shows and the header dialog reads
// into (a test sets its automatic mode, reads the shown header's fields).
inline core::SDFdata& SeriesOf(velmora::ModuleContext& app) {
    return ProgramParts::Series(app);
}

} // namespace velmoratest
