// A commit whose flush fails, staged by failing the system's fsync for this
// test program: the message names the file the user gave, never the
// temporary file's descriptor; and a flush of the folder that fails after
// the rename says that the new file is in place and that its safe storage
// could not be confirmed, never that it could not be written.
#include "core/Committed.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/SDFdata.h"
#include "core/testing/SeriesFiles.h"
#include "core/testing/TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
std::atomic<bool> failFileSync{false};
std::atomic<bool> failFolderSync{false};
} // namespace

// Takes the place of the C library's fsync in this program.
extern "C" int fsync(int fd) {
    struct stat st;
    const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    if (folder ? failFolderSync.load() : failFileSync.load()) {
        errno = EIO;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

struct Faults {
    Faults(bool file, bool folder) {
        failFileSync = file;
        failFolderSync = folder;
    }
    ~Faults() {
        failFileSync = false;
        failFolderSync = false;
    }
};

// The writers over one commit: a stream rewrite and a series save session.
struct Writer {
    const char* name;
    const char* file;
    std::function<void(const std::string& target)> save;
};

void SaveSeries(const std::string& target) {
    testfiles::Series s;
    core::SDFdata d;
    d.isAutoMode = true;
    testfiles::WriteSeriesHeader(d, target + ".src.sdf", s);
    d.EditFileName = target;
    core::SaveSession save(d);
    ASSERT_EQ(d.SaveHeader(core::flkdSDF), core::mrOk);
    d.ReserveMemArea();
    d.WriteBlockData(0);
    save.Commit();
}

const Writer kWriters[] = {
    {"a stream rewrite", "notes.txt",
     [](const std::string& t) {
         core::ReplaceFileContents(t, [](std::ostream& os) { os << "new contents"; });
     }},
    {"a series save session", "rec.sdf", SaveSeries},
};

TEST(CommitFaults, FileFlushFailureNamesTheUsersFileAndKeepsTheOlderOne) {
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        testfiles::TempDir dir;
        const std::string target = (dir.dir / w.file).string();
        testfiles::WriteAll(target, "older");
        std::string said;
        {
            Faults f(true, false);
            try {
                w.save(target);
            } catch (const core::StorageUnconfirmed& e) {
                FAIL() << "told as placed: " << e.what();
            } catch (const core::FileError& e) {
                said = e.what();
            }
        }
        EXPECT_EQ(said, "ファイルに書き込めませんでした。\n" + target + "\nディスクの入出力エラーです。");
        EXPECT_EQ(said.find("/proc/"), std::string::npos);
        EXPECT_EQ(testfiles::ReadAll(target), "older");
    }
}

TEST(CommitFaults, FolderFlushFailureSaysTheNewFileIsInPlace) {
    for (const bool older : {true, false}) {
        for (const Writer& w : kWriters) {
            SCOPED_TRACE(std::string(w.name) + (older ? ", over an older file" : ", a new name"));
            testfiles::TempDir dir;
            const std::string target = (dir.dir / w.file).string();
            if (older) testfiles::WriteAll(target, "older");
            std::string said;
            core::Committed placed;
            {
                Faults f(false, true);
                try {
                    w.save(target);
                } catch (const core::StorageUnconfirmed& e) {
                    said = e.what();
                }
                placed = core::TakeCommit(target);
            }
            EXPECT_EQ(said, std::string("新しいファイルを保存しました") +
                                (older ? "（同名の以前のファイルを置き換えました）" : "") +
                                "が、ディスクに確実に保存されたかどうかを確認できませんでした。\n" + target +
                                "\nディスクの入出力エラーです。");
            EXPECT_EQ(said.find("書き込めません"), std::string::npos);
            EXPECT_EQ(placed.target, target);
            EXPECT_EQ(placed.replaced, older);
            // The new file is there.
            EXPECT_NE(testfiles::ReadAll(target), "older");
            EXPECT_FALSE(testfiles::ReadAll(target).empty());
        }
    }
}

} // namespace
