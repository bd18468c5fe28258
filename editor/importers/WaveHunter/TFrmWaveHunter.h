#pragma once
// Form of the Wave Hunter importer: shows the scanned header of a file, the
// per-burst values to keep and the output name, and converts with "次へ".
// Shown non-modally; the editor's application object owns the one instance.
#include "editor/importers/WaveHunter/WaveHunter.h"

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class TFrmWaveHunter : public QDialog {
    Q_OBJECT
  public:
    // The services are not owned and must outlive the form; progress goes
    // to the shared object's progress service.
    TFrmWaveHunter(core::SDFdata& sdf, core::Prompter& prompter, QWidget* parent = nullptr);

    // Reads and scans FL and shows the form; an unknown name is ignored, a
    // file of the wrong kind is reported. True when the form was shown.
    bool LoadHeader(const std::string& FL);

    // Declination (degrees) of the site window at conversion time.
    void SetDeclinationSource(std::function<double()> decli) { importer_.Declination = std::move(decli); }
    // Shows (true) or hides the site window; set by the application.
    std::function<void(bool)> ShowSiteWindow;
    // Text input box for the skip time: caption, prompt, default in; the
    // text entered out (the default when cancelled). Tests replace it.
    std::function<std::string(const std::string&, const std::string&, const std::string&)> InputBox;
    // Save dialog for "参照": proposed path in, chosen path out; false when cancelled.
    std::function<bool(std::string& path)> ChooseSaveFile;

    const std::string& FLSource() const { return importer_.FLSource(); }
    const wavehunter::WHFile& File() const { return importer_.File(); }
    const importers::ImportOutcome& LastOutcome() const { return outcome_; }

    QTabWidget* PageControl1;
    QLineEdit* EditMachine;
    QLineEdit* EditNBst;
    QLineEdit* EditNS;
    QLineEdit* EditSInt;
    QLineEdit* EditBInt;
    QLineEdit* EditNch;
    QPlainTextEdit* Memo1;
    QLineEdit* EdtStartTime;
    QListWidget* CheckListBoxCh2;
    QCheckBox* CheckBoxTransVel;
    QLineEdit* EditSDFfile;
    QPushButton* ButtonRef;
    QListWidget* ListParams; // the parameter texts of the file (second page)
    QPushButton* BitBtnOK;
    QPushButton* BitBtnCancel;

  public slots:
    void BitBtnOKClick();
    void BitBtnCancelClick();
    void ButtonRefClick();
    void CheckBoxTransVelClick();

  protected:
    void hideEvent(QHideEvent* e) override;

  private:
    void ShowHeader();

    wavehunter::WaveHunterImporter importer_;
    core::Prompter& prompter_;
    importers::ImportOutcome outcome_;
    std::string saveDir_;
};
