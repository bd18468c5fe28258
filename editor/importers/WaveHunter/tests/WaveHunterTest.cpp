// The Wave Hunter reader on files built here: recognition by name, header
// fields of the three generations, the burst scan with restarts, hostile
// counts and offsets, rotation, and whole conversions read back.
#include "editor/importers/WaveHunter/WaveHunter.h"
#include "editor/importers/WaveHunter/tests/WaveHunterFixtures.h"

#include "core/CutShort.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/SourceReport.h"
#include "core/testing/SourceWalk.h"
#include "core/testing/TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace wavehunter;
using testfiles::TempDir;
using testfiles::WriteAll;

// Pressure, velocity, water level measured; east/north components.
constexpr uint8_t kWH98AllNE = 0x07;
// K: pressure, both velocity bits, water level.
constexpr uint8_t kKAll = 0x0F;

whfix::RecordFile KFile(int bursts, uint8_t prmA = 0) {
    whfix::RecordFile f;
    f.k = true;
    f.prmA = prmA;
    f.prmB = kKAll;
    f.nch = 4;
    f.bursts = whfix::Series(bursts, 30);
    f.sample = [](int b, int s, int c) -> int16_t { return static_cast<int16_t>(1000 * b + 10 * s + c); };
    return f;
}

whfix::RecordFile WH98File(int bursts, uint8_t prmB = kWH98AllNE) {
    whfix::RecordFile f = KFile(bursts);
    f.k = false;
    f.prmB = prmB;
    return f;
}

whfix::H10File H10(int bursts) {
    whfix::H10File f;
    f.bursts = whfix::Series(bursts, 30);
    f.sample = [](int b, int s, int c) -> int16_t { return static_cast<int16_t>(1000 * b + 10 * s + c); };
    return f;
}

class WaveHunterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sdf.SetPrompter(&prompter);
        sdf.SetProgress(&progress);
        sdf.isAutoMode = true;
    }
    LoadResult Load(const std::string& name, const std::string& bytes, const SkipTimeAsker& ask = {}) {
        path = tmp.Path(name);
        WriteAll(path, bytes);
        return LoadWaveHunterFile(path, file, prompter, progress, ask);
    }
    std::string ErrorOf(const std::string& name, const std::string& bytes) {
        try {
            Load(name, bytes);
        } catch (const core::FormatError& e) {
            return e.what();
        }
        return "(no error)";
    }

    TempDir tmp{"wavehunter"};
    std::string path;
    WHFile file;
    core::SDFdata sdf;
    core::ScriptedPrompter prompter{core::mrYes};
    core::NullProgress progress;
};

TEST_F(WaveHunterTest, NamesChooseTheGeneration) {
    const std::string h10 = H10(2).Build();
    const std::string k = KFile(2).Build();
    EXPECT_EQ(Load("xM.h10", h10), LoadResult::Loaded);
    EXPECT_EQ(file.Model, TModel::isWHh10);
    EXPECT_EQ(file.WHtype, "WH-503");
    EXPECT_EQ(Load("a.k02", k), LoadResult::Loaded);
    EXPECT_EQ(file.Model, TModel::isWHk02);
    EXPECT_EQ(Load("WH01M.H00", WH98File(2).Build()), LoadResult::Loaded);
    EXPECT_EQ(file.Model, TModel::isWH98New);
    EXPECT_EQ(file.WHtype, "WH99");
    EXPECT_EQ(Load("notes.txt", h10), LoadResult::Ignored);
    EXPECT_THROW(Load("x.h10", h10), core::FormatError); // not a master file
    EXPECT_TRUE(prompter.shown.empty());
}

// Every name the open dialog offers (*m.h10, *m.k10, *m.k02, WH*.H00, in
// either case) converts or is refused with a message: a WH*.H00 file that
// is not a master file (*M.H00, *R.H00) holds no records.
TEST_F(WaveHunterTest, EveryNameTheOpenDialogOffersLoadsOrIsRefused) {
    auto k10 = KFile(2);
    k10.k10 = true;
    const std::string h10 = H10(2).Build(), k02 = KFile(2).Build(), k10Bytes = k10.Build(),
                      wh = WH98File(2).Build();
    const std::string refused =
        "ウェーブハンターのマスターファイルではありません。名前が「M.H00」か「R.H00」で終わ"
        "るファイルを選んでください。\n終了します。";
    const struct {
        const char* name;
        const std::string& bytes;
        const char* said; // nullptr: loaded
    } cases[] = {
        {"WH01M.H00", wh, nullptr},          {"wh01r.h00", wh, nullptr},
        {"WH0101.H00", wh, refused.c_str()}, {"wh01s.h00", wh, refused.c_str()},
        {"WH01M.K02", k02, nullptr},         {"wh01m.k02", k02, nullptr},
        {"WH01M.K10", k10Bytes, nullptr},    {"wh01m.k10", k10Bytes, nullptr},
        {"WH01M.H10", h10, nullptr},         {"wh01m.h10", h10, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.said) {
            EXPECT_EQ(ErrorOf(c.name, c.bytes), c.said);
        } else {
            EXPECT_EQ(Load(c.name, c.bytes), LoadResult::Loaded);
            EXPECT_EQ(file.NBst(), 2);
        }
    }
    // Other names stay ignored, as every dropped file the editor hands
    // over; one of the instrument's kinds that the dialog does not offer is
    // refused, saying which name to choose.
    EXPECT_EQ(Load("notes.txt", h10), LoadResult::Ignored);
    for (const char* name : {"x.h10", "a.H10", "x.H00"}) {
        std::string said;
        try {
            (void)Load(name, h10);
        } catch (const core::FormatError& e) {
            said = e.what();
        }
        EXPECT_NE(said.find("マスターファイルではありません。名前が「M."), std::string::npos) << name;
    }
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(WaveHunterTest, TwoDigitYearsInEveryGeneration) {
    struct Case {
        int year2, year;
    };
    for (const Case c : {Case{15, 2015}, Case{95, 1995}, Case{89, 2089}, Case{90, 1990}}) {
        auto k = KFile(1);
        k.bursts = whfix::Series(1, 30, c.year2);
        auto w = WH98File(1);
        w.bursts = k.bursts;
        auto h = H10(1);
        h.bursts = k.bursts;
        for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"a.K02", k.Build()},
                                          {"aR.H00", w.Build()},
                                          {"aM.H10", h.Build()}}) {
            ASSERT_EQ(Load(name, bytes), LoadResult::Loaded) << name;
            EXPECT_EQ(core::FormatDateTime("yyyy/mm/dd hh:nn:ss", file.StartTime),
                      std::to_string(c.year) + "/07/01 09:00:00")
                << name << " " << c.year2;
        }
    }
}

TEST_F(WaveHunterTest, SamplingAndBurstIntervalsInTheHeader) {
    struct Case {
        uint8_t code;
        int minutes, bInt;
        int32_t ns;
        int dt, dtUnit, bi, biUnit;
    };
    const Case cases[] = {
        {1, 20, 30, 2400, 500, 1, 30, 3}, // 0.5 s in msec
        {0, 1, 120, 60, 1, 2, 2, 4},      // 1 s; two hours
        {3, 1, 60, 600, 100, 1, 1, 4},
    };
    for (const Case& c : cases) {
        auto h = H10(1);
        h.codes = {0xC1};
        h.prm = c.code;
        h.minutes = c.minutes;
        h.bInt = c.bInt;
        ASSERT_EQ(Load("sM.H10", h.Build()), LoadResult::Loaded);
        EXPECT_EQ(file.NS, c.ns);
        WHSettings s;
        s.StartTime = "2022/07/01 09:00:00";
        FillSDFHeader(file, s, sdf);
        EXPECT_EQ(sdf.NS, c.ns);
        EXPECT_EQ(sdf.DT, c.dt);
        EXPECT_EQ(sdf.SampInterUnit, c.dtUnit);
        EXPECT_EQ(sdf.BurstInterval, c.bi);
        EXPECT_EQ(sdf.BurstInterUnit, c.biUnit);
        EXPECT_EQ(sdf.Nch, 1);
        EXPECT_EQ(sdf.ChItem[0], "Pressure");
    }
}

TEST_F(WaveHunterTest, RotationByTheDeclination) {
    // East/north recording, declination 7: (0, 10 cm/s) -> -1.2 and 9.9 cm/s.
    EXPECT_EQ(RotateVelocity(0, 100, -7, true, true), (std::array<int16_t, 2>{-12, 99}));
    EXPECT_EQ(RotateVelocity(0, 100, -7, false, true), (std::array<int16_t, 2>{0, 100}));
    // A missing component makes both missing where the generation marks it.
    EXPECT_EQ(RotateVelocity(core::ErrCode, 100, -7, true, true),
              (std::array<int16_t, 2>{core::ErrCode, core::ErrCode}));
    EXPECT_EQ(RotateVelocity(core::ErrCode, 100, 0, false, true),
              (std::array<int16_t, 2>{core::ErrCode, 100}));
    // Beyond 16 bits after rotation: missing, not wrapped.
    EXPECT_EQ(RotateVelocity(32767, 32767, -45, true, false)[1], core::ErrCode);
}

TEST_F(WaveHunterTest, H10SamplesRotatedAndMissingComponents) {
    auto h = H10(1);
    h.sample = [](int, int s, int c) -> int16_t {
        if (c == 1) return s == 1 ? core::ErrCode : 0;
        if (c == 2) return 100;
        return static_cast<int16_t>(c * 10 + s);
    };
    ASSERT_EQ(Load("vM.H10", h.Build()), LoadResult::Loaded);
    WHSettings s;
    s.StartTime = "2022/07/01 09:00:00";
    s.TransVel = true;
    s.Decli = 7;
    s.Ch2 = {true, true};
    FillSDFHeader(file, s, sdf);
    EXPECT_EQ(sdf.ChItem[1], "Veast");
    EXPECT_EQ(sdf.ChItem[4], "mean Comp_curren");
    ASSERT_TRUE(LoadBurst(path, file, s, 0, sdf));
    EXPECT_EQ(sdf.DataInt[0][0], 0);
    EXPECT_EQ(sdf.DataInt[1][0], -12);
    EXPECT_EQ(sdf.DataInt[2][0], 99);
    EXPECT_EQ(sdf.DataInt[3][0], 30);
    EXPECT_EQ(sdf.DataInt[1][1], core::ErrCode);
    EXPECT_EQ(sdf.DataInt[2][1], core::ErrCode);
    EXPECT_EQ(sdf.DataInt[3][59], 89);
}

TEST_F(WaveHunterTest, KMissingComponentMakesBothMissingWH98DoesNot) {
    auto k = KFile(1);
    k.sample = [](int, int, int c) -> int16_t { return c == 1 ? core::ErrCode : 50; };
    ASSERT_EQ(Load("m.K10",
                   [&] {
                       k.k10 = true;
                       return k.Build();
                   }()),
              LoadResult::Loaded);
    EXPECT_EQ(file.Model, TModel::isWHk10);
    WHSettings s;
    s.StartTime = "2022/07/01 09:00:00";
    s.TransVel = true;
    s.Ch2 = {true, false};
    FillSDFHeader(file, s, sdf);
    EXPECT_EQ(sdf.Nch2, 1);
    ASSERT_TRUE(LoadBurst(path, file, s, 0, sdf));
    EXPECT_EQ(sdf.DataInt[1][0], core::ErrCode);
    EXPECT_EQ(sdf.DataInt[2][0], core::ErrCode);
    EXPECT_EQ(sdf.DataInt[0][0], 50);

    // WH98 (X/Y components) is rotated by its compass; the box cleared keeps the words.
    auto w = WH98File(1, kWH98AllNE | 0x08);
    w.bursts[0].compass = 90;
    w.sample = [](int, int, int c) -> int16_t { return c == 1 ? 100 : 0; };
    ASSERT_EQ(Load("oM.H00", w.Build()), LoadResult::Loaded);
    EXPECT_EQ(file.Model, TModel::isWH98Old);
    s.Decli = 0;
    s.Ch2 = {true, true, true, true};
    FillSDFHeader(file, s, sdf);
    ASSERT_TRUE(LoadBurst(path, file, s, 0, sdf));
    EXPECT_EQ(sdf.DataInt[1][0], 0);    // x = 10 cm/s along 90 degrees: east 0
    EXPECT_EQ(sdf.DataInt[2][0], -100); // north -10 cm/s
    s.TransVel = false;
    FillSDFHeader(file, s, sdf);
    EXPECT_EQ(sdf.ChItem[1], "Vx");
    ASSERT_TRUE(LoadBurst(path, file, s, 0, sdf));
    EXPECT_EQ(sdf.DataInt[1][0], 100);
}

TEST_F(WaveHunterTest, RestartAnsweredYesStartsThere) {
    // Bursts 0..4 at 30-minute steps, then a restart a day later; numbered
    // on (6, 7, 8) or from 1 again (1, 2, 3).
    for (bool renumbered : {false, true}) {
        for (int gen = 0; gen < 3; ++gen) {
            auto bursts = whfix::Series(8, 30);
            for (int i = 5; i < 8; ++i) {
                bursts[static_cast<std::size_t>(i)].day = 2;
                if (renumbered) bursts[static_cast<std::size_t>(i)].number = i - 4;
            }
            std::string name, bytes;
            if (gen == 2) {
                auto h = H10(8);
                h.bursts = bursts;
                name = "rM.H10";
                bytes = h.Build();
            } else {
                auto k = gen == 0 ? KFile(8) : WH98File(8);
                k.bursts = bursts;
                name = gen == 0 ? "r.K02" : "rM.H00";
                bytes = k.Build();
            }
            prompter.shown.clear();
            prompter.Answer(core::mrYes);
            ASSERT_EQ(Load(name, bytes), LoadResult::Loaded) << name;
            ASSERT_EQ(prompter.shown.size(), 1u) << name;
            EXPECT_EQ(prompter.shown[0].text, "測定が2022/07/02 11:30:00で再起動されています。\n"
                                              "この時刻から解析しますか。");
            EXPECT_EQ(file.iBst1, 5) << name;
            EXPECT_EQ(file.iBst2, 7) << name << " renumbered " << renumbered;
            EXPECT_EQ(file.NBst(), 3);
            EXPECT_EQ(core::FormatDateTime("yyyy/mm/dd hh:nn", file.StartTime), "2022/07/02 11:30");
        }
    }
}

TEST_F(WaveHunterTest, RestartAnsweredNoKeepsTheBurstsBefore) {
    auto k = KFile(8);
    for (int i = 5; i < 8; ++i)
        k.bursts[static_cast<std::size_t>(i)].day = 2;
    prompter.Answer(core::mrNo);
    ASSERT_EQ(Load("n.K02", k.Build()), LoadResult::Loaded);
    EXPECT_EQ(file.iBst1, 0);
    EXPECT_EQ(file.iBst2, 4);

    // H10: No, then no skip time either.
    auto h = H10(8);
    h.bursts = k.bursts;
    prompter.shown.clear();
    prompter.Answer(core::mrNo);
    prompter.Answer(core::mrNo);
    ASSERT_EQ(Load("nM.H10", h.Build()), LoadResult::Loaded);
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[1].text, kSkipQuestion);
    EXPECT_EQ(file.iBst2, 4);
}

TEST_F(WaveHunterTest, H10SkipTimeStartsAtTheFirstBurstFromIt) {
    auto h = H10(8);
    for (int i = 5; i < 8; ++i)
        h.bursts[static_cast<std::size_t>(i)].day = 2;
    prompter.Answer(core::mrNo);  // not from the restart
    prompter.Answer(core::mrYes); // but from a skip time
    std::vector<std::string> entries{"2022/07/01 00:00:00", "2022/07/02 12:00:00"};
    int asked = 0;
    auto ask = [&](core::TDateTime def) {
        EXPECT_EQ(core::FormatDateTime("yyyy/mm/dd hh:nn:ss", def), "2022/07/02 11:30:00");
        return entries[static_cast<std::size_t>(asked++)];
    };
    ASSERT_EQ(Load("sM.H10", h.Build(), ask), LoadResult::Loaded);
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(prompter.shown.size(), 3u);
    EXPECT_EQ(prompter.shown[2].text, kSkipEarlier); // the first entry was too early
    EXPECT_EQ(file.iBst1, 6);
    EXPECT_EQ(file.iBst2, 7);
    EXPECT_EQ(core::FormatDateTime("yyyy/mm/dd hh:nn", file.StartTime), "2022/07/02 12:00");
}

TEST_F(WaveHunterTest, HostileCountsAndOffsets) {
    // A count of 10^9 is no table's: the bursts are found from the start.
    auto k = KFile(3);
    k.tableCount = 1000000000;
    ASSERT_EQ(Load("big.K02", k.Build()), LoadResult::Loaded);
    EXPECT_EQ(file.iBst2, 2);
    EXPECT_TRUE(file.TableLost);

    // An offset past the end of the file ends the scan with the bursts before it.
    k = KFile(3);
    k.extraAddresses = {int64_t{2000000000}, 1};
    ASSERT_EQ(Load("past.K02", k.Build()), LoadResult::Loaded);
    EXPECT_EQ(file.NBst(), 3);

    EXPECT_FALSE(file.TableLost);

    // A negative count is no table: the bursts are found one after the
    // other from the start, the file told as cut short.
    k.tableCount = 0xFFFFFFFB; // -5 as stored
    ASSERT_EQ(Load("neg.K02", k.Build()), LoadResult::Loaded);
    EXPECT_EQ(file.NBst(), 3);
    EXPECT_TRUE(file.TableLost);

    // A file shorter than its table: the same.
    ASSERT_EQ(Load("short.K02", k.Build().substr(0, 30000)), LoadResult::Loaded);
    EXPECT_EQ(file.NBst(), 3);
    EXPECT_TRUE(file.TableLost);

    // A first burst numbered other than 1 without a table: nothing to convert.
    k = KFile(3);
    k.bursts[0].number = 9;
    EXPECT_EQ(ErrorOf("nine.K02", k.Build().substr(0, 3000)),
              "変換できるバーストがありません。\n終了します。");
}

TEST_F(WaveHunterTest, UnusableHeadersAreRefusedWithAMessage) {
    auto k = KFile(2);
    k.nch = 3; // four measured
    EXPECT_EQ(ErrorOf("nch.K02", k.Build()), "チャンネル数 3 が計測項目の数 4 と合いません。\n終了します。");
    k = KFile(2);
    k.prmB = 0x0B; // one velocity bit only
    EXPECT_EQ(ErrorOf("v.K02", k.Build()), "計測モード設定異常：流速成分のうち一方しか計測されていません。");
    k = KFile(2);
    k.minutes = 0;
    EXPECT_EQ(ErrorOf("ns.K02", k.Build()), "1バーストのサンプリング個数が 0 です。\n終了します。");
    EXPECT_EQ(ErrorOf("codes.K02", std::string(100, '\x11')),
              "ウェーブハンターのデータではありません。\n終了します。");

    auto h = H10(2);
    h.codes = {0xC1, 0xC2, 0xC4}; // one velocity component
    EXPECT_EQ(ErrorOf("c1M.H10", h.Build()), "チャンネル数 3 が計測項目の数と合いません。\n終了します。");
    h.codes = {0xC1, 0x07};
    EXPECT_EQ(ErrorOf("c2M.H10", h.Build()), "チャンネル数 2 が計測項目の数と合いません。\n終了します。");
    std::string bytes = H10(1).Build();
    bytes[2] = 0x40;
    EXPECT_EQ(ErrorOf("dM.H10", bytes), "マスターファイル*m.h10ではありません。\n終了します。");
    bytes[2] = static_cast<char>(0x81);
    EXPECT_EQ(ErrorOf("eM.H10", bytes), "最初のパケットがヘッダーではありません。\n終了します。");
    EXPECT_EQ(ErrorOf("fM.H10", "tiny"), "マスターファイル*m.h10ではありません。\n終了します。");
}

// Whole conversions through the importer, read back from the SDF file.
class WaveHunterConvert : public WaveHunterTest {
  protected:
    core::SDFdata ReadBack(const std::string& out) {
        core::SDFdata r;
        EXPECT_TRUE(r.ExecLoadHeader(out));
        r.SDFfile = out;
        return r;
    }
};

// A header the reader refuses names the file once, whoever tells it.
TEST_F(WaveHunterConvert, AHeaderRefusalNamesTheFileOnce) {
    path = tmp.Path("bad.K02");
    WriteAll(path, std::string(64, 'x'));
    WaveHunterImporter imp(sdf, prompter);
    try {
        (void)imp.LoadHeader(path);
        ADD_FAILURE() << "accepted";
    } catch (const core::Error& e) {
        const std::string said = e.what();
        EXPECT_NE(said.find(path), std::string::npos) << said;
        EXPECT_EQ(said.find(path), said.rfind(path)) << said;
    }
}

TEST_F(WaveHunterConvert, KFileBurstsAndPerBurstValues) {
    auto k = KFile(3);
    for (int i = 0; i < 3; ++i) {
        k.bursts[static_cast<std::size_t>(i)].compass = static_cast<int16_t>(100 + i);
        k.bursts[static_cast<std::size_t>(i)].temperature = static_cast<int16_t>(200 + i);
    }
    path = tmp.Path("conv.K02");
    WriteAll(path, k.Build());
    WaveHunterImporter imp(sdf, prompter);
    imp.Declination = [] { return 7.0; };
    ASSERT_EQ(imp.LoadHeader(path), LoadResult::Loaded);
    EXPECT_EQ(imp.Settings.Memo, "Measurements from Wave Hunter (type: unknown, Machine No.7)");
    EXPECT_EQ(imp.OutputFile, tmp.Path("conv.sdf"));
    EXPECT_TRUE(imp.Settings.TransVel);
    imp.Settings.TransVel = false;
    const importers::ImportOutcome out = imp.Next();
    ASSERT_TRUE(out.confirmed);
    EXPECT_EQ(out.burstsWritten, 3);
    core::SDFdata r = ReadBack(tmp.Path("conv.sdf"));
    EXPECT_EQ(r.Iteration, 3);
    EXPECT_EQ(r.Nch, 4);
    EXPECT_EQ(r.Nch2, 2);
    EXPECT_EQ(r.ChItem[1], "Vmag_east");
    EXPECT_EQ(r.ChItem[4], "mean Compass");
    EXPECT_FLOAT_EQ(r.A[5], 0.1f);
    ASSERT_TRUE(r.LoadSDFData(2));
    EXPECT_EQ(r.DataInt[0][0], 2000);
    EXPECT_EQ(r.DataInt[3][5], 2053);
    EXPECT_EQ(r.DataInt2[0], 102);
    EXPECT_EQ(r.DataInt2[1], 202);
    EXPECT_EQ(sdf.DialogCaption, path);
}

TEST_F(WaveHunterConvert, CancelKeepsTheBurstsWritten) {
    path = tmp.Path("cancel.K02");
    WriteAll(path, KFile(4).Build());
    WaveHunterImporter imp(sdf, prompter);
    ASSERT_EQ(imp.LoadHeader(path), LoadResult::Loaded);
    progress.steps = 0;
    progress.cancelAtStep = 1; // set while the second burst is loaded
    const auto out = imp.Next();
    EXPECT_TRUE(out.cancelled);
    EXPECT_EQ(out.burstsWritten, 2);
    EXPECT_TRUE(out.headerRewritten);
    EXPECT_EQ(ReadBack(tmp.Path("cancel.sdf")).Iteration, 2);
}

// A burst that cannot be read after the scan ends the conversion with one
// message: the burst and the source, then what was written (the bursts
// before it, out of those announced) and whether an older output of that
// name was replaced. Before the first burst nothing is written and an older
// output stays as it was.
TEST_F(WaveHunterConvert, UnreadableBurstIsToldWithWhatWasWritten) {
    const std::string whole = H10(3).Build();
    const std::size_t burstBytes = whole.size() / 3;
    const struct {
        const char* name;
        std::string afterScan; // the file as the conversion finds it
        bool older;
        int unreadable; // burst number in the file, from 1
        int kept;
    } cases[] = {
        {"lastM.H10", whole.substr(0, burstBytes * 2), true, 3, 2},
        {"freshM.H10", whole.substr(0, burstBytes * 2), false, 3, 2},
        {"firstM.H10", std::string(1, '\0') + whole.substr(1), true, 1, 0},
    };
    const std::string olderBytes = "older output";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        path = tmp.Path(c.name);
        const std::string out = core::ChangeFileExt(path, ".sdf");
        WriteAll(path, whole);
        if (c.older) WriteAll(out, olderBytes);
        prompter.shown.clear();
        WaveHunterImporter imp(sdf, prompter);
        ASSERT_EQ(imp.LoadHeader(path), LoadResult::Loaded);
        ASSERT_EQ(imp.File().NBst(), 3);
        WriteAll(path, c.afterScan);
        std::string said;
        try {
            (void)imp.Next();
            ADD_FAILURE() << "converted";
        } catch (const core::FormatError& e) {
            said = e.what();
        }
        EXPECT_TRUE(prompter.shown.empty()) << prompter.shown.front().text;
        const std::string wrong =
            "バースト " + std::to_string(c.unreadable) + " を読み込めません。変換を中止します。\n" + path;
        EXPECT_EQ(imp.LastOutcome().burstsWritten, c.kept);
        if (c.kept > 0) {
            EXPECT_EQ(said, wrong + "\n" + core::PartialOutputMessage(out, c.kept, 3, c.older));
            EXPECT_TRUE(imp.LastOutcome().keptPartial);
            core::SDFdata r = ReadBack(out);
            EXPECT_EQ(r.Iteration, c.kept);
            ASSERT_TRUE(r.LoadSDFData(c.kept - 1));
            EXPECT_EQ(r.DataInt[0][0], 1000 * (c.kept - 1));
        } else {
            core::SourceReport nothing;
            nothing.Output = out;
            EXPECT_EQ(said, wrong + "\n" + core::SourceOutputText(nothing));
            EXPECT_FALSE(imp.LastOutcome().keptPartial);
            EXPECT_EQ(testfiles::ReadAll(out), olderBytes);
        }
        // No temporary file is left beside the output.
        for (const auto& e : std::filesystem::directory_iterator(tmp.Path("")))
            EXPECT_NE(e.path().extension(), ".$$$") << e.path();
    }
}

TEST_F(WaveHunterConvert, ShortLastH10BurstIsPaddedWithMissingSamples) {
    auto h = H10(2);
    h.dropLastPacket = true; // samples 32 to 59 of the last burst are lost
    path = tmp.Path("padM.H10");
    WriteAll(path, h.Build());
    WaveHunterImporter imp(sdf, prompter);
    ASSERT_EQ(imp.LoadHeader(path), LoadResult::Loaded);
    const auto out = imp.Next();
    EXPECT_EQ(out.burstsWritten, 2);
    core::SDFdata r = ReadBack(tmp.Path("padM.sdf"));
    ASSERT_TRUE(r.LoadSDFData(1));
    EXPECT_EQ(r.DataInt[0][31], 1310);
    EXPECT_EQ(r.DataInt[3][31], 1313);
    EXPECT_EQ(r.DataInt[0][32], core::ErrCode);
    EXPECT_EQ(r.DataInt[2][59], core::ErrCode);
    // ... and the report says how much of it the file held.
    EXPECT_EQ(out.report.PaddedFrom, 32);
    EXPECT_NE(core::SourceReportText(out.report).find("2バースト目は60サンプルのうち初めの32サンプルだけ"),
              std::string::npos)
        << core::SourceReportText(out.report);
}

// A K file whose data end 200 bytes into the third of the three bursts its
// address table announces: a burst owns the bytes before the table only, so
// the third is not read out of the table's bytes; its 22 whole samples are
// kept, the rest missing, and the report gives the announced three against
// the two held.
TEST_F(WaveHunterConvert, AddressTableAnnouncesMoreThanTheDataHold) {
    const std::string whole = KFile(3).Build();
    const std::size_t table = 65536, burstBytes = (whole.size() - table) / 3;
    path = tmp.Path("cut.K02");
    WriteAll(path, whole.substr(0, 2 * burstBytes + 200) + whole.substr(whole.size() - table));
    WaveHunterImporter imp(sdf, prompter);
    ASSERT_EQ(imp.LoadHeader(path), LoadResult::Loaded);
    EXPECT_EQ(imp.File().NBst(), 2);
    EXPECT_EQ(imp.File().PartSamples, 22);
    EXPECT_EQ(imp.File().Announced, 3);
    imp.Settings.TransVel = false;
    const auto out = imp.Next();
    EXPECT_EQ(out.burstsWritten, 3);
    core::SDFdata r = ReadBack(tmp.Path("cut.sdf"));
    EXPECT_EQ(r.Iteration, 3);
    ASSERT_TRUE(r.LoadSDFData(2));
    EXPECT_EQ(r.DataInt[3][21], 2213);
    EXPECT_EQ(r.DataInt[0][22], core::ErrCode);
    EXPECT_EQ(core::SourceReportText(out.report),
              core::CutShortText(path, 3, 2) +
                  "\n出力ファイルには3バーストを保存しました。3バースト目は60サンプ"
                  "ルのうち初めの22サンプルだけで、残りを欠測値としました。\n" +
                  tmp.Path("cut.sdf"));
}

// A record's address table is at the end of the file, so every copy cut
// short has lost it: a K02 or H00 record cut inside its table, at a burst's
// end or inside a burst is told as cut before the header dialog, its bursts
// found one after the other from the start, and the samples a burst
// written in part holds (59 of 60) are kept, the rest missing.
TEST_F(WaveHunterConvert, RecordCutBeforeOrInsideItsTableKeepsWhatItHolds) {
    const std::size_t burstBytes = 1024, partBytes = 24 + 59 * 8 + 3; // and a word of the 60th
    const struct {
        const char* gen;
        std::string bytes;
    } gens[] = {{".K02", KFile(3).Build()}, {"M.H00", WH98File(3).Build()}};
    const struct {
        const char* cut;
        std::size_t keep; // bytes kept (0: all)
        int held, written;
        int64_t paddedFrom;
    } cuts[] = {
        {"whole", 0, 3, 3, -1},
        {"table", 3 * burstBytes + 30000, 3, 3, -1},
        {"boundary", 2 * burstBytes, 2, 2, -1},
        {"burst", 2 * burstBytes + partBytes, 2, 3, 59},
    };
    for (const auto& g : gens) {
        for (const auto& c : cuts) {
            path = tmp.Path(std::string("WH") + c.cut + g.gen);
            SCOPED_TRACE(path);
            WriteAll(path, c.keep ? g.bytes.substr(0, c.keep) : g.bytes);
            const std::string output = core::ChangeFileExt(path, ".sdf");
            prompter.shown.clear();
            WaveHunterImporter imp(sdf, prompter);
            ASSERT_EQ(imp.LoadHeader(path), LoadResult::Loaded);
            imp.Settings.TransVel = false;
            const auto out = imp.Next();
            ASSERT_TRUE(out.confirmed);
            EXPECT_EQ(out.burstsWritten, c.written);
            core::SDFdata r = ReadBack(output);
            ASSERT_EQ(r.Iteration, c.written);
            for (int b = 0; b < c.written; ++b) {
                ASSERT_TRUE(r.LoadSDFData(b));
                const int kept = b == c.held ? 59 : 60;
                EXPECT_EQ(r.DataInt[3][kept - 1], 1000 * b + 10 * (kept - 1) + 3) << b;
                if (kept < 60) {
                    EXPECT_EQ(r.DataInt[0][kept], core::ErrCode);
                }
            }
            if (c.keep == 0) {
                EXPECT_TRUE(out.report.Whole());
                EXPECT_TRUE(prompter.shown.empty()) << prompter.shown.front().text;
                continue;
            }
            const std::string head =
                "ファイルが途中で切れています。ファイルの終わりにあるはずのバーストのアドレス表がなく、"
                "ファイルにあるのは" +
                std::to_string(c.held) + "バーストです。\n" + path + "\n";
            const std::string plan =
                c.paddedFrom < 0
                    ? "出力ファイルには" + std::to_string(c.written) + "バーストを保存します。"
                    : "出力ファイルには3バーストを保存します。3バースト目は60サンプルのうち初めの59サンプ"
                      "ルだけで、残りを欠測値とします。";
            ASSERT_EQ(prompter.shown.size(), 1u);
            EXPECT_EQ(prompter.shown[0].text, head + plan);
            const std::string end =
                c.paddedFrom < 0
                    ? "出力ファイルに" + std::to_string(c.written) + "バーストを保存しました。\n"
                    : "出力ファイルには3バーストを保存しました。3バースト目は60サンプルのうち初めの59サン"
                      "プルだけで、残りを欠測値としました。\n";
            EXPECT_EQ(core::SourceReportText(out.report), head + end + output);
            EXPECT_FALSE(out.report.Whole());
        }
    }
}

// An H10 record whose last packet was written in part: the whole samples
// it holds are kept (47 of 60: 32 in the header packet, 15 in the data
// packet), the rest missing, and the plan before the dialog says so.
TEST_F(WaveHunterConvert, H10PacketWrittenInPartKeepsItsWholeSamples) {
    const std::string whole = H10(2).Build();
    path = tmp.Path("partM.H10");
    WriteAll(path, whole.substr(0, whole.size() - 512 + 8 + 15 * 8 + 3));
    WaveHunterImporter imp(sdf, prompter);
    ASSERT_EQ(imp.LoadHeader(path), LoadResult::Loaded);
    imp.Settings.TransVel = false;
    const auto out = imp.Next();
    EXPECT_EQ(out.burstsWritten, 2);
    EXPECT_EQ(out.report.PaddedFrom, 47);
    core::SDFdata r = ReadBack(tmp.Path("partM.sdf"));
    ASSERT_TRUE(r.LoadSDFData(1));
    EXPECT_EQ(r.DataInt[0][46], 1460);
    EXPECT_EQ(r.DataInt[3][46], 1463);
    EXPECT_EQ(r.DataInt[0][47], core::ErrCode);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_NE(prompter.shown[0].text.find("2バースト目は60サンプルのうち初めの47サンプルだけ"),
              std::string::npos)
        << prompter.shown[0].text;
}

// A K02 or H00 record that ends before a whole sample of its first burst
// (inside the burst's header, or after it) is a cut record too: told as
// cut, its address table lost, naming it once; nothing is written and an
// older output stays.
TEST_F(WaveHunterConvert, RecordCutInsideItsFirstBurstIsToldAsCut) {
    const struct {
        const char* gen;
        std::string bytes;
    } gens[] = {{".K02", KFile(2).Build()}, {"M.H00", WH98File(2).Build()}};
    const std::string olderBytes = "older output";
    for (const auto& g : gens)
        for (const std::size_t keep :
             {std::size_t{0}, std::size_t{1}, std::size_t{10}, std::size_t{24 + 7}}) {
            path = tmp.Path("WH" + std::to_string(keep) + g.gen);
            SCOPED_TRACE(path);
            const std::string output = core::ChangeFileExt(path, ".sdf");
            WriteAll(path, g.bytes.substr(0, keep));
            WriteAll(output, olderBytes);
            prompter.shown.clear();
            WaveHunterImporter imp(sdf, prompter);
            std::string said = "(no error)";
            try {
                (void)imp.LoadHeader(path);
            } catch (const core::FormatError& e) {
                said = e.what();
            }
            core::SourceReport cut;
            cut.Source = path;
            cut.Output = output;
            cut.Lacks = "バーストのアドレス表";
            EXPECT_EQ(said, core::SourceReportText(cut));
            // The record announces no count: none is named.
            EXPECT_EQ(said.find("バースト数は"), std::string::npos) << said;
            EXPECT_EQ(said.find(path), said.rfind(path)) << said;
            EXPECT_TRUE(prompter.shown.empty()) << prompter.shown.front().text;
            EXPECT_EQ(testfiles::ReadAll(output), olderBytes);
        }
    // Bytes that are no record's stay refused as such.
    EXPECT_EQ(ErrorOf("short.K02", "\x11\x11"), "ウェーブハンターのデータではありません。\n終了します。");
}

// An H10 record cut inside its first header packet is a cut record, not
// another kind of file: without a whole sample it is refused as cut when
// its header is read, naming it once, and nothing is written (an older
// output stays); the whole samples the packet holds are kept as those of
// a packet written in part anywhere else.
TEST_F(WaveHunterConvert, H10CutInsideItsFirstHeaderPacketIsToldAsCut) {
    const std::string whole = H10(1).Build();
    const struct {
        const char* name;
        std::size_t keep; // bytes of the record kept
        int64_t samples;  // whole samples they hold (-1: refused)
    } cases[] = {
        {"emptyM.H10", 0, -1},      {"kindM.H10", 2, -1},    {"fieldsM.H10", 60, -1},
        {"noSampleM.H10", 200, -1}, {"wordsM.H10", 262, -1}, {"fiveM.H10", 256 + 5 * 8 + 3, 5},
        {"lastM.H10", 511, 31},
    };
    const std::string olderBytes = "older output";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        path = tmp.Path(c.name);
        const std::string output = core::ChangeFileExt(path, ".sdf");
        WriteAll(path, whole.substr(0, c.keep));
        WriteAll(output, olderBytes);
        prompter.shown.clear();
        WaveHunterImporter imp(sdf, prompter);
        core::SourceReport cut;
        cut.Source = path;
        cut.Output = output;
        cut.Announced = 0;
        cut.Held = 0;
        cut.Lacks = "最初のヘッダーパケットの残り";
        if (c.samples < 0) {
            std::string said = "(no error)";
            try {
                (void)imp.LoadHeader(path);
            } catch (const core::FormatError& e) {
                said = e.what();
            }
            EXPECT_EQ(said, core::SourceReportText(cut));
            // The record announces no count: none is named.
            EXPECT_EQ(said.find("バースト数は"), std::string::npos) << said;
            EXPECT_EQ(said.find(path), said.rfind(path)) << said;
            EXPECT_TRUE(prompter.shown.empty()) << prompter.shown.front().text;
            EXPECT_EQ(testfiles::ReadAll(output), olderBytes);
            continue;
        }
        ASSERT_EQ(imp.LoadHeader(path), LoadResult::Loaded);
        imp.Settings.TransVel = false;
        const auto out = imp.Next();
        ASSERT_TRUE(out.confirmed);
        EXPECT_EQ(out.burstsWritten, 1);
        EXPECT_EQ(out.report.PaddedFrom, c.samples);
        ASSERT_EQ(prompter.shown.size(), 1u);
        cut.Written = 1;
        cut.PaddedFrom = c.samples;
        cut.BurstSamples = 60;
        cut.Lacks = "バースト1の残りのパケット";
        EXPECT_EQ(prompter.shown[0].text, core::SourceCutAheadText(cut));
        EXPECT_EQ(prompter.shown[0].text.find("バースト数は"), std::string::npos);
        core::SDFdata r = ReadBack(output);
        ASSERT_TRUE(r.LoadSDFData(0));
        EXPECT_EQ(r.DataInt[3][c.samples - 1], 10 * (c.samples - 1) + 3);
        EXPECT_EQ(r.DataInt[0][c.samples], core::ErrCode);
    }
}

// A file holding less than it announces is told so after its header is
// read and before the header dialog, once: the bursts announced and held
// whole, and what the output is to get; the dialog then shows no burst more.
// A burst written in part is converted, padded: a record file's with its
// whole samples, an H10 burst short of packets with those its packets hold.
TEST_F(WaveHunterConvert, ACutIsToldBeforeTheHeaderDialog) {
    const std::string k = KFile(3).Build();
    const std::size_t table = 65536, burstBytes = (k.size() - table) / 3;
    auto h10 = H10(3);
    h10.dropLastPacket = true; // the third burst holds 32 of its 60 samples
    const struct {
        const char* name;
        std::string bytes;
        int held, written;
        int64_t paddedFrom;
    } cases[] = {
        {"whole.K02", k, 3, 3, -1},
        {"boundary.K02", k.substr(0, 2 * burstBytes) + k.substr(k.size() - table), 2, 2, -1},
        {"inside.K02", k.substr(0, 2 * burstBytes + 200) + k.substr(k.size() - table), 2, 3, 22},
        {"wholeM.H10", H10(3).Build(), 3, 3, -1},
        {"shortM.H10", h10.Build(), 2, 3, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        path = tmp.Path(c.name);
        WriteAll(path, c.bytes);
        prompter.shown.clear();
        sourcewalk::NotedHeaderDialog dialog(sdf, prompter);
        sdf.SetHeaderDialog(&dialog);
        WaveHunterImporter imp(sdf, prompter);
        ASSERT_EQ(imp.LoadHeader(path), LoadResult::Loaded);
        imp.Settings.TransVel = false;
        const auto out = imp.Next();
        sdf.SetHeaderDialog(nullptr);
        EXPECT_EQ(out.burstsWritten, c.written);
        EXPECT_EQ(dialog.shownIteration, c.written);
        if (c.held == 3) {
            EXPECT_TRUE(prompter.shown.empty()) << prompter.shown.front().text;
            continue;
        }
        core::SourceReport plan;
        plan.Source = path;
        plan.Output = core::ChangeFileExt(path, ".sdf");
        plan.Announced = 3;
        plan.Held = c.held;
        plan.Written = c.written;
        plan.PaddedFrom = c.paddedFrom;
        plan.BurstSamples = 60;
        // An H10 record announces no count: it is told by what it lacks.
        if (std::string(c.name).find(".H10") != std::string::npos) plan.Lacks = "バースト3の残りのパケット";
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].text, core::SourceCutAheadText(plan));
        EXPECT_EQ(dialog.shownBefore, 1u);
        EXPECT_EQ(ReadBack(plan.Output).Iteration, c.written);
        EXPECT_EQ(out.report.Held, c.held);
    }
}

} // namespace
