#include "WholeSeries.h"

#include "Errors.h"
#include "FileReplace.h"

#include <cstdio>

namespace quillon {

bool WriteBurstOrRemove(core::SDFdata& sdf, int iBlock, core::Prompter& prompter) {
    std::string reason;
    try {
        if (sdf.WriteBlockData(iBlock)) return true;
    } catch (const core::Error& e) {
        reason = e.what();
    }
    std::remove(sdf.SaveFileName.c_str());
    prompter.MessageDlg("データを書き込めませんでした。ファイルを削除しました。\n" + sdf.SaveFileName +
                            (reason.empty() ? std::string() : "\n" + reason),
                        core::MsgType::Error, core::Buttons::Ok);
    return false;
}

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
        if (!WriteBurstOrRemove(sdf, 0, prompter)) continue;
        ++written;
        if (job.ReportSuccess) prompter.ShowMessage("正常に変換を終了しました。");
    }
    return written;
}

} // namespace quillon
