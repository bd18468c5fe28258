#pragma once
// A few threads that run one task together, the caller taking part: for
// work cut into independent pieces (a text block's lines, say) where each
// member takes the next piece until none is left.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace core {

class WorkTeam {
  public:
    // members counts the caller: a team of 1 starts no thread.
    explicit WorkTeam(unsigned members);
    ~WorkTeam();
    WorkTeam(const WorkTeam&) = delete;
    WorkTeam& operator=(const WorkTeam&) = delete;

    unsigned Members() const { return static_cast<unsigned>(threads_.size()) + 1; }
    // Runs task(member) on every member (0 on the caller) and returns when
    // all have returned. The task must not throw.
    void Run(const std::function<void(unsigned)>& task);

    // Members for work on this machine: its hardware threads, at most `most`.
    static unsigned MembersHere(unsigned most);

    // A team of `members` asked for: the one kept by Keep when it was made
    // for as many, else a new one. Starting threads costs far more than a
    // short task on a virtual machine, so a process reading file after
    // file keeps one team.
    static std::unique_ptr<WorkTeam> Take(unsigned members);
    // Keeps the team for the next Take (one at a time: another kept before
    // is let go). Its threads sleep until then.
    static void Keep(std::unique_ptr<WorkTeam> team, unsigned members);

    // Waits under `lock` until `changes` is no longer `seen`, or a while:
    // spinning some tens of microseconds with the lock released (work
    // handed over often comes sooner than a sleeping thread wakes), then
    // sleeping on `wake`, which whoever changes `changes` under the lock
    // notifies. May return early: the caller checks what it waits for.
    static void AwaitChange(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                            const std::atomic<uint64_t>& changes, uint64_t seen);

    // How long a member spins before it sleeps (0: it sleeps at once), for
    // every team; tests try both ways.
    static constexpr std::chrono::microseconds kSpin{50};
    static void SetSpin(std::chrono::microseconds spin);

  private:
    void Serve(unsigned member);
    // Spins until done() or `shorter` halvings of the spin time are over;
    // done() at the end.
    template <typename Done> static bool SpinUntil(Done&& done, unsigned shorter = 0) {
        if (done()) return true;
        const auto spin = std::chrono::microseconds(spinMicros_.load(std::memory_order_relaxed) >> shorter);
        if (spin.count() <= 0) return false;
        const auto until = std::chrono::steady_clock::now() + spin;
        for (unsigned k = 1;; ++k) {
            Pause();
            if (done()) return true;
            if ((k & 15) == 0 && std::chrono::steady_clock::now() >= until) return done();
        }
    }
    static void Pause();
    static std::atomic<int> spinMicros_;

    // Members waiting for a round or the caller waiting for the members
    // sleep on a condition under m_ only after spinning; each side wakes
    // the other only when it sleeps (the counts are read after the
    // change they wait for, both sequentially consistent).
    std::mutex m_;
    std::condition_variable wake_, done_;
    const std::function<void(unsigned)>* task_ = nullptr;
    std::atomic<uint64_t> round_{0};
    std::atomic<unsigned> busy_{0};
    std::atomic<unsigned> sleepers_{0};
    std::atomic<bool> callerSleeps_{false};
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

} // namespace core
