/*
 * TFrmNortek is a modal dialog with three pages: Vector settings, the Vector's amplitude profile,
 * and the Vectrino item choice. Only the pages for the current file are shown. VectorLoadHeader
 * and VectrinoLoadHeader read a header through the matching importer, fill the page from it, and
 * run the dialog. The OK buttons (BitBtn1Click, BitBtn3Click) copy the page back into the
 * importer's Options or Items and Memo, hide the dialog, and run the conversion. Errors go through
 * GuardedCall or GuardedCallOn with the shared prompter. The optional ShowSiteWindow and ShowHelp
 * callbacks are called only when they are set.
 */
#include "editor/importers/Nortek/TFrmNortek.h"

#include "core/FileReplace.h"
#include "core/NumberText.h"
#include "core/ui/FormKit.h"
#include "platform/GuiGuard.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <qcustomplot.h>

namespace {

using coreui::Q;

// Makes a line edit owned by parent and adds it as a labelled row of form. The width is fixed from
// a full date-time sample plus 16 pixels, so every field is at least that wide.
QLineEdit* Edit(QFormLayout* form, QWidget* parent, const char* name, const QString& label, bool readOnly) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    // A date and time is always shown whole, whatever page showed before.
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance("0000/00/00 00:00:00") + 16);
    form->addRow(label, e);
    return e;
}

// Makes a check box owned by parent, sets its first state, and appends it to box.
QCheckBox* Check(QVBoxLayout* box, QWidget* parent, const char* name, const QString& text, bool on) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    c->setChecked(on);
    box->addWidget(c);
    return c;
}

} // namespace

// Both importers get the same SDF data and prompter. All three tabs are built here once, and
// ShowOnly later picks which are visible.
TFrmNortek::TFrmNortek(core::SDFdata& sdf, core::Prompter& prompter, QWidget* parent)
    : QDialog(parent), vector_(sdf, prompter), vectrino_(sdf, prompter), prompter_(prompter) {
    setObjectName("FrmNortek");
    setWindowTitle("Nortek");
    setModal(true);
    PageControl1 = new QTabWidget(this);

    TabSheetVector = new QWidget(PageControl1);
    auto* vform = new QFormLayout;
    EditSoftwareVer = Edit(vform, TabSheetVector, "EditSoftwareVer", "Software version:", true);
    EditFirmware = Edit(vform, TabSheetVector, "EditFirmware", "Firmware version:", true);
    EditSamplingVolume = Edit(vform, TabSheetVector, "EditSamplingVolume", "Sampling volume:", true);
    EditVelRange = Edit(vform, TabSheetVector, "EditVelRange", "Nominal velocity range:", true);
    Memo1 = new QPlainTextEdit(TabSheetVector);
    Memo1->setObjectName("Memo1");
    Memo1->setMaximumHeight(60);
    vform->addRow("Note:", Memo1);
    EdtStartTime = Edit(vform, TabSheetVector, "EdtStartTime", "Start:", true);
    EdtFinalTime = Edit(vform, TabSheetVector, "EdtFinalTime", "End:", true);
    EditHz = Edit(vform, TabSheetVector, "EditHz", "Sampling rate (Hz):", true);
    EditBInt = Edit(vform, TabSheetVector, "EditBInt", "Burst interval (s):", true);
    EditNS = Edit(vform, TabSheetVector, "EditNS", "Samples per burst:", true);
    EditIteration = Edit(vform, TabSheetVector, "EditIteration", "Number of bursts:", true);

    auto* group = new QGroupBox(QStringLiteral("保存オプション"), TabSheetVector);
    group->setObjectName("GroupBox2");
    auto* g = new QVBoxLayout(group);
    CheckBoxTransVel = Check(g, group, "CheckBoxTransVel", QStringLiteral("流速成分の磁針偏角補正"), true);
    CheckBoxTransVel->setToolTip(QStringLiteral("流速２成分を北/東流成分に変換して記録します"));
    CheckBoxCorrThreshold = Check(g, group, "CheckBoxCorrThreshold",
                                  QStringLiteral("低相関の流速不正確測定値を欠測値に変換"), true);
    CheckBoxSignalStrength =
        Check(g, group, "CheckBoxSignalStrength", QStringLiteral("Amplitude(反射強度)の保存"), false);
    CheckBoxSNR = Check(g, group, "CheckBoxSNR", QStringLiteral("SN比の保存"), false);
    CheckBoxCorr = Check(g, group, "CheckBoxCorr", QStringLiteral("Correlation(相関係数)を保存"), true);
    CheckBoxBottomDist =
        Check(g, group, "CheckBoxBottomDist", QStringLiteral("最大反射強度距離の保存"), false);
    auto* gf = new QFormLayout;
    EditMinDist = Edit(gf, group, "EditMinDist", QStringLiteral("最小距離(mm)："), false);
    // Matches the 160 mm default of VectorOptions::MinDist until the user types another value.
    EditMinDist->setText("160");
    EditCorrthreshold =
        Edit(gf, group, "EditCorrthreshold", QStringLiteral("「正確測定」の相関係数閾値："), false);
    g->addLayout(gf);
    // clicked fires only on user clicks, not on setChecked. VectorLoadHeader therefore calls
    // CheckBoxTransVelClick itself once the box has been set from the header.
    connect(CheckBoxTransVel, &QCheckBox::clicked, this, &TFrmNortek::CheckBoxTransVelClick);

    BitBtn1 = new QPushButton(QStringLiteral("次へ"), TabSheetVector);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2 = new QPushButton(QStringLiteral("ヘルプ"), TabSheetVector);
    BitBtn2->setObjectName("BitBtn2");
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmNortek::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        if (ShowHelp) ShowHelp("Vector");
    });
    auto* vb = new QHBoxLayout;
    vb->addStretch();
    vb->addWidget(BitBtn1);
    vb->addWidget(BitBtn2);
    auto* vl = new QVBoxLayout(TabSheetVector);
    auto* cols = new QHBoxLayout;
    cols->addLayout(vform);
    cols->addWidget(group);
    vl->addLayout(cols);
    vl->addLayout(vb);
    PageControl1->addTab(TabSheetVector, "Vector");

    TabSheetAmpProfile = new QWidget(PageControl1);
    Chart1 = new QCustomPlot(TabSheetAmpProfile);
    Chart1->setObjectName("Chart1");
    Chart1->setMinimumSize(420, 300);
    // Row 0 holds the title element. ScrollBarBurstTimeChange finds it again at element(0, 0) and
    // rewrites its text with the detected bed distance.
    Chart1->plotLayout()->insertRow(0);
    Chart1->plotLayout()->addElement(0, 0, new QCPTextElement(Chart1, "Amplitude Distribution"));
    Chart1->xAxis->setLabel("Distance from Transmit Transducer (mm)");
    Chart1->yAxis->setLabel("Average Amplitude (counts)");
    Chart1->addGraph();
    Chart1->graph(0)->setLineStyle(QCPGraph::lsLine);
    Chart1->graph(0)->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, 5));
    EditTime = new QLineEdit(TabSheetAmpProfile);
    EditTime->setObjectName("EditTime");
    EditTime->setReadOnly(true);
    ScrollBarBurstTime = new QScrollBar(Qt::Horizontal, TabSheetAmpProfile);
    ScrollBarBurstTime->setObjectName("ScrollBarBurstTime");
    // Each move of the scroll bar redraws the profile and the time of the selected burst.
    connect(ScrollBarBurstTime, &QScrollBar::valueChanged, this, &TFrmNortek::ScrollBarBurstTimeChange);
    auto* al = new QVBoxLayout(TabSheetAmpProfile);
    al->addWidget(Chart1, 1);
    al->addWidget(EditTime);
    al->addWidget(ScrollBarBurstTime);
    PageControl1->addTab(TabSheetAmpProfile, "Amplitude Profile");

    TabSheetVectrino = new QWidget(PageControl1);
    MemoVectrino = new QPlainTextEdit(TabSheetVectrino);
    MemoVectrino->setObjectName("MemoVectrino");
    CheckListBoxVectrino = new QListWidget(TabSheetVectrino);
    CheckListBoxVectrino->setObjectName("CheckListBoxVectrino");
    ButtonSelectAll = new QPushButton(QStringLiteral("すべて選択"), TabSheetVectrino);
    ButtonNoSelect = new QPushButton(QStringLiteral("すべて非選択"), TabSheetVectrino);
    BitBtn3 = new QPushButton("OK", TabSheetVectrino);
    BitBtn3->setObjectName("BitBtn3");
    connect(ButtonSelectAll, &QPushButton::clicked, this, [this] { SetChecks(true); });
    connect(ButtonNoSelect, &QPushButton::clicked, this, [this] { SetChecks(false); });
    connect(BitBtn3, &QPushButton::clicked, this, &TFrmNortek::BitBtn3Click);
    auto* tl = new QVBoxLayout(TabSheetVectrino);
    tl->addWidget(new QLabel(QStringLiteral("メモ:"), TabSheetVectrino));
    tl->addWidget(MemoVectrino);
    tl->addWidget(new QLabel(QStringLiteral("保存項目の選択："), TabSheetVectrino));
    tl->addWidget(CheckListBoxVectrino);
    auto* tb = new QHBoxLayout;
    tb->addWidget(ButtonSelectAll);
    tb->addWidget(ButtonNoSelect);
    tb->addStretch();
    tb->addWidget(BitBtn3);
    tl->addLayout(tb);
    PageControl1->addTab(TabSheetVectrino, "Vectrino");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
}

// Hides every tab but page and makes page current. VectorLoadHeader shows the profile tab again
// afterwards when a probe-check file exists.
void TFrmNortek::ShowOnly(QWidget* page) {
    for (int i = 0; i < PageControl1->count(); ++i)
        PageControl1->setTabVisible(i, PageControl1->widget(i) == page);
    PageControl1->setCurrentWidget(page);
}

void TFrmNortek::SetChecks(bool on) {
    for (int r = 0; r < CheckListBoxVectrino->count(); ++r)
        CheckListBoxVectrino->item(r)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// The page is filled inside the guard. If the header fails, GuardedCallOn gives false and the
// dialog is not run.
void TFrmNortek::VectorLoadHeader(const std::string& FL) {
    const bool ok = GuardedCallOn(prompter_, FL, [&] {
        setWindowTitle("Nortek"); // no earlier Vectrino file's name
        vector_.LoadHeader(FL);
        const nortek::VectorHeader& h = vector_.Header();
        ShowOnly(TabSheetVector);
        EditSoftwareVer->setText(Q(h.SoftwareVer));
        EditFirmware->setText(Q(h.Firmware));
        EditSamplingVolume->setText(Q(h.SamplingVolume));
        EditVelRange->setText(Q(h.VelRange));
        // The bottom-distance option and the minimum distance apply only when a probe-check file
        // is named. Unchecking the box means a file without one never asks for the distance.
        const bool pck = !h.FLpck.empty();
        CheckBoxBottomDist->setChecked(false);
        CheckBoxBottomDist->setVisible(pck);
        EditMinDist->setVisible(pck);
        EdtStartTime->setText(Q(h.StartText));
        EdtFinalTime->setText(Q(h.FinalText));
        EditHz->setText(Q(h.HzText));
        EditCorrthreshold->setText(QString::number(h.CorrThreshold, 'f', 1));
        EditBInt->setText(Q(h.BIntText));
        EditNS->setText(Q(h.NS));
        Memo1->setPlainText(Q(h.Memo));
        EditIteration->setText(QString::number(h.Iteration));
        CheckBoxTransVel->setChecked(h.TransVel);
        // The declination box can be checked and changed only when the header allows turning the
        // velocities.
        CheckBoxTransVel->setEnabled(h.TransVel);
        // Cleared for each header, so profiles from an earlier file are never drawn.
        profiles_.clear();
        if (pck) {
            PageControl1->setTabVisible(PageControl1->indexOf(TabSheetAmpProfile), true);
            profiles_ = nortek::ReadProfiles(h.FLpck);
            // Signals are blocked so setRange and setValue do not redraw on their own. The
            // explicit call below draws the first burst exactly once.
            ScrollBarBurstTime->blockSignals(true);
            // The range covers bursts 0 to Iteration-1. std::max keeps it at 0..0 when the header
            // announces no bursts.
            ScrollBarBurstTime->setRange(0, std::max(0, h.Iteration - 1));
            ScrollBarBurstTime->setValue(0);
            ScrollBarBurstTime->blockSignals(false);
            ScrollBarBurstTimeChange();
        }
    });
    if (!ok) return;
    // Tells the site window the box's state, since filling it from the header emitted no clicked
    // signal.
    CheckBoxTransVelClick();
    exec();
}

void TFrmNortek::ScrollBarBurstTimeChange() {
    const nortek::VectorHeader& h = vector_.Header();
    if (h.FLpck.empty()) return;
    const int b = ScrollBarBurstTime->value();
    // TDateTime counts days, so the burst interval in seconds is divided by 86400. For example,
    // burst 3 with a 600 s interval is start + 1800/86400 days, 30 minutes after the start.
    const core::TDateTime t = h.StartTime + b * (h.BurstInterval / 86400.0);
    EditTime->setText(Q(core::FormatDateTime("yyyy/mm/dd hh:nn:ss", t)));
    // Profiles come in pairs per burst; the first of the pair is shown. A
    // file that ends early shows what it holds of the profile.
    const auto at = static_cast<std::size_t>(2 * b);
    nortek::Profile p;
    if (at < profiles_.size()) p = profiles_[at];
    QVector<double> x(p.X.begin(), p.X.end()), y(p.Y.begin(), p.Y.end());
    Chart1->graph(0)->setData(x, y);
    // A distance being typed that is no number yet counts as 0.
    long double minDist = 0;
    // A failed parse leaves the result unset, so it is reset to 0.
    if (!core::TryStrToFloat(EditMinDist->text().toStdString(), minDist)) minDist = 0;
    // The distance found from the profile and the minimum distance goes into the title with one
    // decimal.
    const double mm = nortek::FindBedPeak(p.X, p.Y, static_cast<double>(minDist));
    // Guarded by the cast, so the title is left alone if row 0 holds no text element.
    if (auto* title = qobject_cast<QCPTextElement*>(Chart1->plotLayout()->element(0, 0)))
        title->setText("Distance to Detected Bed (mm): " + QString::number(mm, 'f', 1));
    // Axes are rescaled on each redraw because profiles differ from burst to burst.
    Chart1->rescaleAxes();
    Chart1->replot();
}

void TFrmNortek::CheckBoxTransVelClick() {
    if (ShowSiteWindow) ShowSiteWindow(CheckBoxTransVel->isChecked());
}

// Every page field is copied into vector_.Options before the conversion runs. accept() follows
// whether or not the guarded call succeeded.
void TFrmNortek::BitBtn1Click() {
    GuardedCall(prompter_, [&] {
        nortek::VectorOptions& o = vector_.Options;
        o.CorrThreshold = static_cast<double>(core::StrToFloat(EditCorrthreshold->text().toStdString()));
        o.MinDist = static_cast<double>(core::StrToFloat(EditMinDist->text().toStdString()));
        o.Memo = Memo1->toPlainText().toStdString();
        o.TransVel = CheckBoxTransVel->isChecked();
        o.CorrThresholdOn = CheckBoxCorrThreshold->isChecked();
        o.SignalStrength = CheckBoxSignalStrength->isChecked();
        o.SNR = CheckBoxSNR->isChecked();
        o.Corr = CheckBoxCorr->isChecked();
        o.BottomDist = CheckBoxBottomDist->isChecked();
        hide();
        // The site window is closed before converting, since the declination is read through the
        // importer's callback during the conversion.
        if (ShowSiteWindow) ShowSiteWindow(false);
        const importers::ImportOutcome out = vector_.Next();
        // The source report is shown only when the outcome is confirmed.
        if (out.confirmed) core::TellSourceReport(prompter_, out.report, core::SourceOutputText(out.report));
    });
    accept();
}

// Returns true only when the dialog ends with accept. A header error or a reject gives false.
bool TFrmNortek::VectrinoLoadHeader(const std::string& FL) {
    const bool ok = GuardedCallOn(prompter_, FL, [&] {
        CheckBoxTransVel->setChecked(false);
        ShowOnly(TabSheetVectrino);
        // The title names a file only once its header has been read.
        setWindowTitle("Nortek");
        vectrino_.LoadHeader(FL);
        setWindowTitle(Q("Vectrino/" + core::ExtractFileName(FL)));
        const nortek::VectrinoHeader& h = vectrino_.Header();
        EditNS->setText(Q(h.NS));
        EdtStartTime->setText(Q(h.StartText));
        EdtFinalTime->setText(Q(h.FinalText));
        EditHz->setText(Q(h.HzText));
        MemoVectrino->setPlainText(Q(vectrino_.Memo));
        // Rows are rebuilt in the order of vectrino_.Items. BitBtn3Click maps rows back to items
        // by index, so that order must stay the same.
        CheckListBoxVectrino->clear();
        for (const auto& item : vectrino_.Items) {
            auto* it = new QListWidgetItem(Q(item.Text), CheckListBoxVectrino);
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
            it->setCheckState(item.Checked ? Qt::Checked : Qt::Unchecked);
        }
    });
    if (!ok) return false;
    return exec() == QDialog::Accepted;
}

void TFrmNortek::BitBtn3Click() {
    // Stops at the shorter of the list and the items, so a count mismatch never indexes out of
    // range.
    for (int r = 0; r < CheckListBoxVectrino->count() && r < static_cast<int>(vectrino_.Items.size()); ++r)
        vectrino_.Items[static_cast<std::size_t>(r)].Checked =
            CheckListBoxVectrino->item(r)->checkState() == Qt::Checked;
    // Memo and check marks are stored before the conversion, so they are kept even if it fails.
    vectrino_.Memo = MemoVectrino->toPlainText().toStdString();
    hide();
    const bool ok = GuardedCall(prompter_, [&] {
        const importers::ImportOutcome out = vectrino_.Next();
        if (out.confirmed) core::TellSourceReport(prompter_, out.report, core::SourceOutputText(out.report));
    });
    // A data error of this file has been told (with what was written of
    // it): the next chosen file follows, as after a conversion.
    if (ok || vectrino_.LastOutcome().confirmed)
        accept();
    else
        reject();
}
