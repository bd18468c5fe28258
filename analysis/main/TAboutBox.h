#pragma once
// The about box of Velmora9: program name, version and a short description.
#include <QDialog>

class QLabel;
class QPushButton;

namespace velmora {

class TAboutBox : public QDialog {
    Q_OBJECT
  public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QLabel* ProductName;
    QLabel* Version;
    QLabel* Comments;
    QPushButton* OKButton;
};

} // namespace velmora
