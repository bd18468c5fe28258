/*
 * Builds the about dialog: the product name, four points larger and bold, then the version and
 * description, stacked above a right-aligned OK button that accepts the dialog.
 */
#include "analysis/main/TAboutBox.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using velmora::TAboutBox;

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName("AboutBox");
    setWindowTitle(QStringLiteral("バージョン情報"));
    ProductName = new QLabel(QStringLiteral("時系列解析 Velmora 9"), this);
    QFont f = ProductName->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    ProductName->setFont(f);
    Version = new QLabel(QStringLiteral("Version 9"), this);
    Comments = new QLabel(QStringLiteral("沿岸・海洋観測の時系列データの表示と解析"), this);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName("OKButton");
    // As the default button, it is pressed by Enter, which closes the box through accept.
    OKButton->setDefault(true);
    auto* l = new QVBoxLayout(this);
    l->addWidget(ProductName);
    l->addWidget(Version);
    l->addWidget(Comments);
    l->addWidget(OKButton, 0, Qt::AlignRight);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}
