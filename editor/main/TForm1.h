#pragma once
// Main window of Quillon5: the menus of the command table, the news pane,
// drag and drop, the settings file and the command line.
#include "editor/main/CommandTable.h"

#include <QMainWindow>
#include <map>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QMenu;
class QTextEdit;

namespace quillon {

class ModuleContext;

class TForm1 : public QMainWindow {
    Q_OBJECT
  public:
    explicit TForm1(quillon::ModuleContext& app);

    // Creates the menus from the command table (called once the modules
    // have plugged their commands).
    void BuildMenus();
    // Menu item of a command (nullptr for an unknown id).
    QAction* Action(const std::string& id) const;
    // Menu items enabled for the commands plugged by now (also refreshed
    // whenever a menu opens).
    void UpdateMenus();
    // Runs the command as its menu item does.
    void RunMenuCommand(const std::string& id);

    void LoadSettings(const std::string& FL);
    void SaveSettings(const std::string& FL);
    // Routes dropped files (also what the drop event does, queued).
    void DropFiles(const std::vector<std::string>& files);

    QTextEdit* RichEdit1;
    QCheckBox* CheckBoxContinuousTreatment;
    // OpenDialog1 and SaveDialog1 as the commands leave them.
    quillon::TDialogState Dialogs;
    // Runs the open dialog; tests replace it.
    quillon::TFileChooser ChooseFiles;
    quillon::TSaveChooser ChooseSaveFile;
    std::string CurDir; // folder of the program, ending with "/"
    std::string iniFL;  // the settings file

  protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

  private:
    void FormShow();
    // Every command and drop starts here: the status line is cleared.
    void StartCommand();
    void RunCommandLine();
    bool RunFileDialog(const quillon::TDialogState& d, std::vector<std::string>& files);
    QMenu* MenuFor(const std::vector<std::string>& path);
    // The key of menus_: the path joined with "\n".
    static std::string MenuKey(const std::vector<std::string>& path);

    quillon::ModuleContext& app_;
    bool shown_ = false;
    std::map<std::string, QAction*> actions_;
    std::map<std::string, QMenu*> menus_; // by path joined with "\n"
};

} // namespace quillon
