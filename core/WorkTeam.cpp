#include "core/WorkTeam.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace core {

std::atomic<int> WorkTeam::spinMicros_{static_cast<int>(kSpin.count())};

WorkTeam::WorkTeam(unsigned members) {
    for (unsigned k = 1; k < members; ++k) {
        try {
            threads_.emplace_back([this, k] { Serve(k); });
        } catch (const std::system_error&) {
            break; // no more threads to be had: a smaller team does the same work
        }
    }
}

WorkTeam::~WorkTeam() {
    {
        std::lock_guard<std::mutex> lock(m_);
        stop_ = true;
        ++round_;
    }
    wake_.notify_all();
    for (auto& t : threads_)
        t.join();
}

void WorkTeam::Run(const std::function<void(unsigned)>& task) {
    task_ = &task;
    busy_.store(static_cast<unsigned>(threads_.size()));
    ++round_;
    if (sleepers_.load() > 0) {
        std::lock_guard<std::mutex> lock(m_);
        wake_.notify_all();
    }
    task(0);
    if (!SpinUntil([this] { return busy_.load() == 0; })) {
        std::unique_lock<std::mutex> lock(m_);
        callerSleeps_ = true;
        done_.wait(lock, [this] { return busy_.load() == 0; });
        callerSleeps_ = false;
    }
    task_ = nullptr;
}

void WorkTeam::Serve(unsigned member) {
    uint64_t seen = 0;
    for (;;) {
        if (!SpinUntil([&] { return round_.load() != seen; })) {
            std::unique_lock<std::mutex> lock(m_);
            ++sleepers_;
            wake_.wait(lock, [&] { return round_.load() != seen; });
            --sleepers_;
        }
        if (stop_) return;
        seen = round_.load();
        (*task_)(member);
        if (--busy_ == 0 && callerSleeps_.load()) {
            std::lock_guard<std::mutex> lock(m_);
            done_.notify_one();
        }
    }
}

void WorkTeam::AwaitChange(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                           const std::atomic<uint64_t>& changes, uint64_t seen) {
    if (changes.load() != seen) return;
    // A thread whose waits outlast the spin spins shorter the next time
    // (and longer again when a spin pays): long waits, as when memory is
    // being mapped, would otherwise burn the spin each time and take the
    // processor from those that do the work.
    thread_local unsigned shorter = 0;
    lock.unlock();
    const bool changed = SpinUntil([&] { return changes.load() != seen; }, shorter);
    if (changed && shorter > 0)
        --shorter;
    else if (!changed && shorter < 5)
        ++shorter;
    lock.lock();
    if (!changed && changes.load() == seen) wake.wait(lock);
}

void WorkTeam::SetSpin(std::chrono::microseconds spin) {
    spinMicros_ = static_cast<int>(std::clamp<std::chrono::microseconds::rep>(spin.count(), 0, 10000));
}

void WorkTeam::Pause() {
#if defined(__SSE2__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

unsigned WorkTeam::MembersHere(unsigned most) {
    const unsigned here = std::thread::hardware_concurrency();
    return std::clamp(here, 1u, std::max(most, 1u));
}

namespace {
struct Kept {
    std::mutex lock;
    std::unique_ptr<WorkTeam> team;
    unsigned members = 0;
};
// Never destroyed: a reading object destroyed while the process ends, after
// this file's objects, may still hand its team back. The kept team's
// threads sleep until the process ends them.
Kept& TheKept() {
    static Kept* const kept = new Kept;
    return *kept;
}
} // namespace

std::unique_ptr<WorkTeam> WorkTeam::Take(unsigned members) {
    Kept& kept = TheKept();
    {
        std::lock_guard<std::mutex> lock(kept.lock);
        if (kept.team && kept.members == members) return std::move(kept.team);
    }
    return std::make_unique<WorkTeam>(members);
}

void WorkTeam::Keep(std::unique_ptr<WorkTeam> team, unsigned members) {
    if (!team) return;
    Kept& kept = TheKept();
    std::unique_ptr<WorkTeam> before;
    std::lock_guard<std::mutex> lock(kept.lock);
    before = std::move(kept.team);
    kept.team = std::move(team);
    kept.members = members;
    // `before` is let go (its threads joined) after the lock.
}

} // namespace core
