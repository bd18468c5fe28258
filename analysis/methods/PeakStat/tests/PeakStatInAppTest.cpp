// The program creates one wave settings dialog, wired to the method dialog,
// and serves its engine to the wave analyses.
#include "analysis/main/TForm1.h"
#include "analysis/main/Velmora9App.h"
#include "analysis/main/testing/ProgramParts.h"
#include "analysis/methods/PeakStat/TFrmPeakStat.h"
#include "analysis/methods/TFrmMethodMenu.h"
#include "analysis/numerics/PeakStat.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using velmora::TForm1;

namespace fs = std::filesystem;

// The whole program is built in a per-process temporary folder; its single dialog must be parented
// to the main window, hidden, wired to the method dialog and prompter, and must expose the
// program's WaveEngine as its Engine.
TEST(Velmora9AppPeakStat, OneDialogOwnsTheEngineAndReachesTheMethodDialog) {
    const fs::path dir = fs::temp_directory_path() / ("velmora-peakstat-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        core::ScriptedPrompter prompter;
        AppServices services;
        services.ProgramDir = dir.string();
        services.Prompter = &prompter;
        Velmora9App app(services);
        ASSERT_TRUE(app.Objects.Find<TFrmPeakStat>());
        EXPECT_EQ(app.Objects.Find<TFrmPeakStat>()->parentWidget(), &velmoratest::MainWindowOf(app));
        EXPECT_FALSE(app.Objects.Find<TFrmPeakStat>()->isVisible());
        EXPECT_EQ(app.Objects.Find<TFrmPeakStat>()->FrmMethodMenu, app.Objects.Find<TFrmMethodMenu>());
        EXPECT_EQ(app.Objects.Find<TFrmPeakStat>()->Prompter, &app.Prompter);
        EXPECT_EQ(&app.WaveEngine(), &app.Objects.Find<TFrmPeakStat>()->Engine());
        // The engine's first wave symbol is already set when the program is built.
        EXPECT_EQ(app.WaveEngine().Symbol_waves[0], "App_mean");

        // A wave analysis through the program's engine.
        std::vector<double> d{-1, 1, 2, 1, -1, -2, -1, 1, 2, 1, -1, -1};
        numerics::TWaveProcessing m;
        m.ZeroUp = true;
        std::int32_t NW = 0;
        numerics::TWaveStat stat{};
        double Hrms = 0, st = 0;
        // PrepZeroCross must precede ZeroCross, and CeaseZeroCross follows it.
        app.WaveEngine().PrepZeroCross(12);
        app.WaveEngine().ZeroCross(d, 0, 11, 0.5, 0.5, m, NW, stat, Hrms, st);
        // Up-crossings lie between samples 0–1 and 6–7, giving one full wave.
        EXPECT_EQ(NW, 1);
        EXPECT_DOUBLE_EQ(stat[numerics::wcMean].T, 3.0);
        app.WaveEngine().CeaseZeroCross();
    }
    // The folder is removed only after the app's scope ends and the app is destroyed.
    fs::remove_all(dir);
}
