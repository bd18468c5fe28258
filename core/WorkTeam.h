#pragma once
// A few threads that run one task together, the caller taking part: for
// work cut into independent pieces (a text block's lines, say) where each
// member takes the next piece until none is left.
#include <condition_variable>
#include <cstdint>
#include <functional>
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

  private:
    void Serve(unsigned member);

    std::mutex m_;
    std::condition_variable wake_, done_;
    const std::function<void(unsigned)>* task_ = nullptr;
    uint64_t round_ = 0;
    unsigned busy_ = 0;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

} // namespace core
