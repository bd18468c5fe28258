#pragma once
// What the file tools' windows (joining, merging, unifying, date tables)
// take in their constructors: the main window's file dialogs, handed out by
// the module context (EditorContext.h), and the shared progress window.
#include "core/SDFdata.h"
#include "editor/main/CommandTable.h"

namespace quillon {

// The main window's open and save dialogs. The choosers forward to the main
// window when they run, so that a chooser replaced later (tests) is used.
struct TToolDialogs {
    TDialogState* Dialogs = nullptr; // not owned
    TFileChooser ChooseFiles;
    TSaveChooser ChooseSaveFile;
};

// The progress service of the shared time-series object, looked up at each
// call: the progress window is created after the tools' dialogs.
class TSharedProgress : public core::ProgressSink {
  public:
    explicit TSharedProgress(core::SDFdata& d) : d_(d) {}
    void Reset(const std::string& caption) override { d_.Progress().Reset(caption); }
    void BarPosition(int percent) override { d_.Progress().BarPosition(percent); }
    bool IsCancelled() const override { return d_.Progress().IsCancelled(); }
    void SetComment(const std::string& text) override { d_.Progress().SetComment(text); }
    void Hide() override { d_.Progress().Hide(); }

  private:
    core::SDFdata& d_;
};

} // namespace quillon
