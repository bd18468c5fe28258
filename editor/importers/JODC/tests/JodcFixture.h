/*
 * Builds JODC current-meter text records for the tests, writing each field at its fixed 1-based
 * column, padding gaps with blanks and ending every record with \r\n. A Fixture holds the values a
 * test may change. HLine and ILine write the two header records from those values, and DLine
 * writes one data record. DLine places item fields after a speed field whose width is wv, so
 * changing wv or items changes both the header and the data records. Tests concatenate HLine,
 * ILine and any number of DLines into a file's text.
 */
#pragma once
// JODC current-meter files built column by column for the tests.
#include <string>
#include <vector>

namespace jodctest {

// Writes text at column col (from 1), padding the line with blanks.
inline void Put(std::string& line, int col, const std::string& text) {
    // end is one past the last column written: col 3 with "352030N" gives end 9, so the line grows
    // to nine characters if shorter.
    const std::size_t end = static_cast<std::size_t>(col - 1) + text.size();
    if (line.size() < end) line.resize(end, ' ');
    line.replace(static_cast<std::size_t>(col - 1), text.size(), text);
}

inline std::string Right(long v, int width) {
    std::string s = std::to_string(v);
    // Pads on the left to width: Right(3600, 4) is "3600", Right(100, 5) is "  100".
    return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}

struct Item {
    std::string code, unit;
    int columns, decimals;
};

struct Fixture {
    std::string zone = "+0900";
    std::string start = "202304010000", end = "202304010300";
    // The interval is in seconds.
    int kind = 0, interval = 3600;
    // Each is written as one digit in ILine; wv is also the width of the speed field in DLine.
    int wd = 3, wv = 4, nd = 1;
    std::string area = "東京湾"; // CP932 bytes below
    std::vector<Item> items;

    std::string HLine() const {
        std::string l = "HC";
        Put(l, 3, "352030N");
        Put(l, 10, "1394515E");
        Put(l, 18, "JP001234560000");
        Put(l, 22, "12345");
        Put(l, 32, "9");
        Put(l, 43, "\x93\x8c\x8b\x9e\x98\x70"); // 東京湾
        Put(l, 70, zone);
        Put(l, 75, start);
        Put(l, 117, end);
        return l + "\r\n";
    }
    std::string ILine() const {
        std::string l = "IC";
        Put(l, 18, std::to_string(kind));
        Put(l, 19, Right(interval, 4));
        Put(l, 23, "  120");
        Put(l, 28, "B");
        Put(l, 29, "AB");
        Put(l, 31, "CD");
        Put(l, 42, "0");
        Put(l, 43, "T");
        Put(l, 44, " 73 ");
        Put(l, 48, "deg");
        Put(l, 51, std::to_string(wd));
        Put(l, 52, "cm/s  ");
        Put(l, 58, std::to_string(wv));
        Put(l, 59, std::to_string(nd));
        Put(l, 60, std::to_string(items.size()));
        for (std::size_t i = 0; i < items.size(); ++i) {
            // Each item descriptor takes eleven columns from column 61: code 2, unit padded to 7,
            // then one digit each for columns and decimals.
            const int c = 61 + 11 * static_cast<int>(i);
            Put(l, c, items[i].code);
            Put(l, c + 2, items[i].unit + std::string(7 - items[i].unit.size(), ' '));
            Put(l, c + 9, std::to_string(items[i].columns));
            Put(l, c + 10, std::to_string(items[i].decimals));
        }
        return l + "\r\n";
    }
    // One data record: time, level in 0.1 m, direction, speed, item values.
    std::string DLine(const std::string& prefix, const std::string& time, int level, const std::string& dir,
                      const std::string& speed, const std::vector<std::string>& values = {}) const {
        std::string l = prefix;
        Put(l, 19, time);
        Put(l, 34, "S");
        Put(l, 35, Right(level, 5));
        Put(l, 43, dir);
        Put(l, 46, "12");
        Put(l, 49, speed);
        // Items begin right after the speed field. Each is the code, its value, the two digits
        // "34" and a blank, so the next begins columns + 5 later. The conversion test reads the
        // "34" as flags 3 and 4.
        int p = 52 + wv;
        for (std::size_t i = 0; i < values.size() && i < items.size(); ++i) {
            Put(l, p, items[i].code + values[i] + "34 ");
            p += items[i].columns + 5;
        }
        return l + "\r\n";
    }
};

} // namespace jodctest
