// A reading pass (the header, then the bursts) reads one version of its
// file: a file another program renames over the name meanwhile is seen by
// the next pass only, while a file this program saves over the name is read
// at once when its header is the one the pass read, and refused otherwise;
// a file rewritten in place is refused until its header is read again.
#include "core/FileReplace.h"
#include "core/SDFdata.h"
#include "core/testing/SeriesFiles.h"
#include "core/testing/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>

using namespace core;

namespace {

// Version v of a file: three bursts of 5 samples in 2 channels and one
// per-burst value, every sample telling its version, burst, channel and
// place.
int16_t Sample(int version, int b, int c, int s) {
    return static_cast<int16_t>(version * 1000 + b * 100 + c * 10 + s);
}

void WriteVersion(const std::string& path, int version, int bursts = 3, float a0 = 1) {
    testfiles::Series w;
    w.Comment = "version " + std::to_string(version);
    w.NS = 5;
    w.Iteration = bursts;
    w.Items = {"a", "b", "k"};
    w.Units = {"V", "V", "V"};
    w.A = {a0, 1, 1};
    w.B = {0, 0, 0};
    w.Nch2 = 1;
    w.Raw = [version](int b, int c, int s) { return Sample(version, b, c, s); };
    w.Raw2 = [version](int b, int) { return static_cast<int16_t>(version * 1000 + b); };
    testfiles::WriteSeries(path, w);
}

// Which version burst b of d's current burst comes from (0 when the
// samples belong to no version whole).
int VersionOf(const SDFdata& d, int b) {
    const int version = d.DataInt[0][0] / 1000;
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < 5; ++s)
            if (d.DataInt[c][s] != Sample(version, b, c, s)) return 0;
    return d.DataInt2[0] == version * 1000 + b ? version : 0;
}

struct Kind {
    const char* ext;
};
std::ostream& operator<<(std::ostream& os, const Kind& k) {
    return os << k.ext;
}

class ReadingPass : public ::testing::TestWithParam<Kind> {
  protected:
    std::string Path(const std::string& stem) const { return tmp.Path(stem + GetParam().ext); }
    testfiles::TempDir tmp{"reading-pass"};
};

} // namespace

// The other program's save: a whole new file renamed over the name while
// the pass has read its header and first burst.
TEST_P(ReadingPass, ALaterBurstComesFromTheVersionThePassOpened) {
    const std::string name = Path("data"), other = Path("other");
    WriteVersion(name, 1);
    WriteVersion(other, 2);
    SDFdata d;
    ASSERT_TRUE(d.ExecLoadHeader(name));
    d.SDFfile = name;
    ASSERT_TRUE(d.LoadBlockData(0));
    EXPECT_EQ(VersionOf(d, 0), 1);

    ASSERT_EQ(std::rename(other.c_str(), name.c_str()), 0);
    for (int b : {2, 1}) {
        SCOPED_TRACE(b);
        ASSERT_TRUE(d.LoadBlockData(b));
        EXPECT_EQ(VersionOf(d, b), 1);
    }
    std::vector<double> channel(5);
    ASSERT_TRUE(d.isFileKind == flkdSDF ? d.LoadSDFChData(2, 1, channel) : d.LoadTSDChData(2, 1, channel));
    EXPECT_EQ(channel[3], Sample(1, 2, 1, 3));

    // The next pass, by the same object or another, reads the new version.
    SDFdata fresh;
    for (SDFdata* r : {&d, &fresh}) {
        ASSERT_TRUE(r->ExecLoadHeader(name));
        r->SDFfile = name;
        EXPECT_EQ(r->Comment.substr(0, 9), "version 2"); // SDF comments keep their blanks
        ASSERT_TRUE(r->LoadBlockData(1));
        EXPECT_EQ(VersionOf(*r, 1), 2);
    }
}

// A file the new version cuts short does not cut the pass's version short:
// its bursts stay whole and the converters' check finds nothing missing.
TEST_P(ReadingPass, AShorterNewVersionDoesNotCutThePassShort) {
    const std::string name = Path("data"), other = Path("other");
    WriteVersion(name, 1);
    WriteVersion(other, 2, 1);
    SDFdata d;
    ASSERT_TRUE(d.ExecLoadHeader(name));
    d.SDFfile = name;
    ASSERT_EQ(std::rename(other.c_str(), name.c_str()), 0);
    if (d.isFileKind == flkdSDF) {
        EXPECT_EQ(CutShortSDFMessage(d, name), "");
        EXPECT_EQ(d.BurstsInFile(), 3);
    }
    ASSERT_TRUE(d.LoadBlockData(2));
    EXPECT_EQ(VersionOf(d, 2), 1);
}

// This program's own save over the file (the data editor writing a burst
// back, another window saving the file): the next burst read sees it.
TEST_P(ReadingPass, ASaveOfThisProgramIsReadAtOnce) {
    const std::string name = Path("data");
    WriteVersion(name, 1);
    SDFdata d;
    ASSERT_TRUE(d.ExecLoadHeader(name));
    d.SDFfile = name;
    ASSERT_TRUE(d.LoadBlockData(0));

    // Through the object's own save session, burst 0 written back...
    d.SaveFileName = name;
    d.BeginSave(name, d.isFileKind == flkdSDF);
    if (d.isFileKind == flkdTSD) {
        ASSERT_TRUE(d.SaveTSDHeader(name));
    }
    for (int b = 0; b < (d.isFileKind == flkdSDF ? 1 : 3); ++b) {
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 5; ++s)
                d.DataInt[c][s] = Sample(3, b, c, s);
        d.DataInt2[0] = static_cast<int16_t>(3000 + b);
        ASSERT_TRUE(d.isFileKind == flkdSDF ? d.WriteSDFData(b) : d.WriteTSDData(b));
    }
    d.CommitSave();
    ASSERT_TRUE(d.LoadBlockData(0));
    EXPECT_EQ(VersionOf(d, 0), 3);

    // ... and through a file replaced by another part of the program.
    const std::string other = Path("other");
    WriteVersion(other, 4);
    TempFileBeside save(name, TempName::Unnamed);
    CopyFileContents(other, save.Path(), name);
    save.Commit();
    ASSERT_TRUE(d.LoadBlockData(2));
    EXPECT_EQ(VersionOf(d, 2), 4);
}

// Another writer of this program (the SDF editor, a save of the shown
// data) renames a file of another header over the name: the pass neither
// reads the new samples with the header it read nor calls the new file cut.
// It refuses, naming the file, and a header read takes the new file.
TEST_P(ReadingPass, AReplacementWithAnotherHeaderIsRefusedUntilItsHeaderIsRead) {
    struct Case {
        const char* what;
        int bursts;
        float a0;
    };
    for (const Case& c : {Case{"other coefficients", 3, 0.5f}, Case{"fewer bursts", 1, 1.0f}}) {
        SCOPED_TRACE(c.what);
        const std::string name = Path("data"), other = Path("other");
        WriteVersion(name, 1);
        SDFdata d;
        ASSERT_TRUE(d.ExecLoadHeader(name));
        d.SDFfile = name;
        ASSERT_TRUE(d.LoadBlockData(0));
        EXPECT_FALSE(d.HeldFileChanged());

        WriteVersion(other, 2, c.bursts, c.a0);
        {
            TempFileBeside save(name, TempName::Unnamed);
            CopyFileContents(other, save.Path(), name);
            save.Commit();
        }
        EXPECT_TRUE(d.HeldFileChanged());
        for (int b : {0, 2}) {
            SCOPED_TRACE(b);
            try {
                (void)d.LoadBlockData(b);
                ADD_FAILURE() << "read with the old header";
            } catch (const FormatError& e) {
                const std::string said = e.what();
                EXPECT_NE(said.find("ヘッダーが変わりました"), std::string::npos) << said;
                EXPECT_EQ(said.find("途中で切れ"), std::string::npos) << said;
                EXPECT_NE(said.find(name), std::string::npos) << said;
                EXPECT_EQ(said.find(name), said.rfind(name)) << said;
            }
        }
        if (d.isFileKind == flkdSDF) {
            EXPECT_THROW((void)CutShortSDFMessage(d, name), FormatError);
        }

        ASSERT_TRUE(d.ExecLoadHeader(name));
        d.SDFfile = name;
        EXPECT_FALSE(d.HeldFileChanged());
        EXPECT_EQ(d.Iteration, c.bursts);
        EXPECT_EQ(d.A[0], c.a0);
        ASSERT_TRUE(d.LoadBlockData(0));
        EXPECT_EQ(VersionOf(d, 0), 2);
        EXPECT_DOUBLE_EQ(d.Value(0, 1), Sample(2, 0, 0, 1) * static_cast<double>(c.a0));
        std::filesystem::remove(other);
    }
}

// The object's own save over its file with another header (the count
// corrected after stepping past the data, a shown burst saved over its
// file) is what it reads next, without a refusal.
TEST_P(ReadingPass, ItsOwnSaveWithAnotherHeaderIsReadOn) {
    const std::string name = Path("data");
    WriteVersion(name, 1);
    SDFdata d;
    ASSERT_TRUE(d.ExecLoadHeader(name));
    d.SDFfile = name;
    ASSERT_TRUE(d.LoadBlockData(0));
    d.Iteration = 2;
    d.A[0] = 0.25f;
    d.SaveFileName = name;
    d.BeginSave(name);
    ASSERT_TRUE(d.isFileKind == flkdSDF ? d.SaveSDFHeader(name) : d.SaveTSDHeader(name));
    for (int b = 0; b < 2; ++b) {
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 5; ++s)
                d.DataInt[c][s] = Sample(3, b, c, s);
        d.DataInt2[0] = static_cast<int16_t>(3000 + b);
        ASSERT_TRUE(d.isFileKind == flkdSDF ? d.WriteSDFData(b) : d.WriteTSDData(b));
    }
    d.CommitSave();
    EXPECT_FALSE(d.HeldFileChanged());
    ASSERT_TRUE(d.LoadBlockData(1));
    EXPECT_EQ(VersionOf(d, 1), 3);
    if (d.isFileKind == flkdSDF) {
        d.Iteration = 1;
        ASSERT_TRUE(d.ReplaceSDFHeader(name));
        EXPECT_FALSE(d.HeldFileChanged());
        ASSERT_TRUE(d.LoadBlockData(0));
        EXPECT_EQ(VersionOf(d, 0), 3);
    }
}

// Another program writes over the held file: in place, as `cp other data`
// does (the same file, its bytes replaced; at the same size or another),
// or by renaming a file over its name. No burst is read with the header
// held unless it is of the version read, the header held is never written
// onto the file now there (which stays byte for byte), the holder learns
// of the change, and a header read takes the new file.
TEST_P(ReadingPass, AFileChangedByAnotherProgramIsNeitherReadNorWrittenWithTheHeaderHeld) {
    enum class How { InPlace, Renamed };
    struct Case {
        const char* what;
        How how;
        int version, bursts;
        float a0;
        bool sameSize;
    };
    const Case cases[] = {
        {"in place, the same size, other coefficients", How::InPlace, 2, 3, 3.0f, true},
        {"in place, the same size and header", How::InPlace, 2, 3, 1.0f, true},
        {"in place, fewer bursts", How::InPlace, 2, 1, 1.0f, false},
        {"in place, more bursts", How::InPlace, 2, 5, 0.5f, false},
        {"renamed over it", How::Renamed, 2, 1, 0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        enum class Then { BurstRead, HeaderWrite, WriteBack };
        for (const Then then : {Then::BurstRead, Then::HeaderWrite, Then::WriteBack}) {
            if (then != Then::BurstRead && GetParam().ext != std::string(".sdf")) continue;
            SCOPED_TRACE(then == Then::BurstRead     ? "then a burst read"
                         : then == Then::HeaderWrite ? "then a header write"
                                                     : "then a burst written back");
            const std::string name = Path("data"), other = Path("other");
            WriteVersion(name, 1);
            WriteVersion(other, c.version, c.bursts, c.a0);
            if (c.sameSize) {
                ASSERT_EQ(std::filesystem::file_size(name), std::filesystem::file_size(other));
            }
            const std::string theirs = testfiles::ReadAll(other);
            SDFdata d;
            ScriptedPrompter prompter;
            d.SetPrompter(&prompter);
            ASSERT_TRUE(d.ExecLoadHeader(name));
            d.SDFfile = name;
            ASSERT_TRUE(d.LoadBlockData(0));
            EXPECT_FALSE(d.HeldFileChanged());

            if (c.how == How::InPlace) {
                testfiles::WriteAll(name, theirs); // truncated and written: the same file
                std::filesystem::remove(other);
            } else {
                ASSERT_EQ(std::rename(other.c_str(), name.c_str()), 0);
            }
            EXPECT_TRUE(d.HeldFileChanged());
            const auto refusedNamingTheFile = [&](const std::function<void()>& step) {
                try {
                    step();
                    ADD_FAILURE() << "not refused";
                } catch (const FormatError& e) {
                    const std::string said = e.what();
                    EXPECT_NE(said.find("ファイルを開き直してください"), std::string::npos) << said;
                    EXPECT_NE(said.find(name), std::string::npos) << said;
                    EXPECT_EQ(said.find(name), said.rfind(name)) << said;
                }
            };
            refusedNamingTheFile([&] { d.CheckHeldFile(name); });
            if (then == Then::HeaderWrite) {
                // The count corrected after a step past the data, the comment
                // edited: the header held is not put onto the other samples.
                d.Iteration = 2;
                EXPECT_FALSE(d.ReplaceSDFHeader(name));
                const std::string said = d.HeaderWriteFailure(name);
                EXPECT_NE(said.find("書き換えられた"), std::string::npos) << said;
                EXPECT_EQ(said.find(name), said.rfind(name)) << said;
            } else if (then == Then::WriteBack) {
                // A burst edited and written back (the data editor's
                // replace) goes into no copy of the other file.
                d.SaveFileName = name;
                refusedNamingTheFile([&] { d.BeginSave(name, true); });
                EXPECT_FALSE(d.SaveOpen());
            } else if (c.how == How::InPlace) {
                // Nothing of the version read is left to read.
                refusedNamingTheFile([&] { (void)d.LoadBlockData(1); });
                if (d.isFileKind == flkdSDF) refusedNamingTheFile([&] { (void)CutShortSDFMessage(d, name); });
            } else {
                // The version read is still whole where the pass holds it.
                ASSERT_TRUE(d.LoadBlockData(1));
                EXPECT_EQ(VersionOf(d, 1), 1);
            }
            EXPECT_EQ(testfiles::ReadAll(name), theirs);
            EXPECT_EQ( // no copy left beside it
                std::distance(std::filesystem::directory_iterator(tmp.dir),
                              std::filesystem::directory_iterator()),
                1);

            ASSERT_TRUE(d.ExecLoadHeader(name));
            d.SDFfile = name;
            EXPECT_FALSE(d.HeldFileChanged());
            EXPECT_EQ(d.Iteration, c.bursts);
            EXPECT_EQ(d.A[0], c.a0);
            ASSERT_TRUE(d.LoadBlockData(0));
            EXPECT_EQ(VersionOf(d, 0), c.version);
            std::filesystem::remove(name);
        }
    }
}

// A writer that only adds to the file under the header read (a recording
// followed as it grows) changes nothing the pass read: it reads on.
// (A text file growing so: TSDfileTest.)
TEST(ReadingPassSdf, AFileOnlyAddedToUnderTheHeaderReadIsReadOn) {
    testfiles::TempDir tmp{"reading-pass-grows"};
    const std::string name = tmp.Path("data.sdf");
    WriteVersion(name, 1);
    SDFdata d;
    ASSERT_TRUE(d.ExecLoadHeader(name));
    d.SDFfile = name;
    ASSERT_TRUE(d.LoadBlockData(0));
    std::ofstream(name, std::ios::binary | std::ios::app) << std::string(22, '\x7f');
    EXPECT_FALSE(d.HeldFileChanged());
    ASSERT_TRUE(d.LoadBlockData(2));
    EXPECT_EQ(VersionOf(d, 2), 1);
    EXPECT_EQ(CutShortSDFMessage(d, name), "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReadingPass, ::testing::Values(Kind{".sdf"}, Kind{".tsd"}),
                         [](const auto& info) { return std::string(info.param.ext + 1); });
