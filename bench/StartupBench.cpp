// Velmora9's start, from a new process to its main window shown (the
// windows the program makes at start made, the settings read as the window
// is first shown), against a bare Qt main window with a menu bar. Each side
// is a program of its own, built apart and started as a new process:
// velmora_start (VelmoraStart.cpp: Velmora9's libraries and its start,
// nothing of this benchmark) and bare_main_window (BareMainWindow.cpp:
// nothing of Velmora9). The time runs from before the process is started to
// its end, which comes as soon as the window is exposed. Both run on the
// offscreen platform, in a program folder of their own. Counters: the
// medians of both in ms, the median ratio of elapsed times (x_bare) and of
// the children's CPU time (x_bare_cpu), and the lowest and highest ratio of
// single runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Child {
    double seconds = -1, cpu = 0;
};

Child Run(const char* which, const std::string& dir) {
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        if (std::strcmp(which, "bare") == 0)
            ::execl(BARE_MAIN_WINDOW, "bare_main_window", static_cast<char*>(nullptr));
        else
            ::execl(VELMORA_START, "velmora_start", dir.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage ru{};
    ::wait4(pid, &status, 0, &ru);
    const auto t1 = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    const auto sec = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return {std::chrono::duration<double>(t1 - t0).count(), sec(ru.ru_utime) + sec(ru.ru_stime)};
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.empty() ? 0 : v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

void BM_VelmoraStart_vs_BareMainWindow(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / ("startup-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Run("bare", dir.string()); // libraries in the page cache for both
    Run("velmora", dir.string());
    std::vector<double> bare, velmora, ratio, cpuRatio;
    for (auto _ : state) {
        const Child b = Run("bare", dir.string());
        const Child v = Run("velmora", dir.string());
        if (b.seconds < 0 || v.seconds < 0) {
            state.SkipWithError("a child failed");
            break;
        }
        state.SetIterationTime(v.seconds);
        bare.push_back(b.seconds * 1e3);
        velmora.push_back(v.seconds * 1e3);
        ratio.push_back(v.seconds / b.seconds);
        cpuRatio.push_back(v.cpu / b.cpu);
    }
    std::filesystem::remove_all(dir);
    if (ratio.empty()) return;
    state.counters["bare_ms"] = Median(bare);
    state.counters["velmora_ms"] = Median(velmora);
    state.counters["x_bare"] = Median(ratio);
    state.counters["x_bare_min"] = *std::min_element(ratio.begin(), ratio.end());
    state.counters["x_bare_max"] = *std::max_element(ratio.begin(), ratio.end());
    state.counters["x_bare_cpu"] = Median(cpuRatio);
}
// Single ratios scatter by a fifth either way on a shared machine; the
// median of 41 pairs moves by a hundredth or two from run to run, that of 15
// by several.
BENCHMARK(BM_VelmoraStart_vs_BareMainWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(41);

} // namespace

BENCHMARK_MAIN();
