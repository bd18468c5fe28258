#pragma once
// DL-2 files built column by column, byte by byte, for the tests.
#include <string>
#include <vector>

namespace kyowastest {

// ---- fixed-column fixtures, byte by byte

// Right-aligned number in `width` columns.
inline std::string N(long v, int width = 5) {
    std::string s = std::to_string(v);
    return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}
// Text (CP932 bytes) left-aligned in `width` columns.
inline std::string T(const std::string& bytes, int width) {
    return bytes + std::string(static_cast<std::size_t>(width) - bytes.size(), ' ');
}
// Right-aligned text, as the logger writes its interval.
inline std::string R(const std::string& bytes, int width) {
    return std::string(static_cast<std::size_t>(width) - bytes.size(), ' ') + bytes;
}

struct Stamp {
    int month, day, hour, minute;
};

inline std::string Line1(const std::string& site, const std::string& station, const std::string& layer,
                         const std::string& kind) {
    return T(site, 15) + T(station, 10) + T(layer, 5) + T(kind, 10) + "\r\n";
}
inline std::string Line2(int year, Stamp start, Stamp end, const std::string& interval,
                         const std::string& unit, int ns) {
    return N(year) + N(start.month) + N(start.day) + N(start.hour) + N(start.minute) + N(end.month) +
           N(end.day) + N(end.hour) + N(end.minute) + R(interval, 5) + T(unit, 5) + N(ns) + "\r\n";
}
inline std::string TimeLine(Stamp t) {
    return N(t.month) + N(t.day) + N(t.hour) + N(t.minute) + "\r\n";
}

// Data lines of one burst: up to `perLine` items a line; each item is one
// or two 5-column numbers.
inline std::string DataLines(const std::vector<std::vector<int>>& items, int perLine) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        for (int v : items[i])
            out += N(v);
        if ((i + 1) % static_cast<std::size_t>(perLine) == 0 || i + 1 == items.size()) out += "\r\n";
    }
    return out;
}

} // namespace kyowastest
