#pragma once
// The walk of every import and convert command over the four inputs that
// end early, each with an older file of the output's name beside it: what a
// run must tell and what its output may hold. A program's walk test lists
// its commands from its command table and a family (a runner over the four
// inputs) for each, so that a new command without one fails the walk.
#include "core/CutShort.h"
#include "core/Errors.h"
#include "core/SDFdata.h"
#include "core/testing/TestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace sourcewalk {

enum class Cut { Whole, AtBurstBoundary, InsideBurst, InsideLastLine };
inline constexpr Cut kCuts[] = {Cut::Whole, Cut::AtBurstBoundary, Cut::InsideBurst, Cut::InsideLastLine};

inline const char* CutName(Cut c) {
    switch (c) {
    case Cut::Whole:
        return "whole";
    case Cut::AtBurstBoundary:
        return "cut at a burst boundary";
    case Cut::InsideBurst:
        return "cut inside a burst";
    default:
        return "cut inside the last line";
    }
}

// The bytes of the older file put at the output's name before each run.
inline constexpr const char* kOlder = "an older file of the output's name";

// What one run of a command over one input did.
struct Run {
    std::string output;            // the output's name (the older file was put there)
    std::vector<std::string> said; // every message and status text shown
    bool cutVisible = true;        // the input shows its end (a count, an end record, a line end)
    int heldBursts = 0;            // whole bursts the input holds
    int heldPart = 0;              // samples of a further burst it holds
};

// One kind of command: its ids (of either program) and its runner over an
// input cut as asked, made in `dir`. Without a runner, `pending` says where
// the family is walked instead.
struct Family {
    std::string name;
    std::vector<std::string> commands;
    std::function<Run(Cut cut, const std::string& dir)> run;
    std::string pending;
};

inline void PutOlder(const std::string& output) {
    testfiles::WriteAll(output, kOlder);
}

inline bool SaidAny(const Run& r, std::initializer_list<const char*> parts) {
    for (const auto& s : r.said)
        for (const char* p : parts)
            if (s.find(p) != std::string::npos) return true;
    return false;
}

// The rules every run meets: a whole input makes a whole output and tells
// no cut; an input cut short is told (with what was written, or that
// nothing was); the older file stays when nothing is written; the output
// holds no burst or sample the input does not.
inline void CheckRun(Cut cut, const Run& r) {
    std::string all;
    for (const auto& s : r.said)
        all += "[" + s + "]";
    SCOPED_TRACE(all);
    // An input that shows no end of its own is whole as far as it goes.
    const bool asWhole = cut == Cut::Whole || !r.cutVisible;
    const std::string bytes = testfiles::ReadAll(r.output);
    if (bytes == kOlder) {
        EXPECT_FALSE(asWhole) << "a whole input wrote nothing";
        EXPECT_FALSE(r.said.empty()) << "nothing written, nothing said";
        return;
    }
    if (asWhole) {
        EXPECT_FALSE(SaidAny(r, {"切れて"})) << "a cut told for a whole input";
    } else {
        EXPECT_TRUE(SaidAny(r, {"切れて", "のうち初めの"})) << "a partial output, nothing said";
    }
    core::SDFdata out;
    ASSERT_TRUE(out.ExecLoadHeader(r.output));
    out.SDFfile = r.output;
    EXPECT_EQ(core::CutShortSDFMessage(out, r.output), "") << "the output itself is cut";
    if (asWhole) return;
    const int most = r.heldBursts + (r.heldPart > 0 ? 1 : 0);
    EXPECT_LE(out.Iteration, most) << "bursts the input does not hold";
    if (out.Iteration == most && r.heldPart > 0) {
        out.ReserveMemArea();
        ASSERT_TRUE(out.LoadSDFData(out.Iteration - 1));
        for (int c = 0; c < out.Nch; ++c)
            for (int s = r.heldPart; s < out.NS; ++s)
                ASSERT_EQ(out.DataInt[static_cast<std::size_t>(c)][static_cast<std::size_t>(s)],
                          core::ErrCode)
                    << "a sample the input does not hold: channel " << c << ", sample " << s;
    }
}

} // namespace sourcewalk
