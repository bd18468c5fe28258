#include "analysis/template/MeanWindow/TFrmMean.h"

#include "analysis/template/MeanWindow/MeanOfShown.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

TFrmMean::TFrmMean(const velmora::ShownSeries& shown, QWidget* parent) : QDialog(parent), shown_(shown) {
    setObjectName("FrmMean");
    setWindowTitle(QStringLiteral("平均値"));
    resize(400, 300);
    auto* lay = new QVBoxLayout(this);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName("Memo");
    Memo->setReadOnly(true);
    lay->addWidget(Memo);
}

void TFrmMean::Refresh() {
    QString text;
    for (const meanwindow::ChannelMean& m : meanwindow::MeanOfShown(shown_))
        text += QStringLiteral("%1: %2 %3 (%4)\n")
                    .arg(QString::fromStdString(m.Item))
                    .arg(m.Mean, 0, 'g', 6)
                    .arg(QString::fromStdString(m.Unit))
                    .arg(m.Present);
    Memo->setPlainText(text);
}
