#pragma once
// Velmora9 started on a file of its own, for the benchmarks that time a
// window from its command to the finished replot.
#include "analysis/main/TForm1.h"
#include "analysis/main/Velmora9App.h"
#include "analysis/main/testing/ProgramParts.h"
#include "core/testing/SeriesFiles.h"

#include <QCoreApplication>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>

namespace benchapp {

struct AppWithFile {
    std::filesystem::path dir;
    std::string file;
    core::ScriptedPrompter prompter;
    core::NullProgress quiet;
    std::unique_ptr<Velmora9App> app;

    // name: the file's name in a folder of the benchmark's own; quietProgress:
    // no progress window, so only the work is timed.
    AppWithFile(const std::string& name, const testfiles::Series& series, bool quietProgress) {
        dir = std::filesystem::temp_directory_path() /
              ("velmora-bench-" + std::to_string(::getpid()) + "-" + std::to_string(series.NS));
        std::filesystem::create_directories(dir);
        file = (dir / name).string();
        testfiles::WriteSeries(file, series);
        AppServices services;
        services.ProgramDir = dir.string();
        services.Prompter = &prompter;
        if (quietProgress) services.Progress = &quiet;
        app = std::make_unique<Velmora9App>(services);
        velmoratest::SeriesOf(*app).SetHeaderDialog(nullptr);
        velmoratest::SeriesOf(*app).isAutoMode = true;
        velmora::TForm1& f = velmoratest::MainWindowOf(*app);
        f.ToolButton("ToolButtonSetting")->setChecked(false);
        f.resize(1200, 800);
        f.show();
        f.OpenFile(file);
        QCoreApplication::processEvents();
    }
    ~AppWithFile() {
        app.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

} // namespace benchapp
