/*
 * Builds the mean dialog's controls in code and wires the run button to Refresh and the curves
 * button to AddCurves. Refresh reads the two edits into MeanSettings, calls Run through
 * GuardedCall and keeps the result in last_. AddCurves later turns last_ into result curves, so a
 * failed or cancelled run, which leaves last_ empty, makes the curves button do nothing.
 */
#include "analysis/template/MeanWindow/TFrmMean.h"

#include "analysis/methods/NumberEdit.h"
#include "analysis/services/model/ResultCurves.h"
#include "analysis/services/model/ShownSeries.h"
#include "platform/GuiGuard.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmMean::TFrmMean(const velmora::ShownSeries& shown, velmora::ResultCurves& results,
                   core::Prompter& prompter, core::ProgressSink& progress, QWidget* parent)
    : QDialog(parent), shown_(shown), results_(results), prompter_(prompter), progress_(progress) {
    setObjectName("FrmMean");
    setWindowTitle(QStringLiteral("平均値"));
    resize(400, 300);
    auto* lay = new QVBoxLayout(this);
    auto* range = new QFormLayout;
    // First starts at "0"; Last starts empty, which Run reads as the burst's end, as its
    // placeholder says.
    EditFirst = new QLineEdit(QStringLiteral("0"), this);
    EditFirst->setObjectName("EditFirst");
    EditLast = new QLineEdit(this);
    EditLast->setObjectName("EditLast");
    EditLast->setPlaceholderText(QStringLiteral("最後まで"));
    range->addRow(QStringLiteral("最初のデータ番号"), EditFirst);
    range->addRow(QStringLiteral("最後のデータ番号"), EditLast);
    lay->addLayout(range);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName("Memo");
    Memo->setReadOnly(true);
    lay->addWidget(Memo);
    auto* buttons = new QHBoxLayout;
    BitBtnRun = new QPushButton(QStringLiteral("計算(&C)"), this);
    BitBtnRun->setObjectName("BitBtnRun");
    BitBtnAddCurves = new QPushButton(QStringLiteral("偏差をグラフに追加(&G)"), this);
    BitBtnAddCurves->setObjectName("BitBtnAddCurves");
    buttons->addWidget(BitBtnRun);
    buttons->addWidget(BitBtnAddCurves);
    lay->addLayout(buttons);
    connect(BitBtnRun, &QPushButton::clicked, this, [this] { Refresh(); });
    connect(BitBtnAddCurves, &QPushButton::clicked, this, [this] { AddCurves(); });
}

// Channels is left empty, so every shown channel is averaged.
meanwindow::MeanSettings TFrmMean::Settings() const {
    meanwindow::MeanSettings s;
    methods::ReadNumber(s.First, EditFirst);
    methods::ReadNumber(s.Last, EditLast);
    return s;
}

void TFrmMean::Refresh() {
    // Cleared before the run, so an error or a cancel leaves neither an old result for AddCurves
    // nor old text.
    last_.reset();
    Memo->clear();
    // An error from Run is shown by the prompter, and last_ stays empty.
    GuardedCall(prompter_, [&] { last_ = meanwindow::Run(Settings(), shown_, progress_); });
    if (!last_) return;
    QString text;
    for (const meanwindow::ChannelMean& m : last_->Means) {
        const QString item = QString::fromStdString(m.Item), unit = QString::fromStdString(m.Unit);
        // A channel without a present sample has no mean to show.
        text +=
            m.Present > 0
                ? QStringLiteral("%1: %2 %3 (%4)\n").arg(item).arg(m.Mean, 0, 'g', 6).arg(unit).arg(m.Present)
                : QStringLiteral("%1: 欠測のみ\n").arg(item);
    }
    Memo->setPlainText(text);
}

void TFrmMean::AddCurves() {
    if (!last_) return;
    GuardedCall(prompter_, [&] {
        // x: each sample's time from the burst's start in the time axis' unit.
        std::vector<double> x;
        // Times are taken from sample 0, not from First, so for samples 2..3 the curve starts at
        // sample 2's time rather than at zero.
        for (int s = last_->First; s <= last_->Last; ++s)
            x.push_back(shown_.TimeOfSample(s) - shown_.TimeOfSample(0));
        // Channels with no present sample add no curve, so fewer curves than means can be added.
        for (const meanwindow::ChannelMean& m : last_->Means)
            if (m.Present > 0)
                // The channel's scale kept, so that its departures save in its steps.
                results_.AddCurve(static_cast<int>(x.size()), x, m.Departure, 0.0f,
                                  static_cast<float>(shown_.Channel(m.Channel).A), m.Item + "-平均", m.Unit);
    });
}
