#pragma once
// Item assignment dialog: moves display channels between the left axis, the
// right axis and the hidden list by drag and drop, edits each channel's line
// and marker, and titles the two vertical axes from the channels' units.
#include "analysis/main/SeriesProperty.h"
#include "analysis/main/dialogs/DialogServices.h"

#include <QDialog>
#include <QListWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QCustomPlot;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace velmora {
class ChannelList;
}

// One of the three lists; accepts entries dragged from the other two.
class TAssignList : public QListWidget {
    Q_OBJECT
  public:
    explicit TAssignList(QWidget* parent = nullptr);
    // What a drop of source's selected entries on this list does.
    void DropFrom(TAssignList* source);

  protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
};

// The vectors drawn on the chart, as the axis titles need them.
struct TVectorAxisInfo {
    bool shown = false; // vectors are drawn
    int ich_Vnorth = 0; // channel of the north component
    std::string NameOfVector;
    velmora::TVertAxis VectorAxis = velmora::TVertAxis::Left;
};

class TFrmItemAssign : public QDialog {
    Q_OBJECT
  public:
    // channels: the main window's display channels; chart: its chart,
    // whose vertical axes get the captions. Neither is owned.
    TFrmItemAssign(velmora::ChannelList& channels, QCustomPlot* chart, QWidget* parent = nullptr);

    velmora::ChannelList* Channels;
    QCustomPlot* Chart;
    // ---- hooks the owner may set
    std::function<TVectorAxisInfo()> VectorInfo; // none: no vectors
    chartdlg::ColorPicker PickColor = chartdlg::DefaultColorPicker();
    chartdlg::HelpHandler OnHelp;

    // Start-up: the default looks, seeded into every channel slot; the
    // marker choice.
    void Initial();
    // The dialog's own part of Initial (its working looks, the marker
    // choice), for a dialog made after the start: the channels keep theirs.
    void InitialControls();
    // Opens the dialog modally on channel k (0-based); mrOk or mrCancel.
    // On mrOk the channels carry the new looks and the caller redraws.
    int LoadedData(int k);

    int ich = 0;      // channel whose look is edited
    int ich_pre = -1; // channel whose title is in the title edit; -1 none
    // Working copy of the looks; pen and brush objects are shared with the
    // channels, so marker outline and fill edits reach them at once.
    std::unique_ptr<velmora::TSeriesPropTable> SeriesProp;

    TAssignList* ListLeft;
    TAssignList* ListRight;
    TAssignList* ListHidden;
    QGroupBox* GroupLook;
    QLineEdit* EditTitle;
    QComboBox* ComboLine;
    QSpinBox* SpinWidth;
    QPushButton* ButtonLineColor;
    QComboBox* ComboMarker;
    QSpinBox* SpinMarkerSize;
    QSpinBox* SpinOutlineWidth;
    QPushButton* ButtonFillColor;
    QPushButton* ButtonOutlineColor;
    QLabel* Preview;
    QCheckBox* CheckOptimize;
    QPushButton* ButtonOK;
    QPushButton* ButtonCancel;
    QPushButton* ButtonHelp;

  private:
    velmora::TSeriesProperty& Entry(int i) { return (*SeriesProp)[static_cast<std::size_t>(i)]; }
    void ShowLook(int k);
    void DrawPreview();
    void StoreTitle();
    void ListClicked(TAssignList* list, QListWidgetItem* item);
    void ButtonOKClick();
    bool loading_ = false;
};
