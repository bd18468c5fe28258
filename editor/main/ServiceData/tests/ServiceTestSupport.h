#pragma once
// Fixtures of the data-service converter tests: CP932 files written by the
// tests, a scripted prompter and a headless progress sink.
#include "core/Cp932.h"
#include "core/testing/TestFiles.h"
#include "editor/main/ServiceData/ServiceData.h"

#include <string>

namespace servicedata::testing {

struct ServiceFixture {
    testfiles::TempDir dir{"servicedata"};
    core::ScriptedPrompter prompter;
    core::NullProgress progress;
    std::vector<std::string> inputBoxes; // captions of the input boxes asked
    std::string datumAnswer = "0";
    std::vector<std::string> lineQuestions;
    std::vector<std::pair<int, std::string>> lineAnswers; // answer and edited text, in order
    TServiceContext ctx{prompter, progress, {}, {}, true};
    core::SDFdata sdf;

    ServiceFixture() {
        ctx.InputBox = [this](const std::string& caption, const std::string&, const std::string&) {
            inputBoxes.push_back(caption);
            return datumAnswer;
        };
        ctx.YesNoCancelInput = [this](const std::string&, const std::string& message, std::string& text) {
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
    std::string LastMessage() const {
        return prompter.shown.empty() ? std::string() : prompter.shown.back().text;
    }
};

} // namespace servicedata::testing
