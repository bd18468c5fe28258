#include "acquisition/AnalysisStart.h"

#include "core/FileReplace.h"
#include "core/SourceReport.h"
#include "core/workbook/Readers.h"
#include "core/workbook/Workbook.h"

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

namespace {

// Why the data file `path` cannot be read back as what it holds; empty when
// it can.
std::string UnreadRecording(const std::string& path) {
    std::string head;
    if (std::string reason = core::UnreadableReason(path, &head); !reason.empty()) return reason;
    if (IsSeriesFile(path)) {
        // As its bytes say, whatever the name: an SDF under a ".tsd" name is read as one.
        const core::SourceReport::OnDisk held = core::ReadBackSeries(path);
        if (!held.unread.empty()) return held.unread;
        return held.bursts > 0 ? std::string() : "ファイルに保存されたバーストがありません。";
    }
    try {
        // The writers write a zipped workbook, under an ".xls" name too.
        const auto book = head.rfind("PK", 0) == 0 ? workbook::OpenXlsx(path) : workbook::OpenWorkbook(path);
        if (!book->SheetNames().empty()) return {};
    } catch (const std::exception&) {
    }
    return "ファイルを読み取れませんでした。";
}

} // namespace

RecordedFileCheck CheckRecordedFile(const std::string& path, std::string* unread) {
    if (!HasDataExtension(path)) return RecordedFileCheck::NotADataFile;
    if (!core::FileExists(path)) return RecordedFileCheck::Missing; // also a folder or a device node
    std::string reason = UnreadRecording(path);
    if (reason.empty()) return RecordedFileCheck::Ok;
    if (unread) *unread = std::move(reason);
    return RecordedFileCheck::Unreadable;
}

std::string RecordedFileMessage(RecordedFileCheck check, const std::string& path, const std::string& unread) {
    switch (check) {
    case RecordedFileCheck::Ok:
        return {};
    case RecordedFileCheck::NotADataFile:
        return "計測データのファイル(*.sdf, *.tsd, *.xlsx, *.xls)ではないため開きません。\n" + path;
    case RecordedFileCheck::Missing:
        return "保存ファイルが見つかりません。\n" + path;
    case RecordedFileCheck::Unreadable:
        return "保存ファイルを読み取れないため開きません。" + unread + "\n" + path;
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
