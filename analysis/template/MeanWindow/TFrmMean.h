#pragma once
// The mean of each shown channel over the current burst, one line each.
// Reads the shown series when shown and when another file is shown.
#include <QDialog>

class QPlainTextEdit;
namespace velmora {
class ShownSeries;
}

class TFrmMean : public QDialog {
    Q_OBJECT
  public:
    // shown: the program's shown series; it outlives the window.
    TFrmMean(const velmora::ShownSeries& shown, QWidget* parent = nullptr);

    // Reads the shown series again (the command, a file shown).
    void Refresh();
    QPlainTextEdit* Memo;

  private:
    const velmora::ShownSeries& shown_;
};
