#include "acquisition/AnalysisStart.h"

#include "core/FileReplace.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace dravelin {

std::string AnalysisProgram(const std::string& applicationSoft, const std::string& cdr) {
    return !applicationSoft.empty() ? applicationSoft : cdr + "Velmora9";
}

std::string AnalysisWorkingFolder(const std::string& dataPath, const std::string& cdr) {
    if (!dataPath.empty()) return dataPath;
    if (cdr.size() > 1 && cdr.back() == '/') return cdr.substr(0, cdr.size() - 1);
    return cdr;
}

namespace {

// The extension in lower case, with its point; empty when there is none.
std::string LowerExtension(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

bool HasDataExtension(const std::string& path) {
    static const std::array<const char*, 4> kinds = {".sdf", ".tsd", ".xlsx", ".xls"};
    const std::string ext = LowerExtension(path);
    return std::find(kinds.begin(), kinds.end(), ext) != kinds.end();
}

} // namespace

RecordedFileCheck CheckRecordedFile(const std::string& path) {
    if (!HasDataExtension(path)) return RecordedFileCheck::NotADataFile;
    if (!core::FileExists(path)) return RecordedFileCheck::Missing; // also a folder or a device node
    return RecordedFileCheck::Ok;
}

std::string RecordedFileMessage(RecordedFileCheck check, const std::string& path) {
    switch (check) {
    case RecordedFileCheck::Ok:
        return {};
    case RecordedFileCheck::NotADataFile:
        return "計測データのファイル(*.sdf, *.tsd, *.xlsx, *.xls)ではないため開きません。\n" + path;
    case RecordedFileCheck::Missing:
        return "保存ファイルが見つかりません。\n" + path;
    }
    return {};
}

bool IsSeriesFile(const std::string& path) {
    const std::string ext = LowerExtension(path);
    return ext == ".sdf" || ext == ".tsd";
}

std::string NoAnalysisProgramText(const std::string& program, bool programFound) {
    return std::string(programFound ? "\n解析プログラムも起動できませんでした: "
                                    : "\n解析プログラムも見つかりません: ") +
           program + "\n「プログラムファイルの指定」で解析プログラムを指定して下さい。";
}

} // namespace dravelin
