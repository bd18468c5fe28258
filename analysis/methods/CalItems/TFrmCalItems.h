#pragma once
// The dialog "計算項目の設定": the item grid (V1.. with name, unit, A, B and
// formula), the reference grid of the file's channels, ".tfm" files, block
// copy and paste, and "設定" / "設定解除", which publish or release the
// table of calitems::CalItems. The grid's texts live in CalItemsFields (the
// settings file keeps them); the dialog edits them in place.
#include "analysis/main/Settings.h"
#include "analysis/services/CalItems/CalItems.h"

#include <QDialog>

#include <array>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QToolBar;
class TStringGrid;

namespace core {
class Prompter;
} // namespace core

class TFrmCalItems : public QDialog {
    Q_OBJECT
  public:
    // All must outlive the dialog.
    TFrmCalItems(calitems::CalItems& items, velmora::CalItemsFields& fields, core::Prompter& prompter,
                 QWidget* parent = nullptr);

    // Shows the dialog modally; core::mrOk after "設定" or "設定解除",
    // core::mrCancel when closed by its frame.
    int Execute();
    // Shows rows of calitems::ReferenceGrid (header first) in that grid.
    void ShowReferenceGrid(const std::vector<std::array<std::string, 5>>& rows);

    // ---- set by the application object; tests replace the file dialogs
    std::function<void(const std::string& topic)> ShowHelp;
    std::function<QString()> OpenFileName; // empty: cancelled
    std::function<QString()> SaveFileName;

    // ---- controls
    QToolBar* ToolBar1;
    QAction *ToolButtonOpen, *ToolButtonSave, *ToolButtonAdd, *ToolButtonDelete, *ToolButtonHelp;
    TStringGrid* StringGrid1;
    QLabel* Label1;
    TStringGrid* StringGrid2;
    QPushButton* BitBtnSet;
    QPushButton* BitBtnRelease;
    QMenu* PopupMenu1;
    QAction *CopyItem, *PasteItem;

    void BitBtnSetClick();
    void BitBtnReleaseClick();
    void OpenClick();
    void SaveClick();
    void AddClick();
    void DeleteClick();
    // The pop-up menu's commands on grid g.
    void CopyFrom(TStringGrid* g);
    void PasteInto();

  private:
    void GridToFields();
    void FieldsToGrid();
    void ShowPopup(TStringGrid* g, const QPoint& pos);

    calitems::CalItems& items_;
    velmora::CalItemsFields& fields_;
    core::Prompter& prompter_;
    calitems::Block copied_;
    bool pasteReady_ = false;
};
