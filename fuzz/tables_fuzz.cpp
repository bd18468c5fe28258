// Table importer and the readers of CSV files with time stamps on arbitrary
// file contents: the suite's own CSV layout (both programs' readers), the search for time stamps, and
// the preview and conversion of the table (one record and bursts) as either
// program's dialog would run them with its defaults. The first byte chooses
// the kind.
#include "fuzz/FuzzInput.h"

#include "core/Errors.h"
#include "core/tables/CsvTimeReaders.h"
#include "core/tables/TableImport.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static const std::string path = fuzz::InputPath(".csv");
    fuzz::WriteInput(path, data + 1, size - 1);
    core::ScriptedPrompter prompter(core::mrNo);
    core::NullProgress progress;
    core::SDFdata sdf;
    sdf.SetPrompter(&prompter);
    sdf.SetProgress(&progress);
    const uint8_t which = data[0] % 4;
    try {
        if (which == 0) {
            uint8_t err = 0;
            // The analysis program's reader, loading only, or the editor's.
            if ((data[0] & 4) != 0)
                tables::ReadTimeCsvChecked(path, "", sdf, prompter);
            else
                tables::ReadCSVWithTime(path, err, sdf, prompter);
            return 0;
        }
        tables::TTableImporter importer(sdf, prompter);
        // The analysis program's older dialog runs the same engine on its policy.
        if ((data[0] & 8) != 0) importer.Policy = tables::TImportPolicy::AnalysisProgram();
        tables::TTableDialog d;
        d.startTime = "2020/01/01 00:00:00";
        importer.PresentFile = path;
        importer.FileType = which == 2 ? tables::ftSPSV : which == 3 ? tables::ftTSV : tables::ftCSV;
        if (which == 1) {
            tables::TAnyTimeLayout layout;
            if (tables::FindAnyTimeLayout(path, layout, prompter))
                tables::ApplyAnyTimeLayout(layout, importer, d);
            // Long bursts only slow the fuzzer down.
            if (layout.NS > 64) d.samplesPerBurst = "64";
        } else {
            d.burst = (data[0] & 4) != 0;
            d.samplesPerBurst = "7";
        }
        const tables::TPreview p = importer.LoadFileToGrid(false, "-32768");
        importer.FillParamColumns(d.columns, std::min(p.widest, 4));
        if (importer.Convert(d) == tables::TConvertOutcome::Converted) importer.DiscardTempFile();
    } catch (const core::Error&) {
    }
    return 0;
}
