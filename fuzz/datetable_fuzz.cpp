// Fuzz target: any bytes as a day or ten-day table in CSV (the first byte
// picks the table kind) through the reader and the series builder, with the
// daily prediction on and every question answered so that the work goes on.
#include "editor/main/DateYearTable/DateTable.h"

#include "core/DateTime.h"
#include "core/Errors.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const quillon::TPeriod kinds[] = {quillon::TPeriod::OneDay, quillon::TPeriod::TenDay,
                                      quillon::TPeriod::YearDay};
    const quillon::TPeriod p = kinds[data[0] % 3];
    std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    quillon::TDateTable table;
    core::NullProgress progress;
    try {
        if (!quillon::ReadCSVTable(in, "fuzz.csv", p, table, progress)) return 0;
        // Keep the output within a few years, as the dialog's range would be.
        if (table.Yr1 < 1 || table.Yr2 > 9999 || table.Yr2 - table.Yr1 > 20) return 0;
        quillon::TTableSeries s;
        s.StartTime = core::EncodeDateTime(table.Yr1, 1, 1, 10);
        s.LastTime = core::EncodeDateTime(table.Yr2, 12, 31, 10);
        s.Predict = true;
        core::SDFdata out;
        core::ScriptedPrompter prompter(core::mrIgnore);
        quillon::BuildSeries(table, s, out, prompter);
    } catch (const core::Error&) {
    }
    return 0;
}
