/*
 * Implements the fixed-interval and non-Gaussian smoothing routines and plugs them into the
 * service's slots. Both read the settings stored in Params, run their numerics on d in place,
 * treat an out-of-memory error as a failed run, and on failure show a message and return false. On
 * success each one replaces report with its own block instead of appending to it. The non-Gaussian
 * routine falls back to a prompter captured when it is plugged, so its error can appear even
 * without the dialog.
 */
#include "analysis/services/Smoothing/StateSpaceMethods.h"

#include "analysis/numerics/FixedIntervalSmoother.h"
#include "analysis/numerics/NonGaussianSmoother.h"
#include "analysis/services/model/MethodMenu.h"
#include "core/NumberText.h"

#include <exception>
#include <new>
#include <vector>

namespace smoothing {

namespace {

// A null prompter makes every message here silent.
void Say(core::Prompter* p, const char* text) {
    if (p) p->MessageDlg(text, core::MsgType::Error, core::Buttons::Ok);
}

std::string G5(double v) {
    return core::FormatGeneral(v, 5);
}

} // namespace

bool FixedIntervalRoutine(SmoothingService& s, int NS, std::span<double> d, std::string& report) {
    const numerics::FixedIntervalSettings& fs = s.Params.FixedInterval;
    // AR fit of the centred series on its own lags 1 .. m; the regression
    // overwrites its target, so it gets a copy.
    const numerics::ArFitter fit = [&s, NS](std::span<const double> c, int m, std::span<double> C,
                                            double& SS) {
        std::vector<double> target(c.begin(), c.end());
        // Holds m + 3 entries for the regression; only the first m + 1 are copied out, so C must
        // hold at least m + 1.
        std::vector<double> coef(static_cast<std::size_t>(m) + 3, 0.0);
        uint8_t NCmin = 0;
        // Uses the NS of the outer call, not the length of c.
        if (!s.Methods().LeastSquareRegression(c, 1, m, NS, false, NCmin, coef, target, SS)) return false;
        std::copy(coef.begin(), coef.begin() + m + 1, C.begin());
        return true;
    };
    numerics::FixedIntervalResult r;
    try {
        r = numerics::FixedIntervalSmoother(d, NS, fs, fit, s.Progress);
    } catch (const std::bad_alloc&) {
        r.Status = numerics::FixedIntervalStatus::Failed;
    }
    // An AR-fit failure is checked first so it gets its own message before the generic one.
    if (r.Status == numerics::FixedIntervalStatus::ArFitFailed) {
        Say(s.Prompter, kArModelError);
        return false;
    }
    if (r.Status != numerics::FixedIntervalStatus::Done) {
        Say(s.Prompter, kFixedIntervalError);
        return false;
    }
    // LastRun changes only after a successful run.
    s.LastRun.Tau2 = r.Tau2;
    s.LastRun.Sig2 = r.Sig2;
    // Shows the order from the settings and the variances the smoother estimated.
    report = "ARモデルの次数：" + std::to_string(fs.m) + "\r\nシステムノイズ分散：" + G5(r.Tau2) +
             "\r\n観測ノイズ分散の推定値：" + G5(r.Sig2) + "\r\n残差分散：" + G5(r.Rvar) + "\r\nAIC：" +
             G5(r.AIC);
    return true;
}

bool NonGaussianRoutine(SmoothingService& s, int NS, std::span<double> d, std::string& report,
                        core::Prompter* servicePrompter) {
    const numerics::NonGaussianSettings& ns = s.Params.NonGaussian;
    numerics::NonGaussianResult r;
    try {
        r = numerics::NonGaussianSmoother(d, NS, ns, s.Progress);
    } catch (const std::bad_alloc&) {
        r.Ok = false;
    }
    // The dialog's prompter takes precedence; servicePrompter is used only when no dialog is
    // running.
    if (!r.Ok) {
        Say(s.Prompter ? s.Prompter : servicePrompter, kNonGaussianError);
        return false;
    }
    // Shows the variances given in the settings, not estimates, together with the likelihood from
    // the run.
    report = "システムノイズ分散：" + G5(ns.Tau2) + "\r\n観測ノイズ分散：" + G5(ns.Sig2) + "\r\n対数尤度：" +
             G5(r.FF);
    return true;
}

void PlugStateSpaceSmoothers(SmoothingService& s, core::Prompter* servicePrompter) {
    s.MethodRoutines[methods::smFixedInterval] = FixedIntervalRoutine;
    // The captured pointer is stored in the slot, so that prompter must outlive the service's use
    // of the routine.
    s.MethodRoutines[methods::smNonGaussian] = [servicePrompter](SmoothingService& svc, int NS,
                                                                 std::span<double> d, std::string& report) {
        return NonGaussianRoutine(svc, NS, d, report, servicePrompter);
    };
}

} // namespace smoothing
