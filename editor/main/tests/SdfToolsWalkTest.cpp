// The SDF tools of Quillon5 walked as the import and convert commands are:
// joining, SDF to TSD, TSD to SDF (with the old-format update on the way),
// the SDF editor, merging and pairing, each over a source whole, cut at a
// burst boundary, cut inside a burst and cut inside its last value or line,
// with an older file of the output's name beside it.
#include "editor/main/testing/SdfToolRuns.h"

#include <gtest/gtest.h>

using sourcewalk::Cut;
using namespace sdftoolruns;

namespace {

TEST(SdfToolsWalk, FourInputsWithAnOlderOutputBeside) {
    const struct {
        const char* name;
        std::function<sourcewalk::Run(Cut, const std::string&)> run;
    } families[] = {
        {"joining", LinkRun},    {"SDF to TSD", SdfToTsdRun}, {"TSD to SDF", TsdToSdfRun},
        {"SDF editor", EditRun}, {"merging", CombineRun},     {"pairing", PairRun},
    };
    for (const auto& f : families) {
        for (const Cut cut : sourcewalk::kCuts) {
            SCOPED_TRACE(std::string(f.name) + ", " + sourcewalk::CutName(cut));
            testfiles::TempDir dir("sdfwalk");
            const sourcewalk::Run r = f.run(cut, dir.dir.string());
            sourcewalk::CheckRun(cut, r);
            sourcewalk::CheckToldAgainstDisk(r);
        }
    }
}

} // namespace
