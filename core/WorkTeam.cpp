#include "core/WorkTeam.h"

#include <algorithm>

namespace core {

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
    }
    wake_.notify_all();
    for (auto& t : threads_)
        t.join();
}

void WorkTeam::Run(const std::function<void(unsigned)>& task) {
    {
        std::lock_guard<std::mutex> lock(m_);
        task_ = &task;
        busy_ = static_cast<unsigned>(threads_.size());
        ++round_;
    }
    wake_.notify_all();
    task(0);
    std::unique_lock<std::mutex> lock(m_);
    done_.wait(lock, [this] { return busy_ == 0; });
    task_ = nullptr;
}

void WorkTeam::Serve(unsigned member) {
    uint64_t seen = 0;
    for (;;) {
        const std::function<void(unsigned)>* task = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_);
            wake_.wait(lock, [&] { return stop_ || round_ != seen; });
            if (stop_) return;
            seen = round_;
            task = task_;
        }
        (*task)(member);
        std::lock_guard<std::mutex> lock(m_);
        if (--busy_ == 0) done_.notify_one();
    }
}

unsigned WorkTeam::MembersHere(unsigned most) {
    const unsigned here = std::thread::hardware_concurrency();
    return std::clamp(here, 1u, std::max(most, 1u));
}

} // namespace core
