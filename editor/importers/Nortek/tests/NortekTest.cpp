// Nortek header files, item lists and probe-check profiles built here.
#include "editor/importers/Nortek/Nortek.h"

#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/testing/TestFiles.h"

#include <gtest/gtest.h>

namespace {

using namespace nortek;
using testfiles::TempDir;
using testfiles::WriteAll;

// A value line: the key padded to position 39, then the value.
std::string L(const std::string& key, const std::string& value) {
    std::string s = key;
    // A key longer than 38 characters is cut to 38, so the value always begins right after the
    // padding.
    s.resize(38, ' ');
    return s + value + "\r\n";
}

// The five varied fields come first, in the order in which the brace initialisation in
// VectorHeaderFields fills them. The Comments value carries trailing blanks that the expected Memo
// lacks, and a dashed line closes the header.
struct VectorHdr {
    std::string firmware = "1.30";
    std::string rate = "16 Hz";
    std::string burst = "1800 sec";
    std::string samples = "4800";
    std::string coord = "ENU";
    std::string Build() const {
        return L("Time of first measurement", "01.07.2022 09:00:00") +
               L("Time of last measurement", "01.07.2022 12:10:00") + L("Sampling rate", rate) +
               L("Burst interval", burst) + L("Samples per burst", samples) +
               L("Number of measurements", "22800") + L("Coordinate system", coord) +
               L("Software version", "1.35") + L("Firmware version", firmware) + L("Comments", "Bay A   ") +
               "---------------------------------------------\r\n";
    }
};

TEST(NortekHeader, ReadHdrValueRules) {
    const std::vector<std::string> lines{
        L("Sampling rate", "16 Hz"),      L("Comments", "first  "), "short Comments",
        L("Comments", "last one   "),     L("Sampling rate", "32"), L("Sampling rate", "64 Hz"),
        L("Nominal velocity range", "x"),
    };
    // L ends each line with CR LF. These are stripped so that ReadHdrValue sees only key, padding
    // and value.
    auto trim = [](std::string s) {
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        return s;
    };
    std::vector<std::string> clean;
    for (const auto& l : lines)
        clean.push_back(trim(l));
    EXPECT_EQ(ReadHdrValue(clean, "Comments"), "last one");      // the last line wins, blanks trimmed
    // First "16 Hz" gives 16, then "32" lacks the unit. So the later "64 Hz" is never reached,
    // although it is the last line with that key.
    EXPECT_EQ(ReadHdrValue(clean, "Sampling rate", "Hz"), "16"); // the line without "Hz" stops the reading
    EXPECT_EQ(ReadHdrValue(clean, "Absent"), "");
    EXPECT_EQ(ReadHdrValue({"Comments"}, "Comments"), ""); // shorter than position 39
}

TEST(NortekHeader, DateTexts) {
    EXPECT_EQ(NortekDateText("01.07.2022 09:05:30"), "2022/07/01 09:05:30");
    EXPECT_EQ(NortekDateText("2022/07/01 09:05:30"), "2022/07/01 09:05:30");
    EXPECT_EQ(NortekDateText("1.7"), "//1."); // short texts are cut, never overrun
    // The 12-hour clock of some exports.
    EXPECT_EQ(NortekDateText("18.05.2010 12:00:00 AM"), "2010/05/18 00:00:00");
    // A single-digit hour is padded to two digits and moved by 12 in the afternoon. 12 AM becomes
    // 00 and 12 PM stays 12.
    EXPECT_EQ(NortekDateText("18.05.2010 12:30:05 PM"), "2010/05/18 12:30:05");
    EXPECT_EQ(NortekDateText("18.05.2010 1:05:00 PM"), "2010/05/18 13:05:00");
    EXPECT_EQ(NortekDateText("18.05.2010 11:59:59 AM"), "2010/05/18 11:59:59");
}

// A start the header gives as a time alone is refused naming the file and
// the line; a 12-hour time after the date is read.
TEST(NortekHeader, TwelveHourStartTimesAreReadOrRefusedNamingFileAndLine) {
    TempDir tmp("nortek");
    const std::string hdr = tmp.Path("prof.hdr");
    // An empty data file is needed beside the header; without it the reader refuses with a
    // FileError, as the Vectrino items test shows.
    WriteAll(tmp.Path("prof.dat"), "");
    const std::string tail = L("Sampling rate", "25 Hz") + "Data file format (.dat)\r\n----------\r\n\r\n" +
                             L(" 1 Time", "(s)") + L(" 2 Velocity (Beam1|X)", "(m/s)") + "\r\n";
    WriteAll(hdr, L("Number of measurements", "3") + L("Time of first measurement", "12:00:00 AM") + tail);
    try {
        ReadVectrinoHeader(hdr);
        ADD_FAILURE() << "read";
    } catch (const core::ConversionError& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("'12:00:00 AM'"), std::string::npos) << m;
        EXPECT_NE(m.find("2行目"), std::string::npos) << m;
        EXPECT_NE(m.find(hdr), std::string::npos) << m;
    }
    WriteAll(hdr, L("Number of measurements", "3") +
                      L("Time of first measurement", "18.05.2010 12:00:00 AM") + tail);
    const VectrinoHeader h = ReadVectrinoHeader(hdr);
    // 12:00:00 AM is midnight, so the start equals the date alone with no time part.
    EXPECT_EQ(h.StartTime, core::EncodeDateTime(2010, 5, 18));
}

TEST(NortekHeader, VectorHeaderFields) {
    TempDir tmp("nortek");
    struct Case {
        std::string firmware, rate, burst, samples, coord;
        bool pckUsed;
        const char* threshold;
        const char* bInt;
        int burstInterval, iteration;
        std::string ns;
        TCoordSys cs;
    };
    // Firmware 1.27 leaves FLpck empty although a .pck file is present. 64 Hz expects 94.0 and 16
    // Hz expects 62.0. CONTINUOUS gives "-", interval 0, one iteration and the count 22800 in
    // place of "N/A". With XYZ passed as the second argument, the unknown "none" yields XYZ.
    const Case cases[] = {
        {"1.30", "16 Hz", "1800 sec", "4800", "ENU", true, "62.0", "1800", 1800, 7, "4800", TCoordSys::ENU},
        {"1.28", "64 Hz", "CONTINUOUS", "N/A", "Beam", true, "94.0", "-", 0, 1, "22800", TCoordSys::Beam},
        {"1.27", "16 Hz", "3600 sec", "4800", "XYZ", false, "62.0", "3600", 3600, 4, "4800", TCoordSys::XYZ},
        {"1.3", "16 Hz", "3600 sec", "4800", "none", true, "62.0", "3600", 3600, 4, "4800", TCoordSys::XYZ},
    };
    for (const Case& c : cases) {
        VectorHdr v{c.firmware, c.rate, c.burst, c.samples, c.coord};
        const std::string hdr = tmp.Path("V01.hdr");
        WriteAll(hdr, v.Build());
        WriteAll(tmp.Path("V01.pck"), "1 100 10 10 10\n");
        const VectorHeader h = ReadVectorHeader(hdr, TCoordSys::XYZ);
        EXPECT_EQ(h.FLpck.empty(), !c.pckUsed) << c.firmware;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.1f", h.CorrThreshold);
        EXPECT_STREQ(buf, c.threshold) << c.rate;
        EXPECT_EQ(h.BIntText, c.bInt);
        EXPECT_EQ(h.BurstInterval, c.burstInterval);
        // The header spans 09:00 to 12:10, which is 11400 s. 11400 / 1800 = 6.3 bursts is expected
        // as 7 iterations, and 11400 / 3600 = 3.2 as 4.
        EXPECT_EQ(h.Iteration, c.iteration) << c.burst;
        EXPECT_EQ(h.NS, c.ns);
        EXPECT_EQ(h.CoordSys, c.cs) << c.coord;
        // Velocities are marked for transformation only in the ENU case.
        EXPECT_EQ(h.TransVel, c.cs == TCoordSys::ENU);
        EXPECT_EQ(h.StartText, "2022/07/01 09:00:00");
        EXPECT_EQ(h.Memo, "Data measured with Vector, Nortek. Bay A");
    }
}

TEST(NortekHeader, UnusableRatesAndDatesAreRefused) {
    TempDir tmp("nortek");
    const std::string hdr = tmp.Path("bad.hdr");
    VectorHdr v;
    v.rate = "0 Hz";
    WriteAll(hdr, v.Build());
    // A zero rate is refused as a format error and a rate that is no number as a conversion error.
    // SamplingInterval itself refuses 0 Hz.
    EXPECT_THROW(ReadVectorHeader(hdr, TCoordSys::Beam), core::FormatError);
    v.rate = "fast Hz";
    WriteAll(hdr, v.Build());
    EXPECT_THROW(ReadVectorHeader(hdr, TCoordSys::Beam), core::ConversionError);
    EXPECT_THROW(SamplingInterval(0), core::RangeError);
}

TEST(NortekHeader, SamplingAndBurstIntervals) {
    struct Case {
        int hz;
        int32_t value;
        uint8_t unit;
    };
    // Values are 1000000 / hz for 64 and 16 Hz with Unit 0, 1000 / hz for 8 and 25 Hz with Unit 1,
    // and 1 for 1 Hz with Unit 2.
    for (const Case c :
         {Case{64, 15625, 0}, Case{8, 125, 1}, Case{1, 1, 2}, Case{16, 62500, 0}, Case{25, 40, 1}}) {
        const TInterval t = SamplingInterval(c.hz);
        EXPECT_EQ(t.Value, c.value) << c.hz;
        EXPECT_EQ(t.Unit, c.unit) << c.hz;
    }
    // 7200 s gives 2 with Unit 4 and 1800 s gives 30 with Unit 3, that is 7200 / 3600 and 1800 /
    // 60. 90 s takes Unit 2 and 0 takes Unit 4.
    EXPECT_EQ(VectorBurstInterval(7200).Value, 2);
    EXPECT_EQ(VectorBurstInterval(7200).Unit, 4);
    EXPECT_EQ(VectorBurstInterval(0).Unit, 4);
    EXPECT_EQ(VectorBurstInterval(90).Unit, 2);
    EXPECT_EQ(VectorBurstInterval(1800).Value, 30);
    EXPECT_EQ(VectorBurstInterval(1800).Unit, 3);
}

std::string VectrinoHdr(bool withOpt) {
    std::string s = L("Number of measurements", "3") + L("Time of first measurement", "02.07.2022 10:00:00") +
                    L("Time of last measurement", "02.07.2022 10:00:01") + L("Sampling rate", "25 Hz") +
                    "Data file format (.dat)\r\n" + "----------\r\n" + "\r\n";
    s += L(" 1 Time", "(s)");
    s += L(" 2 Counter", "");
    // With withOpt a Status line is added and the first velocity line gets " opt.", so two lines
    // carry the number 3. Time, Counter and Status yield no items.
    if (withOpt) s += L(" 3 Status", "");
    s += L(withOpt ? " 3 Velocity (Beam1|X) opt." : " 3 Velocity (Beam1|X)", "(m/s)");
    s += L(" 4 Velocity (Beam2|Y)", "(m/s)");
    s += L(" 5 Amplitude (Beam1)", "(counts)");
    s += L(" 6 SNR (Beam2)", "(dB)");
    s += L(" 7 Correlation (Beam3)", "(%)");
    return s + "\r\n";
}

TEST(NortekVectrino, ItemsWithNamesUnitsAndColumns) {
    TempDir tmp("nortek");
    const std::string hdr = tmp.Path("VT1.hdr");
    WriteAll(hdr, VectrinoHdr(false));
    // The inner try checks the message naming the missing VT1.dat, then rethrows so that
    // EXPECT_THROW still sees the FileError.
    EXPECT_THROW(
        try { ReadVectrinoHeader(hdr); } catch (const core::FileError& e) {
            EXPECT_STREQ(e.what(), "データファイルVT1.datが見つかりません。");
            throw;
        },
        core::FileError);
    WriteAll(tmp.Path("VT1.dat"), "");
    const VectrinoHeader h = ReadVectrinoHeader(hdr);
    EXPECT_EQ(h.FLSource, tmp.Path("VT1.dat"));
    EXPECT_EQ(h.NS, "3");
    EXPECT_EQ(h.SampFreq, 25);
    EXPECT_EQ(h.StartText, "2022/07/02 10:00:00");
    EXPECT_EQ(h.Memo.substr(0, 22), "Number of measurements");
    ASSERT_EQ(h.Items.size(), 5u);
    // Columns count the data lines from zero, so Time is 0, Counter 1 and the first velocity 2.
    // Item texts shorten the name and append its unit.
    const std::pair<const char*, int> want[] = {{"Velx(m/s)", 2},
                                                {"Vely(m/s)", 3},
                                                {"Amp_Beam1(counts)", 4},
                                                {"SNR_Beam2(dB)", 5},
                                                {"Corr_Beam3(%)", 6}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(h.Items[i].Text, want[i].first);
        EXPECT_EQ(h.Items[i].Column, want[i].second);
        EXPECT_FALSE(h.Items[i].Checked);
    }
}

// A file that is no Vectrino header, or one cut short, is refused naming
// the first line it lacks and the file, as the Vector reader does.
TEST(NortekVectrino, AHeaderWithoutANeededLineNamesIt) {
    TempDir tmp("nortek");
    const std::string hdr = tmp.Path("VT2.hdr");
    WriteAll(tmp.Path("VT2.dat"), "");
    // Each line the conversion needs, taken out in turn.
    for (const char* cut :
         {"Number of measurements", "Time of first measurement", "Sampling rate", "Data file format"}) {
        std::string text = VectrinoHdr(false);
        const auto at = text.find(cut);
        ASSERT_NE(at, std::string::npos);
        // The erase length runs from the key to just past the CR LF ending its line, so the whole
        // line goes.
        text.erase(at, text.find("\r\n", at) + 2 - at);
        WriteAll(hdr, text);
        try {
            ReadVectrinoHeader(hdr);
            ADD_FAILURE() << "read without " << cut;
        } catch (const core::FormatError& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find(std::string("「") + cut + "」の行がありません"), std::string::npos) << m;
            EXPECT_NE(m.find("Vectrinoのヘッダファイルではありません"), std::string::npos) << m;
            // find equals rfind also when the path is absent, so the next check asks that it
            // appear at all.
            EXPECT_EQ(m.find(hdr), m.rfind(hdr)) << m; // the file named once
            EXPECT_NE(m.find(hdr), std::string::npos) << m;
        }
    }
    // A text of another kind (a CSV table) says which line is missing, not
    // that an empty text is no date.
    WriteAll(hdr, "Date,Value\r\n2022/07/02 10:00:00,1\r\n");
    try {
        ReadVectrinoHeader(hdr);
        ADD_FAILURE() << "a CSV table read as a header";
    } catch (const core::FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("「Number of measurements」の行がありません"), std::string::npos)
            << e.what();
    }
}

TEST(NortekVectrino, OptionalColumnSharesTheNextAndListsAreMergedByText) {
    auto lines = [](const std::string& s) {
        std::vector<std::string> out;
        std::size_t b = 0;
        // The text is split at each CR LF. Text after the last one would be dropped, and these
        // headers end with CR LF.
        for (std::size_t e; (e = s.find("\r\n", b)) != std::string::npos; b = e + 2)
            out.push_back(s.substr(b, e - b));
        return out;
    };
    const auto plain = VectrinoItemsOf(lines(VectrinoHdr(false)));
    const auto opt = VectrinoItemsOf(lines(VectrinoHdr(true)));
    ASSERT_EQ(opt.size(), 5u);
    // In the opt header Time is 0, Counter 1, Status 2 and the opt velocity 3. Vely therefore also
    // gets 3 and Amplitude gets 4.
    EXPECT_EQ(opt[0].Text, "Velx(m/s)");
    EXPECT_EQ(opt[0].Column, 3); // "opt." does not advance: the next line has the same column
    EXPECT_EQ(opt[1].Column, 3);
    EXPECT_EQ(opt[2].Column, 4);

    std::vector<VectrinoItem> kept = plain;
    kept[1].Checked = true;
    kept[3].Checked = true;
    MergeVectrinoItems(kept, plain); // same items and columns: unchanged
    EXPECT_TRUE(kept[1].Checked);
    // Vely and SNR_Beam2 stay checked because their texts match, while Vely takes the opt column
    // 3.
    MergeVectrinoItems(kept, opt); // other columns: rebuilt, marks by text
    EXPECT_EQ(kept[1].Column, 3);
    EXPECT_TRUE(kept[1].Checked);
    EXPECT_TRUE(kept[3].Checked);
    EXPECT_FALSE(kept[0].Checked);
    std::vector<VectrinoItem> empty;
    MergeVectrinoItems(empty, plain);
    EXPECT_EQ(empty.size(), 5u);
}

TEST(NortekBed, FindBedPeakTable) {
    struct Case {
        const char* what;
        std::vector<double> x, y;
        double minDist, want;
    };
    // Each case expects the x of a top beyond minDist, or 0 when there is none. A rise that never
    // falls counts as no top, and equal rises keep the earlier one. A larger later rise beats an
    // earlier one, and a point at exactly minDist is excluded.
    const Case cases[] = {
        {"nothing past MinDist", {100, 120, 140}, {1, 5, 2}, 160, 0},
        {"open rise", {200, 210, 220}, {1, 2, 3}, 160, 0},
        {"one top", {200, 210, 220, 230}, {1, 4, 2, 2}, 160, 210},
        {"equal rises: the earlier", {200, 210, 220, 230, 240}, {1, 3, 1, 3, 1}, 160, 210},
        {"larger later rise", {200, 210, 220, 230, 240}, {1, 2, 0, 5, 1}, 160, 230},
        {"MinDist is strict", {160, 170, 180}, {9, 1, 0}, 160, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(FindBedPeak(c.x, c.y, c.minDist), c.want) << c.what;

    // 150 rises: every one is kept; the largest wins.
    std::vector<double> x, y;
    // Even x with y 0 and odd x with y 10 (50 at k = 97) give 150 tops from 201 to 499. The point
    // at 600 closes the last rise, and 395 wins.
    for (int k = 0; k < 150; ++k) {
        x.push_back(200 + 2 * k);
        y.push_back(0);
        x.push_back(201 + 2 * k);
        y.push_back(k == 97 ? 50 : 10);
    }
    x.push_back(600);
    y.push_back(0);
    std::vector<double> peaks;
    EXPECT_DOUBLE_EQ(FindBedPeak(x, y, 160, &peaks), 201 + 2 * 97);
    EXPECT_EQ(peaks.size(), 150u);
}

TEST(NortekBed, BedDistancePerProfile) {
    TempDir tmp("nortek");
    const std::string pck = tmp.Path("P.pck");
    // The file holds profiles that each begin at bin 1, with tops at 180 (6), 190 (9) and 180 (3).
    // The three value columns are equal on each line, and the final line, whose value is x, adds
    // no distance.
    WriteAll(pck, "1 170 1 1 1\n2 180 6 6 6\n3 190 3 3 3\n"
                  "1 170 1 1 1\n2 180 2 2 2\n3 190 9 9 9\n4 200 1 1 1\n"
                  "1 170 0 0 0\n2 180 3 3 3\n3 190 1 1 1\n"
                  "1 170 x\n");
    const auto d = ReadBedDistance(pck, 160);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_DOUBLE_EQ(d[0], 180);
    EXPECT_DOUBLE_EQ(d[1], 190);
    EXPECT_DOUBLE_EQ(d[2], 180);
}

TEST(NortekLines, CommaTextFields) {
    // Blanks and commas both separate fields, and runs of blanks or blanks around a comma count
    // once. Quotes keep an inner blank and are removed, a trailing comma adds an empty field, and
    // a blank line gives none.
    EXPECT_EQ(SplitFields("  1  2,3 , 4"), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(SplitFields("\"a b\",c"), (std::vector<std::string>{"a b", "c"}));
    EXPECT_EQ(SplitFields("1,"), (std::vector<std::string>{"1", ""}));
    EXPECT_TRUE(SplitFields("   ").empty());
}

} // namespace
