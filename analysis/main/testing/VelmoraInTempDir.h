#pragma once
// Velmora9 for the offscreen tests that drive it through its menus: started
// in a temporary program folder of its own (settings and help there), the
// questions answered by a scripted prompter, the header dialog replaced by
// its automatic reading, the item dialog off and the main window shown.
// WriteAndOpen() writes a file from a test series and opens it. A test that
// stops a run midway gives its own progress (a core::NullProgress).
#include "analysis/main/TForm1.h"
#include "analysis/main/Velmora9App.h"
#include "analysis/main/testing/ProgramParts.h"
#include "core/Prompt.h"
#include "core/testing/SeriesFiles.h"
#include "core/testing/TestFiles.h"

#include <string>

namespace velmoratest {

struct VelmoraInTempDir {
    // dirName: the temporary folder's prefix; answer: what unscripted
    // questions get; progress: the program's progress (none: its window).
    explicit VelmoraInTempDir(const std::string& dirName, int answer = core::mrOk,
                              core::ProgressSink* progress = nullptr)
        : tmp(dirName), prompter(answer), app(Services(tmp, prompter, progress)) {
        velmoratest::SeriesOf(app).SetHeaderDialog(nullptr);
        velmoratest::SeriesOf(app).isAutoMode = true;
        f.ToolButton("ToolButtonSetting")->setChecked(false);
        f.show();
    }
    ~VelmoraInTempDir() { f.close(); }
    VelmoraInTempDir(const VelmoraInTempDir&) = delete;
    VelmoraInTempDir& operator=(const VelmoraInTempDir&) = delete;

    // Writes series to `name` in the folder (SDF or TSD by the extension)
    // and opens it; false when the program did not open it.
    bool WriteAndOpen(const std::string& name, const testfiles::Series& series) {
        path = tmp.Path(name);
        testfiles::WriteSeries(path, series);
        return f.OpenFile(path);
    }

    testfiles::TempDir tmp;
    core::ScriptedPrompter prompter;
    Velmora9App app;
    velmora::TForm1& f = velmoratest::MainWindowOf(app);
    std::string path; // the last file WriteAndOpen() wrote

  private:
    static AppServices Services(const testfiles::TempDir& dir, core::Prompter& prompter,
                                core::ProgressSink* progress) {
        AppServices s;
        s.ProgramDir = dir.dir.string();
        s.Prompter = &prompter;
        s.Progress = progress;
        return s;
    }
};

} // namespace velmoratest
