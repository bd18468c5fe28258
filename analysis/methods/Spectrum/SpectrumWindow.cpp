/*
 * Turns the spectrum window's settings into curves without any widget. ReadInput checks the edit
 * texts and writes the 0-based range, step, lag and MEM periods into SpectrumSettings only when
 * every check passes. CalSpectrum and CalCorrelation then read each ticked channel through the
 * caller's ReadChannel, pick every NStep-th sample with LoadChannel and hand the series to the
 * Fourier numerics. DrawSpectrum maps a spectrum to x and y by the chosen axes, and both drivers
 * mark undrawable points with NaN so that indexes line up across curves. VisibleRange, CsvLines
 * and WriteCsv turn the shown curves into a CP932 table.
 */
#include "analysis/methods/Spectrum/SpectrumWindow.h"

#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/NumberText.h"
#include "core/Prompt.h"
#include "core/TimeUnits.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <ostream>

namespace spectrum {

namespace {

// The single marker for a point the chart skips and the CSV leaves blank.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// NaN for a value that cannot be drawn or written.
double Drawable(double v) {
    // Both infinities and the stored missing-value marker map to NaN, so downstream code only has
    // to test for NaN.
    return std::isfinite(v) && !core::IsMissing(v) ? v : kNaN;
}

std::string Number(double v) {
    // Infinite or NaN values become an empty string, which is how an empty CSV field is produced.
    return std::isfinite(v) ? core::FormatGeneral(v, 7) : std::string();
}

} // namespace

std::string TimeUnitName(int unit) {
    // Clamped into the offered range: an index of -1 (no selection) gives the first name, and 9
    // gives the sixth.
    return core::TimeUnitAt(std::clamp(unit, 0, kTimeUnitCount - 1)).item;
}

int SpectrumSettings::ND() const {
    return CountND(NFirst, NLast, NStep);
}

int CountND(int NFirst, int NLast, int NStep) {
    // A step below 1 gives no samples rather than dividing by zero.
    if (NStep < 1) return 0;
    // Integer division: NFirst 0, NLast 9, NStep 3 gives 9 / 3 + 1 = 4 samples, at 0, 3, 6 and 9.
    return (NLast - NFirst) / NStep + 1;
}

double DT0(double DT, int SampInterUnit, int unit) {
    // The interval is scaled by the ratio of the two units' table factors; equal units leave DT
    // unchanged.
    return static_cast<double>(DT * core::TimeUnitAt(SampInterUnit).factor / core::TimeUnitAt(unit).factor);
}

int DefaultLag(int ND, bool optimal) {
    if (ND < 0) return 0;
    // ND 100 gives 2.5 × 10 = 25 when optimal, else 100 / 2 = 50.
    return optimal ? core::RoundToInteger(2.5L * std::sqrt(static_cast<long double>(ND))) : ND / 2;
}

MemDefaults DefaultMem(int ND, double dt) {
    // ND 100 and dt 0.01 give periods 0.02 to 1 with 50 outputs; 2 dt is the shortest period two
    // samples can show.
    return {2 * dt, ND * dt, ND / 2};
}

// ---------------------------------------------------------------- titles

std::string BottomTitle(TXAxis x, int unit) {
    const std::string u = TimeUnitName(unit);
    switch (x) {
    case xaPeriod:
        return "Period (" + u + ")";
    case xaAngularFrequency:
        return "Radian Frequency (rad/" + u + ")";
    case xaFrequency:
        break;
    }
    // Hz is written only for seconds; every other unit, and the frequency case itself, falls
    // through to "1/" and the unit name.
    return unit == kTimeUnitSec ? "Frequency (Hz)" : "Frequency (1/" + u + ")";
}

std::string LeftTitle(TYAxis y) {
    return y == yaAmplitude ? "Amplitude" : "Power Spectrum";
}

std::string CorrelationLeftTitle(bool autoCor, bool crossCor) {
    if (autoCor && crossCor) return "Autocorrelation, Crosscorrelation";
    if (autoCor) return "Autocorrelation";
    if (crossCor) return "Crosscorrelation";
    return {};
}

std::string LagTitle(int unit) {
    return "Lag (" + TimeUnitName(unit) + ")";
}

std::string MethodName(TanaKindSpectrum m) {
    switch (m) {
    case anaMEMSpectrum:
        return "MEM";
    case anaAVSpectrum:
        return "Fourier transf. of autocovariance";
    case anaDFTSpectrum:
        break;
    }
    // Reached for DFT and for any value outside the enum, so the heading is never empty.
    return "DFT";
}

std::string MissingValueMessage(const std::string& item) {
    return item + "は欠測値があるため，計算出来ません。\n欠測値を補間してから行って下さい。";
}

std::string LagTooLargeMessage(int ND) {
    return "ラグを" + std::to_string(ND / 2) + "以下にして下さい。";
}

// ---------------------------------------------------------------- input check

std::string ReadInput(const InputTexts& t, int sampleSize, SpectrumSettings& s) {
    // INT_MIN as the fallback makes unparsable text fail the same range check as a number below 1.
    const int first = core::StrToIntDef(t.First, INT_MIN);
    if (first < 1 || first > sampleSize)
        return "最初の値は1から" + std::to_string(sampleSize) + "までの整数にして下さい。";
    const int last = core::StrToIntDef(t.Last, INT_MIN);
    if (last < first || last > sampleSize)
        return "最後の値は最初の値から" + std::to_string(sampleSize) + "までの整数にして下さい。";
    const int step = core::StrToIntDef(t.Step, INT_MIN);
    if (step < 1) return "ステップ数は1以上の整数にして下さい。";
    // Counted on the 0-based range: First 1, Last 10, Step 5 gives 9 / 5 + 1 = 2 and passes, while
    // Step 10 gives 1 and is refused.
    if (CountND(first - 1, last - 1, step) < 2)
        return "データ数が2以上になるように範囲とステップ数を設定して下さい。";
    // The lag is checked and stored only when the mode or method uses it; otherwise s.Lag keeps
    // its previous value.
    const bool lagUsed = s.Mode == mdCorrelation || s.Method == anaAVSpectrum;
    const int lag = core::StrToIntDef(t.Lag, INT_MIN);
    if (lagUsed && lag < 1) return "最大ラグは1以上の整数にして下さい。";
    const bool memUsed = s.Mode == mdSpectrum && s.Method == anaMEMSpectrum;
    long double tmin = 0, tmax = 0;
    int nt = 0;
    if (memUsed) {
        // The negated comparisons also reject NaN, and the finite check on tmax rejects infinity,
        // which a plain tmin < tmax would let through.
        if (!core::TryStrToFloat(t.Tmin, tmin) || !core::TryStrToFloat(t.Tmax, tmax) || !(tmin > 0) ||
            !(tmin < tmax) || !std::isfinite(static_cast<double>(tmax)))
            return "MEMの出力周期は 0 < 最小 < 最大 にして下さい。";
        nt = core::StrToIntDef(t.NT, INT_MIN);
        if (nt < 1) return "MEMの出力周期の個数は1以上の整数にして下さい。";
    }
    // The range and step are written only after every check passes, so a refused input leaves s as
    // it was.
    s.NFirst = first - 1;
    s.NLast = last - 1;
    s.NStep = step;
    if (lagUsed) s.Lag = lag;
    if (memUsed) {
        s.Tmin = static_cast<double>(tmin);
        s.Tmax = static_cast<double>(tmax);
        s.NT = nt;
    }
    return {};
}

// ---------------------------------------------------------------- drivers

bool LoadChannel(const std::vector<double>& samples, const SpectrumSettings& s, std::vector<double>& dat) {
    const int ND = s.ND();
    // The last index read is NFirst + (ND - 1) × NStep. For example NFirst 0, ND 4, NStep 3 reads
    // index 9, so samples must hold at least 10 values, or RangeError is thrown before anything is
    // read.
    if (ND < 1 || s.NFirst < 0 ||
        static_cast<std::size_t>(s.NFirst) + static_cast<std::size_t>(ND - 1) * s.NStep >= samples.size())
        throw core::RangeError("Range check error: analysed range outside the burst");
    dat.resize(static_cast<std::size_t>(ND));
    bool ok = true;
    for (int i = 0; i < ND; ++i) {
        const double v = samples[static_cast<std::size_t>(s.NFirst) + static_cast<std::size_t>(i) * s.NStep];
        dat[static_cast<std::size_t>(i)] = v;
        // Copying carries on past a missing value, so dat is always full; the autocovariance and
        // correlations use it with its gaps.
        if (core::IsMissing(v)) ok = false;
    }
    return ok;
}

ResultCurve DrawSpectrum(const numerics::SpectrumCurve& c, const SpectrumSettings& s,
                         const std::string& title) {
    ResultCurve r;
    r.Title = title;
    const int Np = c.Np;
    // F and S are indexed 0 .. Np, so each needs Np + 1 entries; a shorter curve returns just the
    // title and no points.
    if (Np < 1 || c.F.size() < static_cast<std::size_t>(Np) + 1 ||
        c.S.size() < static_cast<std::size_t>(Np) + 1)
        return r;
    // A copy, so the smoothing below does not alter the numerics' curve.
    std::vector<double> S(c.S.begin(), c.S.begin() + Np + 1);
    int h = 0;
    if (s.SmoothingType != numerics::TSmoothingSpec::ssNon && s.MAwidth >= 3) {
        // All Np + 1 values, so that the last drawn point is smoothed too.
        numerics::SmoothingSpec(s.SmoothingType, s.MAwidth, Np + 1, S);
        // The half width trims both ends: width 5 gives h 2, so with Np 50 the loop draws k 3 ..
        // 48, 46 points, the reserved Np - 2h.
        h = (s.MAwidth - 1) / 2;
    }
    const double dt = s.Dt();
    const int ND = s.ND();
    r.X.reserve(static_cast<std::size_t>(std::max(0, Np - 2 * h)));
    r.Y.reserve(r.X.capacity());
    // k starts at 1 even without smoothing, so index 0 of the spectrum is never drawn.
    for (int k = h + 1; k <= Np - h; ++k) {
        const double f = c.F[static_cast<std::size_t>(k)];
        double x = f;
        if (s.XAxis == xaPeriod)
            x = 1.0 / f;
        else if (s.XAxis == xaAngularFrequency)
            x = 2.0 * M_PI * f;
        double y = S[static_cast<std::size_t>(k)];
        // A negative spectrum value has no amplitude and becomes NaN, keeping that frequency's
        // slot on the curve.
        if (s.YAxis == yaAmplitude) y = y >= 0 ? numerics::FourierAmplitude(y, ND, dt) : kNaN;
        r.X.push_back(Drawable(x));
        r.Y.push_back(Drawable(y));
    }
    return r;
}

RunResult CalSpectrum(const SpectrumSettings& s, const std::vector<int>& ticked,
                      const std::vector<std::string>& items, const ReadChannel& read,
                      const TrendRemover& removeTrend, core::Prompter& prompter, core::ProgressSink* progress,
                      WorkBuffers* work, const std::function<double(int ich)>& rawStep) {
    RunResult r;
    r.BottomTitle = BottomTitle(s.XAxis, s.TimeUnit);
    r.LeftTitle = LeftTitle(s.YAxis);
    const int ND = s.ND();
    // Checked once before any channel is read: ND 100 with Lag 60 exceeds 50, so the warning names
    // 50 and the run is refused.
    if (s.Method == anaAVSpectrum && ND / 2 < s.Lag) {
        prompter.MessageDlg(LagTooLargeMessage(ND), core::MsgType::Warning, core::Buttons::Ok);
        r.Refused = true;
        return r;
    }
    const double dt = s.Dt();
    WorkBuffers local;
    // With work given, the caller's buffers are resized and reused across runs; otherwise the
    // local ones live for this call only.
    std::vector<double>& samples = work ? work->samples : local.samples;
    std::vector<double>& dat = work ? work->dat : local.dat;
    for (const int ich : ticked) {
        const std::string& item = items.at(static_cast<std::size_t>(ich));
        read(ich, samples);
        bool ok = LoadChannel(samples, s, dat);
        // The autocovariance skips gaps, and so does the trend removal.
        if (s.Method == anaAVSpectrum) ok = true;
        // A failed trend removal is reported with the same missing-value message, and the channel
        // is skipped.
        if (ok && s.RemoveTrend) ok = removeTrend(ND, dat);
        if (!ok) {
            prompter.MessageDlg(MissingValueMessage(item), core::MsgType::Error, core::Buttons::Ok);
            continue;
        }
        std::optional<numerics::SpectrumCurve> c;
        switch (s.Method) {
        case anaDFTSpectrum:
            c = numerics::CalDFTSpectrum(dat, s.WindowType, dt, progress);
            break;
        case anaMEMSpectrum:
            c = numerics::CalMEMSpectrum(dat, dt, s.Tmin, s.Tmax, s.NT, progress,
                                         rawStep ? numerics::RoundingVariance(rawStep(ich)) : 0.0);
            break;
        case anaAVSpectrum:
            c = numerics::CalAVSpectrum(dat, ND, s.Lag, dt, progress);
            break;
        }
        // A cancelled search ends the run: no message, no curve for the
        // channels after it.
        const bool cancelled = progress && progress->IsCancelled();
        // The progress display is hidden after every channel, not just on cancel.
        if (progress) progress->Hide();
        if (cancelled) break;
        // An empty result is reported per channel; the remaining channels still run.
        if (!c) {
            // A constant series (MEM) or one without any value.
            prompter.MessageDlg(item + "は計算出来ません。", core::MsgType::Error, core::Buttons::Ok);
            continue;
        }
        r.Curves.push_back(DrawSpectrum(*c, s, item));
    }
    return r;
}

RunResult CalCorrelation(const SpectrumSettings& s, const std::vector<int>& ticked,
                         const std::vector<std::string>& items, const ReadChannel& read) {
    RunResult r;
    r.LeftTitle = CorrelationLeftTitle(s.AutoCorrelation, s.CrossCorrelation);
    r.BottomTitle = LagTitle(s.TimeUnit);
    const int ND = s.ND();
    const int L = s.Lag;
    const double dt = s.Dt();
    // Point j of every correlation curve is lag j, at x = j × dt, so lag 0 sits at x 0 whatever
    // the range start.
    auto curve = [&](std::string title, const std::vector<double>& v) {
        ResultCurve c;
        c.Title = std::move(title);
        c.X.resize(v.size());
        c.Y.resize(v.size());
        for (std::size_t j = 0; j < v.size(); ++j) {
            c.X[j] = static_cast<double>(j) * dt;
            c.Y[j] = Drawable(v[j]);
        }
        r.Curves.push_back(std::move(c));
    };
    std::vector<double> samples;
    if (s.AutoCorrelation)
        for (const int ich : ticked) {
            std::vector<double> dat;
            read(ich, samples);
            // The missing-value result is ignored; AutoCorrelation receives the gaps as they are.
            LoadChannel(samples, s, dat); // gaps allowed
            curve("Autocor. " + items.at(static_cast<std::size_t>(ich)),
                  numerics::AutoCorrelation(dat, ND, L));
        }
    if (s.CrossCorrelation) {
        // Every ticked channel's series is held at once, since each pair needs two of them.
        std::vector<std::vector<double>> dat(ticked.size());
        int valid = 0;
        for (std::size_t p = 0; p < ticked.size(); ++p) {
            read(ticked[p], samples);
            LoadChannel(samples, s, dat[p]);
            // A channel counts as valid when it has at least one non-missing value among its ND
            // samples.
            if (numerics::MeanOfValid(dat[p], ND).count > 0) ++valid;
        }
        // Fewer than two valid channels give no cross curves at all; otherwise every pair p < q is
        // computed, so channels 0, 1, 2 give (0,1), (0,2) and (1,2).
        if (valid > 1)
            for (std::size_t p = 0; p < ticked.size(); ++p)
                for (std::size_t q = p + 1; q < ticked.size(); ++q)
                    curve("Cross Cor. " + items.at(static_cast<std::size_t>(ticked[p])) + " vs " +
                              items.at(static_cast<std::size_t>(ticked[q])),
                          numerics::CrossCorrelation(dat[p], dat[q], ND, L));
    }
    return r;
}

// ---------------------------------------------------------------- CSV table

std::optional<std::pair<std::size_t, std::size_t>> VisibleRange(const std::vector<double>& x, double lower,
                                                                double upper) {
    std::optional<std::pair<std::size_t, std::size_t>> r;
    for (std::size_t i = 0; i < x.size(); ++i) {
        // The negated test also drops NaN, so a point that cannot be drawn never opens or closes
        // the range.
        if (!(x[i] >= lower && x[i] <= upper)) continue;
        // The first point inside opens the range and each later point inside moves its end; points
        // between the two are not checked again.
        if (!r)
            r.emplace(i, i);
        else
            r->second = i;
    }
    return r;
}

std::vector<std::string> CsvLines(const std::string& method, const std::string& leftTitle,
                                  const std::string& inputFile, const std::string& bottomTitle,
                                  const std::vector<ResultCurve>& curves, std::size_t first,
                                  std::size_t last) {
    std::vector<std::string> lines;
    lines.push_back(method + " " + leftTitle + " for " + inputFile);
    std::string head = bottomTitle;
    for (const ResultCurve& c : curves)
        head += "," + c.Title;
    lines.push_back(std::move(head));
    if (curves.empty()) return lines;
    const std::vector<double>& x0 = curves.front().X;
    // Rows follow curve 0's x; a first above last, as with (1, 0), yields only the two heading
    // lines.
    for (std::size_t i = first; i <= last && i < x0.size(); ++i) {
        std::string line = Number(x0[i]);
        for (const ResultCurve& c : curves) {
            line += ',';
            // A curve shorter than curve 0 still gets its comma, so the columns stay aligned.
            if (i < c.Y.size()) line += Number(c.Y[i]);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

void WriteCsv(const std::string& path, const std::vector<std::string>& lines) {
    // The lines are written through the callback into the replacement file.
    core::ReplaceFileContents(path, [&](std::ostream& o) {
        for (const std::string& l : lines)
            o << core::Utf8ToCp932(l) << "\r\n";
    });
}

std::string CsvFileName(const std::string& chosen) {
    return core::ChangeFileExt(chosen, ".csv");
}

std::string ImageBaseName(const std::string& inputFile) {
    // The empty extension strips the input's extension, so "run.sdf" becomes "run-Spectral".
    return core::ChangeFileExt(inputFile, "") + "-Spectral";
}

} // namespace spectrum
