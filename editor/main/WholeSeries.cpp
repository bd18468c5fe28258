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

core::SourceReport OutputWritten(const std::string& output, core::SourceReport found) {
    found.Output = output;
    found.ReadBack();
    return found;
}

std::string ConvertedText(const core::SourceReport& written, bool success) {
    if (written.SourceCut()) return core::SourceReportText(written);
    return core::WholeOutputText(success ? "正常に変換を終了しました。" : "", written);
}

core::MsgType ConvertedType(const core::SourceReport& written) {
    return written.SourceCut() ? core::MsgType::Warning : core::OutputMsgType(written);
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
        if (!WriteBurstAndCommit(sdf, 0, prompter)) continue;
        ++written;
        // Every output is told, the older file it replaced with it.
        const core::SourceReport report =
            OutputWritten(sdf.SaveFileName, job.SourceLacked ? job.SourceLacked() : core::SourceReport{});
        prompter.MessageDlg(ConvertedText(report, job.ReportSuccess), ConvertedType(report),
                            core::Buttons::Ok);
    }
    return written;
}

} // namespace quillon
