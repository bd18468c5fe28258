#pragma once
// Helpers shared by the data-service converters.
#include "editor/main/ServiceData/ServiceData.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace servicedata::detail {

constexpr int kUnitMin = 3;
constexpr int kUnitHr = 4;

// Shows the progress window (unless the context says not to) and hides it
// however the converter ends.
class ProgressScope {
  public:
    ProgressScope(TServiceContext& ctx, const std::string& caption);
    ~ProgressScope();
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
    void Caption(const std::string& caption);
    void Bar(int percent);
    void Comment(const std::string& text);
    bool Cancelled() const;

  private:
    TServiceContext& ctx_;
};

// Raw samples of the channels, grown as the file is read; positions not
// written stay missing.
class RawColumns {
  public:
    explicit RawColumns(int channels) : cols_(static_cast<std::size_t>(channels)) {}
    int Channels() const { return static_cast<int>(cols_.size()); }
    std::size_t Size() const { return size_; }
    // Grows every channel to at least n positions, the new ones missing.
    void Grow(std::size_t n);
    void Set(int ch, std::size_t pos, int16_t raw);
    int16_t At(int ch, std::size_t pos) const { return cols_[static_cast<std::size_t>(ch)][pos]; }

  private:
    std::vector<std::vector<int16_t>> cols_;
    std::size_t size_ = 0;
};

// A raw sample from a physical value; false after a message naming the item,
// the line and the file when it does not fit 16 bits.
bool ToRaw(long double value, float a, float b, const std::string& item, int line, const std::string& file,
           core::Prompter& prompter, int16_t& raw);
// A raw sample already scaled (round(value × factor)); same failure rule.
bool ScaledRaw(long double scaled, const std::string& item, int line, const std::string& file,
               core::Prompter& prompter, int16_t& raw);

// Copies the channels (a subset by index, or all) into the data object:
// Nch, NS, the sample memory and burst 0.
void StoreChannels(const RawColumns& cols, const std::vector<int>& which, std::size_t ns, core::SDFdata& sdf);
void StoreAllChannels(const RawColumns& cols, std::size_t ns, core::SDFdata& sdf);

// The header fields every one-burst output has, and the sampling-unit box
// showing the sampling unit.
void FinishOneBurst(core::SDFdata& sdf);

std::string Trim(std::string_view s);
// Removes enclosing double quotes.
std::string Unquote(std::string_view s);
// Splits a CSV line (CP932 bytes) into trimmed UTF-8 fields; at most
// maxFields (more raise core::RangeError).
std::vector<std::string> CsvFields(std::string_view cp932Line, std::size_t maxFields = 1000);
bool IsBlankLine(std::string_view line);
// The refusal of a file cut short inside line `line`, naming the file.
std::string CutLineMessage(int line, const std::string& file);
// Tells that the last value of line `lineNo` (`line` as it stands, no line
// end after it) may have been cut while written and is stored missing, the
// rest of the line kept; names the file, no box over the progress window.
// Noted in ctx.Found for the end message. Its values end at `separators`
// (core::CutLineValue).
void TellDoubtfulValue(TServiceContext& ctx, std::string_view line, int lineNo, const std::string& file,
                       std::string_view separators = ", \t");
// Tells that the last line, `lineNo`, no line end after it, holds only
// `present` of its `values` (each whole, a blank after the last): the others
// are stored missing. Names the file; noted in ctx.Found.
void TellLackingValues(TServiceContext& ctx, int lineNo, std::size_t present, std::size_t values,
                       const std::string& file);
// What places a line's values in a source: a time of its own, or a day's
// date (a line holds that day).
enum class LinePlace { Time, Day };
// Tells that the last line, `lineNo`, no line end after it, was cut before
// the end of the time or date that places its values, so that no one can
// say when they were observed: the line is left out, the lines before it
// converted. `cutAt` says where, quoting what the line holds there
// (QuotedCut): "「03:0」で", "日付が「20 5」で". Names the file; noted in
// ctx.Found in the same words, which the end message repeats.
void TellUnplacedLastLine(TServiceContext& ctx, const std::string& cutAt, LinePlace place, int lineNo,
                          const std::string& file);
// What a cut line holds, as it stands (its blanks trimmed), quoted in 「」.
std::string QuotedCut(std::string_view cut);
// "ファイルが異常です。" for a file that gives nothing to write, naming it,
// and that an older file at `output` (default: the file's name with
// ".sdf", as the command saves it) stays as it was.
std::string AbnormalFileMessage(const std::string& file, const std::string& output = {});
// name in the folder dir (the current folder when dir is empty).
std::string InFolder(const std::string& dir, const std::string& name);

} // namespace servicedata::detail
