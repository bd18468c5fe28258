/*
 * Exercises the search engine over a record of bursts. Search and ContinuousSearch test samples
 * against the criteria and call ShowBurst and OpenEditor at a hit. The editor's modal result
 * decides whether the next search starts past the hit or meets it again. Replace writes a value
 * over hits, either in the source file or in a new one chosen through AskNewFile and the
 * prompter's Yes/No answers. The engine works on the SDFdata it is given, and the tests fill its
 * function hooks to record calls. Times are in days, so a minute is 1/1440 and a second 1/86400.
 */
#include "analysis/main/editor/SearchData.h"

#include "core/testing/SeriesFiles.h"
#include "core/testing/TestFiles.h"

#include <gtest/gtest.h>

#include <map>

using namespace editdata;

namespace {

// Ten bursts of 20 samples; channel 0 holds 5000 except a spike of 9000 at
// sample 7 of burst 5 (and sample 3 of burst 8 when asked).
struct TenBursts {
    testfiles::TempDir dir{"search-data"};
    std::string path = dir.Path("ten.sdf");
    core::SDFdata d;
    core::ScriptedPrompter prompter;
    SearchEngine engine{d, prompter};
    std::vector<int> shownBursts;
    std::vector<EditorHandOver> handed;
    std::vector<int> editorAnswers; // modal results, in turn
    std::vector<std::string> restored;

    explicit TenBursts(bool secondHit = false) {
        testfiles::Series s;
        s.NS = 20;
        s.Iteration = 10;
        s.BurstInterval = 1;
        s.BurstUnit = 3; // min
        s.Items = {"level", "temp", "sal"};
        s.Units = {"m", "C", "psu"};
        s.A = {0.01f, 0.1f, 0.001f};
        s.B = {0.0f, 0.0f, 30.0f};
        // Channel 0 holds raw 5000 (50 with a = 0.01) and 9000 (90) at each spike. Channels 1 and
        // 2 hold 100 + sample.
        s.Raw = [secondHit](int b, int c, int q) {
            if (c == 0 && ((b == 5 && q == 7) || (secondHit && b == 8 && q == 3))) return int16_t{9000};
            return static_cast<int16_t>(c == 0 ? 5000 : 100 + q);
        };
        testfiles::WriteSeries(path, s);
        EXPECT_TRUE(testfiles::OpenSeries(d, path));
        d.ReserveMemArea();
        EXPECT_TRUE(d.LoadBlockData(0));
        engine.SetTimePeriod();
        engine.ShowBurst = [this](int b) { shownBursts.push_back(b); };
        engine.RestoreFileData = [this](const std::string& fl) { restored.push_back(fl); };
        // Each editor call is recorded and answered with the next queued result, or with mrOk once
        // the queue is empty.
        engine.OpenEditor = [this](EditorHandOver& h) {
            handed.push_back(h);
            const int a = editorAnswers.empty() ? core::mrOk : editorAnswers.front();
            if (!editorAnswers.empty()) editorAnswers.erase(editorAnswers.begin());
            return a;
        };
    }
    SearchSettings Settings() const {
        SearchSettings s;
        s.ich = 0;
        s.Criteria.Criterion = crValueRange;
        s.Criteria.Sign = sgGreater;
        // V = 60 lies between 50 and 90, so only a spike is a hit. The search ends at the tenth
        // burst, bar position 9.
        s.Criteria.V = 60;
        s.EndTime = static_cast<double>(engine.StartTime + 9 * engine.DTburst);
        s.EndBarPosition = 9;
        return s;
    }
};

} // namespace

TEST(SearchData, StopsAtTheHitAndCancelFindsItAgain) {
    TenBursts t;
    // FinalTime is the last sample: 9 one-minute burst intervals plus 19 one-second samples.
    EXPECT_NEAR(t.engine.FinalTime, t.engine.StartTime + 9.0 / 1440 + 19.0 / 86400, 1e-9);
    t.editorAnswers = {core::mrCancel, core::mrOk};
    // Cancel from the editor leaves isContinued false and moves the search start back to burst 5's
    // start, so the next Search meets the same hit.
    ASSERT_TRUE(t.engine.Search(t.Settings()));
    ASSERT_EQ(t.handed.size(), 1u);
    EXPECT_EQ(t.shownBursts, (std::vector<int>{5}));
    EXPECT_EQ(t.handed[0].firstHit, 7);
    EXPECT_EQ(t.handed[0].hits, 1);
    EXPECT_EQ(t.handed[0].isExd[0][7], 1);
    EXPECT_FALSE(t.engine.isContinued);
    EXPECT_NEAR(t.engine.StartTimeSearch, t.engine.StartTime + 5.0 / 1440, 1e-9)
        << "back to the burst's start";

    ASSERT_TRUE(t.engine.Search(t.Settings()));
    ASSERT_EQ(t.handed.size(), 2u);
    EXPECT_EQ(t.handed[1].firstHit, 7) << "the same hit again";
    EXPECT_TRUE(t.engine.isContinued);
    // With Ok, the start moves to 8 seconds into burst 5, just past sample 7.
    EXPECT_NEAR(t.engine.StartTimeSearch, t.engine.StartTime + 5.0 / 1440 + 8.0 / 86400, 1e-9);

    // Going on after it finds nothing more; the file is reloaded.
    EXPECT_FALSE(t.engine.Search(t.Settings()));
    EXPECT_EQ(t.handed.size(), 2u);
    EXPECT_TRUE(t.engine.LastFinished);
    EXPECT_EQ(t.prompter.shown.back().text, "条件にあうデータは見つかりませんでした。");
    EXPECT_FALSE(t.restored.empty());
}

TEST(SearchData, ContinuousSearchGoesOnWhileTheEditorSaysOk) {
    TenBursts t(true);
    auto s = t.Settings();
    s.AllInBurst = true;
    // The default Ok answer lets the search go on from burst 5 to the second spike, at sample 3 of
    // burst 8.
    t.engine.ContinuousSearch(s);
    ASSERT_EQ(t.handed.size(), 2u);
    EXPECT_EQ(t.shownBursts, (std::vector<int>{5, 8}));
    EXPECT_TRUE(t.handed[1].allInBurst);
    EXPECT_EQ(t.handed[1].firstHit, 3);
    EXPECT_TRUE(t.prompter.shown.empty()) << "no not-found message";
}

TEST(SearchData, ReplacementIntoACopyLeavesTheSourceAndAsksForTheCurrentFile) {
    TenBursts t;
    const std::string before = testfiles::ReadAll(t.path);
    std::string proposed;
    // The hook records the proposed name and returns it unchanged, so the copy is written there.
    t.engine.AskNewFile = [&](const std::string& p, bool) { return proposed = p; };
    std::string memoCaption;
    t.engine.ShowMemo = [&](const std::string& c, const std::string&, const std::string&, std::string&) {
        memoCaption = c;
        return false; // closed: the comment stays
    };
    t.prompter.Answer(core::mrYes); // a new file
    t.prompter.Answer(core::mrNo);  // keep the source current
    auto s = t.Settings();
    s.ReplaceChannels = {0, 2};
    s.ReplaceValue = rvMissing;
    ASSERT_TRUE(t.engine.Replace(s));
    // The copy's name adds -1 to the source's stem.
    EXPECT_EQ(proposed, t.dir.Path("ten-1.sdf"));
    EXPECT_EQ(memoCaption, "sdfファイルのメモの入力");
    // The hit counts once, though two channels are replaced.
    EXPECT_EQ(t.engine.NumReplacedData, 1);
    EXPECT_EQ(testfiles::ReadAll(t.path), before);
    ASSERT_GE(t.prompter.shown.size(), 2u);
    EXPECT_EQ(t.prompter.shown[0].text, "データが置換されます。\n新しいファイルを作成しますか。");
    EXPECT_EQ(t.prompter.shown.back().text, "カレントファイルを新しいファイルに変更してよろしいですか。");
    // Answering No keeps d on the source file.
    EXPECT_EQ(t.d.SDFfile, t.path);

    core::SDFdata r;
    ASSERT_TRUE(testfiles::OpenSeries(r, proposed));
    r.ReserveMemArea();
    ASSERT_TRUE(r.LoadBlockData(5));
    // In the copy, only the hit sample of channels 0 and 2 is missing; channel 1 and sample 6 keep
    // their values.
    EXPECT_EQ(r.DataInt[0][7], core::ErrCode);
    EXPECT_EQ(r.DataInt[2][7], core::ErrCode);
    EXPECT_EQ(r.DataInt[1][7], 107);
    EXPECT_EQ(r.DataInt[0][6], 5000);
}

// A copy to the name of an existing file: the question names that file and
// No leaves it, and the source, byte for byte.
TEST(SearchData, ReplacementIntoATakenNameNamesItAndNoKeepsIt) {
    TenBursts t;
    const std::string before = testfiles::ReadAll(t.path);
    const std::string taken = t.dir.Path("ten-1.sdf");
    testfiles::WriteAll(taken, "an older file");
    // The hook returns the proposal, which is the taken name.
    t.engine.AskNewFile = [](const std::string& p, bool) { return p; };
    t.prompter.Answer(core::mrYes); // a new file
    t.prompter.Answer(core::mrNo);  // the older file is not replaced
    auto s = t.Settings();
    s.ReplaceChannels = {0};
    s.ReplaceValue = rvMissing;
    // Declining the overwrite ends Replace with false after exactly two questions.
    EXPECT_FALSE(t.engine.Replace(s));
    ASSERT_EQ(t.prompter.shown.size(), 2u);
    EXPECT_EQ(t.prompter.shown[1].text,
              "同名のファイルが存在します。\n上書き保存してよろしいですか。\n" + taken);
    EXPECT_EQ(testfiles::ReadAll(taken), "an older file");
    EXPECT_EQ(testfiles::ReadAll(t.path), before);
}

TEST(SearchData, ReplacementConstantsUseEachChannelsScaleAndCancelDoesNothing) {
    TenBursts t;
    const std::string before = testfiles::ReadAll(t.path);
    // An empty name from the file hook ends Replace with false, and nothing is written.
    t.engine.AskNewFile = [](const std::string&, bool) { return std::string(); };
    t.prompter.Answer(core::mrYes);
    auto s = t.Settings();
    s.ReplaceChannels = {0, 2};
    EXPECT_FALSE(t.engine.Replace(s));
    EXPECT_EQ(testfiles::ReadAll(t.path), before);

    // In place: 40 is raw 4000 on channel 0 and out of range on channel 2.
    t.prompter.Answer(core::mrNo);
    s.ReplaceValue = rvConstant;
    s.C = 40;
    // Each channel converts the constant with its own scale: 40 / 0.01 = 4000 on channel 0, and
    // (40 − 30) / 0.001 = 10000 on channel 2, both within 16 bits.
    ASSERT_TRUE(t.engine.Replace(s));
    EXPECT_EQ(t.engine.NumOutOfRange, 0);
    core::SDFdata r;
    ASSERT_TRUE(testfiles::OpenSeries(r, t.path));
    r.ReserveMemArea();
    ASSERT_TRUE(r.LoadBlockData(5));
    EXPECT_EQ(r.DataInt[0][7], 4000);
    EXPECT_EQ(r.DataInt[2][7], 10000); // (40 - 30) / 0.001
    s.Criteria.V = 30;                 // now every sample of channel 0 is a hit
    s.C = 100;
    t.prompter.Answer(core::mrNo);
    t.engine.SetTimePeriod();
    // The 200 hits are all samples of 10 bursts × 20. Channel 2 gets ErrCode at each, and a
    // warning gives the count, while channel 0 takes 100 / 0.01 = 10000.
    ASSERT_TRUE(t.engine.Replace(s));
    EXPECT_EQ(t.engine.NumOutOfRange, 200); // (100 - 30) / 0.001 does not fit 16 bits
    EXPECT_EQ(t.prompter.shown.back().text, "200個の置換値が項目の範囲を超えたため，欠測値にしました。");
    EXPECT_EQ(t.prompter.shown.back().type, core::MsgType::Warning);
    // r reads burst 2 again from the rewritten file.
    ASSERT_TRUE(r.LoadBlockData(2));
    EXPECT_EQ(r.DataInt[2][0], core::ErrCode);
    EXPECT_EQ(r.DataInt[0][0], 10000);
}

// A replacement by time change and deviation on a one-burst record tests
// every sample up to the one before the last; it went to the end all the
// same and says "終了" (it said "中止" after a complete replacement).
TEST(SearchData, AOneBurstReplacementThatWentThroughSaysFinished) {
    testfiles::TempDir dir{"search-one-burst"};
    const std::string path = dir.Path("one.sdf");
    testfiles::Series series;
    series.NS = 60;
    // Values vary by q % 3 around 5000, with spikes of 9000 at samples 20 and 40, the two
    // replacements expected.
    series.Raw = [](int, int, int q) {
        if (q == 20 || q == 40) return int16_t{9000};
        return static_cast<int16_t>(5000 + (q % 3));
    };
    testfiles::WriteSeries(path, series);
    core::SDFdata d;
    ASSERT_TRUE(testfiles::OpenSeries(d, path));
    d.ReserveMemArea();
    ASSERT_TRUE(d.LoadBlockData(0));
    core::ScriptedPrompter prompter;
    SearchEngine engine{d, prompter};
    engine.SetTimePeriod();
    std::map<int, std::string> status;
    // Status keeps the latest text of each status panel.
    engine.Status = [&](int panel, const std::string& text) { status[panel] = text; };
    prompter.Answer(core::mrNo); // replace in the file itself
    SearchSettings s;
    s.Criteria.Criterion = crTimeChange;
    s.Criteria.FactorRMS = 3;
    s.Criteria.FactorSD = 3;
    s.EndTime = engine.FinalTime;
    // EndBarPosition is the last sample, since this record has a single burst.
    s.EndBarPosition = series.NS - 1;
    s.ReplaceChannels = {0};
    ASSERT_TRUE(engine.Replace(s));
    EXPECT_EQ(engine.NumReplacedData, 2);
    EXPECT_EQ(status[1], "終了");
    EXPECT_EQ(status[2], "置換数：2");
    EXPECT_TRUE(engine.LastFinished);
}
