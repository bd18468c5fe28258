// The settings and format files a user may be handed: a graph format
// (".gft"), import settings (".tfp"), the site list (Location.dat) and the
// acquisition parameters (".apm"), read as the programs read them. The
// values taken must lie in the ranges their dialogs allow.
#include "fuzz/FuzzInput.h"

#include "acquisition/ApmFile.h"
#include "analysis/main/Settings.h"
#include "core/Errors.h"
#include "core/IniFile.h"
#include "core/tables/TfpFile.h"
#include "editor/main/Location.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const std::string ini = fuzz::InputPath(".gft");
    static const std::string sites = fuzz::InputPath("Location.dat");
    fuzz::WriteInput(ini, data, size);
    fuzz::WriteInput(sites, data, size);
    try {
        const core::IniFile file(ini);
        velmora::TGraphFormat g;
        velmora::ReadGraphFormat(file, g);
        for (const auto& a : g.Axes)
            if (a.MinorTickCount < 0 || a.MinorTickCount > 100 || a.TickLength < 0 || a.TickLength > 100 ||
                a.LabelsFont.Size < 1 || a.LabelsFont.Size > 200)
                std::abort();
        if (g.Legend.FontSize < 1 || g.Legend.FontSize > 200 || g.Legend.MaxNumRows < 0) std::abort();
        velmora::TAnalysisParameters p;
        velmora::ReadAnalysisParameters(file, p);
        dravelin::TApmParameters apm;
        dravelin::LoadApm(file, apm, 8);
        dravelin::LoadApm(file, apm, 0);
    } catch (const core::Error&) {
    }
    try {
        core::ScriptedPrompter prompter(core::mrOk);
        core::SDFdata sdf;
        sdf.SetPrompter(&prompter);
        tables::TTableImporter importer(sdf, prompter);
        tables::TTableDialog d;
        tables::LoadTfp(ini, d, importer);
        tables::LoadTfp(ini, d, importer, tables::TfpKeys::NoMemoNoErrorCode);
    } catch (const core::Error&) {
    }
    try {
        core::ScriptedPrompter prompter(core::mrOk);
        quillon::TLocation location;
        location.SiteFile = sites;
        location.LoadSiteData(prompter);
        if (location.NSite < 0 || location.NSite > static_cast<int>(location.Site.size())) std::abort();
    } catch (const core::Error&) {
    }
    return 0;
}
