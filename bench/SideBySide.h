#pragma once
// Timing one routine against a reference in the same run: medians of
// repeated calls on both sides, and a reference written in Python (numpy,
// scipy, statsmodels) run by the system's python3 as a child process on the
// same samples, timed inside that process so its start-up is left out.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <unistd.h>

namespace sidebyside {

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : 0.5 * (v[h - 1] + v[h]);
}

// Seconds of each call of fn, one per benchmark iteration.
class Laps {
  public:
    template <class F> void Time(F&& fn) {
        const auto t0 = std::chrono::steady_clock::now();
        fn();
        laps_.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    double Median() const { return sidebyside::Median(laps_); }
    double Min() const { return laps_.empty() ? 0.0 : *std::min_element(laps_.begin(), laps_.end()); }
    double Max() const { return laps_.empty() ? 0.0 : *std::max_element(laps_.begin(), laps_.end()); }
    double Last() const { return laps_.empty() ? 0.0 : laps_.back(); }

  private:
    std::vector<double> laps_;
};

// Median, lowest and highest seconds of `reps` runs of `stmt` in python3
// after `setup`; x holds the samples written from `samples` (float64).
struct PythonTiming {
    double median = 0.0, min = 0.0, max = 0.0;
};

inline std::optional<PythonTiming> TimePython(std::span<const double> samples, const std::string& setup,
                                              const std::string& stmt, int reps) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("sidebyside-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path data = dir / "x.f64", script = dir / "ref.py";
    {
        std::ofstream out(data, std::ios::binary);
        out.write(reinterpret_cast<const char*>(samples.data()),
                  static_cast<std::streamsize>(samples.size_bytes()));
        std::ofstream py(script);
        py << "import sys, time\nimport numpy as np\n"
           << "x = np.fromfile(sys.argv[1], dtype=np.float64)\n"
           << setup << "\n"
           << "ts = []\n"
           << "for _ in range(" << reps << "):\n"
           << "    t0 = time.perf_counter()\n"
           << "    r = " << stmt << "\n"
           << "    ts.append(time.perf_counter() - t0)\n"
           << "ts.sort()\n"
           << "print(ts[len(ts) // 2], ts[0], ts[-1])\n";
    }
    // The system's interpreter, where the Debian packages of numpy, scipy
    // and statsmodels are (./dev bench installs them).
    const std::string cmd = "/usr/bin/python3 '" + script.string() + "' '" + data.string() + "' 2>/dev/null";
    std::optional<PythonTiming> t;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        PythonTiming r;
        if (std::fscanf(p, "%lf %lf %lf", &r.median, &r.min, &r.max) == 3) t = r;
        ::pclose(p);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return t;
}

// Counters of a side-by-side benchmark: both medians in ms and their ratio.
inline void Report(benchmark::State& state, const Laps& ours, double referenceSeconds) {
    state.counters["ours_ms"] = 1e3 * ours.Median();
    state.counters["ref_ms"] = 1e3 * referenceSeconds;
    state.counters["ratio"] = referenceSeconds > 0 ? ours.Median() / referenceSeconds : 0.0;
}

// One routine at a small and a large size, both timed in every iteration;
// counters: both medians in ms and growth = large / small (medians), with
// the lowest and highest growth of single iterations.
template <class Small, class Large> void Growth(benchmark::State& state, Small&& small, Large&& large) {
    Laps a, b;
    std::vector<double> g;
    for (auto _ : state) {
        a.Time(small);
        b.Time(large);
        g.push_back(b.Last() / a.Last());
    }
    state.counters["small_ms"] = 1e3 * a.Median();
    state.counters["large_ms"] = 1e3 * b.Median();
    state.counters["growth"] = b.Median() / a.Median();
    state.counters["growth_min"] = *std::min_element(g.begin(), g.end());
    state.counters["growth_max"] = *std::max_element(g.begin(), g.end());
}

} // namespace sidebyside
