#pragma once
// Form of the DL-2 importer: shows the header of a logger file, lets the
// user edit site, station and layer, and starts the conversion with "次へ".
// Shown non-modally; the editor's application object owns the one instance.
#include "editor/importers/KyowaS/KyowaS.h"

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;

class TFrmKyowaS : public QDialog {
    Q_OBJECT
  public:
    // The services are not owned and must outlive the form; progress goes
    // to the shared object's progress service.
    TFrmKyowaS(core::SDFdata& sdf, core::Prompter& prompter, QWidget* parent = nullptr);

    // Reads the header of FL into the form and shows it; a file that cannot
    // be read is reported and nothing is shown. False then.
    bool LoadHeader(const std::string& FL);
    // Where the magnetic declination (degrees) comes from at conversion time.
    void SetDeclinationSource(std::function<double()> decli) { importer_.Declination = std::move(decli); }

    const std::string& FLSource() const { return importer_.FLSource(); }
    // What the last "次へ" did.
    const importers::ImportOutcome& LastOutcome() const { return outcome_; }
    // Where the end of a conversion is told (the main window's status line).
    std::function<void(const QString& text)> ShowStatus;

    QLineEdit* EditSite;
    QLineEdit* EditStation;
    QLineEdit* EditLayer;
    QLineEdit* EditKind;
    QLineEdit* EdtStartTime;
    QLineEdit* EdtFinalTime;
    QLineEdit* EditDT;
    QLineEdit* EditUnit;
    QLineEdit* EditNS;
    QLineEdit* EditBInt;
    QCheckBox* CheckBoxTransVel;
    QPushButton* BitBtnOK;
    QPushButton* BitBtnCancel;

  public slots:
    void BitBtnOKClick();
    void BitBtnCancelClick();

  private:
    kyowas::KyowaSImporter importer_;
    core::SDFdata& sdf_;
    core::Prompter& prompter_;
    importers::ImportOutcome outcome_;
};
