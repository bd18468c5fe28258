#include "editor/importers/ImportProtocol.h"

#include "core/CutShort.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/RawSample.h"
#include "core/SDFdata.h"
#include "editor/importers/TextSource.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace importers {

namespace {

// The error being handled, raised again of the same kind with `text`.
[[noreturn]] void RethrowAs(const std::string& text) {
    try {
        throw;
    } catch (const core::RangeError&) {
        throw core::RangeError(text);
    } catch (const core::OverflowError&) {
        throw core::OverflowError(text);
    } catch (const core::ConversionError&) {
        throw core::ConversionError(text);
    } catch (const core::FormatError&) {
        throw core::FormatError(text);
    } catch (const core::FileError& e) {
        throw core::FileError(text, e.Code());
    } catch (const core::Error&) {
        throw core::Error(text);
    }
}

} // namespace

int BurstPercent(int done, int total) {
    if (total <= 0) return 0;
    // nearbyint rounds ties to even in the default rounding mode.
    return static_cast<int>(std::nearbyint(static_cast<double>(done) * 100.0 / total));
}

void CheckSamplesAgainstSource(long long samples, long long sourceBytes, const std::string& file) {
    if (samples <= std::max(sourceBytes, 0LL)) return;
    throw core::FormatError("ファイルが壊れています。1バーストのデータ数 " + std::to_string(samples) +
                            " は、ファイルの大きさ（" + std::to_string(sourceBytes) +
                            "バイト）で記録できる数を超えています。\n" + file);
}

SourceScan ScanOfSamples(int64_t samples, int ns, std::string cutValue, int64_t cutLine, bool cutValueAlone) {
    SourceScan s;
    if (ns <= 0) return s;
    s.whole = samples / ns;
    s.partSamples = samples % ns;
    s.cutValue = std::move(cutValue);
    s.cutLine = cutLine;
    s.cutValueAlone = cutValueAlone;
    return s;
}

bool EndsAtCutLine(const TextSource& src, ImportOutcome& out) {
    std::string cut = src.CutLastValue();
    if (cut.empty()) return false;
    out.sourceEnded = true;
    out.cutValue = std::move(cut);
    out.cutLine = src.LineNo();
    return true;
}

bool KeepsDoubtfulValue(const TextSource& src, ImportOutcome& out) {
    if (src.CutLastValue().empty()) return false;
    KeepDoubtfulValue(src.Line(), src.LineNo(), out);
    return true;
}

void KeepDoubtfulValue(std::string_view line, int64_t lineNo, ImportOutcome& out) {
    out.cutValue = LastValueText(line);
    out.cutLine = lineNo;
    out.cutValueAlone = true;
}

void BurstWriter::Begin(const std::string& caption) {
    sdf_.ReserveMemArea();
    written_ = 0;
    sample_ = 0;
    progress_.Reset(caption);
}

void BurstWriter::Put(int ch, int16_t raw) {
    if (ch < 0 || ch >= sdf_.Nch || sample_ >= sdf_.NS)
        throw core::RangeError("Sample place outside the burst");
    sdf_.DataInt[static_cast<std::size_t>(ch)][static_cast<std::size_t>(sample_)] = raw;
}

void BurstWriter::PutValue(int ch, long double physical) {
    if (ch < 0 || ch >= sdf_.Nch) throw core::RangeError("Channel outside the table");
    Put(ch, core::ToRawSampleOrMissing(physical, sdf_.A[static_cast<std::size_t>(ch)],
                                       sdf_.B[static_cast<std::size_t>(ch)]));
}

bool BurstWriter::NextSample() {
    if (++sample_ < sdf_.NS) return false;
    WriteBurst();
    return true;
}

void BurstWriter::WriteBurst() {
    if (!sdf_.WriteSDFData(written_)) throw core::FileError("バーストを書き込めません: " + sdf_.SaveFileName);
    ++written_;
    sample_ = 0;
}

void BurstWriter::ShowProgress(int percent, const std::string& comment) {
    if (!comment.empty()) progress_.SetComment(comment);
    progress_.BarPosition(percent);
}

void BurstWriter::ShowBurstProgress(const std::string& comment) {
    ShowProgress(BurstPercent(written_, sdf_.Iteration), comment);
}

void BurstWriter::PadCurrentBurst() {
    for (int c = 0; c < sdf_.Nch; ++c) {
        auto& ch = sdf_.DataInt[static_cast<std::size_t>(c)];
        std::fill(ch.begin() + sample_, ch.end(), core::ErrCode);
    }
}

void BurstWriter::RewriteHeader(ImportOutcome& out) {
    if (!sdf_.SaveSDFHeader(sdf_.SaveFileName))
        throw core::FileError(sdf_.HeaderWriteFailure(sdf_.SaveFileName));
    out.headerRewritten = true;
}

void BurstWriter::Finish(EndRule rule, ImportOutcome& out) {
    const bool cut = sample_ > 0 && !Done();
    if (cut && rule != EndRule::CompleteOnly) {
        const int kept = sample_;
        PadCurrentBurst();
        WriteBurst();
        out.padded = true;
        out.keptSamples = kept;
    }
    sample_ = 0;
    out.burstsWritten = written_;
    if (written_ < sdf_.Iteration) {
        sdf_.Iteration = static_cast<int16_t>(written_);
        RewriteHeader(out);
    }
    progress_.Hide();
}

void BurstWriter::Abandon(ImportOutcome& out, bool keepBursts) noexcept {
    out.burstsWritten = written_;
    if (written_ == 0 || !keepBursts) {
        // Nothing but a header, or nothing sound: no file is left that looks
        // like a result, and a file of that name from before stays as it was.
        sdf_.DiscardSave();
        out.removedEmptyFile = written_ == 0;
        progress_.Hide();
        return;
    }
    try {
        if (written_ < sdf_.Iteration) {
            sdf_.Iteration = static_cast<int16_t>(written_);
            RewriteHeader(out);
        }
        sdf_.CommitSave();
        out.keptPartial = true;
    } catch (...) {
        // The first error is the one the user must see; the previous file stays.
        sdf_.DiscardSave();
    }
    progress_.Hide();
}

std::string Importer::OutputName() const {
    return core::ChangeFileExt(FLSource_, ".sdf");
}

namespace {

// What the source announced and held and what the output got of it, once
// the conversion has ended (Finish or Abandon).
void FillReport(ImportOutcome& out, const std::string& source, const std::string& output, int announced,
                int burstSamples) {
    core::SourceReport& r = out.report;
    r.Source = source;
    r.Output = output;
    // A cut burst (kept or not) is no whole burst of the source.
    const int complete = std::max(0, out.burstsWritten - (out.keptSamples >= 0 ? 1 : 0));
    // Some sources announce an estimate and hold more.
    r.Announced = std::max(announced, out.burstsWritten);
    r.Held = out.sourceEnded ? std::min<int64_t>(complete, r.Announced) : r.Announced;
    r.Written = out.burstsWritten;
    r.PaddedFrom = out.keptSamples;
    r.BurstSamples = burstSamples;
    r.CutValue = out.cutValue;
    r.CutLine = out.cutLine;
    r.CutValueAlone = out.cutValueAlone;
    r.Cancelled = out.cancelled;
    // What the output holds is read from the file the commit put in place
    // (none: nothing saved, an older file stays).
    r.ReadBack(out.keptSamples);
    out.replacedOlder = r.ReplacedOlder;
}

} // namespace

bool Importer::TellCutAhead(int announced, ImportOutcome& out, std::optional<SourceScan>& cut) {
    std::optional<SourceScan> scan = ScanSource();
    if (!scan) return true;
    if (scan->whole >= announced && scan->lacks.empty()) {
        // A last value stored missing is told before anything is asked too.
        if (scan->cutValueAlone && !scan->cutValue.empty()) {
            core::SourceReport told;
            told.CutValue = scan->cutValue;
            told.CutLine = scan->cutLine;
            told.CutValueAlone = true;
            prompter_.MessageDlg(core::CutValueText(told) + "\n" + DataSource(), core::MsgType::Warning,
                                 core::Buttons::Ok);
        }
        return true;
    }
    core::SourceReport plan;
    plan.Source = DataSource();
    plan.Output = sdf_.EditFileName;
    plan.Announced = announced;
    plan.Held = scan->whole;
    plan.CutValue = scan->cutValue;
    plan.CutLine = scan->cutLine;
    plan.CutValueAlone = scan->cutValueAlone;
    plan.Lacks = scan->lacks;
    plan.BurstSamples = sdf_.NS;
    const bool pad = scan->partSamples > 0 && EndOfSource() == EndRule::PadAndRecount;
    plan.Written = scan->whole + (pad ? 1 : 0);
    plan.PaddedFrom = pad ? scan->partSamples : -1;
    prompter_.MessageDlg(core::SourceCutAheadText(plan), core::MsgType::Warning, core::Buttons::Ok);
    if (plan.Written == 0) {
        // Told as the end: no output, an older one stays.
        out.removedEmptyFile = true;
        out.report = plan;
        return false;
    }
    sdf_.Iteration = static_cast<int16_t>(plan.Written);
    cut = std::move(scan);
    return true;
}

ImportOutcome Importer::Next() {
    ImportOutcome out;
    last_ = {};
    struct KeepLast {
        ImportOutcome& from;
        ImportOutcome& to;
        ~KeepLast() { to = from; }
    } keepLast{out, last_};
    SetSDFHeader();

    sdf_.EditFileName = OutputName();
    sdf_.SaveFileName = sdf_.EditFileName;
    if (CaptionShowsSource()) sdf_.DialogCaption = FLSource_;
    const int announced = AnnouncedBursts();
    std::optional<SourceScan> cut;
    if (!TellCutAhead(announced, out, cut)) return out;

    core::SaveSession save(sdf_);
    if (sdf_.SaveHeader(core::flkdSDF) != core::mrOk) return out;
    out.confirmed = true;
    // The bursts are written in the SDF layout; a text file chosen in the
    // dialog cannot take them.
    if (sdf_.SavedKind != core::flkdSDF)
        throw core::FormatError("測器データはSDFファイルにのみ変換できます。");

    BurstWriter w(sdf_, sdf_.Progress());
    w.Begin(ProgressCaption());
    const int burstSamples = sdf_.NS;
    const auto report = [&] {
        // A source found cut before the dialog ends there, also where the
        // lowered count stopped the conversion before its end.
        if (cut) {
            out.sourceEnded = true;
            if (out.cutValue.empty()) {
                out.cutValue = cut->cutValue;
                out.cutLine = cut->cutLine;
                out.cutValueAlone = cut->cutValueAlone;
            }
        }
        FillReport(out, DataSource(), sdf_.SaveFileName, announced, burstSamples);
        // What it holds was counted then, whatever stopped the conversion.
        if (cut) {
            out.report.Held = std::min<int64_t>(cut->whole, out.report.Announced);
            out.report.Lacks = cut->lacks;
        }
    };
    try {
        Convert(w, out);
    } catch (const core::FileError&) {
        // The output could not be written (a full disk): none of it is kept.
        w.Abandon(out, false);
        report();
        throw;
    } catch (const core::Error& e) {
        // A fault of the source after its first whole bursts: those are
        // kept, and the message says so besides naming the source.
        w.Abandon(out);
        report();
        const std::string said = e.what();
        const auto files = SourceFiles();
        const bool named = std::any_of(files.begin(), files.end(), [&](const std::string& f) {
            return !f.empty() && said.find(f) != std::string::npos;
        });
        RethrowAs((named ? said : core::NamingFile(said, FLSource_)) + "\n" +
                  core::SourceOutputText(out.report));
    } catch (...) {
        w.Abandon(out);
        report();
        throw;
    }
    w.Finish(EndOfSource(), out);
    if (out.burstsWritten == 0) {
        // A source without a burst makes no output: an older one stays.
        sdf_.DiscardSave();
        out.removedEmptyFile = true;
        report();
        return out;
    }
    save.Commit();
    out.keptPartial = false;
    report();
    return out;
}

} // namespace importers
