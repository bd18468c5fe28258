// Any bytes as an SDF file converted to TSD as the editor does, then the
// TSD read back: what the converter writes must read back to the same
// header and values (to the 7 digits the text holds), or the converter must
// refuse to write it.
#include "fuzz/FuzzInput.h"

#include "core/Cp932.h"
#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/SDFdata.h"
#include "editor/main/BinaryFiles/BinaryFiles.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

std::string Normalised(const std::string& utf8, bool lineBreaks) {
    std::string s = core::Cp932ToUtf8(core::Utf8ToCp932(utf8));
    if (!lineBreaks) return s;
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
        out += s[i] == '\n' ? '\r' : s[i];
    }
    return out;
}

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "round trip differs: %s\n", what);
    std::abort();
}

// Raw value written through its physical value and read back: equal to
// the 7 digits of the text, or missing where the reader asked about a value
// beyond the 16-bit range.
void CheckValue(int16_t in, int16_t out, float a, float b, bool asked) {
    if (in == core::ErrCode) return Check(out == core::ErrCode, "missing sample");
    if (out == core::ErrCode) return Check(asked, "sample read as missing");
    const long double p = static_cast<long double>(in) * a + b;
    const long double q = static_cast<long double>(out) * a + b;
    Check(std::fabs(q - p) <= 1e-6L * std::fabs(p) + std::fabs(static_cast<long double>(a)) + 1e-30L,
          "value");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const std::string sdfPath = fuzz::InputPath(".sdf");
    static const std::string tsdPath = fuzz::ScratchPath(".tsd");
    fuzz::WriteInput(sdfPath, data, size);
    std::remove(tsdPath.c_str());
    core::ScriptedPrompter prompter(core::mrYes);
    core::NullProgress progress;
    core::SDFdata in;
    in.SetPrompter(&prompter);
    in.SetProgress(&progress);
    try {
        // Small files only: the round trip, not the size limits, is tried here.
        if (!in.ReadSDFParameters(sdfPath)) return 0;
        const long long values =
            (static_cast<long long>(in.NS) * (in.Nch + 1) + in.Nch2) * std::max(1, in.BurstsInFile());
        if (values > 200000 || (in.Nch == 0 && in.NS > 20000) || in.BurstsInFile() > 2000) return 0;
        core::SDFdata conv;
        conv.SetPrompter(&prompter);
        conv.SetProgress(&progress);
        if (!binfiles::ConvertSDFToTSD(sdfPath, tsdPath, conv)) return 0;
    } catch (const core::Error&) {
        return 0; // refused, with the reason shown
    }
    // Written: it must read back.
    in.ReadSDFParameters(sdfPath);
    in.CutToBurstsInFile(sdfPath);
    in.SDFfile = sdfPath;
    core::SDFdata out;
    core::ScriptedPrompter answers(core::mrYes);
    out.SetPrompter(&answers);
    Check(out.ExecLoadHeader(tsdPath), "header refused");
    out.SDFfile = tsdPath;
    Check(out.Nch == in.Nch && out.Nch2 == in.Nch2 && out.NS == in.NS && out.Iteration == in.Iteration,
          "counts");
    Check(out.DT == in.DT && out.SampInterUnit == in.SampInterUnit, "sampling interval");
    // The moment the start time names, to the millisecond the text holds
    // (before 1899-12-30 a date-time's fraction counts forward from its day).
    const char* stamp = "yyyy/mm/dd hh:nn:ss zzz";
    Check(core::FormatDateTime(stamp, out.StartTime) == core::FormatDateTime(stamp, in.StartTime),
          "start time");
    Check(out.Comment == Normalised(in.Comment, true), "comment");
    for (int c = 0; c < in.Nch + in.Nch2; ++c) {
        Check(out.ChItem[c] == Normalised(in.ChItem[c], false), "item name");
        Check(out.ChScale[c] == Normalised(in.ChScale[c], false), "unit");
    }
    for (int b = 0; b < in.Iteration; ++b) {
        in.LoadSDFData(b);
        answers.shown.clear();
        bool read = false;
        try {
            read = out.LoadTSDData(b);
        } catch (const core::Error&) {
        }
        Check(read, "block refused");
        const bool asked = !answers.shown.empty();
        for (int c = 0; c < in.Nch; ++c)
            for (int s = 0; s < in.NS; ++s)
                CheckValue(in.DataInt[c][s], out.DataInt[c][s], in.A[c], in.B[c], asked);
        for (int k = 0; k < in.Nch2; ++k)
            CheckValue(in.DataInt2[k], out.DataInt2[k], in.A[in.Nch + k], in.B[in.Nch + k], asked);
    }
    return 0;
}
