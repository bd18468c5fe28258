// CSV export of the current burst with a time column: three heading lines
// (items, units, scales) and one time-stamped line per sample. Only the
// per-sample channels are written.
#include "SDFdata.h"

#include "Cp932.h"
#include "Errors.h"
#include "FileReplace.h"
#include "NumberText.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace core {
namespace {

// The stamp form follows the sampling step (in days), chosen once per file.
const char* StampFormat(long double step) {
    if (step == 0) return "yyyy/mm/dd";
    long double whole = std::floor(step);
    long double frac = step - whole;
    // A step that is a whole day count up to float noise (24 "hr" gives
    // 0.99999... days) counts as whole.
    if (std::fabs(step - std::round(step)) <= 1e-12L * std::max(1.0L, std::fabs(step))) frac = 0;
    if (frac / step < 0.001L) return "yyyy/mm/dd";
    if (step * 86400 < 1) return "yyyy/mm/dd hh:nn:ss.zzz";
    return "yyyy/mm/dd hh:nn:ss";
}

} // namespace

bool SDFdata::SaveDataInCSVWithTime(const std::string& FL) {
    const long double step = DT * TimeUnitAt(SampInterUnit).days;
    if (Nch < 0 || Nch > kMaxSampleChannels) throw RangeError("Channel count out of range");
    for (int c = 0; c < Nch; ++c)
        if (DataInt.size() <= static_cast<std::size_t>(c) || DataInt[c].size() < static_cast<std::size_t>(NS))
            throw RangeError("The burst buffer does not hold " + std::to_string(NS) + " samples");
    const char* format = StampFormat(step);

    ReplaceFileContents(FL, [&](std::ostream& os) {
        std::string out = "Time";
        for (int c = 0; c < Nch; ++c)
            out += "," + Utf8ToCp932(ChItem[c]);
        out += "\r\n";
        for (int c = 0; c < Nch; ++c)
            out += "," + Utf8ToCp932(ChScale[c]);
        out += "\r\n";
        for (int c = 0; c < Nch; ++c)
            out += "," + FormatGeneral(A[c], 5);
        out += "\r\n";
        for (int32_t s = 0; s < NS; ++s) {
            const double t = static_cast<double>(s * step + static_cast<long double>(StartTime));
            out += FormatDateTime(format, t);
            for (int c = 0; c < Nch; ++c) {
                out += ',';
                // A missing sample stays an empty field: a number here would read as data.
                const int16_t raw = DataInt[c][s];
                if (raw != ErrCode) out += FormatGeneral(PhysicalValue(raw, A[c], B[c]), 5);
            }
            out += "\r\n";
            if (out.size() >= (1u << 20)) {
                os.write(out.data(), static_cast<std::streamsize>(out.size()));
                out.clear();
            }
        }
        os.write(out.data(), static_cast<std::streamsize>(out.size()));
    });
    return true;
}

} // namespace core
