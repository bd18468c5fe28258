#pragma once
// Workbook fixtures made in the tests: zip packages of hand-written XML
// parts, and a scratch folder per test.
#include <string>
#include <utility>
#include <vector>

namespace fixture {

using Parts = std::vector<std::pair<std::string, std::string>>; // name, contents

void WriteZip(const std::string& path, const Parts& parts);
// Contents of one entry of a zip file; empty when it is missing.
std::string ReadZipEntry(const std::string& path, const std::string& name);

struct Sheet {
    std::string name;
    std::string sheetData; // the XML inside <sheetData>
};

// A minimal .xlsx package with the given worksheets, shared strings (<si>
// elements) and styles part (whole XML, or empty for none).
Parts MinimalXlsx(const std::vector<Sheet>& sheets, const std::string& sharedStrings = {},
                  const std::string& styles = {});

// A fresh empty folder for the running test.
std::string ScratchDir();

} // namespace fixture
