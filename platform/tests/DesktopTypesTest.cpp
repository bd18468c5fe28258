// The desktop's view of the suite's files: the shared MIME description
// installed with the programs makes recorded SDF and TSD files a kind of
// their own, known by their first bytes and by their extension; only a
// kind the desktop knows is handed to it.
#include "core/testing/TestFiles.h"
#include "platform/DesktopOpen.h"

#include <QMimeDatabase>
#include <QString>
#include <QUrl>

#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// The database reads the description from a data folder of its own, as the
// install step puts it there; set before the database is first used.
class DesktopTypes : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        home_ = new testfiles::TempDir("desktop_types");
        fs::create_directories(home_->dir / "mime" / "packages");
        fs::copy_file(fs::path(SUITE_DESKTOP_DIR) / "coastal-time-series.xml",
                      home_->dir / "mime" / "packages" / "coastal-time-series.xml");
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(home_->dir.string()));
    }
    static void TearDownTestSuite() {
        delete home_;
        home_ = nullptr;
    }
    static testfiles::TempDir* home_;
    testfiles::TempDir files_{"desktop_files"};
};
testfiles::TempDir* DesktopTypes::home_ = nullptr;

const std::string kSdfStart =
    "Standard Burst-Interval Data Format Ver.4" + std::string(9, ' ') + std::string(8, '\0');
const std::string kTsdStart = "Time Series Data Text Format Ver.2\r\nrecorded\r\n2021/03/01 00:00:00\r\n";

TEST_F(DesktopTypes, RecordedFilesAreKnownByTheirStartAndExtension) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* type;
    };
    const Case cases[] = {
        {"ADdata.sdf", kSdfStart, kSdfMimeType},
        {"ADDATA.SDF", kSdfStart, kSdfMimeType},
        {"recorded", kSdfStart, kSdfMimeType}, // no extension: by the first bytes
        {"ADdata.tsd", kTsdStart, kTsdMimeType},
        {"recorded_text", kTsdStart, kTsdMimeType},
        {"notes", "Plain notes of the day\n", "text/plain"},
    };
    const QMimeDatabase db;
    for (const Case& c : cases) {
        const std::string path = files_.Path(c.name);
        testfiles::WriteAll(path, c.bytes);
        const QString type = db.mimeTypeForFile(QString::fromStdString(path)).name();
        EXPECT_EQ(type.toStdString(), c.type) << c.name;
        EXPECT_TRUE(DesktopKnowsTheKind(QString::fromStdString(path), type)) << c.name;
    }
    // A TSD file is text: programs for text may still be offered for it.
    EXPECT_TRUE(db.mimeTypeForName(kTsdMimeType).inherits("text/plain"));
}

// Without the description the desktop takes the files for plain text: they
// are not given to it (it would open a text editor); other files are.
TEST(DesktopKind, SeriesFilesTakenForSomethingElseAreNotGivenToTheDesktop) {
    struct Case {
        const char* path;
        const char* type;
        bool given;
    };
    const Case cases[] = {
        {"/d/run.sdf", "text/plain", false},
        {"/d/RUN.SDF", "application/octet-stream", false},
        {"/d/run.tsd", "text/plain", false},
        {"/d/run.sdf", kSdfMimeType, true},
        {"/d/run.TSD", kTsdMimeType, true},
        {"/d/run.sdf", kTsdMimeType, false},
        {"/d/book.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", true},
        {"/d/table.csv", "text/csv", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopKnowsTheKind(c.path, c.type), c.given) << c.path << " " << c.type;
}

// xdg-open's own failure (its generic mode finding no program) is seen,
// not taken for an opened file; its success is.
TEST(DesktopOpen, TheOpenersOwnVerdictCounts) {
    testfiles::TempDir bin("fake_opener");
    const auto script = [&](const char* name, const std::string& body) {
        const fs::path p = bin.dir / name;
        testfiles::WriteAll(p.string(), "#!/bin/sh\n" + body);
        fs::permissions(p, fs::perms::owner_all);
    };
    script("xdg-mime", "echo fake.desktop\n");
    script("xdg-open", "exit $(cat \"$(dirname \"$0\")/verdict\")\n");
    const std::string doc = bin.Path("table.csv");
    testfiles::WriteAll(doc, "a,b\n1,2\n");
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(bin.dir.string()) + ":/usr/bin:/bin");
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(doc));
    testfiles::WriteAll(bin.Path("verdict"), "3\n");
    EXPECT_FALSE(OpenWithDesktopApplication(url));
    testfiles::WriteAll(bin.Path("verdict"), "0\n");
    EXPECT_TRUE(OpenWithDesktopApplication(url));
    qputenv("PATH", path);
}

} // namespace
