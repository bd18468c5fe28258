#include "WholeSeries.h"

#include "FileReplace.h"

namespace quillon {

int ConvertWholeSeries(const std::vector<std::string>& files, const TWholeSeries& job, core::SDFdata& sdf,
                       core::Prompter& prompter) {
    int written = 0;
    for (const auto& file : files) {
        if (!job.Convert(file)) continue;
        if (job.SetDialogCaption) job.SetDialogCaption(file);
        sdf.SaveFileName = core::ChangeFileExt(file, ".sdf");
        if (sdf.SaveHeader(core::flkdSDF) != core::mrOk) continue;
        // The kind the header was written in decides the block writer, so a
        // name changed to ".tsd" in the dialog cannot get SDF blocks.
        if (!sdf.WriteBlockData(0)) continue;
        ++written;
        if (job.ReportSuccess) prompter.ShowMessage("正常に変換を終了しました。");
    }
    return written;
}

} // namespace quillon
