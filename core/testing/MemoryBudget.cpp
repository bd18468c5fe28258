/*
 * Replaces the global operator new and delete so that every allocation is counted in gHeld by its
 * usable size. While a MemoryBudget lives, gLimit caps the held bytes, and an allocation past it
 * is freed and throws std::bad_alloc. gStart and gPeak track the highest held bytes above the
 * level at the budget's start. Builds without AddressSanitizer also lower RLIMIT_AS, which the
 * destructor restores.
 */
#include "core/testing/MemoryBudget.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define SUITE_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SUITE_UNDER_ASAN 1
#endif
#endif

namespace {

std::atomic<long long> gHeld{0};   // bytes held through operator new
std::atomic<long long> gLimit{-1}; // held bytes allowed; -1: no budget
std::atomic<long long> gStart{0};
std::atomic<long long> gPeak{0};

void* Allocate(std::size_t n) {
    // A zero-byte request takes one byte, so a null return can only mean malloc failed.
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    // Counts the usable size rather than n, so Release, which has only the pointer, subtracts
    // exactly what was added.
    const long long size = static_cast<long long>(malloc_usable_size(p));
    const long long held = gHeld.fetch_add(size) + size;
    const long long limit = gLimit.load();
    if (limit >= 0) {
        // The count is rolled back before the throw, so a refused allocation leaves gHeld as it
        // was.
        if (held > limit) {
            gHeld.fetch_sub(size);
            std::free(p);
            throw std::bad_alloc();
        }
        long long peak = gPeak.load();
        // A failed compare_exchange_weak reloads peak, so the loop ends once the stored peak is at
        // least this rise. For example, a start of 1000 and 1500 held store 500.
        while (held - gStart.load() > peak && !gPeak.compare_exchange_weak(peak, held - gStart.load())) {
        }
    }
    return p;
}

void Release(void* p) noexcept {
    if (!p) return;
    gHeld.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
    std::free(p);
}

#ifndef SUITE_UNDER_ASAN
// Address space in use now, from /proc/self/statm (pages). AddressSanitizer
// reserves terabytes of it, so its builds go without.
long long AddressSpace() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    long long pages = -1;
    if (std::fscanf(f, "%lld", &pages) != 1) pages = -1;
    std::fclose(f);
    return pages < 0 ? -1 : pages * ::sysconf(_SC_PAGESIZE);
}
#endif

} // namespace

void* operator new(std::size_t n) {
    return Allocate(n);
}
void* operator new[](std::size_t n) {
    return Allocate(n);
}
// The nothrow forms turn the refusal into a null return.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    Release(p);
}

namespace testfiles {

MemoryBudget::MemoryBudget(std::size_t bytes) {
    gStart = gHeld.load();
    gPeak = 0;
    // The budget adds to what is already held: with 2 MB held and a 1 MB budget, allocations fail
    // past 3 MB.
    gLimit = gHeld.load() + static_cast<long long>(bytes);
#ifndef SUITE_UNDER_ASAN
    const long long used = AddressSpace();
    if (used > 0 && ::getrlimit(RLIMIT_AS, &old_) == 0) {
        rlimit lower = old_;
        const rlim_t want =
            static_cast<rlim_t>(used) + bytes + (64u << 20); // room for the test's own stack and code
        // Only ever lowers the limit. An existing limit already below the wanted one stays, and
        // rlimitSet_ stays false.
        if (old_.rlim_cur == RLIM_INFINITY || want < old_.rlim_cur) {
            lower.rlim_cur = want;
            rlimitSet_ = ::setrlimit(RLIMIT_AS, &lower) == 0;
        }
    }
#endif
}

MemoryBudget::~MemoryBudget() {
    // With -1 the check in Allocate is off again.
    gLimit = -1;
    if (rlimitSet_) ::setrlimit(RLIMIT_AS, &old_);
}

std::size_t MemoryBudget::Peak() const {
    return static_cast<std::size_t>(gPeak.load());
}

} // namespace testfiles
