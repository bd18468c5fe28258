#pragma once
// Version information of Quillon5.
#include <QDialog>

namespace quillon {

class TAboutBox : public QDialog {
    Q_OBJECT
  public:
    explicit TAboutBox(QWidget* parent = nullptr);
};

} // namespace quillon
