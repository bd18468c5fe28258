/*
 * Builds a fixed-size About dialog that shows the program name and its purpose, with one OK
 * button.
 */
#include "editor/main/TAboutBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

using quillon::TAboutBox;

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName("AboutBox");
    setWindowTitle(QStringLiteral("バージョン情報"));
    auto* text = new QLabel(QStringLiteral("Quillon 5\n時系列データの編集・変換プログラム\n"
                                           "SDF / TSD ファイルの作成と編集"),
                            this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* all = new QVBoxLayout(this);
    all->addWidget(text);
    all->addWidget(buttons);
    // This runs after both widgets are in the layout, so sizeHint covers the text and button, and
    // the user cannot resize the dialog.
    setFixedSize(sizeHint());
}
