#pragma once
// Fixtures of the data-service converter tests: CP932 files written by the
// tests, a scripted prompter and a headless progress sink.
#include "core/Cp932.h"
#include "core/testing/TestFiles.h"
#include "core/testing/WindowProgress.h"
#include "editor/main/ServiceData/ServiceData.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace servicedata::testing {

using testfiles::WindowProgress;

// A prompter noting, for each message, whether the progress window stood
// open behind it.
struct ProgressNotingPrompter : core::ScriptedPrompter {
    const WindowProgress& progress;
    std::vector<bool> progressOpen;
    explicit ProgressNotingPrompter(const WindowProgress& p) : progress(p) {}
    int MessageDlg(const std::string& text, core::MsgType type, core::Buttons buttons) override {
        progressOpen.push_back(progress.open);
        return ScriptedPrompter::MessageDlg(text, type, buttons);
    }
    void ShowMessage(const std::string& text) override {
        progressOpen.push_back(progress.open);
        ScriptedPrompter::ShowMessage(text);
    }
};

struct ServiceFixture {
    testfiles::TempDir dir{"servicedata"};
    WindowProgress progress;
    ProgressNotingPrompter prompter{progress};
    std::vector<std::string> inputBoxes; // captions of the input boxes asked
    std::string datumAnswer = "0";
    std::vector<std::string> lineQuestions;
    std::vector<std::pair<int, std::string>> lineAnswers; // answer and edited text, in order
    TServiceContext ctx{prompter, progress, {}, {}, true};
    core::SDFdata sdf;

    ServiceFixture() {
        ctx.InputBox = [this](const std::string& caption, const std::string&, const std::string&) {
            if (progress.open) boxesOverProgress.push_back(caption);
            inputBoxes.push_back(caption);
            return datumAnswer;
        };
        ctx.YesNoCancelInput = [this](const std::string&, const std::string& message, std::string& text) {
            if (progress.open) boxesOverProgress.push_back(message);
            lineQuestions.push_back(message);
            if (lineAnswers.empty()) return static_cast<int>(core::mrCancel);
            auto [a, t] = lineAnswers.front();
            lineAnswers.erase(lineAnswers.begin());
            if (!t.empty()) text = t;
            return a;
        };
    }
    // Writes the UTF-8 text as CP932 with CR LF line ends.
    std::string Write(const std::string& name, const std::string& utf8Lines) {
        std::string out;
        for (char c : core::Utf8ToCp932(utf8Lines)) {
            if (c == '\n') out += '\r';
            out += c;
        }
        const std::string path = dir.Path(name);
        testfiles::WriteAll(path, out);
        return path;
    }
    double V(int ch, int s) const { return sdf.Value(ch, s); }
    bool Missing(int ch, int s) const {
        return sdf.DataInt[static_cast<std::size_t>(ch)][static_cast<std::size_t>(s)] == core::ErrCode;
    }
    // Input boxes shown over the open progress window.
    std::vector<std::string> boxesOverProgress;
    // No converter shows a box over its open progress window.
    ~ServiceFixture() {
        EXPECT_TRUE(boxesOverProgress.empty())
            << "an input box over an open progress window: " << boxesOverProgress.front();
        for (std::size_t k = 0; k < prompter.progressOpen.size(); ++k) {
            EXPECT_FALSE(prompter.progressOpen[k])
                << "a message over an open progress window: " << prompter.shown[k].text;
        }
    }
    std::string LastMessage() const {
        return prompter.shown.empty() ? std::string() : prompter.shown.back().text;
    }
};

// A tide line: 24 three-column hourly values, yy mm dd and the station symbol.
inline std::string TideLine(int yy, int mm, int dd, const char* sym, int base, const char* hour5 = nullptr) {
    std::string s;
    char buf[8];
    for (int h = 0; h < 24; ++h) {
        if (h == 5 && hour5) {
            s += hour5;
            continue;
        }
        std::snprintf(buf, sizeof buf, "%3d", base + h);
        s += buf;
    }
    std::snprintf(buf, sizeof buf, "%02d%2d%2d", yy, mm, dd);
    return s + buf + sym + "\n";
}

// Layout 3: a code line, then records "yyyymmddhh[nn]" + blank-separated fields.
inline std::string CodeLine(const char* code, const char* name) {
    return std::string(code) + "  " + name + "          " + std::string(15, 'Z') + "\n";
}
inline std::string Record(const char* stamp, const char* fields) {
    return std::string(stamp) + fields + "\n";
}
inline const char* const kFields = "  0 120 1.23 6.5 1.80 7.2 2.30 7.8 3.10 8.1 90";

} // namespace servicedata::testing
