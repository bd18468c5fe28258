/*
 * Tests the site-location code: magnetic declination for each model, conversion between decimal
 * angles and degree/minute/second text, and the site list that TLocation loads from and saves to a
 * comma-separated CP932 file. The fixture gives each test its own temporary directory and points
 * SiteFile there, so LoadSiteData, Register, Delete and RegisterSite touch only that file.
 * FileBytes and WriteFile let a test set up or inspect the raw bytes. A ScriptedPrompter records
 * shown messages, so tests can count warnings instead of waiting on a dialog.
 */
#include "editor/main/Location.h"

#include "core/Cp932.h"
#include "core/Errors.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace fs = std::filesystem;
using namespace quillon;

namespace {

class SiteFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The directory name joins the run's random seed with the test name, so tests in one run
        // never share a directory; remove_all first clears any leftover directory with the same
        // name.
        dir_ = fs::temp_directory_path() /
               ("quillon_loc_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        loc.SiteFile = (dir_ / "Location.dat").string();
    }
    // Runs after each test whether it passed or failed, removing the site file with its directory.
    void TearDown() override { fs::remove_all(dir_); }

    // Binary mode keeps the CRLF endings and CP932 bytes intact for exact comparison.
    std::string FileBytes() const {
        std::ifstream in(loc.SiteFile, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The temporary stream truncates any earlier file and is flushed and closed at the end of the
    // statement.
    void WriteFile(const std::string& bytes) const { std::ofstream(loc.SiteFile, std::ios::binary) << bytes; }

    fs::path dir_;
    TLocation loc;
    core::ScriptedPrompter prompter;
};

TEST(MagneticDeclination, ReferencePointGivesEachModelsConstant) {
    // At 37 N 138 E both offsets are zero, so each model returns just its constant.
    const float expected[kModelCount] = {7.38f, 7.62f, 7.58f, 7.95f};
    for (int m = 0; m < kModelCount; ++m)
        EXPECT_FLOAT_EQ(MagneticDeclination(m, 37, 138), expected[m]) << m;
    EXPECT_EQ(kDefaultModel, 3);
}

TEST(MagneticDeclination, AwayFromTheReferencePoint) {
    // Model 3 at 35 N 140 E: dphi = -2, dlam = 2.
    // 57.201 - 37.5 - 13.522 - 0.236 + 0.056 - 2.316 = 3.683 minutes.
    EXPECT_FLOAT_EQ(MagneticDeclination(3, 35, 140), 7.06f);
    // Model 0 at 43 N 141 E: 22.82 + 126.054 - 22.08 - 7.092 + 10.566 - 8.649 = 121.619.
    EXPECT_FLOAT_EQ(MagneticDeclination(0, 43, 141), 9.03f);
    // Index 4 equals kModelCount, outside the valid range 0 to 3, so it throws.
    EXPECT_THROW(MagneticDeclination(4, 37, 138), core::RangeError);
}

// Fields are zero-padded to two digits, the sign of a negative angle sits only on the degrees
// (even as -00), and seconds rounding to 60 carry into minutes and then degrees.
TEST(FloatToDegree, SplitsAndPadsAndCarries) {
    struct Case {
        float d;
        const char *deg, *min, *sec;
    } cases[] = {
        {35.5f, "35", "30", "00"},
        {8.25f, "08", "15", "00"},
        {139.75f, "139", "45", "00"},
        {0.0f, "00", "00", "00"},
        {35.99999f, "36", "00", "00"}, // 59.96 seconds round to 60: carried
                                       // twice
        {-35.5f, "-35", "30", "00"},
        {-0.5f, "-00", "30", "00"},
    };
    for (const auto& c : cases) {
        TDegree r = FloatToDegree(c.d);
        EXPECT_EQ(r.Deg, c.deg) << c.d;
        EXPECT_EQ(r.Min, c.min) << c.d;
        EXPECT_EQ(r.Sec, c.sec) << c.d;
    }
}

TEST(DegreeToFloat, SignOnTheDegreesAppliesToTheWholeAngle) {
    // The degree sign negates the whole sum: -35 30 00 is -(35 + 0.5), and 36 seconds is 36 / 3600
    // = 0.01.
    EXPECT_FLOAT_EQ(DegreeToFloat({"35", "30", "00"}), 35.5f);
    EXPECT_FLOAT_EQ(DegreeToFloat({"-35", "30", "00"}), -35.5f);
    EXPECT_FLOAT_EQ(DegreeToFloat({"-00", "30", "00"}), -0.5f);
    EXPECT_FLOAT_EQ(DegreeToFloat({"35", "0", "36"}), 35.01f);
    // Round trips through the edits.
    for (float v : {35.6812f, -12.3456f, 139.7671f})
        EXPECT_NEAR(DegreeToFloat(FloatToDegree(v)), v, 1.0 / 7200);
    EXPECT_THROW(DegreeToFloat({"3x", "0", "0"}), core::ConversionError);
    EXPECT_THROW(DegreeToFloat({"35", "", "0"}), core::ConversionError);
}

// With no file, loading creates one default site at 37,138 and writes it in CP932 with CRLF,
// showing no message.
TEST_F(SiteFileTest, MissingFileCreatesTheDefaultSiteInCp932) {
    loc.LoadSiteData(prompter);
    EXPECT_EQ(loc.NSite, 1);
    EXPECT_EQ(loc.Site[0], "既定地点");
    EXPECT_EQ(FileBytes(), core::Utf8ToCp932("既定地点") + ",37,138\r\n");
    EXPECT_EQ(FileBytes().substr(0, 2), "\x8A\xF9"); // 既 in CP932
    EXPECT_TRUE(prompter.shown.empty());
}

// Index NSite is the new-entry choice after the last site: Register appends there, overwrites name
// and coordinates at a lower index, and rewrites the file each time.
TEST_F(SiteFileTest, RegisterAppendsOverwritesAndDeleteRemoves) {
    WriteFile(core::Utf8ToCp932("東京") + ",35.5,139.75\r\nB,1,2\r\nC,3,4\r\n");
    loc.LoadSiteData(prompter);
    ASSERT_EQ(loc.NSite, 3);
    EXPECT_EQ(loc.Site[0], "東京");
    EXPECT_FLOAT_EQ(loc.Latitude[0], 35.5f);

    // "新規" chosen: index NSite appends.
    ASSERT_TRUE(loc.Register(3, "D", 5.25f, 6.5f, prompter));
    EXPECT_EQ(loc.NSite, 4);
    EXPECT_EQ(FileBytes(), core::Utf8ToCp932("東京") + ",35.5,139.75\r\nB,1,2\r\nC,3,4\r\nD,5.25,6.5\r\n");

    // An existing site chosen: overwritten in place, name included.
    ASSERT_TRUE(loc.Register(1, "B2", 10, 20, prompter));
    EXPECT_EQ(FileBytes(), core::Utf8ToCp932("東京") + ",35.5,139.75\r\nB2,10,20\r\nC,3,4\r\nD,5.25,6.5\r\n");

    ASSERT_TRUE(loc.Delete(0));
    EXPECT_EQ(loc.NSite, 3);
    EXPECT_EQ(FileBytes(), "B2,10,20\r\nC,3,4\r\nD,5.25,6.5\r\n");
    EXPECT_FALSE(loc.Delete(3)); // "新規"
    EXPECT_EQ(loc.NSite, 3);
}

// Later sites shift down one slot, keeping their order both in memory and in the file.
TEST_F(SiteFileTest, DeletingTheFirstOfThreeKeepsTheOrder) {
    WriteFile("A,1,2\r\nB,3,4\r\nC,5,6\r\n");
    loc.LoadSiteData(prompter);
    ASSERT_TRUE(loc.Delete(0));
    EXPECT_EQ(FileBytes(), "B,3,4\r\nC,5,6\r\n");
    EXPECT_EQ(loc.Site[0], "B");
    EXPECT_EQ(loc.Site[1], "C");
}

// A comma would add a field to the line, so Register refuses it with one message and changes
// neither the list nor the file.
TEST_F(SiteFileTest, NamesWithACommaAreRefused) {
    WriteFile("A,1,2\r\n");
    loc.LoadSiteData(prompter);
    EXPECT_FALSE(loc.Register(1, "X,Y", 1, 2, prompter));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(loc.NSite, 1);
    EXPECT_EQ(FileBytes(), "A,1,2\r\n");
}

// RegisterSite writes the in-memory list directly, with enough digits that reloading gives back
// the identical floats.
TEST_F(SiteFileTest, SingleValuesAreWrittenWithFifteenDigitsAndAPoint) {
    loc.NSite = 1;
    loc.Site[0] = "P";
    loc.Latitude[0] = 35.68f;
    loc.Longitude[0] = -0.00001f;
    loc.RegisterSite();
    EXPECT_EQ(FileBytes(), "P,35.6800003051758,-9.99999974737875e-06\r\n");
    loc.LoadSiteData(prompter);
    EXPECT_EQ(loc.Latitude[0], 35.68f);
    EXPECT_EQ(loc.Longitude[0], -0.00001f);
}

TEST_F(SiteFileTest, MalformedLinesAreSkippedWithOneWarning) {
    // Non-numeric coordinates, an empty line, too few or too many fields are skipped, a bare LF
    // ending is accepted, and all skips share one warning.
    WriteFile("A,1,2\r\nno numbers,x,y\r\n\r\nB,3\r\nC,5,6,7,8,9\r\nD,7,8\n");
    loc.LoadSiteData(prompter);
    EXPECT_EQ(loc.NSite, 2);
    EXPECT_EQ(loc.Site[0], "A");
    EXPECT_EQ(loc.Site[1], "D");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].type, core::MsgType::Warning);
}

TEST_F(SiteFileTest, CapacityIsEnforcedOnLoadAndRegister) {
    std::string text;
    // With kMaxSites + 2 lines, loading stops at kMaxSites and shows one message; appending is
    // then refused but overwriting still works.
    for (int i = 0; i < kMaxSites + 2; ++i)
        text += "S" + std::to_string(i) + ",1,2\r\n";
    WriteFile(text);
    loc.LoadSiteData(prompter);
    EXPECT_EQ(loc.NSite, kMaxSites);
    EXPECT_EQ(prompter.shown.size(), 1u);
    EXPECT_FALSE(loc.Register(kMaxSites, "more", 1, 2, prompter));
    EXPECT_EQ(loc.NSite, kMaxSites);
    EXPECT_TRUE(loc.Register(0, "first", 1, 2, prompter)); // overwriting still works
}

TEST_F(SiteFileTest, ShownIndexAndChoosingASite) {
    WriteFile("A,35.5,139.75\r\nB,8.25,1\r\n");
    loc.LoadSiteData(prompter);
    // SiteID 7 is past both sites; ShownIndex still yields 1.
    loc.SiteID = 7;
    EXPECT_EQ(loc.ShownIndex(), 1);
    TDegree lat, lng;
    loc.ChooseSite(0, lat, lng);
    EXPECT_EQ(loc.SiteID, 0);
    // 35.5 becomes 35 30 00 and 139.75 becomes 139 45 00, joined for one comparison.
    EXPECT_EQ(lat.Deg + lat.Min + lat.Sec, "353000");
    EXPECT_EQ(lng.Deg + lng.Min + lng.Sec, "1394500");
    // ComputeDeclination returns the value and also stores it in Decli.
    EXPECT_DOUBLE_EQ(loc.ComputeDeclination(3, 37, 138), 7.95f);
    EXPECT_DOUBLE_EQ(loc.Decli, 7.95f);
}

} // namespace
