/*
 * Builds `.xlsx` packages for workbook tests. MinimalXlsx assembles the package's XML parts as
 * name and contents pairs, WriteZip stores such a list as a zip file, and ReadZipEntry reads one
 * entry back so a test can check what was written. ScratchDir gives each running test its own
 * emptied folder under one temporary root shared by the process.
 */
#include "core/workbook/tests/XlsxFixture.h"

#include "core/testing/TestFiles.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace fixture {

void WriteZip(const std::string& path, const Parts& parts) {
    int err = 0;
    // ZIP_TRUNCATE replaces any file already at `path` instead of adding to it; `err` gets
    // libzip's code, but only a generic message is thrown.
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) throw std::runtime_error("zip_open failed");
    for (auto& [name, data] : parts) {
        // With freep 0 the bytes stay owned by `parts`; libzip reads them when the archive is
        // written at zip_close, so `parts` must live until then.
        zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
        // ZIP_FL_OVERWRITE makes a duplicate name in `parts` replace the earlier entry instead of
        // failing.
        if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE) < 0)
            throw std::runtime_error("zip add failed");
    }
    // The archive is only written here, so write errors show up at this call.
    if (zip_close(z) != 0) throw std::runtime_error("zip_close failed");
}

std::string ReadZipEntry(const std::string& path, const std::string& name) {
    int err = 0;
    // A missing or unreadable archive gives the same empty result as a missing entry.
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!z) return {};
    std::string out;
    zip_stat_t st;
    // zip_stat gives the uncompressed size, which sizes the buffer before the read.
    if (zip_stat(z, name.c_str(), 0, &st) == 0) {
        zip_file_t* f = zip_fopen(z, name.c_str(), 0);
        out.resize(st.size);
        zip_fread(f, out.data(), st.size);
        zip_fclose(f);
    }
    // zip_discard closes the read-only archive without writing anything.
    zip_discard(z);
    return out;
}

Parts MinimalXlsx(const std::vector<Sheet>& sheets, const std::string& sharedStrings,
                  const std::string& styles) {
    // Base of every relationship Type; each Type appends a suffix such as /worksheet.
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    Parts parts;
    // The content-types part is an empty Types element with no Default or Override entries.
    parts.emplace_back(
        "[Content_Types].xml",
        R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)");
    // The package's root relationship points at xl/workbook.xml.
    parts.emplace_back(
        "_rels/.rels",
        R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type=")" +
            rel + R"(/officeDocument" Target="xl/workbook.xml"/></Relationships>)");
    std::string wb =
        R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r=")" +
        rel + R"("><sheets>)";
    std::string rels =
        R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    // Example: the first sheet gets r:id rId10, sheetId 1 and part xl/worksheets/sheet1.xml.
    // Numbering from rId10 keeps these ids apart from the fixed rIdS and rIdY.
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        std::string id = "rId" + std::to_string(i + 10);
        std::string file = "worksheets/sheet" + std::to_string(i + 1) + ".xml";
        // The name is pasted in without XML escaping, so it must be plain text.
        wb += "<sheet name=\"" + sheets[i].name + "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\"" +
              id + "\"/>";
        // The Target is relative to xl/, because this relationships part is
        // xl/_rels/workbook.xml.rels.
        rels += "<Relationship Id=\"" + id + "\" Type=\"" + rel + "/worksheet\" Target=\"" + file + "\"/>";
        parts.emplace_back(
            "xl/" + file,
            R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
                sheets[i].sheetData + "</sheetData></worksheet>");
    }
    wb += "</sheets></workbook>";
    // An empty string adds neither the part nor its relationship; otherwise the given si elements
    // are wrapped in sst.
    if (!sharedStrings.empty()) {
        rels += "<Relationship Id=\"rIdS\" Type=\"" + rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        parts.emplace_back(
            "xl/sharedStrings.xml",
            R"(<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" +
                sharedStrings + "</sst>");
    }
    if (!styles.empty()) {
        rels += "<Relationship Id=\"rIdY\" Type=\"" + rel + "/styles\" Target=\"styles.xml\"/>";
        // The styles part is stored exactly as given, without a wrapper.
        parts.emplace_back("xl/styles.xml", styles);
    }
    rels += "</Relationships>";
    // The workbook and its relationships come last, because rels is only complete after the
    // optional parts.
    parts.emplace_back("xl/workbook.xml", wb);
    parts.emplace_back("xl/_rels/workbook.xml.rels", rels);
    return parts;
}

std::string ScratchDir() {
    // Needs a running test, because `info` is dereferenced below.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // One folder per process, removed when the tests end.
    static const testfiles::TempDir root("workbook_tests");
    // The folder is named Suite.Test under the shared root.
    std::filesystem::path dir = root.dir / (std::string(info->test_suite_name()) + "." + info->name());
    // Clearing the folder first means each call returns an empty folder, even when called twice in
    // one test.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

} // namespace fixture
