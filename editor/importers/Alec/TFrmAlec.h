#pragma once
// Form of the JFE Advantech importer: one page per family, of which only the
// page of the file just read is visible; "次へ" on it converts the file.
// Shown modal to its parent window; the editor's application object owns the one
// instance.
#include "editor/importers/Alec/Alec.h"

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

class TFrmAlec : public QDialog {
    Q_OBJECT
  public:
    // The services are not owned and must outlive the form; progress goes
    // to the shared object's progress service.
    TFrmAlec(core::SDFdata& sdf, core::Prompter& prompter, QWidget* parent = nullptr);

    // The family of FL; Unknown when it cannot be told (or read: the error
    // is shown).
    alec::TJFEModel IdentifyJFEInstrument(const std::string& FL);

    // The header readers: read FL, show its page and the form. 1 when the
    // form is shown, 2 when the reader stopped (the reason was shown).
    int CompactEMLoadHeader(const std::string& FL);
    int CompactWHLoadHeader(const std::string& FL);
    int InfinityEMLoadHeader(const std::string& FL);
    int InfinityWHLoadHeader(const std::string& FL);
    int MDS5LoadHeader(const std::string& FL);
    int InfinityInstLoadHeader(const std::string& FL);
    int LoadHeader(alec::TAlecReader reader, const std::string& FL);

    // Magnetic declination (degrees) at conversion time.
    void SetDeclinationSource(std::function<double()> decli) {
        importer_.Services.Declination = std::move(decli);
    }
    // The value input dialog that asks for the pressure.
    void SetInputValue(
        std::function<void(const std::string&, const std::string&, const std::string&, std::string&)> input) {
        importer_.Services.InputValue = std::move(input);
    }
    // Shows (true) or hides (false) the site window.
    std::function<void(bool)> ShowSiteWindow;

    const std::string& FLSource() const { return importer_.FLSource(); }
    const alec::TAlecHeader& Header() const { return importer_.Header(); }
    const importers::ImportOutcome& LastOutcome() const { return outcome_; }
    // The page of the file read last.
    QWidget* ActivePage() const;

    QTabWidget* PageControl1;
    QWidget* TabSheetCompactEM;
    QWidget* TabSheetCompactWH;
    QWidget* TabSheetMDS5;
    QWidget* TabSheetInfinity;
    QGroupBox* GroupBox1;
    QLineEdit* EdtStartTime;
    QLineEdit* EdtFinalTime;
    QLineEdit* EditDT;
    QLineEdit* EditNS;
    QLineEdit* EditBInt;
    QLineEdit* EditIteration;
    QPlainTextEdit* Memo1;
    QGroupBox* GroupBox2;
    QCheckBox* CheckBoxTransVel;
    QCheckBox* CheckBoxTemp;
    QWidget* MeasuredItems; // the list with its label
    QListWidget* ListBoxMeasuredItems;
    // "次へ" of each page.
    QPushButton* BitBtnCompactEM;
    QPushButton* BitBtnCompactWH;
    QPushButton* BitBtnMDS5;
    QPushButton* BitBtnInfinity;

  public slots:
    void BitBtnNextClick();
    void CheckBoxTransVelClick();

  protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

  private:
    QWidget* AddPage(const QString& name, const QString& caption, QPushButton*& next, QVBoxLayout*& layout);
    void ShowPage(const alec::TAlecHeader& h);
    void Site(bool show) {
        if (ShowSiteWindow) ShowSiteWindow(show);
    }

    alec::AlecImporter importer_;
    core::Prompter& prompter_;
    importers::ImportOutcome outcome_;
    QVBoxLayout* layouts_[4] = {};
};
