#pragma once
// Help of Quillon5: topics are opened by keyword in the help file beside
// the program. The viewer is the platform's; tests plug in their own.
#include <functional>
#include <string>

namespace quillon {

class TEditorHelp {
  public:
    std::string HelpFile; // the program name with ".chm"; empty until the main window is shown
    // Shows topic (empty: the table of contents) of helpFile.
    std::function<void(const std::string& helpFile, const std::string& topic)> Viewer;

    void ShowTopic(const std::string& topic) const {
        if (Viewer) Viewer(HelpFile, topic);
    }
    void ShowContents() const { ShowTopic(std::string()); }
};

} // namespace quillon
