#pragma once
// The site window "位置情報": edits the site list of Location.dat and shows
// the magnetic declination of the chosen position. Non-modal; importers
// read Decli at conversion time, also while the window is hidden.
#include "core/Prompt.h"
#include "editor/main/Location.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

class TFrmLocation : public QDialog, public quillon::TLocation {
    Q_OBJECT
  public:
    explicit TFrmLocation(core::Prompter& prompter, QWidget* parent = nullptr);

    // Position of the edits; raises ConversionError for a text that is no number.
    void GetSiteInformation(std::string& st, float& lat, float& lng) const;
    // The chosen list entry, or -1 when the text was typed over.
    int ChosenIndex() const;

    QComboBox* ComboBoxSite;
    QLineEdit* EditLat1;
    QLineEdit* EditLat2;
    QLineEdit* EditLat3;
    QLineEdit* EditLong1;
    QLineEdit* EditLong2;
    QLineEdit* EditLong3;
    QPushButton* BitBtnAdd;
    QPushButton* BitBtnDel;
    QComboBox* ComboBoxModel;
    QPushButton* ButtonCal;
    QLineEdit* EditDeclination;
    QPushButton* BitBtnOK;

  public slots:
    void FormShow();
    void ComboBoxSiteChange();
    void ButtonCalClick();
    void BitBtnAddClick();
    void BitBtnDelClick();
    void BitBtnOKClick();

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void EditDeclinationChange(const QString& text);
    void FillList();
    void Calculate();
    void ShowDegree(QLineEdit* d, QLineEdit* m, QLineEdit* s, const quillon::TDegree& v);

    core::Prompter& prompter_;
    bool filling_ = false;
};
