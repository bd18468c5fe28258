#include "editor/template/BurstMeans/BurstMeans.h"

#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/NumberText.h"
#include "core/ProgressShown.h"
#include "core/Prompt.h"
#include "core/SDFdata.h"
#include "core/TimeUnits.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace burstmeans {

namespace {

// The reader's own messages, kept to be raised as one error.
std::string ReaderWords(const core::ScriptedPrompter& held, const std::string& input) {
    return held.shown.empty() ? "読めませんでした。\n" + input : held.shown.front().text;
}

} // namespace

std::string OutputFor(const std::string& input) {
    // The input's whole name: "x.sdf" and its text twin "x.tsd" get tables
    // of their own.
    return input + "-means.csv";
}

BurstMeansResult Run(const BurstMeansSettings& settings, const std::string& input,
                     core::ProgressSink& progress) {
    core::ScriptedPrompter held;
    core::SDFdata sdf;
    sdf.SetPrompter(&held);
    if (!sdf.ExecLoadHeader(input)) throw core::FormatError(ReaderWords(held, input));
    sdf.SDFfile = input;

    const int inFile = sdf.BurstsInFile();
    const int last = settings.LastBurst < 0 ? inFile - 1 : settings.LastBurst;
    if (settings.FirstBurst < 0 || last >= inFile || settings.FirstBurst > last)
        throw core::RangeError("バースト " + std::to_string(settings.FirstBurst) + "～" +
                               std::to_string(last) + " はファイルにありません（" + std::to_string(inFile) +
                               " バースト）。\n" + input);
    BurstMeansResult r;
    r.Source = input;
    // Asked for: the given range, or every burst the header announces.
    const int lastAsked = settings.LastBurst < 0 ? sdf.Iteration - 1 : settings.LastBurst;
    r.Announced = lastAsked - settings.FirstBurst + 1;
    r.Held = last - settings.FirstBurst + 1;

    const core::ProgressShown shown(progress, "バースト平均");
    std::ostringstream table;
    table << "burst";
    for (int c = 0; c < sdf.Nch; ++c)
        table << "," << core::Utf8ToCp932(sdf.ChItem[c]); // texts in files are CP932
    table << "\r\n";
    sdf.ReserveMemArea();
    for (int b = settings.FirstBurst; b <= last; ++b) {
        const bool read = sdf.isFileKind == core::flkdTSD ? sdf.LoadTSDData(b) : sdf.LoadSDFData(b);
        if (!read) throw core::FormatError(ReaderWords(held, input));
        table << b;
        for (int c = 0; c < sdf.Nch; ++c) {
            double sum = 0;
            int present = 0;
            for (int s = 0; s < sdf.NS; ++s)
                if (const double v = sdf.Value(c, s); !core::IsMissing(v)) {
                    sum += v;
                    ++present;
                }
            // No sample present: an empty field, not a number.
            table << ",";
            if (present > 0) table << core::FormatGeneral(sum / present, 7);
        }
        table << "\r\n";
        progress.BarPosition(100 * (b - settings.FirstBurst + 1) / (last - settings.FirstBurst + 1));
        if (progress.IsCancelled()) {
            r.Cancelled = true;
            break;
        }
    }
    const std::string text = table.str();
    const std::string output = OutputFor(input);
    core::ReplaceFileContents(output, [&](std::ostream& os) { os << text; });
    // What the table holds is read back from it: a line a burst after its
    // heading; "replaced" is the commit's own.
    const core::Committed placed = core::TakeCommit(output);
    core::SourceReport::OnDisk lines;
    lines.unread = core::UnreadableReason(output);
    if (lines.unread.empty()) {
        std::ifstream in(output, std::ios::binary);
        for (std::string line; std::getline(in, line);)
            ++lines.bursts;
        lines.bursts = std::max<int64_t>(lines.bursts - 1, 0);
    }
    r.Output = output;
    r.Placed(placed, lines);
    return r;
}

} // namespace burstmeans
