/*
 * Tests the single-file JODC reader. ReadHeaderText scans the header records and the data records
 * into a Header. ConvertText then fills an SDFdata with channels, scales and 16-bit samples and
 * returns the warning text. ConvertText takes the Header, so it runs second. The tests cover
 * dates, time zones, code-table names, the channel layout under each Option, samples stored
 * missing, and the refusals, whose messages are caught with ErrorMessage.
 */
#include "editor/importers/JODC/Jodc.h"
#include "core/testing/ErrorMessage.h"
#include "editor/importers/JODC/tests/JodcFixture.h"

#include "core/Errors.h"
#include "core/TimeUnits.h"
#include "core/testing/MemoryBudget.h"
#include "core/testing/TestFiles.h"
#include "core/workbook/Workbook.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace jodc;
using namespace jodctest;
namespace fs = std::filesystem;

using testfiles::ErrorMessage;

namespace {

// Only data types are known; organization and instrument tables stay empty.
CodeTables DataTypes() {
    CodeTables t;
    t.dataTypes = {{"WT", "Water temperature", "Temp"}, {"SA", "Salinity", "Sal"}};
    return t;
}

struct Converted {
    Header h;
    std::string warnings;
};

// The fixed path "/data/cm.txt" is what messages quote as the file.
Converted Convert(const std::string& text, core::SDFdata& sdf, Options o = {}) {
    CodeTables t = DataTypes();
    Converted c;
    c.h = ReadHeaderText(text, t, 0);
    c.warnings = ConvertText(text, "/data/cm.txt", c.h, o, sdf);
    return c;
}

} // namespace

TEST(JodcDates, DayBeyondMonthIsItsLastDay) {
    // Day 31 of April becomes the 30th, and 30 February 2024 becomes the 29th. A ten-character
    // time or letters in the date throw ConversionError.
    EXPECT_EQ(JODCStrToDateTime("202304311230"), core::EncodeDateTime(2023, 4, 30, 12, 30));
    EXPECT_EQ(JODCStrToDateTime("202402301200"), core::EncodeDateTime(2024, 2, 29, 12, 0));
    EXPECT_THROW(JODCStrToDateTime("2023043112"), core::ConversionError);
    EXPECT_THROW(JODCStrToDateTime("2023AB011230"), core::ConversionError);
}

TEST(JodcHeader, TimeZones) {
    const struct {
        std::string field;
        double days;
        std::string text;
    } cases[] = {{"+0900", 0.375, "+09:00"}, {"     ", 0, "00:00"}, {"-0330", -3.5 / 24, "-03:30"}};
    for (const auto& c : cases) {
        Fixture f;
        f.zone = c.field;
        CodeTables t;
        const Header h =
            ReadHeaderText(f.HLine() + f.ILine() + f.DLine("DE", f.start, 100, "090", "0100"), t, 0);
        EXPECT_NEAR(h.dtTimeZone, c.days, 1e-12) << c.field;
        EXPECT_EQ(h.timeZone, c.text);
    }
}

TEST(JodcHeader, FieldsAndComments) {
    Fixture f;
    CodeTables t;
    t.organizations = {{12345, "Harbour office"}};
    t.instruments = {{"AB", "CD", "Meter X"}};
    const std::string text = f.HLine() + f.ILine() + "CC first note  \r\nCC second\r\n" +
                             f.DLine("DC", "202304010000", 105, "090", "0100") +
                             f.DLine("DE", "202304010200", 105, "090", "0100") + "DC after the end\r\n";
    const Header h = ReadHeaderText(text, t, 0);
    EXPECT_EQ(h.organization, "Harbour office");
    EXPECT_EQ(h.instrument, "Meter X");
    EXPECT_EQ(h.area, "東京湾");
    EXPECT_EQ(h.instrumentSystem, "係留系");
    EXPECT_EQ(h.mooring, "アンカーブイ");
    // " 73 " at column 44 reads as 7.3.
    EXPECT_EQ(h.magneticND, "7.3");
    EXPECT_EQ(h.depth, "120");
    EXPECT_EQ(h.sampInterval, "3600 s");
    EXPECT_EQ(h.comments, (std::vector<std::string>{"first note", "second"}));
    EXPECT_EQ(h.NL, 2);
    // 105 in 0.1 m is 10.5 m.
    EXPECT_EQ(h.instrumentLevel, "10.5");
    EXPECT_EQ(h.lastTime, core::EncodeDateTime(2023, 4, 1, 2, 0));
    EXPECT_NEAR(h.latitude, 35 + 20 / 60.0 + 30 / 3600.0, 1e-12);
    // The second argument picks degrees-minutes-seconds, degrees with decimal minutes, or decimal
    // degrees.
    EXPECT_EQ(FormatLatLong(h.latitude, 1), "35°20'30\"");
    EXPECT_EQ(FormatLatLong(h.latitude, 2), "35°20.500'");
    EXPECT_EQ(FormatLatLong(h.latitude, 0), "35.34167°");

    CodeTables none;
    const Header h2 = ReadHeaderText(text, none, 0);
    // Without tables the raw codes are shown, the instrument's two joined by '/'.
    EXPECT_EQ(h2.organization, "12345");
    EXPECT_EQ(h2.instrument, "AB/CD");
}

TEST(JodcHeader, ErrorsOfTheRecords) {
    Fixture f;
    CodeTables t;
    const std::string d = f.DLine("DE", f.start, 100, "090", "0100");
    EXPECT_EQ(ErrorMessage([&] { ReadHeaderText(f.ILine() + d, t, 0); }),
              "ヘッダーレコード１が見つかりません。");
    EXPECT_EQ(ErrorMessage([&] { ReadHeaderText(f.HLine() + d, t, 0); }),
              "ヘッダーレコード２が見つかりません。");
    std::string badH = f.HLine();
    // Index 4 is column 5, inside the latitude field of columns 3 to 9.
    badH[4] = 'x';
    EXPECT_EQ(ErrorMessage([&] { ReadHeaderText(badH + f.ILine() + d, t, 0); }),
              "ヘッダーレコード1でデータ変換エラー");
    std::string badI = f.ILine();
    // Index 50 is column 51, the one-digit wd field.
    badI[50] = '?';
    EXPECT_EQ(ErrorMessage([&] { ReadHeaderText(f.HLine() + badI + d, t, 0); }),
              "ヘッダーレコード2でデータ変換エラー");
    Fixture g;
    g.items = {{"WT", "Cdeg", 4, 2}};
    // An item other than direction and speed while no data-type table is loaded.
    EXPECT_EQ(ErrorMessage([&] { ReadHeaderText(g.HLine() + g.ILine() + d, t, 0); }),
              "流向・流速データ以外の項目がありますが、コードファイルJODC_code."
              "xlsxが読み込めません。\n終了します。");
}

TEST(JodcConvert, EastNorthAndLevels) {
    Fixture f;
    core::SDFdata sdf;
    const std::string text = f.HLine() + f.ILine() + f.DLine("DC", "202304010000", 100, "090", "0100") +
                             f.DLine("DC", "202304010100", 100, "180", "0200") +
                             f.DLine("DE", "202304010300", 100, "999", "0300");
    auto c = Convert(text, sdf);
    EXPECT_EQ(c.warnings, "");
    EXPECT_EQ(sdf.Nch, 2); // one level: no level channel
    EXPECT_EQ(sdf.NS, 4);
    EXPECT_EQ(sdf.DT, 3600);
    EXPECT_EQ(sdf.SampInterUnit, 2);
    EXPECT_EQ(sdf.BurstInterval, 0);
    EXPECT_FLOAT_EQ(sdf.A[0], 0.1f);
    EXPECT_EQ(sdf.ChItem[0], "Veast");
    // Direction 090 with speed 100 gives east 100 and north 0; 180 with 200 gives north -200. A is
    // 0.1, as nd is 1.
    EXPECT_EQ(sdf.DataInt[0][0], 100);
    EXPECT_EQ(sdf.DataInt[1][0], 0);
    EXPECT_EQ(sdf.DataInt[0][1], 0);
    EXPECT_EQ(sdf.DataInt[1][1], -200);
    EXPECT_EQ(sdf.DataInt[0][2], core::ErrCode); // no record at 02:00
    EXPECT_EQ(sdf.DataInt[0][3], core::ErrCode); // all-nines direction
    EXPECT_EQ(sdf.DataInt[1][3], core::ErrCode);
    // Japan time of a record zone of +9 h: the times stay.
    EXPECT_DOUBLE_EQ(sdf.StartTime, core::EncodeDateTime(2023, 4, 1));

    core::SDFdata utc;
    Options o;
    o.japanTime = false;
    Convert(text, utc, o);
    // japanTime false subtracts the +0900 zone, 0.375 day.
    EXPECT_NEAR(utc.StartTime, core::EncodeDateTime(2023, 4, 1) - 0.375, 1e-9);

    core::SDFdata sd;
    o.eastNorth = false;
    Convert(text, sd, o);
    EXPECT_EQ(sd.ChItem[1], "Direction");
    // Direction 999 makes both east and north missing; as speed and direction, the speed survives.
    EXPECT_EQ(sd.DataInt[0][3], 300); // speed kept
    EXPECT_EQ(sd.DataInt[1][3], core::ErrCode);

    core::SDFdata varying;
    const std::string text2 = f.HLine() + f.ILine() + f.DLine("DC", "202304010000", 100, "090", "0100") +
                              f.DLine("DE", "202304010300", 150, "090", "0100");
    auto v = Convert(text2, varying);
    EXPECT_EQ(v.h.instrumentLevel, "variable");
    // Differing levels add a third channel holding each record's level in 0.1 m.
    EXPECT_EQ(varying.Nch, 3);
    EXPECT_EQ(varying.ChItem[2], "Instrument level");
    EXPECT_EQ(varying.DataInt[2][0], 100);
    EXPECT_EQ(varying.DataInt[2][3], 150);
}

TEST(JodcConvert, RecordsAcrossDatesAndABadHourOnAKnownDate) {
    // Times of records of one date are read from their hour and minute only;
    // a new date, or a bad time on a date already seen, is read whole.
    Fixture f;
    f.start = "202304302200";
    f.end = "202305010100";
    core::SDFdata sdf;
    const std::string head = f.HLine() + f.ILine();
    // The 30th is read for day 31, so this record falls at 23:00 between its neighbours and the
    // four samples stay in order.
    Convert(head + f.DLine("DC", "202304302200", 100, "090", "0100") +
                f.DLine("DC", "202304312300", 100, "090", "0200") + // day 31 of April: the 30th
                f.DLine("DC", "202305010000", 100, "090", "0300") +
                f.DLine("DE", "202305010100", 100, "090", "0400"),
            sdf);
    EXPECT_EQ(sdf.NS, 4);
    EXPECT_EQ((std::vector<int16_t>(sdf.DataInt[0].begin(), sdf.DataInt[0].begin() + 4)),
              (std::vector<int16_t>{100, 200, 300, 400}));
    EXPECT_EQ(ErrorMessage([&] {
                  Convert(head + f.DLine("DC", "202304302200", 100, "090", "0100") +
                              f.DLine("DE", "202304302460", 100, "090", "0200"),
                          sdf);
              }).rfind("データ変換エラー", 0),
              0u); // the scan refuses it first
}

// A file cut inside its last record: the message names the line, not only
// the bytes left of the record (the window adds the file).
TEST(JodcHeader, CutLastRecordNamesTheLine) {
    Fixture f;
    testfiles::TempDir dir("jodc-cut");
    const std::string path = dir.Path("cm.txt");
    testfiles::WriteAll(path, f.HLine() + f.ILine() + f.DLine("DC", f.start, 100, "090", "0100") + "DE");
    CodeTables t;
    const std::string said = ErrorMessage([&] { LoadJODCHeader(path, t, 0); });
    // The message names the fourth record and repeats what is left of it, "DE".
    EXPECT_EQ(said, "データ変換エラー: 4行目のレコードが途中で切れているか、読めない欄があります。\nDE");
}

TEST(JodcConvert, DeepLevelsTakeOneOffsetForTheFile) {
    Fixture f;
    core::SDFdata sdf;
    auto c = Convert(f.HLine() + f.ILine() + f.DLine("DC", "202304010000", 31000, "090", "0100") +
                         f.DLine("DE", "202304010300", 35000, "090", "0100"),
                     sdf);
    // 31000 and 35000 in 0.1 m do not both fit 16 bits; with the offset of 3200 m, 3100 m becomes
    // -1000 and 3500 m becomes 3000.
    EXPECT_FLOAT_EQ(sdf.B[2], 3200);
    EXPECT_EQ(sdf.DataInt[2][0], -1000); // 3100 m with offset 3200
    EXPECT_EQ(sdf.DataInt[2][3], 3000);
}

TEST(JodcConvert, QcFlagsAndFurtherItems) {
    Fixture f;
    f.items = {{"WT", "Cdeg", 4, 2}, {"SA", "psu", 5, 3}};
    core::SDFdata sdf;
    Options o;
    o.qcFlags = true;
    auto c =
        Convert(f.HLine() + f.ILine() + f.DLine("DC", "202304010000", 100, "090", "0100", {"1523", "03401"}) +
                    f.DLine("DE", "202304010300", 100, "090", "0100", {"abcd", "34100"}),
                sdf, o);
    // Direction and speed give east, north and two velocity flags; each of the two items adds a
    // value and two flags, ten channels in all.
    EXPECT_EQ(sdf.Nch, 10);
    EXPECT_EQ(sdf.ChItem[2], "FG_accu_Vel");
    EXPECT_EQ(sdf.ChItem[4], "Temp");
    EXPECT_EQ(sdf.ChScale[4], "degC");
    EXPECT_FLOAT_EQ(sdf.A[4], 0.01f);
    EXPECT_EQ(sdf.ChItem[5], "FG_accu_Temp");
    EXPECT_EQ(sdf.ChItem[7], "Sal");
    EXPECT_EQ(sdf.DataInt[2][0], 1);
    // The velocity flags come from "12" at column 46 and the item flags from "34".
    EXPECT_EQ(sdf.DataInt[3][0], 2);
    EXPECT_EQ(sdf.DataInt[4][0], 1523);
    EXPECT_EQ(sdf.DataInt[5][0], 3);
    EXPECT_EQ(sdf.DataInt[6][0], 4);
    EXPECT_EQ(sdf.DataInt[7][0], 3401);
    EXPECT_EQ(sdf.DataInt[4][3], core::ErrCode); // not a number
    EXPECT_EQ(sdf.DataInt[7][3], core::ErrCode); // beyond 16 bits
}

TEST(JodcConvert, UndeclaredItemSkipsTheRestOfTheRecord) {
    Fixture f;
    f.items = {{"WT", "Cdeg", 4, 2}};
    std::string bad = f.DLine("DE", "202304010300", 100, "090", "0100", {"1523"});
    // Writes the undeclared code "XX" where the first item starts: the rest of that record is
    // missing and the warning names the code.
    Put(bad, 52 + f.wv, "XX");
    core::SDFdata sdf;
    auto c = Convert(
        f.HLine() + f.ILine() + f.DLine("DC", "202304010000", 100, "090", "0100", {"1500"}) + bad, sdf);
    EXPECT_EQ(sdf.DataInt[2][0], 1500);
    EXPECT_EQ(sdf.DataInt[2][3], core::ErrCode);
    EXPECT_NE(c.warnings.find("XX"), std::string::npos);
}

TEST(JodcConvert, ComponentsBeyond16BitsWarnOnce) {
    Fixture f;
    f.wv = 6;
    f.nd = 0;
    core::SDFdata sdf;
    // Speed 50000 at 045° gives components near 35355, beyond 16 bits, so both are missing. Speed
    // 100 gives about 70.7, stored as 71; all such cases share one warning line.
    auto c = Convert(f.HLine() + f.ILine() + f.DLine("DC", "202304010000", 100, "045", "050000") +
                         f.DLine("DE", "202304010300", 100, "045", "000100"),
                     sdf);
    EXPECT_EQ(sdf.DataInt[0][0], core::ErrCode);
    EXPECT_EQ(sdf.DataInt[1][0], core::ErrCode);
    EXPECT_EQ(sdf.DataInt[0][3], 71);
    EXPECT_EQ(std::count(c.warnings.begin(), c.warnings.end(), '\n'), 0);
    EXPECT_NE(c.warnings.find("2バイト整数範囲を超えたため"), std::string::npos);
}

TEST(JodcConvert, Refusals) {
    core::SDFdata sdf;
    Fixture uneven;
    // Kind 2 is refused as uneven spacing; a zero interval raises some error, whichever it is.
    uneven.kind = 2;
    const std::string d = uneven.DLine("DE", "202304010300", 100, "090", "0100");
    EXPECT_EQ(ErrorMessage([&] { Convert(uneven.HLine() + uneven.ILine() + d, sdf); }),
              "測定間隔が不等間隔です。現在のプログラムは対応していません。");
    Fixture zero;
    zero.interval = 0;
    EXPECT_NE(ErrorMessage([&] { Convert(zero.HLine() + zero.ILine() + d, sdf); }), "(no error)");

    Fixture f;
    const std::string head = f.HLine() + f.ILine();
    std::string cut = f.DLine("DC", "202304010000", 100, "090", "0100");
    // The record is cut at 30 columns. The Header came from the whole text, so only ConvertText
    // meets the cut, and it names record 1 of 2.
    cut.resize(30);
    cut += "\r\n";
    // The scan saw a whole record; the file was cut before the conversion.
    CodeTables t;
    const Header whole = ReadHeaderText(head + f.DLine("DC", "202304010000", 100, "090", "0100") + d, t, 0);
    EXPECT_EQ(ErrorMessage([&] {
                  ConvertText(head + cut + d, "cm.txt", whole, {}, sdf);
              }).rfind("読み込みエラー(1/2)", 0),
              0u);
    EXPECT_EQ(ErrorMessage([&] { ReadHeaderText(head + cut + d, t, 0); }).rfind("データ変換エラー", 0), 0u);
    std::string word = f.DLine("DC", "202304010000", 100, "0x0", "0100");
    EXPECT_EQ(
        ErrorMessage([&] { Convert(head + word + d, sdf); }).rfind("読み込みエラー(1/2)\r\nError:DC", 0), 0u);
    // Times going backward: record 2 of 3 is refused.
    const std::string early = f.DLine("DC", "202304010100", 100, "090", "0100") +
                              f.DLine("DC", "202304010000", 100, "090", "0100") + d;
    EXPECT_EQ(ErrorMessage([&] { Convert(head + early, sdf); }).rfind("読み込みエラー(2/3)", 0), 0u);
    // Header records alone: the true reason, not a read error of no record.
    const std::string alone = ErrorMessage([&] { Convert(head, sdf); });
    EXPECT_EQ(
        alone.rfind("データのレコード（DC、DE）がありません。ヘッダーのレコードだけのファイルです。", 0), 0u)
        << alone;
    EXPECT_EQ(alone.find("(0/0)"), std::string::npos) << alone;
    // 05:00 lies past the 03:00 end from the header, so the second data record exceeds the
    // expected sample count.
    const std::string beyond =
        f.DLine("DC", "202304010000", 100, "090", "0100") + f.DLine("DC", "202304010500", 100, "090", "0100");
    EXPECT_EQ(ErrorMessage([&] { Convert(head + beyond, sdf); }),
              "データ行2でデータ数が予測データ数を越えました。");
    Fixture huge;
    // One second up to the year 9999 must raise an error of some kind.
    huge.interval = 1;
    huge.end = "999912312359";
    EXPECT_NE(ErrorMessage([&] {
                  Convert(huge.HLine() + huge.ILine() + huge.DLine("DC", huge.start, 1, "090", "0100"), sdf);
              }),
              "(no error)");
}

// Two records three years apart at one second: a burst of 95 million
// samples from a file of a few hundred bytes is refused before its memory
// is set aside.
TEST(JodcConvert, RecordsFarApartInTimeAreRefusedBeforeAnythingIsSetAside) {
    Fixture f;
    // At one second, three years is about 94.7 million samples.
    f.interval = 1;
    f.end = "202604010000";
    const std::string text = f.HLine() + f.ILine() + f.DLine("DC", f.start, 100, "090", "0100") +
                             f.DLine("DE", f.end, 100, "090", "0100");
    ASSERT_LT(text.size(), 1000u);
    core::SDFdata sdf;
    // A 32 MiB budget: the refusal must come before any buffer for those samples is set aside.
    testfiles::MemoryBudget budget(32u << 20);
    const std::string m = ErrorMessage([&] { Convert(text, sdf); });
    EXPECT_EQ(m.rfind("ファイルが壊れています。", 0), 0u) << m;
    EXPECT_NE(m.find("/data/cm.txt"), std::string::npos) << m;
    EXPECT_LT(budget.Peak(), 32u << 20);
}

TEST(JodcCodes, WorkbookTables) {
    const std::string wb =
        (fs::temp_directory_path() / ("jodc_codes_" + std::to_string(::getpid()) + ".xlsx")).string();
    {
        auto w = workbook::NewWorkbook();
        const int o = w->AddSheet(); // sheets count from 1
        w->SetSheetName(o, "Organization");
        w->SetCell(o, 1, 1, workbook::CellValue::Text("code"));
        w->SetCell(o, 2, 1, workbook::CellValue::Int(12345));
        w->SetCell(o, 2, 2, workbook::CellValue::Text("Harbour office"));
        const int s = w->AddSheet();
        w->SetSheetName(s, "Instrument");
        w->SetCell(s, 1, 1, workbook::CellValue::Text("code1"));
        // Spaces around codes and names are trimmed when the tables are read.
        w->SetCell(s, 2, 1, workbook::CellValue::Text(" AB "));
        w->SetCell(s, 2, 2, workbook::CellValue::Text("CD"));
        w->SetCell(s, 2, 3, workbook::CellValue::Text("Meter X "));
        w->SaveAs(wb);
    }
    CodeTables t;
    EXPECT_TRUE(LoadOrganizationCodes(wb, t));
    EXPECT_TRUE(LoadInstrumentCodes(wb, t));
    EXPECT_FALSE(LoadDataTypeCodes(wb, t)); // no such sheet
    // A workbook that does not exist gives false.
    EXPECT_FALSE(LoadOrganizationCodes(wb + ".none.xlsx", t));
    EXPECT_EQ(t.OrganizationName("12345"), "Harbour office");
    EXPECT_EQ(t.OrganizationName("777"), "777");
    EXPECT_EQ(t.InstrumentName("AB", "CD"), "Meter X");
    EXPECT_EQ(t.InstrumentName("ZZ", "CD"), "ZZ/CD");
    fs::remove(wb);
}

// A file that ends after a whole record but before its end record, or whose
// end record is cut inside (short of the columns of the record above it),
// was cut while written: refused, not stored with the samples after its
// last record missing. An end record whole without its line end is whole.
TEST(JodcConvert, FileWithoutItsEndRecordIsRefused) {
    Fixture f;
    const std::string dc = f.DLine("DC", "202304010000", 100, "090", "0100");
    std::string de = f.DLine("DE", "202304010300", 100, "090", "0300");
    const std::string whole = f.HLine() + f.ILine() + dc + de;
    core::SDFdata sdf;
    CodeTables t = DataTypes();
    const Header h = ReadHeaderText(whole, t, 0);
    EXPECT_NO_THROW(ConvertText(whole, "/data/cm.txt", h, {}, sdf));
    const std::string refused =
        "ファイルが途中で切れています。データの終わりを示すDEレコードがありません。\n/data/cm.txt";
    core::SDFdata cut;
    EXPECT_EQ(ErrorMessage([&] { ConvertText(f.HLine() + f.ILine() + dc, "/data/cm.txt", h, {}, cut); }),
              refused);
    // Only the line end is removed: the DE record is whole, and every channel matches the whole
    // file.
    de.resize(de.find_last_not_of("\r\n") + 1);
    core::SDFdata unended;
    EXPECT_NO_THROW(ConvertText(f.HLine() + f.ILine() + dc + de, "/data/cm.txt", h, {}, unended));
    for (int c = 0; c < sdf.Nch; ++c)
        EXPECT_EQ(unended.DataInt[static_cast<std::size_t>(c)], sdf.DataInt[static_cast<std::size_t>(c)]);
    // Its end record cut inside its last field: the record is there, that
    // field missing, and the doubtful value given to be told.
    de.pop_back();
    core::SDFdata doubtfulEnd;
    core::SourceReport doubtful;
    EXPECT_NO_THROW(
        ConvertText(f.HLine() + f.ILine() + dc + de, "/data/cm.txt", h, {}, doubtfulEnd, &doubtful));
    EXPECT_EQ(doubtful.CutLine, 4);
    EXPECT_TRUE(doubtful.CutValueAlone);
    EXPECT_FALSE(doubtful.CutValue.empty());
    int differ = 0;
    for (int c = 0; c < sdf.Nch; ++c)
        for (int32_t s = 0; s < sdf.NS; ++s) {
            const int16_t v = doubtfulEnd.DataInt[static_cast<std::size_t>(c)][static_cast<std::size_t>(s)];
            if (v == sdf.DataInt[static_cast<std::size_t>(c)][static_cast<std::size_t>(s)]) continue;
            EXPECT_EQ(v, core::ErrCode) << "a stored sample differs: channel " << c << ", sample " << s;
            ++differ;
        }
    EXPECT_GE(differ, 1);
}
