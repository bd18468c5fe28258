#pragma once
// A writer's end message held against its output as it stands on disk. A
// table of writers × {whole, stopped or cut, nothing written} puts an older
// file at the output's name (PutOlderOutput), runs each writer, reads the
// output back (SeriesOnDisk, MemoDataOnDisk) and checks every text the run
// showed with TellsWhatIsOnDisk: the bursts, the padded samples and
// "replaced" of each claim naming the output are those of the file, and
// where nothing was put in place the older file is there byte for byte.
// A new writer is one more row: its runner and how its output is read.
#include "core/SDFdata.h"
#include "core/testing/TestFiles.h"
#include "core/workbook/Workbook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

namespace testfiles {

inline constexpr const char* kOlderOutput = "an older output of this name\n";

inline void PutOlderOutput(const std::string& output, const std::string& bytes = kOlderOutput) {
    WriteAll(output, bytes);
}

// What an output holds, read without the writer's report.
struct OnDisk {
    bool placed = false;         // the name holds other bytes than the older file's
    int64_t bursts = 0;          // whole bursts
    int64_t burstSamples = 0;    // samples of a burst
    int64_t trailingMissing = 0; // samples at the end of the last burst missing in every channel
};

// An SDF or TSD output (by its extension); `olderBytes` what was put at the
// name before the run (empty: nothing was).
inline OnDisk SeriesOnDisk(const std::string& output, const std::string& olderBytes) {
    OnDisk d;
    if (!std::filesystem::exists(output)) return d;
    if (!olderBytes.empty() && ReadAll(output) == olderBytes) return d;
    d.placed = true;
    core::SDFdata r;
    if (!r.ExecLoadHeader(output)) return d;
    r.SDFfile = output;
    const bool sdf = r.isFileKind == core::flkdSDF;
    d.burstSamples = r.NS;
    d.bursts = sdf ? r.BurstsInFile() : r.TSDBurstsHeld();
    if (d.bursts <= 0 || r.NS <= 0) return d;
    r.ReserveMemArea();
    const int last = static_cast<int>(d.bursts - 1);
    if (!(sdf ? r.LoadSDFData(last) : r.LoadTSDData(last))) return d;
    for (int64_t s = r.NS - 1; s >= 0; --s) {
        bool missing = true;
        for (int c = 0; c < r.Nch && missing; ++c)
            missing = r.DataInt[static_cast<std::size_t>(c)][static_cast<std::size_t>(s)] == core::ErrCode;
        if (!missing) break;
        ++d.trailingMissing;
    }
    return d;
}

// A memo-and-data workbook: the "data" sheet's rows from `firstRow` (3, or
// 2 with the units in the item row), `burstSamples` rows a burst.
inline OnDisk MemoDataOnDisk(const std::string& output, const std::string& olderBytes, int firstRow,
                             int64_t burstSamples) {
    OnDisk d;
    if (!std::filesystem::exists(output)) return d;
    if (!olderBytes.empty() && ReadAll(output) == olderBytes) return d;
    d.placed = true;
    d.burstSamples = burstSamples;
    auto book = workbook::OpenWorkbook(output);
    const auto& names = book->SheetNames();
    const auto data = std::find(names.begin(), names.end(), "data");
    if (data == names.end()) return d;
    const workbook::SheetData sheet = book->ReadSheet(static_cast<int>(data - names.begin()));
    int64_t rows = 0, lastValueRow = firstRow - 1;
    for (const auto& cell : sheet.present) {
        const int row = sheet.firstRow + cell.r;
        if (row < firstRow) continue;
        if (sheet.firstCol + cell.c == 1)
            rows = std::max<int64_t>(rows, row - firstRow + 1);
        else
            lastValueRow = std::max<int64_t>(lastValueRow, row);
    }
    if (rows == 0 || burstSamples <= 0) return d;
    d.bursts = (rows + burstSamples - 1) / burstSamples;
    d.trailingMissing = firstRow + rows - 1 - lastValueRow + (d.bursts * burstSamples - rows);
    return d;
}

// Every text in `said` that tells what the output named `output` holds (in
// the words of core::SourceOutputText) says what `disk` holds, and one does
// where the output was placed; "replaced" exactly when an older file was
// there (`olderBytes` not empty); where nothing was placed, that nothing was
// saved, and the older file is there byte for byte.
inline ::testing::AssertionResult TellsWhatIsOnDisk(const std::vector<std::string>& said,
                                                    const std::string& output, const std::string& olderBytes,
                                                    const OnDisk& disk) {
    const bool olderWasThere = !olderBytes.empty();
    std::string all;
    for (const auto& s : said)
        all += s + "\n";
    auto fail = [&](const std::string& why) {
        return ::testing::AssertionFailure()
               << why << "\n  said: " << all
               << "  on disk: " << (disk.placed ? "placed, " : "nothing placed, ") << disk.bursts
               << " bursts of " << disk.burstSamples << " samples, " << disk.trailingMissing
               << " missing at the end";
    };
    // One claim: its words, whether it says "replaced", and the file it names.
    static const std::regex claim("(出力ファイル(に|には|は)[^\n]*?)(（同名の以前のファイル(を置き換えました|"
                                  "はそのままです)）)?。\n([^\n]*)");
    int told = 0;
    for (auto it = std::sregex_iterator(all.begin(), all.end(), claim); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        if (m[5].str() != output) continue;
        const std::string words = m[1].str();
        if (words.find("保存します") != std::string::npos || words.find("とします") != std::string::npos)
            continue; // a plan told before the work, not its end
        ++told;
        const bool nothing = words.find("保存していません") != std::string::npos;
        if (nothing != !disk.placed)
            return fail(nothing ? "told nothing saved, but the output was placed"
                                : "told saved, but nothing was placed");
        if (nothing) {
            if (olderWasThere != (m[4].str() == "はそのままです")) return fail("the older file told wrong");
            continue;
        }
        if ((m[4].str() == "を置き換えました") != olderWasThere) return fail("\"replaced\" told wrong");
        std::smatch n;
        int64_t bursts = -1, samples = -1, kept = -1;
        if (std::regex_search(words, n, std::regex("^出力ファイルに([0-9]+)バーストを保存しました$")) ||
            std::regex_search(words, n,
                              std::regex("^出力ファイルには[0-9]+バーストのうち初めの([0-9]+)バースト")))
            bursts = std::stoll(n[1]);
        else if (std::regex_search(words, n, std::regex("^出力ファイルには([0-9]+)バーストを保存しました")))
            bursts = std::stoll(n[1]);
        if (std::regex_search(words, n, std::regex("([0-9]+)サンプルのうち初めの([0-9]+)サンプル"))) {
            samples = std::stoll(n[1]);
            kept = std::stoll(n[2]);
            if (std::regex_search(words, n, std::regex("^出力ファイルには[0-9]+サンプルのうち"))) bursts = 1;
        }
        if (std::regex_search(words, n, std::regex("([0-9]+)バースト目は"))) {
            if (std::stoll(n[1]) != bursts) return fail("the padded burst is not the last one told");
        }
        if (bursts != disk.bursts) return fail("bursts told unlike those on disk");
        if (kept < 0) {
            // Told whole: the file does not end in samples the writer made missing
            // unless its source had them (not told, not checked).
            continue;
        }
        if (samples != disk.burstSamples) return fail("samples of a burst told unlike those on disk");
        if (kept >= samples || disk.trailingMissing == 0 || samples - disk.trailingMissing > kept)
            return fail("padded samples told unlike those on disk");
    }
    // A refusal before any output was named need not speak of one; an
    // output put in place is always told.
    if (told == 0 && disk.placed) return fail("no message tells what the output holds, naming it");
    if (!disk.placed && olderWasThere && ReadAll(output) != olderBytes)
        return fail("the older file changed although nothing was placed");
    return ::testing::AssertionSuccess();
}

} // namespace testfiles
