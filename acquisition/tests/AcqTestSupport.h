#pragma once
// Shared pieces of the acquisition tests: a view that records what the
// state machine shows, and settings for a small run.
#include "acquisition/AcqSettings.h"
#include "acquisition/Acquisition.h"
#include "core/testing/SeriesFiles.h"
#include "core/workbook/Workbook.h"

#include <filesystem>
#include <string>
#include <vector>

namespace dravelin::testing {

// A small recording as the output `path` holds one: an SDF or TSD file of
// two bursts by the extension (an SDF under any other series name with
// `sdfBytes`), a workbook with its data sheet for ".xlsx" and ".xls".
inline void WriteRecorded(const std::string& path, bool sdfBytes = false) {
    const std::filesystem::path p(path);
    std::string ext = p.extension().string();
    for (char& ch : ext)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (ext == ".xlsx" || ext == ".xls") {
        auto book = workbook::NewWorkbook();
        const int sheet = book->AddSheet();
        book->SetSheetName(sheet, "data");
        book->SetCell(sheet, 1, 1, workbook::CellValue::Int(1));
        book->SaveAs(path);
        return;
    }
    testfiles::Series s;
    s.Iteration = 2;
    const std::string written = sdfBytes ? path + ".as.sdf" : path;
    testfiles::WriteSeries(written, s);
    if (sdfBytes) std::filesystem::rename(written, path);
}

class RecordingView : public TAcqView {
  public:
    void SetStatus(int panel, const std::string& text) override {
        panel_[panel == 0 ? 0 : 1] = text;
        (panel == 0 ? states : details).push_back(text);
    }
    void StateChanged() override { ++stateChanges; }
    void ChannelLimits(int maxChannels) override { limit = maxChannels; }
    void InputKind(bool current) override { isCurrent = current; }
    void ClearSeries() override { ++clears; }
    void SamplesArrived(int32_t first, int32_t count) override { arrived.push_back({first, count}); }
    void EndingSound() override { ++endings; }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    void RunSaved(const core::SourceReport& report) override { saved.push_back(report); }

    const std::string& Panel(int i) const { return panel_[i]; }
    bool ShowedState(const std::string& s) const {
        for (const auto& x : states)
            if (x == s) return true;
        return false;
    }

    std::vector<std::string> states, details, errors;
    std::vector<core::SourceReport> saved; // what each ended run told of its file
    struct Arrival {
        int32_t first, count;
    };
    std::vector<Arrival> arrived;
    int stateChanges = 0, clears = 0, endings = 0, limit = 0;
    bool isCurrent = false;

  private:
    std::string panel_[2];
};

inline TAcqForm SmallRun(const std::string& file, int nch, int ns, int sIntervalMs, int bursts,
                         int burstIntervalSec) {
    TAcqForm f;
    f.FileNameText = file;
    f.Nch = nch;
    f.NSText = std::to_string(ns);
    f.IterationText = std::to_string(bursts);
    f.SIntervalText = std::to_string(sIntervalMs);
    f.SampUnitIndex = 1; // msec
    f.BurstIntervalText = std::to_string(burstIntervalSec);
    f.BurstUnitIndex = 0; // sec
    f.MemoLines = {"test run"};
    for (int n = 1; n <= nch; ++n)
        f.Rows.push_back({"Ch." + std::to_string(n), "mV", "1", "0"});
    return f;
}

} // namespace dravelin::testing
