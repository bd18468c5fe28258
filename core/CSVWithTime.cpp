// CSV export of the current burst with a time column: three heading lines
// (items, units, scales) and one time-stamped line per sample. Only the
// per-sample channels are written.
#include "core/SDFdata.h"

#include "core/Cp932.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/NumberText.h"

#include <ostream>

namespace core {

bool SDFdata::SaveDataInCSVWithTime(const std::string& FL) {
    const long double step = DT * TimeUnitAt(SampInterUnit).days;
    if (Nch < 0 || Nch > kMaxSampleChannels) throw RangeError("Channel count out of range");
    for (int c = 0; c < Nch; ++c)
        if (DataInt.size() <= static_cast<std::size_t>(c) || DataInt[c].size() < static_cast<std::size_t>(NS))
            throw RangeError("The burst buffer does not hold " + std::to_string(NS) + " samples");
    const char* format = StampFormat(StampKindForStep(step));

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
