#include "core/HeaderRead.h"

#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/QuotedText.h"
#include "core/TimeUnits.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

namespace core {

bool CheckHeaderRead(Prompter& prompt, const std::string& FL, const ReadingFile& file, const HeaderRead& h) {
    const auto damaged = [&](const std::string& what) {
        throw FormatError("ファイルが壊れています（" + what + "）。\n" + FL);
    };
    const auto channel = [&](int i) {
        return "チャンネル" + std::to_string(i + 1) + "「" + PrintableUtf8(h.ChItem[i]) + "」";
    };
    // A value of NaN draws nothing and one of infinity makes every value so.
    for (int i = 0; i < h.channels; ++i)
        for (const auto& [name, v] : {std::pair{"係数A", h.A[i]}, std::pair{"係数B", h.B[i]}})
            if (!std::isfinite(v))
                damaged(channel(i) + "の" + name +
                        (std::isnan(v) ? "が数値ではありません：" : "が無限大です：") + FormatGeneral(v, 7));
    if (h.DT <= 0)
        damaged("サンプリング間隔が0以下です：" + std::to_string(h.DT) + " " +
                TimeUnitAt(h.SampInterUnit).item);
    // 0 is the interval of a one-burst file, and of bursts recorded back to back.
    if (h.BurstInterval < 0)
        damaged("バースト間隔が負です：" + std::to_string(h.BurstInterval) + " " +
                TimeUnitAt(h.BurstInterUnit).item);
    // A channel whose A is 0 holds B alone: a writer may leave a channel so,
    // but its samples cannot say what was measured.
    std::vector<int> zero;
    for (int i = 0; i < h.channels; ++i)
        if (h.A[i] == 0) zero.push_back(i);
    if (zero.empty()) return true;
    // The files whose channels of A = 0 the user accepted, each in the
    // version then read (work over many files reads each more than once).
    static std::mutex m;
    static std::vector<std::pair<std::string, FileStamp>> accepted;
    const std::pair<std::string, FileStamp> version{FL, file.Stamp()};
    {
        std::lock_guard lock(m);
        if (std::find(accepted.begin(), accepted.end(), version) != accepted.end()) return true;
    }
    constexpr std::size_t kNamed = 3;
    std::string named;
    for (std::size_t k = 0; k < zero.size() && k < kNamed; ++k)
        named += (k > 0 ? "、" : "") + channel(zero[k]);
    if (zero.size() > kNamed) named += "ほか" + std::to_string(zero.size() - kNamed) + "チャンネル";
    const std::string question = named + "の係数Aが0です。このチャンネルの値はすべて係数Bの値になります。\n" +
                                 "このまま読み込みますか。";
    if (prompt.MessageDlg(NamingFile(question, FL), MsgType::Warning, Buttons::YesNo) != mrYes) return false;
    std::lock_guard lock(m);
    accepted.push_back(version);
    return true;
}

} // namespace core
