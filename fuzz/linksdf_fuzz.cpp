// File joining: two hostile SDF or TSD files ordered, checked, mapped and
// joined end to end in time into SDF (or TSD, by the input's first byte),
// as the program joins them: every question answered Yes but the one about
// an output far larger than its inputs, answered No as a user would. Only
// the suite's own errors may come out.
#include "fuzz/SeriesPair.h"

#include "core/Errors.h"
#include "editor/main/LinkSDF/LinkSDF.h"

namespace {

class NoToThePlannedSize : public core::ScriptedPrompter {
  public:
    NoToThePlannedSize() : ScriptedPrompter(core::mrYes) {}
    int MessageDlg(const std::string& text, core::MsgType type, core::Buttons buttons) override {
        if (text.rfind(linksdf::kPlannedSizeQuestion, 0) == 0) {
            shown.push_back({text, type, buttons, core::mrNo});
            return core::mrNo;
        }
        return ScriptedPrompter::MessageDlg(text, type, buttons);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const uint8_t flags = data[0];
    const fuzz::SeriesPair files = fuzz::WriteSeriesPair(data + 1, size - 1);
    static const std::string outSdf = fuzz::ScratchPath("-joined.sdf"),
                             outTsd = fuzz::ScratchPath("-joined.tsd");
    fuzz::ConverterRig rig;
    auto& [prompter, progress, shared] = rig;
    NoToThePlannedSize user;
    try {
        if (!fuzz::PairAffordable(files, prompter)) return 0;
        linksdf::TLinkSDF job(shared, user, progress);
        job.AddLinkFiles({files.first, files.second});
        linksdf::TLinkSettings s;
        s.SaveAllItems = flags & 2;
        s.TolerancePercent = (flags >> 2) & 15;
        if (!job.AnalyseLinkFiles(s)) return 0;
        bool enable = false;
        if (job.PrepareSave(job.Plan.BurstInterval_New, job.Plan.BurstInterUnit_New, enable) !=
            linksdf::TSaveStep::Write)
            return 0;
        job.WriteLinkedFile(flags & 1 ? outTsd : outSdf, "fuzz");
    } catch (const core::Error&) {
    }
    return 0;
}
