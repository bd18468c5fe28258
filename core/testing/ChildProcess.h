#pragma once
// Faults that a save must survive, staged in a forked child so that the test
// process itself goes on: a full disk (a file-size limit, which needs no
// privileges: writes beyond it fail with EFBIG) and a kill at a chosen point.
#include "core/Progress.h"

#include <csignal>
#include <cstdint>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testfiles {

struct ChildEnd {
    bool exited = false;
    int code = -1;  // exit code when exited
    int signal = 0; // the signal that ended it otherwise
};

// Runs body in a child; its return value is the child's exit code. With
// fileSizeLimit >= 0 no file the child writes may grow beyond that many
// bytes (SIGXFSZ ignored, so the write fails as on a full disk).
inline ChildEnd RunInChild(const std::function<int()>& body, int64_t fileSizeLimit = -1) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (fileSizeLimit >= 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit r{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &r);
        }
        int code = 99;
        try {
            code = body();
        } catch (...) {
            code = 98;
        }
        ::_exit(code);
    }
    ChildEnd end;
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return end;
    if (WIFEXITED(status)) {
        end.exited = true;
        end.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        end.signal = WTERMSIG(status);
    }
    return end;
}

// A progress sink that kills its own process at its n-th bar position (from
// 1): a save killed part way.
class KillingProgress : public core::NullProgress {
  public:
    explicit KillingProgress(int n) : n_(n) {}
    void BarPosition(int) override {
        if (++calls_ >= n_) ::raise(SIGKILL);
    }

  private:
    int n_;
    int calls_ = 0;
};

} // namespace testfiles
