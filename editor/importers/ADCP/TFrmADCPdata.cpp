/*
 * A dialog that holds the sheet in its string grid, collects the conversion settings, and runs the
 * conversion and the save. The caller fills the grid and Source before exec; showEvent refreshes
 * the label, and ShowRules hides the rows that the checkboxes and the layout make irrelevant. OK
 * reads every field into adcp::Settings, copies the grid into a workbook::GridTable and converts
 * into the shared SDF object. On success it saves and closes the dialog; on an error it shows the
 * message and stays open.
 */
#include "editor/importers/ADCP/TFrmADCPdata.h"

#include "core/FileReplace.h"
#include "core/NumberText.h"
#include "core/ui/Controls.h"
#include "core/ui/FormKit.h"
#include "core/ui/MyTableUtil.h"
#include "core/ui/StringGrid.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <filesystem>

using coreui::Q;
using coreui::S;

namespace {

// A number typed into an edit; the error names the field.
long double NumberOf(const QLineEdit* e, const QString& label) {
    long double v = 0;
    // The text is trimmed before parsing, but the message quotes it as typed.
    if (!core::TryStrToFloat(S(e->text().trimmed()), v))
        throw core::ConversionError(S(label) + " '" + S(e->text()) + "' は数値ではありません。");
    return v;
}

int IntegerOf(const QLineEdit* e, const QString& label) {
    try {
        return core::StrToInt(S(e->text().trimmed()));
    } catch (const core::Error&) {
        // A core::Error from the parse becomes a ConversionError that names the field.
        throw core::ConversionError(S(label) + " '" + S(e->text()) + "' は整数ではありません。");
    }
}

} // namespace

TFrmADCPdata::TFrmADCPdata(core::SDFdata& sdf, core::Prompter& prompter, QWidget* parent)
    : QDialog(parent), sdf_(sdf), prompter_(prompter) {
    setObjectName("FrmADCPdata");
    setWindowTitle(QStringLiteral("ADCPデータ変換"));

    Label1 = new QLabel(QStringLiteral("元データ："), this);
    Label1->setObjectName("Label1");
    StringGrid1 = new TStringGrid(this);
    StringGrid1->setObjectName("StringGrid1");
    StringGrid1->setItemDelegate(NewMarkedCellDelegate(*StringGrid1));

    RadioGroupDataFrm = new TRadioGroup(
        QStringLiteral("元データ形式"),
        {QStringLiteral("時刻, 水温, 以降層ごとに(流向, 水平流速, 鉛直流速)"),
         QStringLiteral("年, 月, 日, 時, 分, 水深, 水温, 以降層ごとに(東方流速, 北方流速, 鉛直流速)"),
         QStringLiteral("時刻, 全層の水平流速, 全層の流向"),
         QStringLiteral("時刻, 全層の東方流速, 全層の北方流速")},
        this);
    RadioGroupDataFrm->setObjectName("RadioGroupDataFrm");
    // The starting layout matches the default in adcp::Settings.
    RadioGroupDataFrm->SetItemIndex(adcp::kDateColumns);
    // The layout decides whether the W identifier row is shown.
    connect(RadioGroupDataFrm, &TRadioGroup::Clicked, this, [this](int) { ShowRules(); });

    auto* rows = new QFormLayout;
    EditNRowNote =
        coreui::AddLabelledEdit(rows, QStringLiteral("コメント行数："), nullptr, &UpDownNRowNote, 0, 9999);
    EditNRowNote->setObjectName("EditNRowNote");
    // The starting texts of these edits match the defaults in adcp::Settings.
    EditNRowNote->setText("1");
    EditColData = coreui::AddLabelledEdit(rows, QStringLiteral("データ開始行番号："), nullptr, &UpDownColData,
                                          1, 99999);
    EditColData->setObjectName("EditColData");
    EditColData->setText("3");
    EditZ0 = coreui::AddLabelledEdit(rows, QStringLiteral("第1層の高さ(m)："));
    EditZ0->setObjectName("EditZ0");
    EditZ0->setText("2");
    EditdZ = coreui::AddLabelledEdit(rows, QStringLiteral("層厚(m)："));
    EditdZ->setObjectName("EditdZ");
    EditdZ->setText("2");
    // The up-down allows up to 500 layers, but ConvertToSDF still enforces MaxLayers for the
    // chosen layout.
    EditNL = coreui::AddLabelledEdit(rows, QStringLiteral("層数："), nullptr, &UpDownNL, 1, 500);
    EditNL->setObjectName("EditNL");
    EditNL->setText("40");

    CheckBoxModifiedAngle = new QCheckBox(QStringLiteral("流向を磁針偏差で補正"), this);
    CheckBoxModifiedAngle->setObjectName("CheckBoxModifiedAngle");
    auto* decl = new QFormLayout;
    // The label is kept so ShowRules can hide the whole row.
    EditMgDecli = coreui::AddLabelledEdit(decl, QStringLiteral("磁針偏差(°)："), &LabelMgDecli);
    EditMgDecli->setObjectName("EditMgDecli");
    EditMgDecli->setText("-8");
    EditMgDecli->setToolTip(QStringLiteral("真北と磁北とのずれで西偏のときは負の値を入力"));
    CheckBoxErrorCode = new QCheckBox(QStringLiteral("エラーコードの設定"), this);
    CheckBoxErrorCode->setObjectName("CheckBoxErrorCode");
    CheckBoxErrorCode->setChecked(true);
    auto* code = new QFormLayout;
    EditErrorCode = coreui::AddLabelledEdit(code, QStringLiteral("エラーコード："), &LabelErrorCode);
    EditErrorCode->setObjectName("EditErrorCode");
    EditErrorCode->setText("999.9");
    // Both checkboxes show or hide the row of their own edit.
    connect(CheckBoxModifiedAngle, &QCheckBox::toggled, this, [this] { ShowRules(); });
    connect(CheckBoxErrorCode, &QCheckBox::toggled, this, [this] { ShowRules(); });

    RadioGroupVelUnit =
        new TRadioGroup(QStringLiteral("流速の単位"), {QStringLiteral("cm/s"), QStringLiteral("m/s")}, this);
    RadioGroupVelUnit->setObjectName("RadioGroupVelUnit");
    // Index 0 is cm/s and index 1 is m/s, as CurrentSettings reads them.
    RadioGroupVelUnit->SetItemIndex(0);

    auto* names = new QGroupBox(QStringLiteral("出力項目名設定"), this);
    auto* namesForm = new QFormLayout(names);
    EditU_ID = coreui::AddLabelledEdit(namesForm, QStringLiteral("東方流速識別子："));
    EditU_ID->setObjectName("EditU_ID");
    EditU_ID->setText("U_");
    EditV_ID = coreui::AddLabelledEdit(namesForm, QStringLiteral("北方流速識別子："));
    EditV_ID->setObjectName("EditV_ID");
    EditV_ID->setText("V_");
    EditW_ID = coreui::AddLabelledEdit(namesForm, QStringLiteral("鉛直流速識別子："), &LabelW_ID);
    EditW_ID->setObjectName("EditW_ID");
    EditW_ID->setText("W_");

    auto* out = new QFormLayout;
    EditFL = coreui::AddLabelledEdit(out, QStringLiteral("出力ファイル名："));
    EditFL->setObjectName("EditFL");
    Button1 = new QPushButton(QStringLiteral("参照"), this);
    Button1->setObjectName("Button1");
    BitBtn2 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn2->setDefault(true);
    BitBtn1 = new QPushButton(QStringLiteral("ヘルプ"), this);
    BitBtn1->setObjectName("BitBtn1");
    connect(Button1, &QPushButton::clicked, this, &TFrmADCPdata::Button1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrmADCPdata::BitBtn2Click);
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        if (ShowHelp) ShowHelp("ADCPdata");
    });

    auto* upper = new QVBoxLayout;
    upper->addWidget(Label1);
    upper->addWidget(StringGrid1, 1);

    auto* settings = new QVBoxLayout;
    settings->addLayout(rows);
    settings->addWidget(CheckBoxModifiedAngle);
    settings->addLayout(decl);
    settings->addWidget(CheckBoxErrorCode);
    settings->addLayout(code);
    auto* right = new QVBoxLayout;
    right->addWidget(RadioGroupVelUnit);
    right->addWidget(names);
    right->addStretch();
    auto* lower = new QHBoxLayout;
    lower->addWidget(RadioGroupDataFrm);
    lower->addLayout(settings);
    lower->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addLayout(out, 1);
    buttons->addWidget(Button1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(upper, 1);
    layout->addLayout(lower);
    layout->addLayout(buttons);
    resize(900, 640);

    // A replaceable member. Here it opens Qt's save dialog; cancelling returns false and leaves
    // `file` unchanged.
    ChooseSaveFile = [this](const std::string& filter, std::string& file) {
        const QString chosen =
            QFileDialog::getSaveFileName(this, QString(), Q(file), coreui::QtFileFilter(filter));
        if (chosen.isEmpty()) return false;
        file = chosen.toStdString();
        return true;
    };
    // Sets the starting row visibility to match the starting checkbox states and layout.
    ShowRules();
}

void TFrmADCPdata::ShowRules() {
    coreui::SetRowVisible(LabelMgDecli, EditMgDecli, CheckBoxModifiedAngle->isChecked());
    coreui::SetRowVisible(LabelErrorCode, EditErrorCode, CheckBoxErrorCode->isChecked());
    const int layout = RadioGroupDataFrm->ItemIndex();
    // The W identifier applies only to the layouts with three columns per layer.
    coreui::SetRowVisible(LabelW_ID, EditW_ID,
                          layout == adcp::kDirSpeedVertical || layout == adcp::kDateColumns);
}

void TFrmADCPdata::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    ShowRules();
    // Source is read at every show, so the caller sets it before exec.
    Label1->setText(QStringLiteral("元データ：") + Q(Source));
}

void TFrmADCPdata::Button1Click() {
    std::string file = S(EditFL->text());
    // Without a chooser, the button does nothing.
    if (!ChooseSaveFile || !ChooseSaveFile("sdf file (*.sdf)|*.sdf", file)) return;
    // The extension is forced to .sdf, whatever the user typed.
    EditFL->setText(Q(core::ChangeFileExt(file, ".sdf")));
    EditFL->setCursorPosition(static_cast<int>(EditFL->text().size()));
}

adcp::Settings TFrmADCPdata::CurrentSettings() const {
    adcp::Settings s;
    s.layout = RadioGroupDataFrm->ItemIndex();
    s.commentRows = IntegerOf(EditNRowNote, QStringLiteral("コメント行数："));
    s.firstDataRow = IntegerOf(EditColData, QStringLiteral("データ開始行番号："));
    s.NL = IntegerOf(EditNL, QStringLiteral("層数："));
    s.z0 = static_cast<double>(NumberOf(EditZ0, QStringLiteral("第1層の高さ(m)：")));
    s.dz = static_cast<double>(NumberOf(EditdZ, QStringLiteral("層厚(m)：")));
    s.correctAngle = CheckBoxModifiedAngle->isChecked();
    // The declination is parsed only when correction is on, so bad text in a hidden field is
    // ignored. Otherwise the default of -8 stays.
    if (s.correctAngle)
        s.declination = static_cast<double>(NumberOf(EditMgDecli, QStringLiteral("磁針偏差(°)：")));
    s.useErrorCode = CheckBoxErrorCode->isChecked();
    // The code is copied even when it is off; ConvertToSDF ignores it when useErrorCode is false.
    s.errorCode = S(EditErrorCode->text());
    s.metresPerSecond = RadioGroupVelUnit->ItemIndex() == 1;
    s.uId = S(EditU_ID->text());
    s.vId = S(EditV_ID->text());
    s.wId = S(EditW_ID->text());
    return s;
}

// Copies every cell, including the fixed label row and column, which ConvertToSDF treats as
// labels.
workbook::GridTable TFrmADCPdata::GridTable() const {
    workbook::GridTable g;
    g.colCount = StringGrid1->ColCount();
    g.rowCount = StringGrid1->RowCount();
    g.fixedCols = StringGrid1->FixedCols();
    g.fixedRows = StringGrid1->FixedRows();
    for (int r = 0; r < g.rowCount; ++r)
        for (int c = 0; c < g.colCount; ++c)
            g.SetCell(c, r, S(StringGrid1->Cells(c, r)));
    return g;
}

bool TFrmADCPdata::ConvertToSDF() {
    bool converted = false;
    // OK stays disabled while the conversion runs; both catches below also lead to it being
    // enabled again.
    BitBtn2->setEnabled(false);
    try {
        const adcp::Settings s = CurrentSettings();
        converted = adcp::ConvertToSDF(GridTable(), s, prompter_, sdf_);
    } catch (const adcp::RowError& e) {
        // RowError's row is the grid row, so the selection moves to the failing row and keeps the
        // current column, or column 0.
        StringGrid1->setCurrentCell(e.Row(),
                                    StringGrid1->currentColumn() < 0 ? 0 : StringGrid1->currentColumn());
        prompter_.MessageDlg(e.what(), core::MsgType::Error, core::Buttons::Ok);
    } catch (const core::Error& e) {
        prompter_.MessageDlg(e.what(), core::MsgType::Error, core::Buttons::Ok);
    }
    BitBtn2->setEnabled(true);
    // False covers both an error and the user choosing to correct the settings; either way the
    // dialog stays open.
    if (!converted) return false;
    // The save result is not checked: SaveConverted reports its own errors, and the dialog closes
    // either way.
    adcp::SaveConverted(sdf_, Source, S(EditFL->text()), prompter_);
    return true;
}

void TFrmADCPdata::BitBtn2Click() {
    // The dialog closes only after the conversion succeeded.
    if (ConvertToSDF()) accept();
}
