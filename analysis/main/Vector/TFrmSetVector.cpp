/*
 * A modal dialog edits a shared vector display settings object held by reference. Execute first
 * copies the settings into the widgets through ShowSettings, then runs the dialog. OK calls
 * TakeSettings, which fills a copy from the widgets and checks the angle text and the
 * direction-mark values. Only if both checks pass is the copy written back and the dialog
 * accepted. Cancel leaves the settings untouched.
 */
#include "analysis/main/Vector/TFrmSetVector.h"

#include "core/NumberText.h"
#include "core/Prompt.h"
#include "core/ui/FormKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using coreui::Q;

namespace {

// The box has no parent here; adding it to a layout row gives it the dialog as parent.
QSpinBox* Spin(int lo, int hi) {
    auto* s = new QSpinBox;
    s->setRange(lo, hi);
    return s;
}

} // namespace

TFrmSetVector::TFrmSetVector(vectordisp::VectorSettings& settings, core::Prompter& prompter, QWidget* parent)
    : QDialog(parent), set_(settings), prompter_(prompter) {
    setObjectName("FrmSetVector");
    setWindowTitle(QStringLiteral("ベクトル表示の設定"));
    auto* form = new QFormLayout;
    EditName = new QLineEdit;
    ComboBoxEast = new QComboBox;
    ComboBoxNorth = new QComboBox;
    form->addRow(QStringLiteral("項目名："), EditName);
    form->addRow(QStringLiteral("東流："), ComboBoxEast);
    form->addRow(QStringLiteral("北流："), ComboBoxNorth);
    auto* axis = new QGroupBox(QStringLiteral("割り付け"));
    auto* axisRow = new QHBoxLayout(axis);
    RadioLeft = new QRadioButton(QStringLiteral("左軸"));
    RadioRight = new QRadioButton(QStringLiteral("右軸"));
    RadioHidden = new QRadioButton(QStringLiteral("非表示"));
    for (QRadioButton* r : {RadioLeft, RadioRight, RadioHidden})
        axisRow->addWidget(r);
    form->addRow(axis);
    EditDefang = new QLineEdit;
    EditDefang->setToolTip(QStringLiteral("時計回りの角度を入力"));
    form->addRow(QStringLiteral("Y軸からの北方向偏角(°)："), EditDefang);
    SpinArrowLength = Spin(0, 100);
    SpinArrowWidth = Spin(0, 20);
    form->addRow(QStringLiteral("矢尻の長さ："), SpinArrowLength);
    form->addRow(QStringLiteral("矢尻の半幅："), SpinArrowWidth);
    CheckBoxDirectionMark = new QCheckBox(QStringLiteral("方位記号を表示する"));
    form->addRow(CheckBoxDirectionMark);
    GroupBoxMark = new QGroupBox(QStringLiteral("方位記号の設定"));
    auto* mark = new QFormLayout(GroupBoxMark);
    SpinPosX = Spin(0, 100);
    SpinPosY = Spin(0, 100);
    SpinMarkSize = Spin(1, 1000);
    SpinFontSize = Spin(6, 200);
    mark->addRow(QStringLiteral("X方向位置(%)："), SpinPosX);
    mark->addRow(QStringLiteral("Y方向位置(%)："), SpinPosY);
    mark->addRow(QStringLiteral("記号の長さ："), SpinMarkSize);
    mark->addRow(QStringLiteral("フォントサイズ："), SpinFontSize);
    form->addRow(GroupBoxMark);
    // The mark group shows only while the box is ticked, so hiding it leaves its values in place
    // for TakeSettings.
    connect(CheckBoxDirectionMark, &QCheckBox::toggled, GroupBoxMark, &QWidget::setVisible);

    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName("ButtonOK");
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole)
        ->setObjectName("ButtonCancel");
    // OK does not close the dialog by itself; a refused entry keeps the dialog open with
    // everything as typed.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (TakeSettings()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(buttons);
}

void TFrmSetVector::ShowSettings() {
    ComboBoxNorth->clear();
    ComboBoxEast->clear();
    for (const std::string& s : set_.NorthList)
        ComboBoxNorth->addItem(Q(s));
    for (const std::string& s : set_.EastList)
        ComboBoxEast->addItem(Q(s));
    // An index past the end of the list, such as 3 with two names, becomes -1, so no item is
    // chosen.
    ComboBoxNorth->setCurrentIndex(set_.ich_Vnorth < ComboBoxNorth->count() ? set_.ich_Vnorth : -1);
    ComboBoxEast->setCurrentIndex(set_.ich_Veast < ComboBoxEast->count() ? set_.ich_Veast : -1);
    EditName->setText(Q(set_.NameOfVector));
    RadioLeft->setChecked(set_.AxisChoice == vectordisp::VectorAxisChoice::Left);
    RadioRight->setChecked(set_.AxisChoice == vectordisp::VectorAxisChoice::Right);
    RadioHidden->setChecked(set_.AxisChoice == vectordisp::VectorAxisChoice::Hidden);
    EditDefang->setText(Q(core::FormatGeneral(set_.defang, 15)));
    // The value is truncated toward zero and then held to the box's range, so 7.8 shows as 7.
    SpinArrowLength->setValue(static_cast<int>(set_.ArrowLength));
    SpinArrowWidth->setValue(static_cast<int>(set_.ArrowWidth));
    CheckBoxDirectionMark->setChecked(set_.DirectionMark);
    // Set directly because setChecked emits toggled only when the state changes, and the group's
    // visibility may not yet match.
    GroupBoxMark->setVisible(set_.DirectionMark);
    SpinPosX->setValue(set_.MarkPosX);
    SpinPosY->setValue(set_.MarkPosY);
    SpinMarkSize->setValue(set_.MarkSize);
    SpinFontSize->setValue(set_.FontSize);
}

bool TFrmSetVector::TakeSettings() {
    long double defang = 0;
    // Blanks around the text are trimmed before parsing, and NaN or infinity is refused even if
    // the parser accepts it; the message quotes the untrimmed text.
    if (!core::TryStrToFloat(EditDefang->text().trimmed().toStdString(), defang) || !std::isfinite(defang)) {
        prompter_.MessageDlg("'" + EditDefang->text().toStdString() +
                                 "' は正しい浮動小数点数ではありません。",
                             core::MsgType::Error, core::Buttons::Ok);
        return false;
    }
    // A copy is filled so that a refused mark leaves the shared settings as they were; the mark
    // fields are set before CheckMark judges them.
    vectordisp::VectorSettings s = set_;
    s.DirectionMark = CheckBoxDirectionMark->isChecked();
    s.MarkPosX = SpinPosX->value();
    s.MarkPosY = SpinPosY->value();
    s.MarkSize = SpinMarkSize->value();
    s.FontSize = SpinFontSize->value();
    if (const std::string bad = s.CheckMark(); !bad.empty()) {
        prompter_.MessageDlg(bad, core::MsgType::Error, core::Buttons::Ok);
        return false;
    }
    // An empty list or no choice gives -1, which is stored as 0.
    s.ich_Vnorth = std::max(0, ComboBoxNorth->currentIndex());
    s.ich_Veast = std::max(0, ComboBoxEast->currentIndex());
    s.ArrowLength = SpinArrowLength->value();
    s.ArrowWidth = SpinArrowWidth->value();
    s.defang = static_cast<double>(defang);
    s.NameOfVector = EditName->text().toStdString();
    // With no button checked, the choice falls back to Left.
    s.AxisChoice = RadioRight->isChecked()    ? vectordisp::VectorAxisChoice::Right
                   : RadioHidden->isChecked() ? vectordisp::VectorAxisChoice::Hidden
                                              : vectordisp::VectorAxisChoice::Left;
    // Hidden leaves VectorAxis as it was, so the last visible side is kept.
    if (s.AxisChoice == vectordisp::VectorAxisChoice::Left) s.VectorAxis = velmora::TVertAxis::Left;
    if (s.AxisChoice == vectordisp::VectorAxisChoice::Right) s.VectorAxis = velmora::TVertAxis::Right;
    set_ = std::move(s);
    return true;
}

// The widgets are refilled on every call, so the dialog shows the current settings. The result is
// QDialog::Accepted only when TakeSettings passed, and Rejected otherwise.
int TFrmSetVector::Execute() {
    ShowSettings();
    return exec();
}
