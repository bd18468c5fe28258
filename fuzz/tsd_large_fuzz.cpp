// TSD blocks long enough to be read on several threads: the input is the
// data lines of a block (its first byte picks the channels and the size of
// the pieces, from 16 bytes to a few kilobytes, read by three threads),
// repeated to a block of several pieces. The long block must read as the
// same lines do in a block of their own, read line by line: the same
// values in every repeat, the same message at the first bad line (its
// line number too), the same question (asked once, answered Yes), under
// the same file name.
#include "fuzz/FuzzInput.h"

#include "core/Errors.h"
#include "core/SDFdata.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The lines of text as the reader counts them: each ended by CR LF, LF or CR.
std::size_t LinesOf(const std::string& text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        if (text[i] == '\r' || text[i] == '\n') ++n;
    }
    return n;
}

std::string Header(int nch, std::size_t ns) {
    static const char* const a[] = {"1", "0.01", "1E-05", "0.25"};
    static const char* const b[] = {"0", "-3.5", "-0.5", "100"};
    std::string as, bs, names;
    for (int c = 0; c < nch; ++c) {
        as += std::string(c ? "," : "") + a[c];
        bs += std::string(c ? "," : "") + b[c];
        names += c ? ",x" : "x";
    }
    return "Time Series Data Text Format Ver.2\r\nc\r\n2020/01/01 00:00:00 000\r\n1 sec\r\n1\r\n0 sec\r\n" +
           std::to_string(nch) + ",0\r\n" + std::to_string(ns) + "\r\n" + as + "\r\n" + bs + "\r\n" + names +
           "\r\n" + names + "\r\nNo.1\r\n";
}

struct Reading {
    bool read = false;
    std::string error;
    std::vector<std::string> messages;
    std::vector<std::vector<int16_t>> values;
};

Reading Read(const std::string& path, const std::string& text) {
    fuzz::WriteInput(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    core::ScriptedPrompter prompter(core::mrYes);
    core::SDFdata d;
    d.SetPrompter(&prompter);
    Reading r;
    try {
        if (!d.ExecLoadHeader(path)) std::abort(); // a header of our own
        d.SDFfile = path;
        r.read = d.LoadTSDData(0);
    } catch (const core::Error& e) {
        r.error = e.what();
    }
    for (const auto& m : prompter.shown)
        r.messages.push_back(m.text);
    for (int c = 0; c < d.Nch; ++c)
        r.values.push_back(d.DataInt[static_cast<std::size_t>(c)]);
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int nch = 1 + data[0] % 4;
    const std::size_t pieceBytes = 16 + static_cast<std::size_t>(data[0] / 4) * 53;
    core::SDFdata::SetTsdPieces({64, pieceBytes, 3});
    std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    // What follows a file's last line (blank lines, blanks, an end mark) is
    // not data, but inside a repeat it is: the lines end on a value.
    while (!body.empty() && std::string_view(" \t\r\n\x1a").find(body.back()) != std::string_view::npos)
        body.pop_back();
    if (body.empty()) return 0;
    body += "\r\n";
    const std::size_t lines = LinesOf(body);
    // Several pieces of them, and more lines than a block read by one thread holds.
    const std::size_t repeats = std::max<std::size_t>(8 * pieceBytes / body.size(), 64 / lines) + 2;
    std::string large;
    large.reserve(body.size() * repeats);
    for (std::size_t k = 0; k < repeats; ++k)
        large += body;

    // Both are read under one name, so that their messages compare as they
    // are: no text of the input can pass for the file's name.
    static const std::string path = fuzz::ScratchPath(".tsd");
    const Reading one = Read(path, Header(nch, lines) + body);
    const Reading all = Read(path, Header(nch, lines * repeats) + large);

    if (all.read != one.read || all.error != one.error || all.messages != one.messages) std::abort();
    if (one.read)
        for (std::size_t c = 0; c < one.values.size(); ++c)
            for (std::size_t s = 0; s < lines * repeats; ++s)
                if (all.values[c][s] != one.values[c][s % lines]) std::abort();
    return 0;
}
