#pragma once
// Help by topic keyword. The programs carry no compiled help file; help
// pages are looked for in a local HTML folder ("<keyword>.html" or
// "index.html"). Without one the user is told so in a message box.
#include "core/Prompt.h"

#include <string>
#include <utility>
#include <vector>

// helpDir: folder of the HTML pages (ending in '/'); keyword empty for the
// contents. Returns the page to open, or an empty string when none exists.
std::string FindHelpPage(const std::string& helpDir, const std::string& keyword);

// Opens the page in the desktop's browser; false (after a message) when
// there is no help page.
bool ShowHelp(core::Prompter& prompter, const std::string& helpDir, const std::string& keyword);

// Opens a whole help file (Quillon5's single help file); false (after a
// message naming the file and the topic) when it does not exist.
bool ShowHelpFile(core::Prompter& prompter, const std::string& file, const std::string& topic);

class QWidget;
class QAction;

// True when the folder holds help pages (at least its "index.html").
bool HelpPagesInstalled(const std::string& helpDir);

// Without help pages the programs leave their help out: every button and
// action under root whose text is "ヘルプ" (with or without an accelerator)
// is hidden and marked with the property "helpLeftOut", which forms that
// show a help button by their own rules respect; keep stays as it is (the
// help menu itself, which still holds the about box).
void LeaveOutHelp(QWidget* root, const QAction* keep = nullptr);

// Where the windows send help requests; tests plug in RecordingHelpViewer.
class HelpViewer {
  public:
    virtual ~HelpViewer() = default;
    // keyword empty: the contents.
    virtual void ShowTopic(const std::string& keyword) = 0;
};

// The pages of one HTML folder, opened by ShowHelp.
class HtmlHelpViewer : public HelpViewer {
  public:
    HtmlHelpViewer(core::Prompter& prompter, std::string helpDir)
        : HelpDir(std::move(helpDir)), prompter_(prompter) {}
    void ShowTopic(const std::string& keyword) override { ShowHelp(prompter_, HelpDir, keyword); }

    std::string HelpDir; // ends in '/'

  private:
    core::Prompter& prompter_;
};

// Records the topics asked for; for tests.
class RecordingHelpViewer : public HelpViewer {
  public:
    void ShowTopic(const std::string& keyword) override { Topics.push_back(keyword); }
    std::vector<std::string> Topics;
};
