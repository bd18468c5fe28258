#pragma once
// Shared FFTW plans, one set per transform length.
//
// FFTW's planner is not thread-safe: every plan is made and destroyed under one
// process-wide lock, while executing a plan (new-array interface) needs none,
// so several threads may transform with one set at once. A set is made on the
// first request for its length and kept in a small cache of recent lengths;
// holders keep a set alive through its shared_ptr, so a set leaving the cache
// is never destroyed while in use.
//
// Plans are made with FFTW_ESTIMATE: planning costs microseconds and never
// touches the caller's arrays. Arrays that are not SIMD-aligned (see
// ComplexArray) get a separate plan made with FFTW_UNALIGNED.
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace numerics {

// One complex value; layout-compatible with fftw_complex (re, im).
struct TComplex {
    double Re = 0.0;
    double Im = 0.0;
};

// Allocator giving 64-byte aligned storage, the alignment the fastest plans
// are made for.
template <class T> struct AlignedAllocator {
    using value_type = T;
    static constexpr std::align_val_t alignment{64};
    AlignedAllocator() = default;
    template <class U> AlignedAllocator(const AlignedAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), alignment)); }
    void deallocate(T* p, std::size_t) noexcept { ::operator delete(p, alignment); }
    template <class U> bool operator==(const AlignedAllocator<U>&) const noexcept { return true; }
};

using ComplexArray = std::vector<TComplex, AlignedAllocator<TComplex>>;
using RealArray = std::vector<double, AlignedAllocator<double>>;

// The transforms of one length n (n >= 1). None scales its result.
class FftPlanSet {
  public:
    explicit FftPlanSet(int n);
    ~FftPlanSet();
    FftPlanSet(const FftPlanSet&) = delete;
    FftPlanSet& operator=(const FftPlanSet&) = delete;

    int Length() const { return n_; }

    // Makes the complex plans (forward and inverse, aligned arrays) now
    // rather than on their first use.
    void MakeComplexPlans() const;

    // In place on data[0..n-1]: forward X(k) = sum x(j) e^(-i2pi jk/n), inverse with e^(+i...).
    void Complex(TComplex* data, bool inverse) const;
    // Real series in[0..n-1] to the bins out[0..n/2] (out holds n/2 + 1 values).
    void RealForward(const double* in, TComplex* out) const;
    // Bins in[0..n/2] of a real series back to out[0..n-1] (n times the series);
    // destroys in.
    void RealInverse(TComplex* in, double* out) const;

  private:
    enum Kind { kForward, kInverse, kRealForward, kRealInverse, kKinds };
    void* PlanFor(Kind kind, bool aligned) const;

    int n_;
    // Plans (fftw_plan) by kind and [unaligned, aligned]; made on first use.
    mutable void* plans_[kKinds][2] = {};
};

// The plan set for length n, from the cache of recent lengths.
std::shared_ptr<const FftPlanSet> FftPlansFor(int n);

// Lengths the cache keeps, most recent first (for tests).
std::vector<int> CachedFftLengths();

} // namespace numerics
