// Saving a series over an existing file: the previous file stays whole until
// the new one is complete, whatever stops the save.
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/SDFdata.h"
#include "core/testing/ChildProcess.h"
#include "core/testing/SeriesFiles.h"
#include "core/testing/TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace fs = std::filesystem;
using testfiles::ReadAll;

namespace {

// Counts the entries directly inside dir, of any kind and without going into subfolders, so a
// temporary file left next to the target raises the count.
std::size_t FilesIn(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// Counts matches that do not overlap: each search resumes past the whole match, so "aa" is found
// once in "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// An old record of three channels and four bursts of 64 samples.
testfiles::Series OldSeries() {
    // Three channels of four bursts of 64 samples make a larger file than the new two-channel
    // records of one burst of 16, so a save that only overwrote it would leave a tail.
    testfiles::Series s;
    s.Items = {"a", "b", "c"};
    s.Units = {"m", "m", "m"};
    s.A = {0.01f, 0.01f, 0.01f};
    s.B = {0, 0, 0};
    s.NS = 64;
    s.Iteration = 4;
    return s;
}

// The header of a new record of two channels, `bursts` bursts of ns samples.
void NewHeader(core::SDFdata& d, const std::string& target, int ns, int bursts) {
    d.Comment = "new";
    d.StartTime = 45100;
    d.Nch = 2;
    d.Nch2 = 0;
    d.NS = ns;
    d.DT = 1;
    d.SampInterUnit = 2;
    d.Iteration = static_cast<int16_t>(bursts);
    d.BurstInterval = 10;
    d.BurstInterUnit = 3;
    for (int c = 0; c < 2; ++c) {
        d.ChItem[c] = "n" + std::to_string(c);
        d.ChScale[c] = "cm";
        d.A[c] = 0.5f;
        d.B[c] = 0;
    }
    d.EditFileName = target;
    // Called once Nch and NS are set; the loop below fills DataInt[0..1][0..ns-1] from what it
    // reserved.
    d.ReserveMemArea();
    // Sample s of channel c holds c × 1000 + s, so channel 1 sample 5 is 1005; with ns up to 4000
    // the largest, 4999, fits in int16_t.
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < ns; ++s)
            d.DataInt[c][s] = static_cast<int16_t>(c * 1000 + s);
}

// Saves the new record as the programs do; `stop` runs after each burst.
void SaveNew(core::SDFdata& d, const std::string& target, core::TFileKind kind, int ns, int bursts,
             const std::function<void(int)>& stop = {}) {
    // Order kept by every save here: header fields, then the session, then SaveHeader, the bursts
    // and Commit; leaving before Commit, by a throw, a kill or a scope end, leaves the target as
    // it was.
    NewHeader(d, target, ns, bursts);
    core::SaveSession save(d);
    // A refused header becomes a FileError whose text is HeaderWriteFailure's, the message the
    // full-disk test checks.
    if (d.SaveHeader(kind) != core::mrOk) throw core::FileError(d.HeaderWriteFailure(target));
    for (int b = 0; b < bursts; ++b) {
        // The answer is not looked at, so in the full-disk test only a thrown FileError counts as
        // a refused save.
        d.WriteBlockData(b);
        // Runs after burst b is written; the kill test ends the process here, with the session
        // still open.
        if (stop) stop(b);
    }
    // The only step that puts the new file in the target's place.
    save.Commit();
}

struct Kind {
    const char* name;
    const char* ext;
    core::TFileKind kind;
};
// Both kinds run in one folder, so the file counts below grow by kind: &k - kKinds is the kind's
// index.
const Kind kKinds[] = {{"sdf", ".sdf", core::flkdSDF}, {"tsd", ".tsd", core::flkdTSD}};

TEST(SaveSession, SavingOverALargerFileLeavesExactlyTheNewFile) {
    testfiles::TempDir dir("save-session");
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        const std::string target = dir.Path(std::string("record") + k.ext);
        const std::string fresh = dir.Path(std::string("fresh") + k.ext);
        testfiles::WriteSeries(target, OldSeries());
        core::SDFdata a, b;
        SaveNew(a, target, k.kind, 16, 1);
        SaveNew(b, fresh, k.kind, 16, 1);
        // Byte for byte what a save to a new name gives: no stale tail of the old record.
        EXPECT_EQ(ReadAll(target), ReadAll(fresh));
        core::SDFdata r;
        ASSERT_TRUE(testfiles::OpenSeries(r, target));
        EXPECT_EQ(r.Nch, 2);
        // Each kind adds record and fresh: 2 files after the first kind, 4 after the second.
        EXPECT_EQ(FilesIn(dir.dir), 2u * (&k - kKinds + 1));
    }
}

TEST(SaveSession, ConfirmedHeaderWritesNothingToTheTarget) {
    testfiles::TempDir dir("save-session-header");
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        const std::string target = dir.Path(std::string("record") + k.ext);
        testfiles::WriteSeries(target, OldSeries());
        const std::string old = ReadAll(target);
        {
            core::SDFdata d;
            NewHeader(d, target, 16, 1);
            core::SaveSession save(d);
            ASSERT_EQ(d.SaveHeader(k.kind), core::mrOk);
            // SaveHeader has written nothing into the target; the new record goes elsewhere until
            // Commit.
            EXPECT_EQ(ReadAll(target), old);
            d.WriteBlockData(0);
            EXPECT_EQ(ReadAll(target), old);
        } // not committed: an error or a cancel
        EXPECT_EQ(ReadAll(target), old);
        // One record per kind and nothing else: the session that ended uncommitted left no file
        // behind.
        EXPECT_EQ(FilesIn(dir.dir), static_cast<std::size_t>(&k - kKinds + 1));
    }
}

TEST(SaveSession, FullDiskLeavesThePreviousFileAndSaysSoInJapanese) {
    testfiles::TempDir dir("save-session-full");
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        const std::string target = dir.Path(std::string("record") + k.ext);
        testfiles::WriteSeries(target, OldSeries());
        const std::string old = ReadAll(target);
        // The new record is larger than the room left.
        const auto end = testfiles::RunInChild(
            [&] {
                core::SDFdata d;
                try {
                    // 2 channels × 4000 samples × 8 bursts are 64000 samples, far past the old
                    // size plus 4096 that the child is given below.
                    SaveNew(d, target, k.kind, 4000, 8);
                } catch (const core::FileError& e) {
                    const std::string m = e.what();
                    // The message must name the target once, never the temporary ".$$$" name, and
                    // carry the Japanese text once, with no English system wording.
                    const bool told = Count(m, target) == 1 && Count(m, ".$$$") == 0 &&
                                      Count(m, "ファイルに書き込めませんでした。") == 1 &&
                                      Count(m, "Write error") == 0 && Count(m, "Cannot") == 0;
                    return told ? 0 : 2;
                }
                // Reached only if the save went through in spite of the limit.
                return 1;
            },
            static_cast<int64_t>(old.size()) + 4096);
        // The child must end by returning, not by a signal.
        ASSERT_TRUE(end.exited);
        EXPECT_EQ(end.code, 0) << "1: saved in spite of the limit, 2: the message is not the one expected";
        EXPECT_EQ(ReadAll(target), old);
        EXPECT_EQ(FilesIn(dir.dir), static_cast<std::size_t>(&k - kKinds + 1));
    }
}

TEST(SaveSession, KillAfterTheFirstBurstLeavesThePreviousFile) {
    testfiles::TempDir dir("save-session-kill");
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        const std::string target = dir.Path(std::string("record") + k.ext);
        testfiles::WriteSeries(target, OldSeries());
        const std::string old = ReadAll(target);
        const auto end = testfiles::RunInChild([&] {
            core::SDFdata d;
            SaveNew(d, target, k.kind, 16, 3, [](int b) {
                // SIGKILL cannot be caught, so no destructor runs: what stays is what the save had
                // put on disk after one burst.
                if (b == 0) ::raise(SIGKILL);
            });
            return 0;
        });
        EXPECT_EQ(end.signal, SIGKILL);
        EXPECT_EQ(ReadAll(target), old);
        // Nothing under a name that a later run would take for a record.
        EXPECT_EQ(FilesIn(dir.dir), static_cast<std::size_t>(&k - kKinds + 1));
    }
}

TEST(SaveSession, LinksAreFollowedAndKept) {
    testfiles::TempDir dir("save-session-link");
    fs::create_directories(dir.dir / "data");
    const std::string real = dir.Path("data/real.sdf");
    testfiles::WriteSeries(real, OldSeries());
    // The relative link is resolved from its own folder, reaching data/real.sdf.
    fs::create_symlink("data/real.sdf", dir.dir / "relative.sdf");
    fs::create_symlink(real, dir.dir / "absolute.sdf");
    const std::string fresh = dir.Path("fresh.sdf");
    core::SDFdata f;
    // The save to a new name gives the bytes the real file must hold after a save through either
    // link.
    SaveNew(f, fresh, core::flkdSDF, 16, 1);
    for (const char* link : {"relative.sdf", "absolute.sdf"}) {
        SCOPED_TRACE(link);
        // The old, larger series is put back before each link, so each save replaces a file with a
        // longer tail.
        testfiles::WriteSeries(real, OldSeries());
        core::SDFdata d;
        SaveNew(d, dir.Path(link), core::flkdSDF, 16, 1);
        EXPECT_TRUE(fs::is_symlink(dir.dir / link));
        EXPECT_EQ(ReadAll(real), ReadAll(fresh));
        // The real file's folder holds only real.sdf: no temporary is left beside it.
        EXPECT_EQ(FilesIn(dir.dir / "data"), 1u);
    }
}

TEST(SaveSession, HeaderRewriteOfAnExistingFileKeepsItWholeOnAFullDisk) {
    testfiles::TempDir dir("save-session-rewrite");
    const std::string target = dir.Path("record.sdf");
    testfiles::WriteSeries(target, OldSeries());
    const std::string old = ReadAll(target);
    // A rewrite that succeeds changes the header and nothing else.
    core::SDFdata d;
    ASSERT_TRUE(testfiles::OpenSeries(d, target));
    d.ChItem[0] = "renamed";
    ASSERT_TRUE(d.ReplaceSDFHeader(target));
    const std::string now = ReadAll(target);
    // In place: the size is unchanged, the first 512 bytes hold the header and all that follows is
    // as it was.
    ASSERT_EQ(now.size(), old.size());
    EXPECT_NE(now.substr(0, 512), old.substr(0, 512));
    EXPECT_EQ(now.substr(512), old.substr(512));
    // On a full disk the file stays and the failure is told in Japanese.
    const auto end = testfiles::RunInChild(
        [&] {
            d.ChItem[0] = "again";
            // Answering true on a file half the size of the limit means the limit had no effect:
            // code 1.
            if (d.ReplaceSDFHeader(target)) return 1;
            const std::string m = d.HeaderWriteFailure(target);
            return Count(m, target) == 1 && Count(m, "ファイルが大きすぎます") == 1 ? 0 : 2;
        },
        static_cast<int64_t>(old.size()) / 2);
    ASSERT_TRUE(end.exited);
    EXPECT_EQ(end.code, 0);
    // The file is as the first, successful rewrite left it.
    EXPECT_EQ(ReadAll(target), now);
    EXPECT_EQ(FilesIn(dir.dir), 1u);
}

TEST(SaveSession, ReadOnlyTargetIsRefusedInJapanese) {
    testfiles::TempDir dir("save-session-ro");
    const std::string target = dir.Path("record.sdf");
    testfiles::WriteSeries(target, OldSeries());
    const std::string old = ReadAll(target);
    // Owner read only: SaveHeader answers mrCancel, throws nothing, and neither changes the target
    // nor leaves another file.
    fs::permissions(target, fs::perms::owner_read);
    core::SDFdata d;
    NewHeader(d, target, 16, 1);
    core::SaveSession save(d);
    EXPECT_EQ(d.SaveHeader(core::flkdSDF), core::mrCancel);
    EXPECT_EQ(ReadAll(target), old);
    EXPECT_EQ(FilesIn(dir.dir), 1u);
}

} // namespace
