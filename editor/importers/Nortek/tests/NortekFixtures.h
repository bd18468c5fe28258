/*
 * Builds the text of Nortek header and data files for the tests, with each line ending in CR LF. L
 * pads a key with blanks to 38 characters before its value. VectorHdr joins such value lines, then
 * the numbered columns of the data file and of the sensor file, each with its unit where one is
 * given. DataLine writes one data line whose fifteen fields follow that column list. VectrinoHdr
 * gives a short Vectrino header with four columns.
 */
#pragma once
// Vector and Vectrino exports as the instrument's software writes them, for
// the tests: header lines of key and value, data lines.
#include <cstdio>
#include <string>

namespace nortektest {

inline std::string L(const std::string& key, const std::string& value) {
    std::string s = key;
    // The value starts at position 39: "Comments" gets 30 blanks after it. A key longer than 38
    // characters is cut to 38.
    s.resize(38, ' ');
    return s + value + "\r\n";
}

// 1 Hz (threshold 38 %), 4 samples per burst, a burst a minute; the
// columns described as the files were called when exported (V01).
inline std::string VectorHdr(const std::string& coord = "ENU", const std::string& firmware = "1.27",
                             const std::string& last = "01.07.2022 09:02:00") {
    std::string s = L("Time of first measurement", "01.07.2022 09:00:00") +
                    L("Time of last measurement", last) + L("Sampling rate", "1 Hz") +
                    L("Burst interval", "60 sec") + L("Samples per burst", "4") +
                    L("Coordinate system", coord) + L("Firmware version", firmware) + L("Comments", "test");
    s += "Data file format (V01.dat)\r\n";
    const char* data[] = {"Burst counter",
                          "Ensemble counter",
                          "Velocity (Beam1|X|East)",
                          "Velocity (Beam2|Y|North)",
                          "Velocity (Beam3|Z|Up)",
                          "Amplitude (Beam1)",
                          "Amplitude (Beam2)",
                          "Amplitude (Beam3)",
                          "SNR (Beam1)",
                          "SNR (Beam2)",
                          "SNR (Beam3)",
                          "Correlation (Beam1)",
                          "Correlation (Beam2)",
                          "Correlation (Beam3)",
                          "Pressure"};
    for (int k = 0; k < 15; ++k) {
        char n[4];
        // "%2d " right-aligns the number, so 1 becomes " 1 " and 15 becomes "15 ". These three
        // characters fit n together with its terminator.
        std::snprintf(n, sizeof n, "%2d ", k + 1);
        const std::string name = data[k];
        // Only names beginning with "Velocity" get "(m/s)" and only "Pressure" gets "(dbar)".
        // Every other column gets an empty unit.
        s += L(n + name, name.find("Velocity") == 0 ? "(m/s)" : name == "Pressure" ? "(dbar)" : "");
    }
    s += "\r\nSensor file format (V01.sen)\r\n";
    const char* sen[] = {"Month", "Day", "Year", "Hour", "Minute", "Second", "Temperature"};
    for (int k = 0; k < 7; ++k) {
        char n[4];
        std::snprintf(n, sizeof n, "%2d ", k + 1);
        s += L(n + std::string(sen[k]), k == 6 ? "(Degrees C)" : "");
    }
    return s;
}

inline std::string DataLine(int ens, double v1, double v2, double v3, int c2 = 90) {
    char b[200];
    // The fields follow the fifteen columns of VectorHdr: burst counter 1, the ensemble, three
    // velocities to three decimals, fixed amplitudes, SNR and correlations, and pressure. c2 is
    // the 13th field, the beam 2 correlation.
    std::snprintf(b, sizeof b, "1 %d %.3f %.3f %.3f 100 101 102 20.5 21.0 21.5 90 %d 90 10.000\r\n", ens, v1,
                  v2, v3, c2);
    return b;
}

inline std::string VectrinoHdr() {
    // The measurement count comes first, and a dashed line and a blank line separate the format
    // line from the four column lines.
    return L("Number of measurements", "3") + L("Time of first measurement", "02.07.2022 10:00:00") +
           L("Sampling rate", "25 Hz") + "Data file format (.dat)\r\n----\r\n\r\n" + L(" 1 Time", "(s)") +
           L(" 2 Velocity (Beam1|X)", "(m/s)") + L(" 3 Amplitude (Beam1)", "(counts)") +
           L(" 4 SNR (Beam1)", "(dB)") + "\r\n";
}

} // namespace nortektest
