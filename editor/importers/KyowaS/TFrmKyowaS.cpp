/*
 * Builds the DL-2 import dialog around its own KyowaSImporter. LoadHeader fills the fields from
 * the header the importer read. BitBtnOKClick copies the edited site, station, layer and the check
 * box back into the importer, hides the dialog, runs the importer's Next, and reports a confirmed
 * outcome both in a message box and on the status line.
 */
#include "editor/importers/KyowaS/TFrmKyowaS.h"

#include "core/FileReplace.h"
#include "core/ui/FormKit.h"
#include "platform/GuiGuard.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using coreui::Q;

namespace {} // namespace

TFrmKyowaS::TFrmKyowaS(core::SDFdata& sdf, core::Prompter& prompter, QWidget* parent)
    : QDialog(parent), importer_(sdf, prompter), sdf_(sdf), prompter_(prompter) {
    setObjectName("FrmKyowaS");
    setWindowTitle(QStringLiteral("DL-2 協和商工（株）"));

    auto* grid = new QGridLayout;
    EditSite = coreui::AddGridEdit(grid, this, "EditSite", QStringLiteral("海域："), false);
    EditStation = coreui::AddGridEdit(grid, this, "EditStation", QStringLiteral("測点："), false);
    EditLayer = coreui::AddGridEdit(grid, this, "EditLayer", QStringLiteral("観測層："), false);
    EditKind = coreui::AddGridEdit(grid, this, "EditKind", QStringLiteral("データの種類："), true);
    EdtStartTime = coreui::AddGridEdit(grid, this, "EdtStartTime", QStringLiteral("計測開始："), true);
    EdtFinalTime = coreui::AddGridEdit(grid, this, "EdtFinalTime", QStringLiteral("最終計測："), true);
    EditDT = coreui::AddGridEdit(grid, this, "EditDT", QStringLiteral("ｻﾝﾌﾟﾘﾝｸﾞ時間間隔(s)："), true);
    EditUnit = coreui::AddGridEdit(grid, this, "EditUnit", QStringLiteral("ﾃﾞｰﾀ単位："), true);
    EditNS = coreui::AddGridEdit(grid, this, "EditNS", QStringLiteral("ｻﾝﾌﾟﾘﾝｸﾞ個数："), true);
    EditBInt = coreui::AddGridEdit(grid, this, "EditBInt", QStringLiteral("ﾊﾞｰｽﾄ時間間隔(min)："), true);
    // The dates are shown whole.
    for (QLineEdit* e : {EdtStartTime, EdtFinalTime})
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("2019/12/31 23:59:59")) + 16);

    CheckBoxTransVel = new QCheckBox(QStringLiteral("流速成分の磁針偏角補正"), this);
    CheckBoxTransVel->setObjectName("CheckBoxTransVel");
    CheckBoxTransVel->setToolTip(QStringLiteral("流速２成分を北/東流成分に変換して記録します"));
    // Ticked by default, matching the importer's TransVel default of true.
    CheckBoxTransVel->setChecked(true);

    BitBtnOK = new QPushButton(QStringLiteral("次へ"), this);
    BitBtnOK->setObjectName("BitBtnOK");
    BitBtnOK->setDefault(true);
    BitBtnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    BitBtnCancel->setObjectName("BitBtnCancel");
    connect(BitBtnOK, &QPushButton::clicked, this, &TFrmKyowaS::BitBtnOKClick);
    connect(BitBtnCancel, &QPushButton::clicked, this, &TFrmKyowaS::BitBtnCancelClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnOK);
    buttons->addWidget(BitBtnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(CheckBoxTransVel);
    layout->addLayout(buttons);
}

bool TFrmKyowaS::LoadHeader(const std::string& FL) {
    // Everything runs inside the guarded call. A refused file is reported through prompter_ with
    // FL, the fields are left unfilled and the dialog is not shown; the guard's result is what
    // LoadHeader returns.
    return GuardedCallOn(prompter_, FL, [&] {
        importer_.LoadHeader(FL);
        const kyowas::DL2Header& h = importer_.Header();
        EditSite->setText(Q(importer_.Site));
        EditStation->setText(Q(importer_.Station));
        EditLayer->setText(Q(importer_.Layer));
        EditKind->setText(Q(h.Kind));
        // Both dates are shown with seconds, which are always 0 as read.
        EdtStartTime->setText(Q(core::FormatDateTime("yyyy/mm/dd hh:nn:ss", h.StartTime)));
        EdtFinalTime->setText(Q(core::FormatDateTime("yyyy/mm/dd hh:nn:ss", h.FinalTime)));
        EditDT->setText(Q(h.IntervalText));
        EditUnit->setText(Q(h.DataUnit));
        EditNS->setText(QString::number(h.NS));
        EditBInt->setText(QString::number(h.BurstInterval));
        show();
        raise();
    });
}

void TFrmKyowaS::BitBtnOKClick() {
    // The importer takes the form's values only here, so edits made after LoadHeader take effect
    // when the user presses the button.
    importer_.Site = EditSite->text().toStdString();
    importer_.Station = EditStation->text().toStdString();
    importer_.Layer = EditLayer->text().toStdString();
    importer_.TransVel = CheckBoxTransVel->isChecked();
    // Hidden first, so that the header dialog and the progress window are
    // not covered; hidden in every outcome.
    hide();
    // Reset first so that a refused conversion leaves an empty outcome for LastOutcome.
    outcome_ = {};
    GuardedCall(prompter_, [&] {
        outcome_ = importer_.Next();
        // The report box appears only for a confirmed conversion.
        if (outcome_.confirmed)
            core::TellSourceReport(prompter_, outcome_.report, core::SourceOutputText(outcome_.report));
    });
    // The status line keeps what the box told, in the same words.
    if (outcome_.confirmed && ShowStatus) {
        std::string text = core::SourceReportText(outcome_.report);
        // The report may span several lines; the status line shows them as one.
        std::replace(text.begin(), text.end(), '\n', ' ');
        ShowStatus(Q(text));
    }
}

void TFrmKyowaS::BitBtnCancelClick() {
    // Only hides; the importer keeps the loaded header and source.
    hide();
}
