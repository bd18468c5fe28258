/*
 * Connects two state-space smoothers to the smoothing service's method table and runs them on a
 * series. Each routine copies its settings from fields of the service, calls the numerics smoother
 * with the service's progress sink, and turns a failed status into an error dialog. On success it
 * builds a multi-line report from the fitted values.
 */
#include "StateSpaceMethods.h"

#include "FixedIntervalSmoother.h"
#include "MethodMenu.h"
#include "NonGaussianSmoother.h"
#include "NumberText.h"

#include <exception>
#include <new>
#include <vector>

namespace smoothing {

namespace {

// Does nothing when no prompter is given, so a run without a user interface fails silently.
void Say(core::Prompter* p, const char* text) {
    if (p) p->MessageDlg(text, core::MsgType::Error, core::Buttons::Ok);
}

std::string G5(double v) {
    return core::FormatGeneral(v, 5);
}

} // namespace

bool FixedIntervalRoutine(SmoothingService& s, int NS, std::span<double> d, std::string& report) {
    numerics::FixedIntervalSettings fs;
    fs.m = s.m_AR;
    fs.SystemNoiseFromFit = s.Methods().Settings.CheckBoxSystemNoiseVar;
    fs.Tau2 = s.Tau2_FIS;
    // R is estimated only when ISW_AR is 0; any other value keeps the given R_AR.
    fs.EstimateR = s.ISW_AR == 0;
    fs.R = s.R_AR;
    // AR fit of the centred series on its own lags 1 .. m; the regression
    // overwrites its target, so it gets a copy.
    const numerics::ArFitter fit = [&s, NS](std::span<const double> c, int m, std::span<double> C,
                                            double& SS) {
        std::vector<double> target(c.begin(), c.end());
        std::vector<double> coef(static_cast<std::size_t>(m) + 3, 0.0);
        uint8_t NCmin = 0;
        if (!s.Methods().LeastSquareRegression(c, 1, m, NS, false, NCmin, coef, target, SS)) return false;
        // Only coef[0..m] is passed on, so C must hold at least m + 1 values.
        std::copy(coef.begin(), coef.begin() + m + 1, C.begin());
        return true;
    };
    numerics::FixedIntervalResult r;
    try {
        r = numerics::FixedIntervalSmoother(d, NS, fs, fit, s.Progress);
    } catch (const std::bad_alloc&) {
        r.Status = numerics::FixedIntervalStatus::Failed;
    }
    // Tested before the generic check because ArFitFailed is also a status other than Done.
    if (r.Status == numerics::FixedIntervalStatus::ArFitFailed) {
        Say(s.Prompter, kArModelError);
        return false;
    }
    if (r.Status != numerics::FixedIntervalStatus::Done) {
        Say(s.Prompter, kFixedIntervalError);
        return false;
    }
    // Written back only on success, and the next run reads Tau2_FIS as its starting Tau2.
    s.Tau2_FIS = r.Tau2;
    s.Sig2_FIS = r.Sig2;
    report = "ARモデルの次数：" + std::to_string(s.m_AR) + "\r\nシステムノイズ分散：" + G5(s.Tau2_FIS) +
             "\r\n観測ノイズ分散の推定値：" + G5(s.Sig2_FIS) + "\r\n残差分散：" + G5(r.Rvar) + "\r\nAIC：" +
             G5(r.AIC);
    return true;
}

bool NonGaussianRoutine(SmoothingService& s, int NS, std::span<double> d, std::string& report,
                        core::Prompter* servicePrompter) {
    numerics::NonGaussianSettings ns;
    ns.SystemNoise = s.NOISEV_NG;
    ns.ObservationNoise = s.NOISEW_NG;
    ns.Tau2 = s.TAU2_NG;
    ns.Bv = s.BV_NG;
    ns.Sig2 = s.SIG2_NG;
    ns.Bw = s.BW_NG;
    ns.Ks = s.ks_NG;
    ns.Delta2 = s.delta2_NG;
    ns.K = s.k_NG;
    numerics::NonGaussianResult r;
    try {
        r = numerics::NonGaussianSmoother(d, NS, ns, s.Progress);
    } catch (const std::bad_alloc&) {
        r.Ok = false;
    }
    if (!r.Ok) {
        // Falls back to the prompter captured at plug time when the service has none.
        Say(s.Prompter ? s.Prompter : servicePrompter, kNonGaussianError);
        return false;
    }
    report = "システムノイズ分散：" + G5(s.TAU2_NG) + "\r\n観測ノイズ分散：" + G5(s.SIG2_NG) +
             "\r\n対数尤度：" + G5(r.FF);
    return true;
}

void PlugStateSpaceSmoothers(SmoothingService& s, core::Prompter* servicePrompter) {
    s.MethodRoutines[methods::smFixedInterval] = FixedIntervalRoutine;
    // The lambda fixes the extra prompter argument so this entry has the same four-argument shape
    // as FixedIntervalRoutine.
    s.MethodRoutines[methods::smNonGaussian] = [servicePrompter](SmoothingService& svc, int NS,
                                                                 std::span<double> d, std::string& report) {
        return NonGaussianRoutine(svc, NS, d, report, servicePrompter);
    };
}

} // namespace smoothing
