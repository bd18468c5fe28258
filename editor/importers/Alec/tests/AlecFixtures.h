/*
 * Builds in memory the text of JFE instrument files for the tests, in three layouts: Compact-EM,
 * MDS, and Infinity or DEFI. Each builder lays out a banner and key lines, a [Coef] calibration
 * block, an [Item] marker and the caller's data lines. It then hands the list to Lines, which ends
 * every line with CRLF. Callers choose counts, keys and data, and every other header value is
 * fixed, so tests can rely on InstNo 77 for Compact-EM, InstNo 5 for MDS and a start on
 * 2022/07/01.
 */
#pragma once
// JFE instrument files (Compact-EM, MDS-MkV, Infinity) as the instruments' software
// writes them, for the tests.
#include <string>
#include <vector>

namespace alectest {

// Appends CRLF after every line, the last one included, so an empty list gives an empty string and
// any other text ends in a line end.
inline std::string Lines(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines)
        s += l + "\r\n";
    return s;
}

// Identity calibration x -> x.
inline const char* const kIdentity4 = "0,1,0,0";
// Infinity rows carry eight terms: the same identity as kIdentity4 with four more zero terms.
inline const char* const kIdentity8 = "0,1,0,0,0,0,0,0";

// Burst-mode Compact-EM file: counters is the samples per burst and total the whole count. Both
// are passed as text so tests can also give bad values, and beta becomes BetaData.
inline std::string CompactEM(const std::string& counters, const std::string& total,
                             const std::vector<std::string>& data, const std::string& beta = "0") {
    std::vector<std::string> l = {"CEM Data Processing",
                                  "/  Version V2.10",
                                  "InstNo=77",
                                  "StartTime=2022/07/01 09:00:00",
                                  "EndTime=2022/07/01 10:00:00",
                                  "StepTime=0.5",
                                  "Counters=" + counters,
                                  "MeasMode=Burst1",
                                  "BurstTime=1800",
                                  "Comment=",
                                  "TotalCnt=" + total,
                                  "AlphaData=0",
                                  "BetaData=" + beta,
                                  "[Coef]"};
    // Five identity rows and a sixth all-zero row make up the calibration block, whatever the
    // data.
    for (int r = 0; r < 5; ++r)
        l.push_back(kIdentity4);
    l.push_back("0,0,0,0");
    l.push_back("[Item]");
    l.insert(l.end(), data.begin(), data.end());
    return Lines(l);
}

// MDS file with the caller's keys placed between the fixed lines and [Coef]. A coefRows of -1
// gives one row per letter of type, so "TC" gets two rows.
inline std::string Mds(const std::string& type, const std::vector<std::string>& keys,
                       const std::vector<std::string>& data, int coefRows = -1) {
    std::vector<std::string> l = {"MDS5 Data Processing", "Version", "InstType=" + type, "InstNo=5",
                                  "StartTime=2022/07/01 00:00:00"};
    l.insert(l.end(), keys.begin(), keys.end());
    l.push_back("[Coef]");
    const int rows = coefRows >= 0 ? coefRows : static_cast<int>(type.size());
    for (int r = 0; r < rows; ++r)
        l.push_back(kIdentity4);
    l.push_back("[Item]");
    l.insert(l.end(), data.begin(), data.end());
    return Lines(l);
}

// An Infinity or DEFI logger file: banner, version, keys, calibration rows
// (identity unless given), comment lines and data lines.
inline std::string Infinity(const std::string& version, const std::vector<std::string>& keys, int coefRows,
                            const std::vector<std::string>& data,
                            const std::string& banner = "//Infinity SDlogger",
                            const std::vector<std::string>& coefs = {}) {
    std::vector<std::string> l = {banner, version, "//"};
    l.insert(l.end(), keys.begin(), keys.end());
    l.push_back("CoefDate=2022/01/01");
    // Row r is "Ch<r+1>," followed by coefs[r] if it is given, else the eight-term identity. With
    // coefRows 3 and two coefs, Ch3 is the identity.
    for (int r = 0; r < coefRows; ++r)
        l.push_back("Ch" + std::to_string(r + 1) + "," +
                    (r < static_cast<int>(coefs.size()) ? coefs[static_cast<std::size_t>(r)] : kIdentity8));
    // Comment lines belong to the header.
    for (const auto& d : data)
        if (d.rfind("COMMENT=", 0) == 0) l.push_back(d);
    l.push_back("[Item]");
    for (const auto& d : data)
        if (d.rfind("COMMENT=", 0) != 0) l.push_back(d);
    return Lines(l);
}

} // namespace alectest
