/*
 * Saves and loads a table dialog's import settings as ini keys. The keys go in the sections Memo,
 * Start Time, Sampling, Table, Error Code and one "Ch<c>" section per dialog column. SaveTfp
 * writes from a TTableDialog. LoadTfp reads the same keys back, with defaults and clamps, into the
 * dialog and into the importer's read flags and per-channel entries. The TfpKeys argument picks
 * the full key set or the subset. In the subset, skip and step travel as raw box texts. The
 * anonymous helpers turn an A or B key into a float-ranged double and back into the text a box
 * shows.
 */
#include "core/tables/TfpFile.h"

#include "core/FileReplace.h"
#include "core/IniFile.h"
#include "core/NumberText.h"

#include <algorithm>

namespace tables {

std::string TfpName(const std::string& chosen) {
    return core::ChangeFileExt(chosen, ".tfp");
}

void SaveTfp(const std::string& path, const TTableDialog& d, TfpKeys keys) {
    const bool all = keys == TfpKeys::All;
    // Skip and step are converted before the ini object is even made, so a non-integer raises
    // before any key is set. With the subset, these values go unused and the box texts are written
    // instead.
    const int skip = all ? core::StrToInt(d.skip) : 0;
    const int step = all ? core::StrToInt(d.step) : 1;
    core::IniFile ini(path); // keys this save does not write stay as they were
    if (all) {
        ini.WriteInteger("Memo", "Number of Lines", static_cast<int>(d.memo.size()));
        for (std::size_t k = 0; k < d.memo.size(); ++k)
            ini.WriteString("Memo", "Line " + std::to_string(k + 1), d.memo[k]);
    }
    ini.WriteBool("Start Time", "From File", d.startFromFile);
    ini.WriteString("Start Time", "Described Column", d.startCol);
    ini.WriteString("Start Time", "Described Row", d.startRow);
    ini.WriteBool("Sampling", "Burst Sampling", d.burst);
    // The burst keys are written only while bursts are on. A save with bursts off therefore leaves
    // the burst keys of an earlier save in the file, because the ini object keeps the keys it does
    // not write.
    if (d.burst) {
        ini.WriteString("Sampling", "Number of Samples", d.samplesPerBurst);
        ini.WriteString("Sampling", "Burst Interval", d.burstInterval);
        ini.WriteInteger("Sampling", "Burst Interval Unit No.", d.burstUnit);
    }
    ini.WriteString("Sampling", "Intervals", d.samplingInterval);
    ini.WriteInteger("Sampling", "Unit No.", d.samplingUnit);
    // With All, skip and step are stored as integers. With the subset, they are stored as the
    // texts of their boxes, and LoadTfp in the same mode reads them back unchecked.
    if (all) {
        ini.WriteInteger("Table", "Skip", skip);
        ini.WriteInteger("Table", "Step", step);
    } else {
        ini.WriteString("Table", "Skip", d.skip);
        ini.WriteString("Table", "Step", d.step);
    }
    ini.WriteString("Table", "Last", d.last);
    if (all) {
        ini.WriteBool("Error Code", "used", d.errorCodeUsed);
        ini.WriteString("Error Code", "value", d.errorCode);
    }
    // The count covers every dialog column, read or not. A column that is not read gets only its
    // flag, so its older Item Name, Scale, A and B keys stay from earlier saves. Sections are
    // numbered from 0: "Ch0", "Ch1" and so on.
    ini.WriteInteger("Table", "Number of Columns", static_cast<int>(d.columns.size()));
    for (std::size_t c = 0; c < d.columns.size(); ++c) {
        const std::string section = "Ch" + std::to_string(c);
        const auto& col = d.columns[c];
        ini.WriteBool(section, "Read or not", col.read);
        if (!col.read) continue;
        ini.WriteString(section, "Item Name", col.item);
        ini.WriteString(section, "Scale", col.unit);
        ini.WriteString(section, "A", col.a);
        ini.WriteString(section, "B", col.b);
    }
    // The path is passed again here, so the keys set above are written to the same file they were
    // loaded from.
    ini.Save(path);
}

namespace {

// A number key; absent or not a number gives def.
double Number(const core::IniFile& ini, const std::string& section, const char* key, double def) {
    // CellNumber accepts blanks around the number. An absent key reads as "", which gives def; so
    // does a text value (1 for A, 0 for B).
    long double x = 0;
    if (!CellNumber(ini.ReadString(section, key, ""), x)) return def;
    return ClampToFloatRange(x); // a 32-bit float in the file
}

std::string Shortest(double x) {
    return core::FormatGeneral(x, 15);
}

} // namespace

void LoadTfp(const std::string& path, TTableDialog& d, TTableImporter& importer, TfpKeys keys) {
    const bool all = keys == TfpKeys::All;
    core::IniFile ini(path);
    if (all) {
        d.memo.clear();
        // The count is clamped to 0..10000, so a negative or huge value in the file cannot drive
        // the loop. Lines missing within the count come back as empty strings.
        const int lines = std::clamp(ini.ReadInteger("Memo", "Number of Lines", 0), 0, 10000);
        for (int k = 1; k <= lines; ++k)
            d.memo.push_back(ini.ReadString("Memo", "Line " + std::to_string(k), ""));
    }
    d.startFromFile = ini.ReadBool("Start Time", "From File", false);
    d.startCol = ini.ReadString("Start Time", "Described Column", "1");
    d.startRow = ini.ReadString("Start Time", "Described Row", "1");
    d.burst = ini.ReadBool("Sampling", "Burst Sampling", false);
    // The burst texts are read only when the file's flag is on, and their defaults are the
    // dialog's current values. An absent key or bursts off therefore leaves the dialog's burst
    // settings unchanged.
    if (d.burst) {
        d.samplesPerBurst = ini.ReadString("Sampling", "Number of Samples", d.samplesPerBurst);
        d.burstInterval = ini.ReadString("Sampling", "Burst Interval", d.burstInterval);
        // Unit numbers are clamped to 0..8, the same range used for the sampling unit below. Its
        // default is 2.
        d.burstUnit = std::clamp(ini.ReadInteger("Sampling", "Burst Interval Unit No.", d.burstUnit), 0, 8);
    }
    d.samplingInterval = ini.ReadString("Sampling", "Intervals", "1");
    d.samplingUnit = std::clamp(ini.ReadInteger("Sampling", "Unit No.", 2), 0, 8);
    if (all) {
        d.skip = std::to_string(std::clamp(ini.ReadInteger("Table", "Skip", 0), 0, 1000));
        d.step = std::to_string(std::clamp(ini.ReadInteger("Table", "Step", 1), 1, 100));
    } else {
        // The boxes take any text; a bad one is refused by the table update.
        d.skip = ini.ReadString("Table", "Skip", "0");
        d.step = ini.ReadString("Table", "Step", "1");
    }
    d.last = ini.ReadString("Table", "Last", "-1");
    if (all) {
        // The defaults are the dialog's current values, so a file without these keys leaves the
        // error-code settings as they were.
        d.errorCodeUsed = ini.ReadBool("Error Code", "used", d.errorCodeUsed);
        d.errorCode = ini.ReadString("Error Code", "value", d.errorCode);
    }
    // The count defaults to the dialog's current column count and is clamped to 0..kMaxColumns.
    const int n = std::clamp(
        ini.ReadInteger("Table", "Number of Columns", static_cast<int>(d.columns.size())), 0, kMaxColumns);
    // The vector only grows, never shrinks. Columns at index n and above keep their flags and
    // texts untouched.
    if (static_cast<int>(d.columns.size()) < n) d.columns.resize(static_cast<std::size_t>(n));
    // k counts read columns only, so the importer's ChItem, ChScale, A and B are packed. For
    // example, with columns 0 and 2 read, column 2's entries land at index 1. isItem, by contrast,
    // is indexed by column position.
    int k = 0;
    for (int c = 0; c < n; ++c) {
        const std::string section = "Ch" + std::to_string(c);
        auto& col = d.columns[static_cast<std::size_t>(c)];
        col.read = ini.ReadBool(section, "Read or not", false);
        importer.isItem[static_cast<std::size_t>(c)] = col.read;
        // An unread column has its dialog texts cleared. The importer's packed entries are not
        // touched for it.
        if (!col.read) {
            col.item.clear();
            col.unit.clear();
            col.a.clear();
            col.b.clear();
            continue;
        }
        const auto e = static_cast<std::size_t>(k++);
        importer.ChItem[e] = ini.ReadString(section, "Item Name", "");
        importer.ChScale[e] = ini.ReadString(section, "Scale", "");
        // An absent or non-numeric A reads as 1 and B as 0. Both go through ClampToFloatRange.
        importer.A[e] = Number(ini, section, "A", 1);
        importer.B[e] = Number(ini, section, "B", 0);
        col.item = importer.ChItem[e];
        col.unit = importer.ChScale[e];
        // The boxes are filled from the importer's stored doubles, not from the file's texts. A
        // clamped or reformatted value therefore shows as the importer holds it.
        col.a = Shortest(importer.A[e]);
        col.b = Shortest(importer.B[e]);
    }
}

} // namespace tables
