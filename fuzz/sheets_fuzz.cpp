// Any bytes as a workbook read by the programs' sheet readers: the table
// importer on a sheet, the day and month tables, the JODC code and index
// workbooks, and the ADCP conversion from a sheet laid out as its grid.
// The first byte picks the table layouts. Only the suite's own errors may
// come out, and the work follows the cells present.
#include "fuzz/FuzzInput.h"

#include "core/Errors.h"
#include "core/tables/TableImport.h"
#include "core/workbook/CellText.h"
#include "core/workbook/Workbook.h"
#include "editor/importers/ADCP/Adcp.h"
#include "editor/importers/JODC/Jodc.h"
#include "editor/importers/JODC/JodcBatch.h"
#include "editor/main/DateYearTable/DateTable.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static const std::string path = fuzz::InputPath(".xlsx");
    fuzz::WriteInput(path, data + 1, size - 1);
    const uint8_t pick = data[0];
    core::ScriptedPrompter prompter(core::mrYes);
    core::NullProgress progress;
    try {
        core::SDFdata sdf;
        sdf.SetPrompter(&prompter);
        sdf.SetProgress(&progress);
        tables::TTableImporter importer(sdf, prompter);
        if ((pick & 1) != 0) importer.Policy = tables::TImportPolicy::AnalysisProgram();
        importer.PresentFile = path;
        importer.FileType = tables::ftExcel;
        tables::TTableDialog d;
        d.startTime = "2020/01/01 00:00:00";
        d.burst = (pick & 2) != 0;
        d.samplesPerBurst = "5";
        const tables::TPreview p = importer.LoadFileToGrid(false, "-32768");
        importer.FillParamColumns(d.columns, std::min(p.widest, 4));
        if (importer.Convert(d) == tables::TConvertOutcome::Converted) importer.DiscardTempFile();
    } catch (const core::Error&) {
    }
    try {
        auto book = workbook::OpenWorkbook(path);
        if (book->SheetNames().empty()) return 0;
        const workbook::SheetData sheet = book->ReadSheet(0);
        const quillon::TPeriod kinds[] = {quillon::TPeriod::OneDay, quillon::TPeriod::TenDay,
                                          quillon::TPeriod::YearDay};
        quillon::TDateTable table;
        try {
            quillon::ReadSheetTable(sheet, path, kinds[(pick >> 2) % 3], table);
        } catch (const core::Error&) {
        }
        try {
            adcp::Settings s;
            s.layout = (pick >> 4) % 4;
            s.NL = 1 + (pick >> 6);
            core::SDFdata sdf;
            adcp::ConvertToSDF(workbook::SheetToGrid(sheet, 0, 0, true), s, prompter, sdf);
        } catch (const core::Error&) {
        }
    } catch (const core::Error&) {
    }
    jodc::CodeTables t;
    for (auto* load : {&jodc::LoadOrganizationCodes, &jodc::LoadDataTypeCodes, &jodc::LoadInstrumentCodes}) {
        try {
            (*load)(path, t);
        } catch (const core::Error&) {
        }
    }
    try {
        (void)jodc::ReadIndexWorkbook(path);
    } catch (const core::Error&) {
    }
    return 0;
}
