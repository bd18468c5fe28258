/*
 * Caches FFTW plans by transform length and runs complex and real transforms with them. The FFTW
 * functions are loaded on first use through Fftw(). Each FftPlanSet makes its plans lazily under
 * one process-wide planner mutex, and destroys them under that same mutex. A set keeps one plan
 * per transform kind and per alignment of the caller's arrays. FftPlansFor hands out shared sets
 * from a most-recent-first list of at most eight lengths, so a set dropped from the list lives on
 * until its last holder releases it.
 */
#include "analysis/numerics/FftPlans.h"

#include <fftw3.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>

#include "core/Errors.h"
#include "core/LateLibrary.h"

namespace numerics {

// AsFftw reinterprets TComplex pointers as fftw_complex (two doubles, re then im), which is only
// sound while the sizes agree.
static_assert(sizeof(TComplex) == sizeof(fftw_complex), "TComplex must match fftw_complex");

namespace {

// FFTW, loaded with the first transform.
struct FftwFunctions {
    CORE_LATE_FUNCTION(FFTW3_SONAME, fftw_alignment_of);
    CORE_LATE_FUNCTION(FFTW3_SONAME, fftw_alloc_complex);
    CORE_LATE_FUNCTION(FFTW3_SONAME, fftw_alloc_real);
    CORE_LATE_FUNCTION(FFTW3_SONAME, fftw_destroy_plan);
    CORE_LATE_FUNCTION(FFTW3_SONAME, fftw_execute_dft);
    CORE_LATE_FUNCTION(FFTW3_SONAME, fftw_execute_dft_c2r);
    CORE_LATE_FUNCTION(FFTW3_SONAME, fftw_execute_dft_r2c);
    CORE_LATE_FUNCTION(FFTW3_SONAME, fftw_free);
    CORE_LATE_FUNCTION(FFTW3_SONAME, fftw_plan_dft_1d);
    CORE_LATE_FUNCTION(FFTW3_SONAME, fftw_plan_dft_c2r_1d);
    CORE_LATE_FUNCTION(FFTW3_SONAME, fftw_plan_dft_r2c_1d);
};
const FftwFunctions& Fftw() {
    static const FftwFunctions functions;
    return functions;
}

// Guards FFTW's planner (plan creation and destruction), which is not thread-safe.
// Never destroyed, so that plan sets freed at exit can still take it.
std::mutex& PlannerMutex() {
    static auto* m = new std::mutex;
    return *m;
}

fftw_complex* AsFftw(TComplex* p) {
    return reinterpret_cast<fftw_complex*>(p);
}

// fftw_alignment_of gives 0 when p has the same SIMD alignment as fftw_malloc storage. A plan made
// without FFTW_UNALIGNED may only run on arrays with that alignment, so any other array selects
// the unaligned plan.
bool Aligned(const void* p) {
    return Fftw().fftw_alignment_of(static_cast<double*>(const_cast<void*>(p))) == 0;
}

constexpr std::size_t kCachedLengths = 8;

struct Cache {
    std::mutex mutex;
    std::deque<std::shared_ptr<const FftPlanSet>> recent; // most recent first
};

Cache& TheCache() {
    static Cache c;
    return c;
}

} // namespace

FftPlanSet::FftPlanSet(int n) : n_(n) {
    if (n < 1) throw core::RangeError("Fourier transform length must be at least 1");
}

FftPlanSet::~FftPlanSet() {
    std::lock_guard lock(PlannerMutex());
    for (auto& byAlignment : plans_)
        for (void* p : byAlignment)
            if (p) Fftw().fftw_destroy_plan(static_cast<fftw_plan>(p));
}

void* FftPlanSet::PlanFor(Kind kind, bool aligned) const {
    std::lock_guard lock(PlannerMutex());
    // slot refers into the mutable plans_ array. Because it is checked and filled while the
    // planner mutex is held, concurrent const callers create each plan only once.
    void*& slot = plans_[kind][aligned ? 1 : 0];
    if (slot) return slot;
    // Plan on scratch arrays from fftw_malloc (SIMD-aligned); FFTW_ESTIMATE never
    // writes them, but the arrays must exist for the planner to inspect.
    const unsigned flags = FFTW_ESTIMATE | (aligned ? 0u : FFTW_UNALIGNED);
    // A real series of length n has n/2 + 1 distinct bins: n = 8 gives 5, and n = 7 gives 4.
    const std::size_t bins = static_cast<std::size_t>(n_) / 2 + 1;
    fftw_plan plan = nullptr;
    switch (kind) {
    case kForward:
    case kInverse: {
        auto* buf = Fftw().fftw_alloc_complex(static_cast<std::size_t>(n_));
        plan = Fftw().fftw_plan_dft_1d(n_, buf, buf, kind == kForward ? FFTW_FORWARD : FFTW_BACKWARD, flags);
        Fftw().fftw_free(buf);
        break;
    }
    case kRealForward: {
        auto* in = Fftw().fftw_alloc_real(static_cast<std::size_t>(n_));
        auto* out = Fftw().fftw_alloc_complex(bins);
        plan = Fftw().fftw_plan_dft_r2c_1d(n_, in, out, flags);
        Fftw().fftw_free(in);
        Fftw().fftw_free(out);
        break;
    }
    case kRealInverse: {
        auto* in = Fftw().fftw_alloc_complex(bins);
        auto* out = Fftw().fftw_alloc_real(static_cast<std::size_t>(n_));
        plan = Fftw().fftw_plan_dft_c2r_1d(n_, in, out, flags);
        Fftw().fftw_free(in);
        Fftw().fftw_free(out);
        break;
    }
    case kKinds:
        break;
    }
    // When planning fails, slot stays null, so the next call for that kind and alignment tries to
    // plan again.
    if (!plan) throw core::Error("FFTW could not plan a transform of length " + std::to_string(n_));
    slot = plan;
    return slot;
}

void FftPlanSet::MakeComplexPlans() const {
    PlanFor(kForward, true);
    PlanFor(kInverse, true);
}

void FftPlanSet::Complex(TComplex* data, bool inverse) const {
    // Alignment is tested on every call, so one set serves both aligned and unaligned arrays with
    // separate plans.
    auto plan = static_cast<fftw_plan>(PlanFor(inverse ? kInverse : kForward, Aligned(data)));
    Fftw().fftw_execute_dft(plan, AsFftw(data), AsFftw(data));
}

void FftPlanSet::RealForward(const double* in, TComplex* out) const {
    // Both arrays must be aligned to use the aligned plan; if either one is not, the
    // FFTW_UNALIGNED plan runs.
    auto plan = static_cast<fftw_plan>(PlanFor(kRealForward, Aligned(in) && Aligned(out)));
    // r2c plans of one dimension preserve their input.
    Fftw().fftw_execute_dft_r2c(plan, const_cast<double*>(in), AsFftw(out));
}

void FftPlanSet::RealInverse(TComplex* in, double* out) const {
    auto plan = static_cast<fftw_plan>(PlanFor(kRealInverse, Aligned(in) && Aligned(out)));
    Fftw().fftw_execute_dft_c2r(plan, AsFftw(in), out);
}

std::shared_ptr<const FftPlanSet> FftPlansFor(int n) {
    if (n < 1) throw core::RangeError("Fourier transform length must be at least 1");
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    // A linear search is enough, since the list never holds more than kCachedLengths entries.
    auto it = std::find_if(cache.recent.begin(), cache.recent.end(),
                           [n](const auto& set) { return set->Length() == n; });
    std::shared_ptr<const FftPlanSet> set;
    if (it != cache.recent.end()) {
        set = *it;
        // A hit at the front is already most recent, so the list is left as it is.
        if (it == cache.recent.begin()) return set;
        cache.recent.erase(it);
    } else {
        set = std::make_shared<const FftPlanSet>(n);
    }
    cache.recent.push_front(set);
    // Evicting only drops the cache's reference. Asking for a ninth distinct length removes the
    // least recently requested set, and callers still holding that set keep it alive.
    if (cache.recent.size() > kCachedLengths) cache.recent.pop_back();
    return set;
}

std::vector<int> CachedFftLengths() {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    std::vector<int> lengths;
    for (const auto& set : cache.recent)
        lengths.push_back(set->Length());
    return lengths;
}

} // namespace numerics
