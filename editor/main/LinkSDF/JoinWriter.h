#pragma once
// The samples of a join, written file after file into the output's
// temporary file (its header already there): each linkable file's bursts
// (burst mode) or samples (interval mode) in their place on the output's
// grid, missing values wherever no file reaches, and exactly the announced
// size at the end. The value conversion and the text pieces are functions
// of their own so that tests check them without a file.
#include "core/BinaryFile.h"
#include "core/DateTime.h"
#include "core/Progress.h"
#include "core/SDFdata.h"
#include "editor/main/LinkSDF/LinkSDF.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace linksdf {

// Days of `count` steps of a time unit (core::TimeUnitAt's index).
long double Days(int32_t count, uint8_t unit);
// Days from `from` to `to`, on the continuous scale: before 1899-12-30 a
// later time of the same day is a smaller date-time.
long double Between(core::TDateTime from, core::TDateTime to);

// A source channel as it reaches one output channel.
struct TConv {
    int src = -1;      // source channel (-1: nothing of this file goes there)
    bool same = false; // the same A and B: raw values pass unchanged
    float a = 1, b = 0;
};

// How the channels of a file reach the output's: one entry per output
// channel (interval channels, then burst channels) from the plan's mapping
// of that file (`posCh`, its interval channels then its burst channels) and
// the file's own A and B, read into `r`.
std::vector<TConv> ChannelConversions(const TLinkPlan& plan, const std::vector<int>& posCh,
                                      const core::SDFdata& r);

// Raw value `r` of a source channel in its output channel `oc`, rescaled
// to the output's A and B unless they are the same. Missing (ok false)
// when r is missing or nothing of the file goes there; a value the
// output's 16 bits cannot hold is missing too and counted in outOfRange.
int16_t Rescale(int16_t r, const TConv& c, const TOutChannel& oc, long long& outOfRange, bool& ok);

// `line` becomes a text line of n missing values: "=,=,=\r\n".
void MissingLine(std::string& line, int n);

// What a join written whole says, with the values written as missing
// because their output channel's 16 bits could not hold them.
std::string JoinedText(long long outOfRange);

// Sequential output of the temporary file, written in large pieces: raw
// values of an SDF file or lines of a TSD file.
class TOutput {
  public:
    // An SDF output's values start at dataStart; a TSD output's lines
    // follow what the file holds.
    TOutput(const std::string& path, bool sdf, int64_t dataStart);
    // Room for n raw values (native order is the file's little-endian order).
    int16_t* Claim(std::size_t n);
    void Text(std::string_view t);
    void Flush();

  private:
    static constexpr std::size_t kChunk = 1 << 20;
    core::BinaryFile file_;
    int64_t offset_ = 0;
    std::vector<int16_t> raw_;
    std::size_t used_ = 0;
    std::string text_;
};

class TJoinWriter {
  public:
    // Writes the body of `plan`'s output into `writePath`, an SDF or a TSD
    // one. The plan and the progress sink are not owned; outOfRange counts
    // the values written as missing for their output channel's 16 bits.
    TJoinWriter(const TLinkPlan& plan, const std::string& writePath, bool sdf, core::ProgressSink& progress,
                long long& outOfRange);
    // The file at position p of the plan, whose header `r` has read (its
    // SDFfile set): missing bursts or samples up to its start, then its own.
    // False when one of its blocks does not read (`wrong` says why). Stops
    // where the progress is cancelled.
    bool AddFile(std::size_t p, core::SDFdata& r, std::string& wrong);
    // Missing bursts or samples up to the announced size; writes what is held.
    void Finish();

  private:
    void ShowProgress();
    bool Cancelled() const { return progress_.IsCancelled(); }
    void MissingSample();
    void MissingBlock(long long k);
    int16_t RescaleRaw(int16_t r, const TConv& c, const TOutChannel& oc);
    void PutValue(int16_t r, const TConv& c, const TOutChannel& oc, bool first);
    void BindBlock();
    void CopySamples(int16_t* dst, int32_t s0, int32_t count);
    void SampleLine(int32_t s);
    void BurstChannelsLine();
    bool CopyBursts(std::size_t p, std::string& wrong);
    bool PlaceSamples(std::string& wrong);
    void PutSample(int16_t* dst, const int16_t* src);

    const TLinkPlan& P;
    const bool sdf_;
    const int nch_, nch2_;
    const bool burstMode_;
    const long double DTn_; // the output's sample step, days
    core::ProgressSink& progress_;
    long long& outOfRange_;
    TOutput out_;
    std::string line_;
    long long k_ = 0; // output bursts (burst mode) or samples written
    int lastPct_ = -1;
    // The file being added.
    core::SDFdata* r_ = nullptr;
    std::vector<TConv> conv_;
    std::vector<const int16_t*> srcOf_;
    bool identity_ = false; // its interval channels are the output's, unchanged
};

} // namespace linksdf
