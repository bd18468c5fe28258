#pragma once
// Runners of the SDF tools over the four inputs that end early (joining,
// SDF to TSD, TSD to SDF with the old-format update on the way, the SDF
// editor, merging and pairing): each makes an SDF source of three bursts
// cut as asked, puts an older file at the output's name and runs the
// tool's own code. Both walk tests use them.
#include "core/Prompt.h"
#include "core/SDFdata.h"
#include "core/testing/SeriesFiles.h"
#include "core/testing/SourceWalk.h"
#include "editor/main/BinaryFiles/BinaryFiles.h"
#include "editor/main/CombineSDF/CombineSDF.h"
#include "editor/main/EditSDF/EditSDF.h"
#include "editor/main/LinkSDF/LinkSDF.h"
#include "editor/main/UnifyRepeatedFL/UnifyRepeated.h"

#include <filesystem>
#include <functional>
#include <string>

namespace sdftoolruns {

using sourcewalk::Cut;
using sourcewalk::Run;
using sourcewalk::Tool;

inline constexpr int kNS = 5;     // samples a burst, one channel
inline constexpr int kBlock = 10; // bytes a burst

inline testfiles::Series ThreeBursts(core::TDateTime start, const std::string& item = "ch") {
    testfiles::Series s;
    s.Start = start;
    s.NS = kNS;
    s.Iteration = 3;
    s.Items = {item};
    s.Units = {"m"};
    s.A = {0.01f};
    s.B = {0.0f};
    return s;
}

// An SDF source of three bursts cut as asked; the run's counts of what it holds.
inline std::string CutSdf(const std::string& path, Cut cut, Run& r, core::TDateTime start = 45000) {
    testfiles::WriteSeries(path, ThreeBursts(start));
    const auto size = std::filesystem::file_size(path);
    r.seriesSource = true;
    r.heldBursts = 3;
    switch (cut) {
    case Cut::Whole:
    case Cut::WholeWithoutLineEnd: // no lines in a binary file
        break;
    case Cut::AtBurstBoundary:
        std::filesystem::resize_file(path, size - kBlock);
        r.heldBursts = 2;
        break;
    case Cut::InsideBurst:
        std::filesystem::resize_file(path, size - kBlock + 6);
        r.heldBursts = 2;
        r.heldPart = 3;
        break;
    case Cut::InsideLastLine:
        std::filesystem::resize_file(path, size - 1);
        r.heldBursts = 2;
        r.heldPart = 4;
        break;
    default: // the endings of a text: none in a binary file
        break;
    }
    return path;
}

// A tool run over the SDF source `source` cut as asked, writing `output`
// (an older file of that name put there first). Each such tool tells a
// whole output too, naming it and its bursts.
inline Run SdfRun(Cut cut, const std::string& dir, const char* source, const char* output,
                  const std::function<void(Tool& t, const std::string& src, const std::string& out)>& work) {
    Run r;
    r.dialogShowsSource = true;
    const std::string src = CutSdf(dir + "/" + source, cut, r);
    r.output = dir + "/" + output;
    sourcewalk::PutOlder(r.output);
    Tool t;
    r.said = t.Said([&] { work(t, src, r.output); });
    t.NoteAsking(r);
    return r;
}

inline Run LinkRun(Cut cut, const std::string& dir) {
    return SdfRun(cut, dir, "b.sdf", "joined.sdf",
                  [](Tool& t, const std::string& src, const std::string& out) {
                      linksdf::TLinkSDF job{t.sdf, t.prompter, t.progress};
                      job.AddLinkFiles({src});
                      if (!job.AnalyseLinkFiles({})) return;
                      bool enable = false;
                      if (job.PrepareSave(job.Plan.BurstInterval_New, job.Plan.BurstInterUnit_New, enable) !=
                          linksdf::TSaveStep::Write)
                          return;
                      (void)job.WriteLinkedFile(out, "joined");
                  });
}

inline Run SdfToTsdRun(Cut cut, const std::string& dir) {
    return SdfRun(cut, dir, "s.sdf", "s.tsd", [](Tool& t, const std::string& src, const std::string& out) {
        binfiles::ConvertSDFToTSD(src, out, t.sdf);
    });
}

// A TSD source (the text twin of the SDF one) cut as asked, converted to SDF.
// Its last value, "2.13" on a scale of 0.01, is one no other value of the
// channel goes on from: whole without its line end; cut inside it leaves
// "2.1", which may be "2.13" cut, so it is missing and told.
inline Run TsdToSdfRun(Cut cut, const std::string& dir) {
    Run r;
    const std::string sdf = dir + "/twin.sdf";
    testfiles::Series twin = ThreeBursts(45000);
    twin.Raw = [](int b, int c, int s) {
        return static_cast<int16_t>(b == 2 && s == kNS - 1 ? 213 : b * 100 + c * 10 + s);
    };
    testfiles::WriteSeries(sdf, twin);
    const std::string src = dir + "/t.tsd";
    {
        Tool t;
        EXPECT_TRUE(binfiles::ConvertSDFToTSD(sdf, src, t.sdf));
    }
    std::filesystem::remove(sdf);
    r.dialogShowsSource = true;
    r.seriesSource = true;
    std::string text = testfiles::ReadAll(src);
    const std::size_t third = text.find("No.3");
    r.heldBursts = 3;
    switch (cut) {
    case Cut::Whole:
        break;
    case Cut::WholeWithoutLineEnd:
        text = sourcewalk::DropLineEnd(text);
        break;
    case Cut::AtBurstBoundary:
        text.resize(third);
        r.heldBursts = 2;
        break;
    case Cut::InsideBurst: {
        std::size_t at = text.find('\n', third); // the burst's number line
        at = text.find('\n', at + 1);
        at = text.find('\n', at + 1); // two of its lines
        text.resize(at + 1);
        r.heldBursts = 2;
        r.heldPart = 2;
        break;
    }
    case Cut::InsideLastLine:
        while (text.back() == '\n' || text.back() == '\r')
            text.pop_back();
        text.pop_back();
        r.heldBursts = 2;
        r.heldPart = 4;
        // Its bursts are all there: the value that may be cut is stored
        // missing and told, and the series is written whole.
        r.seriesSource = false;
        break;
    case Cut::HugeField:
        text = sourcewalk::EndAsCut(text, cut);
        break;
    default: // the TSD reader's own endings are walked by its tests
        break;
    }
    testfiles::WriteAll(src, text);
    r.output = dir + "/t.sdf";
    sourcewalk::PutOlder(r.output);
    Tool t;
    r.said = t.Said([&] { binfiles::ConvertToSDF({src}, t.sdf); });
    t.NoteAsking(r);
    return r;
}

inline Run EditRun(Cut cut, const std::string& dir) {
    return SdfRun(cut, dir, "e.sdf", "edited.sdf",
                  [](Tool& t, const std::string& src, const std::string& out) {
                      if (!t.sdf.ExecLoadHeader(src)) return;
                      t.sdf.SDFfile = src;
                      editsdf::TEditRequest q;
                      q.Source = src;
                      q.Output = out;
                      q.Comment = "edited";
                      q.IntervalEntries = editsdf::IntervalEntries(t.sdf);
                      q.BurstEntries = editsdf::BurstEntries(t.sdf);
                      q.Last = editsdf::RangeOf(t.sdf).Count - 1;
                      q.OverwriteAgreed = true;
                      editsdf::WriteEditedFile(t.sdf, q);
                  });
}

inline Run CombineRun(Cut cut, const std::string& dir) {
    return SdfRun(cut, dir, "c.sdf", "combined.sdf",
                  [](Tool& t, const std::string& src, const std::string& out) {
                      combinesdf::TCombineSDF job{t.sdf, t.prompter, t.progress};
                      if (!job.CheckCombineFile({src})) return;
                      (void)job.WriteCombinedFile(out, "combined", job.Files()[0].Channels, {}, 0.5);
                  });
}

// One pair of files of one item each, merged into `dir`/paired.sdf.
inline unify::TPairJob PairJob(const std::string& first, const std::string& second, const std::string& dir) {
    unify::TPairJob job;
    job.files1 = {first};
    job.files2 = {second};
    job.n1 = 1;
    job.n2 = 1;
    job.outItems = {"ch_1", "ch_2"};
    job.checked = {true, true};
    job.outDir = dir;
    job.combinedLabel = "paired.sdf";
    job.lagMaxSeconds = 1;
    return job;
}

// Where the tool puts PairJob's output: named as the tool names it, in the
// output folder.
inline std::string PairOutput(const std::string& dir) {
    return (dir.ends_with('/') ? dir : dir + "/") + "paired.sdf";
}

inline Run PairRun(Cut cut, const std::string& dir) {
    Run r;
    Run whole;
    const std::string first = CutSdf(dir + "/p1.sdf", Cut::Whole, whole);
    const std::string second = CutSdf(dir + "/p2.sdf", cut, r);
    const unify::TPairJob job = PairJob(first, second, dir);
    r.output = PairOutput(dir);
    sourcewalk::PutOlder(r.output);
    Tool t;
    r.said = t.Said([&] { unify::MergeRepeatedFiles(t.sdf, job); });
    t.NoteAsking(r);
    return r;
}

} // namespace sdftoolruns
