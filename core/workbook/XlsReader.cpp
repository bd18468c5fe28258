// .xls workbooks (BIFF) through libfreexl, which gives worksheet names,
// sheet extents and typed cell values; dates come as texts.
#include "Readers.h"

#include "DateTime.h"
#include "Errors.h"

#include <freexl.h>

#include <cstdio>

namespace workbook {
namespace {

// "YYYY-MM-DD", "YYYY-MM-DD hh:mm:ss" or "hh:mm:ss" to days since 1899-12-30.
bool ParseFreexlDate(const char* text, double& out) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    double s = 0;
    if (std::sscanf(text, "%d-%d-%d %d:%d:%lf", &y, &mo, &d, &h, &mi, &s) >= 3) {
        try {
            out = core::EncodeDateTime(y, mo, d) + (h * 3600.0 + mi * 60.0 + s) / 86400.0;
            return true;
        } catch (const core::Error&) {
            return false;
        }
    }
    if (std::sscanf(text, "%d:%d:%lf", &h, &mi, &s) >= 2) {
        out = (h * 3600.0 + mi * 60.0 + s) / 86400.0;
        return true;
    }
    return false;
}

class XlsReader : public WorkbookReader {
  public:
    explicit XlsReader(const std::string& path) : path_(path) {
        int rc = freexl_open(path.c_str(), &handle_);
        if (rc != FREEXL_OK) {
            Close();
            if (rc == FREEXL_FILE_NOT_FOUND) throw core::FileError("Cannot open " + path);
            throw core::FormatError("Not an .xls workbook (" + std::to_string(rc) + "): " + path);
        }
        unsigned int count = 0;
        if (freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) count = 0;
        for (unsigned int i = 0; i < count && i < 65536; ++i) {
            const char* name = nullptr;
            if (freexl_get_worksheet_name(handle_, static_cast<unsigned short>(i), &name) != FREEXL_OK) {
                Close();
                throw core::FormatError("Damaged sheet list in " + path);
            }
            names_.emplace_back(name ? name : "");
        }
    }
    ~XlsReader() override { Close(); }

    const std::vector<std::string>& SheetNames() const override { return names_; }

    SheetData ReadSheet(int index) override {
        if (index < 0 || index >= static_cast<int>(names_.size()))
            throw core::RangeError("No sheet " + std::to_string(index + 1) + " in " + path_);
        if (freexl_select_active_worksheet(handle_, static_cast<unsigned short>(index)) != FREEXL_OK)
            throw core::FormatError("Sheet " + names_[static_cast<std::size_t>(index)] + " unreadable in " +
                                    path_);
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_worksheet_dimensions(handle_, &rows, &cols) != FREEXL_OK)
            throw core::FormatError("Sheet " + names_[static_cast<std::size_t>(index)] + " unreadable in " +
                                    path_);
        std::vector<FoundCell> found;
        // The extents are documented both as counts and as last indexes:
        // one step more is asked for and refused harmlessly when out of range.
        for (unsigned int r = 0; r <= rows; ++r) {
            for (int c = 0; c <= cols; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(handle_, r, static_cast<unsigned short>(c), &v) != FREEXL_OK)
                    continue;
                CellValue cell;
                switch (v.type) {
                case FREEXL_CELL_INT:
                    cell = CellValue::Int(v.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell = CellValue::Float(v.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    cell = CellValue::Text(v.value.text_value ? v.value.text_value : "");
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME: {
                    double d = 0;
                    const char* t = v.value.text_value ? v.value.text_value : "";
                    cell = ParseFreexlDate(t, d) ? CellValue::Date(d) : CellValue::Text(t);
                    break;
                }
                default:
                    break;
                }
                if (!cell.IsEmpty()) found.emplace_back(static_cast<int>(r) + 1, c + 1, std::move(cell));
            }
        }
        return UsedRange(std::move(found));
    }

  private:
    void Close() {
        if (handle_) freexl_close(handle_);
        handle_ = nullptr;
    }

    std::string path_;
    const void* handle_ = nullptr;
    std::vector<std::string> names_;
};

} // namespace

std::unique_ptr<WorkbookReader> OpenXls(const std::string& path) {
    return std::make_unique<XlsReader>(path);
}

} // namespace workbook
