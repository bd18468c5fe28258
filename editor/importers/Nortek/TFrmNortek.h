#pragma once
// Form of the Nortek importers: the Vector page (header, save options), the
// amplitude profile of the probe checks, and the Vectrino page (items to
// keep). Shown modally; the editor's application object owns the one instance.
#include "editor/importers/Nortek/NortekConvert.h"

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QCustomPlot;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QTabWidget;

class TFrmNortek : public QDialog {
    Q_OBJECT
  public:
    TFrmNortek(core::SDFdata& sdf, core::Prompter& prompter, QWidget* parent = nullptr);

    // One Vector header file: fills the Vector page and shows the form modally.
    void VectorLoadHeader(const std::string& FL);
    // One Vectrino header file; true when the form was closed with OK.
    bool VectrinoLoadHeader(const std::string& FL);

    void SetDeclinationSource(std::function<double()> decli) { vector_.Declination = std::move(decli); }
    // Shows (true) or hides the site window; set by the application.
    std::function<void(bool)> ShowSiteWindow;
    // Help on a topic keyword; set by the application.
    std::function<void(const std::string&)> ShowHelp;

    const nortek::VectorHeader& Vector() const { return vector_.Header(); }
    const std::vector<nortek::VectrinoItem>& VectrinoItems() const { return vectrino_.Items; }

    QTabWidget* PageControl1;
    QWidget* TabSheetVector;
    QWidget* TabSheetAmpProfile;
    QWidget* TabSheetVectrino;
    QLineEdit *EditSoftwareVer, *EditFirmware, *EditSamplingVolume, *EditVelRange;
    QPlainTextEdit* Memo1;
    QLineEdit *EdtStartTime, *EdtFinalTime, *EditHz, *EditBInt, *EditNS, *EditIteration;
    QCheckBox *CheckBoxTransVel, *CheckBoxCorrThreshold, *CheckBoxSignalStrength, *CheckBoxSNR, *CheckBoxCorr,
        *CheckBoxBottomDist;
    QLineEdit *EditMinDist, *EditCorrthreshold;
    QPushButton *BitBtn1, *BitBtn2;
    QCustomPlot* Chart1;
    QLineEdit* EditTime;
    QScrollBar* ScrollBarBurstTime;
    QPlainTextEdit* MemoVectrino;
    QListWidget* CheckListBoxVectrino;
    QPushButton *ButtonSelectAll, *ButtonNoSelect, *BitBtn3;

  public slots:
    void BitBtn1Click();
    void BitBtn3Click();
    void CheckBoxTransVelClick();
    void ScrollBarBurstTimeChange();

  private:
    void ShowOnly(QWidget* page);
    void SetChecks(bool on);

    nortek::VectorImporter vector_;
    nortek::VectrinoImporter vectrino_;
    core::Prompter& prompter_;
    std::vector<nortek::Profile> profiles_;
};
