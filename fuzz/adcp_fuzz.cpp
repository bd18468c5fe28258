// ADCP sheet conversion: the input's lines and TAB-separated fields become
// the grid the sheet reader would give; its first byte picks the layout and
// the layer count. Only the suite's own errors may come out.
#include "fuzz/FuzzInput.h"

#include "core/Errors.h"
#include "editor/importers/ADCP/Adcp.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    workbook::GridTable g;
    g.fixedCols = g.fixedRows = 1;
    g.colCount = g.rowCount = 1;
    int row = 1;
    std::size_t pos = 0;
    while (pos <= text.size() && row < 2000) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        const std::string_view line = text.substr(pos, nl - pos);
        int col = 1;
        std::size_t f = 0;
        while (f <= line.size() && col < 200) {
            std::size_t tab = line.find('\t', f);
            if (tab == std::string_view::npos) tab = line.size();
            g.SetCell(col, row, std::string(line.substr(f, tab - f)));
            g.colCount = std::max(g.colCount, col + 1);
            ++col;
            f = tab + 1;
        }
        g.rowCount = ++row;
        pos = nl + 1;
    }
    adcp::Settings s;
    s.layout = data[0] % 4;
    s.NL = 1 + (data[0] >> 2) % 8;
    s.correctAngle = data[0] & 0x80;
    core::ScriptedPrompter prompter(core::mrNo);
    core::SDFdata sdf;
    try {
        adcp::ConvertToSDF(g, s, prompter, sdf);
    } catch (const core::Error&) {
    }
    return 0;
}
