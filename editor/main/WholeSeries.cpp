#include "editor/main/WholeSeries.h"

#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/SourceReport.h"

namespace quillon {

bool WriteBurstAndCommit(core::SDFdata& sdf, int iBlock, core::Prompter& prompter) {
    std::string message;
    try {
        if (sdf.WriteBlockData(iBlock)) {
            sdf.CommitSave();
            return true;
        }
        message = core::WriteFailureText(sdf.SaveFileName, 0);
    } catch (const core::FileError& e) {
        message = e.what(); // names the file and the reason
    } catch (const core::Error& e) {
        message = core::WriteFailureText(sdf.SaveFileName, 0) + "\n" + e.what();
    }
    sdf.DiscardSave();
    prompter.MessageDlg(message, core::MsgType::Error, core::Buttons::Ok);
    return false;
}

core::SourceReport OneBurstWritten(const std::string& output, bool replacedOlder) {
    core::SourceReport r;
    r.Output = output;
    r.Written = 1;
    r.OutputWritten = true;
    r.ReplacedOlder = replacedOlder;
    return r;
}

std::string ConvertedText(const std::string& output, bool replacedOlder) {
    return core::WholeOutputText("正常に変換を終了しました。", OneBurstWritten(output, replacedOlder));
}

int ConvertWholeSeries(const std::vector<std::string>& files, const TWholeSeries& job, core::SDFdata& sdf,
                       core::Prompter& prompter) {
    int written = 0;
    for (const auto& file : files) {
        if (!job.Convert(file)) continue;
        if (job.SetDialogCaption) job.SetDialogCaption(file);
        sdf.SaveFileName = core::ChangeFileExt(file, ".sdf");
        core::SaveSession save(sdf);
        if (sdf.SaveHeader(core::flkdSDF) != core::mrOk) continue;
        // The kind the header was written in decides the block writer, so a
        // name changed to ".tsd" in the dialog cannot get SDF blocks.
        const bool replacing = core::FileExists(sdf.SaveFileName);
        if (!WriteBurstAndCommit(sdf, 0, prompter)) continue;
        ++written;
        if (job.ReportSuccess) prompter.ShowMessage(ConvertedText(sdf.SaveFileName, replacing));
    }
    return written;
}

} // namespace quillon
