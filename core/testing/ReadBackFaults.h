#pragma once
// Faults between a save's commit and its read-back: the output removed,
// emptied or made unreadable by another hand right after it was put in
// place (core::SetBeforeReadBack). A run under each fault must say that it
// could not read the output back, with the reason and the file, and claim
// nothing of what the file holds: no count of bursts, no words of success,
// no offer to open it.
#include "core/Committed.h"
#include "core/Errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace testfiles {

struct ReadBackFault {
    const char* name;
    std::function<void(const std::string& placed)> apply;
    std::string reason; // the words the read-back gives for it
};

inline std::vector<ReadBackFault> ReadBackFaults() {
    namespace fs = std::filesystem;
    std::vector<ReadBackFault> faults = {
        {"removed", [](const std::string& p) { fs::remove(p); }, core::SystemErrorText(ENOENT)},
        {"emptied", [](const std::string& p) { fs::resize_file(p, 0); }, "ファイルが空です。"},
    };
    if (::geteuid() != 0) {
        faults.push_back({"made unreadable (mode 000)",
                          [](const std::string& p) { fs::permissions(p, fs::perms::none); },
                          core::SystemErrorText(EACCES)});
    } else {
        // Permission bits do not stop root: a link to itself does.
        faults.push_back({"replaced by a link to itself",
                          [](const std::string& p) {
                              fs::remove(p);
                              fs::create_symlink(fs::path(p).filename(), p);
                          },
                          core::SystemErrorText(ELOOP)});
    }
    return faults;
}

// The fault applied to every output put in place while it lives, or with
// `onlyAt` to that file alone (a run that also writes its own input).
class FaultBeforeReadBack {
  public:
    explicit FaultBeforeReadBack(const ReadBackFault& f, const std::string& onlyAt = {}) {
        namespace fs = std::filesystem;
        const std::string only = onlyAt.empty() ? onlyAt : fs::path(onlyAt).lexically_normal().string();
        core::SetBeforeReadBack([apply = f.apply, only](const std::string& placed) {
            if (only.empty() || fs::path(placed).lexically_normal().string() == only) apply(placed);
        });
    }
    ~FaultBeforeReadBack() { core::SetBeforeReadBack({}); }
    FaultBeforeReadBack(const FaultBeforeReadBack&) = delete;
    FaultBeforeReadBack& operator=(const FaultBeforeReadBack&) = delete;
};

// Undoes what a fault left at `output` (a mode 000 file, a link loop), so
// that the test's folder can go.
inline void ClearFault(const std::string& output) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_symlink(output, ec)) fs::remove(output, ec);
    if (fs::exists(output, ec)) fs::permissions(output, fs::perms::owner_all, ec);
}

// Some text in `said` says that `output` could not be read back, with
// `reason`, naming it; none claims what it holds or offers it.
inline ::testing::AssertionResult TellsItCouldNotReadBack(const std::vector<std::string>& said,
                                                          const std::string& output,
                                                          const std::string& reason) {
    std::string all;
    for (const auto& s : said)
        all += s + "\n";
    bool told = false;
    for (const auto& s : said) {
        const auto at = s.find("保存した出力ファイルを読み直せませんでした");
        if (at == std::string::npos) continue;
        const std::string rest = s.substr(at);
        if (rest.find(reason + "\n" + output) != std::string::npos) told = true;
    }
    if (!told)
        return ::testing::AssertionFailure()
               << "not told unread with \"" << reason << "\" and " << output << "\n  said: " << all;
    for (const char* claim : {"を保存しました", "サンプルを保存し", "に変換しました", "初めの0", "正常",
                              "ファイルを見ますか", "開きますか"})
        if (all.find(claim) != std::string::npos)
            return ::testing::AssertionFailure() << "claims \"" << claim << "\"\n  said: " << all;
    return ::testing::AssertionSuccess();
}

} // namespace testfiles
