/*
 * A modal dialog showing one time step's vertical profile: a picture with a scroll bar choosing
 * the step on the left, and two pages of settings on the right. Execute resets state, applies the
 * prefix and kind defaults, and runs the dialog. DrawCommand reads the fields into Settings and
 * finds the heights. It then sets the z range, runs Check, samples the values, and has Draw build
 * Picture, keeping the profile and the settings it used. PaintOn renders Picture onto the raster
 * label or into SVG. The copy actions and redraw on resize work only after a draw has succeeded,
 * as isParametersSet shows.
 */
#include "analysis/methods/ShowProfile/TFrmShowProfile.h"

#include "analysis/main/dialogs/TFrmSetFont.h"
#include "analysis/services/model/ShownSeries.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/Prompt.h"
#include "core/SDFdata.h"
#include "core/TimeUnits.h"
#include "core/ui/Controls.h"
#include "core/ui/FittingScrollArea.h"
#include "core/ui/FormKit.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QEvent>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QSvgGenerator>
#include <QTabWidget>
#include <QVBoxLayout>

using coreui::Q;
using coreui::S;
using showprofile::Field;
using showprofile::Kind;

namespace {

// Color and Rgb convert between the 0xRRGGBB values of Settings and QColor, each undoing the
// other.
QColor Color(uint32_t rgb) {
    return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>(rgb & 0xFF));
}

uint32_t Rgb(const QColor& c) {
    return static_cast<uint32_t>(c.red()) << 16 | static_cast<uint32_t>(c.green()) << 8 |
           static_cast<uint32_t>(c.blue());
}

QFont Arial(int points) {
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(points);
    return f;
}

// The number in a field; raises the conversion error naming the text.
double Number(const QLineEdit* e) {
    return static_cast<double>(core::StrToFloat(S(e->text())));
}

// Unlike the two gap fields, a non-integer here raises instead of defaulting.
int Whole(const QLineEdit* e) {
    return core::StrToInt(S(e->text()));
}

} // namespace

TFrmShowProfile::TFrmShowProfile(const velmora::ShownSeries& shown, const core::SDFdata& sdf,
                                 core::Prompter& prompter, QWidget* parent)
    : QDialog(parent), Font_Tick(Arial(9)), Font_Time(Arial(12)), Font_Title(Arial(11)), shown_(shown),
      sdf_(sdf), prompter_(prompter) {
    setObjectName("FrmShowProfile");
    setWindowTitle(QStringLiteral("鉛直分布の表示"));
    setModal(true);

    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    Image1 = new QLabel(left);
    Image1->setObjectName("Image1");
    // The picture takes the panel's size; its pixmap never makes the panel grow.
    Image1->setMinimumSize(200, 200);
    Image1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter lets a resize of the picture trigger a redraw.
    Image1->installEventFilter(this);
    popup_ = new QMenu(this);
    CopyPicture = popup_->addAction(QStringLiteral("画像をメタファイルとしてコピー(&C)"));
    CopyData = popup_->addAction(QStringLiteral("データのコピー(&D)"));
    connect(Image1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popup_->popup(Image1->mapToGlobal(at)); });
    connect(CopyPicture, &QAction::triggered, this, [this] { CopyPictureClick(); });
    connect(CopyData, &QAction::triggered, this, [this] { CopyDataClick(); });
    ScrollBar1 = new QScrollBar(Qt::Horizontal, left);
    ScrollBar1->setObjectName("ScrollBar1");
    // Moving the scroll bar chooses the time step and redraws; DrawCommand ignores the change
    // while the dialog is hidden.
    connect(ScrollBar1, &QScrollBar::valueChanged, this, [this] { DrawCommand(); });
    leftLayout->addWidget(Image1, 1);
    leftLayout->addWidget(ScrollBar1);

    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    PageControl1 = new QTabWidget(right);

    // ---- 基本設定
    auto* basic = new QWidget;
    auto* basicForm = new QFormLayout(basic);
    RadioGroupKind = new TRadioGroup(QStringLiteral("表示データ"),
                                     {QStringLiteral("スカラー"), QStringLiteral("２次元ベクトル"),
                                      QStringLiteral("２次元ベクトルの大きさ"),
                                      QStringLiteral("２次元ベクトルの指定方向成分")},
                                     basic);
    // Index 1 is Vector; the radio order must match the values of Kind.
    RadioGroupKind->SetItemIndex(1);
    connect(RadioGroupKind, &TRadioGroup::Clicked, this, [this] { KindStep(); });
    basicForm->addRow(RadioGroupKind);
    basicForm->addRow(new QLabel(QStringLiteral("ベクトル成分識別子")));
    EditU = coreui::AddLabelledEdit(basicForm, QStringLiteral("x成分 U: "));
    EditU->setText("U_");
    // Finishing the U prefix refreshes the unit and resets both axis titles to the U/V form.
    connect(EditU, &QLineEdit::editingFinished, this, [this] { PrefixStep(); });
    EditV = coreui::AddLabelledEdit(basicForm, QStringLiteral("y成分 V: "));
    EditV->setText("V_");
    EditWidth = coreui::AddLabelledEdit(basicForm, QStringLiteral("幅 b (pixels)="));
    EditHeight = coreui::AddLabelledEdit(basicForm, QStringLiteral("高さ h (pixels)="));
    // These two fields only display the picture size; DrawCommand writes them.
    for (QLineEdit* e : {EditWidth, EditHeight}) {
        e->setReadOnly(true);
        e->setText("400");
    }
    EditX0 = coreui::AddLabelledEdit(basicForm, QStringLiteral("原点位置 x0/b ="));
    EditY0 = coreui::AddLabelledEdit(basicForm, QStringLiteral("y0/h ="));
    EditX0->setToolTip(QStringLiteral("0～1の数値で指定します"));
    EditY0->setToolTip(QStringLiteral("0～1の数値で指定します"));
    EditAlpha = coreui::AddLabelledEdit(basicForm, QStringLiteral("横軸に対するx軸の角度 α(°）:"));
    EditBeta = coreui::AddLabelledEdit(basicForm, QStringLiteral("横軸に対するy軸の角度 β(°）:"));
    EditZCorrection = coreui::AddLabelledEdit(basicForm, QStringLiteral("z値補正量(m):"));
    EditMargin = coreui::AddLabelledEdit(basicForm, QStringLiteral("軸方向の余白 (pixels）:"));
    EditDirection = coreui::AddLabelledEdit(basicForm, QStringLiteral("指定方向(°)："));
    EditDirection->setToolTip(QStringLiteral("北からの時計回り方向の角度で入力"));
    // Every edit of the direction rewrites the x title.
    connect(EditDirection, &QLineEdit::textChanged, this, [this] { DirectionChanged(); });
    EditUmin = coreui::AddLabelledEdit(basicForm, QStringLiteral("数値軸の範囲："));
    EditUmax = coreui::AddLabelledEdit(basicForm, QStringLiteral("～"));
    EditIncrement = coreui::AddLabelledEdit(basicForm, QStringLiteral("数値軸目盛の増分値："));
    ButtonTickFont = new QPushButton(QStringLiteral("フォント"));
    basicForm->addRow(QStringLiteral("目盛"), ButtonTickFont);
    EditZmax = coreui::AddLabelledEdit(basicForm, QStringLiteral("z軸の最大値 (m）:"));
    CheckBoxAutoZ = new QCheckBox(QStringLiteral("自動設定"));
    CheckBoxAutoZ->setChecked(true);
    basicForm->addRow(QString(), CheckBoxAutoZ);
    connect(CheckBoxAutoZ, &QCheckBox::clicked, this,
            [this] { EditZmax->setEnabled(!CheckBoxAutoZ->isChecked()); });
    EditZIncrement = coreui::AddLabelledEdit(basicForm, QStringLiteral("z軸目盛増分値 (m）:"));
    EditTickWidth = coreui::AddLabelledEdit(basicForm, QStringLiteral("線幅："));
    TUpDown* tickLength = nullptr;
    EditTickLength =
        coreui::AddLabelledEdit(basicForm, QStringLiteral("線の長さ："), nullptr, &tickLength, 0, 500);
    // Each page scrolls on a small screen, the buttons below stay in view.
    auto* basicArea = new coreui::FittingScrollArea(basic);
    basicArea->Reserve = 150;
    PageControl1->addTab(basicArea, QStringLiteral("基本設定"));

    // ---- 詳細設定
    auto* details = new QWidget;
    auto* detailsForm = new QFormLayout(details);
    CheckBoxTime = new QCheckBox(QStringLiteral("表示"));
    CheckBoxTime->setChecked(true);
    ButtonTimeFont = new QPushButton(QStringLiteral("フォント"));
    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(CheckBoxTime);
    timeRow->addWidget(ButtonTimeFont);
    detailsForm->addRow(QStringLiteral("時刻"), timeRow);
    EditTimeFormat = coreui::AddLabelledEdit(detailsForm, QStringLiteral("表示形式："));
    EditTimeX = coreui::AddLabelledEdit(detailsForm, QStringLiteral("表示位置：x/b ="));
    EditTimeY = coreui::AddLabelledEdit(detailsForm, QStringLiteral("y/h ="));
    EditXTitle = coreui::AddLabelledEdit(detailsForm, QStringLiteral("軸タイトル x軸："));
    EditYTitle = coreui::AddLabelledEdit(detailsForm, QStringLiteral("y軸："));
    RadioGroupTitlePosition = new TRadioGroup(
        QStringLiteral("位置"), {QStringLiteral("軸の先端"), QStringLiteral("軸の中央")}, details);
    RadioGroupTitlePosition->SetItemIndex(0);
    ButtonTitleFont = new QPushButton(QStringLiteral("フォント"));
    detailsForm->addRow(RadioGroupTitlePosition, ButtonTitleFont);
    EditAxisWidth = coreui::AddLabelledEdit(detailsForm, QStringLiteral("座標軸の表示 線幅："));
    ButtonAxisColor = new QPushButton(QStringLiteral("色"));
    detailsForm->addRow(QString(), ButtonAxisColor);
    EditStickWidth = coreui::AddLabelledEdit(detailsForm, QStringLiteral("スティックの表示 線幅："));
    ButtonStickColor = new QPushButton(QStringLiteral("色"));
    detailsForm->addRow(QString(), ButtonStickColor);
    CheckBoxZScale = new QCheckBox(QStringLiteral("表示"));
    CheckBoxZScale->setChecked(true);
    detailsForm->addRow(QStringLiteral("z方向スケール"), CheckBoxZScale);
    QLabel* zScaleLabel = nullptr;
    EditZScaleX = coreui::AddLabelledEdit(detailsForm, QStringLiteral("表示位置: x/b ="), &zScaleLabel);
    // The position row follows the z scale check box.
    connect(CheckBoxZScale, &QCheckBox::clicked, this, [this, zScaleLabel] {
        coreui::SetRowVisible(zScaleLabel, EditZScaleX, CheckBoxZScale->isChecked());
    });
    TUpDown* gapLabel = nullptr;
    TUpDown* gapTitle = nullptr;
    EditGapLabel = coreui::AddLabelledEdit(detailsForm, QStringLiteral("目盛数字・軸間余白(pixels)："),
                                           nullptr, &gapLabel, 0, 20);
    EditGapTitle = coreui::AddLabelledEdit(
        detailsForm, QStringLiteral("目盛数字・軸タイトル間余白(pixels)："), nullptr, &gapTitle, 0, 20);
    TUpDown* radius = nullptr;
    EditRadius =
        coreui::AddLabelledEdit(detailsForm, QStringLiteral("記号 半径(pixels):"), nullptr, &radius, 1, 100);
    ButtonSymbolColor = new QPushButton(QStringLiteral("色"));
    detailsForm->addRow(QString(), ButtonSymbolColor);
    EditSymbolWidth = coreui::AddLabelledEdit(detailsForm, QStringLiteral("線幅："));
    auto* detailsArea = new coreui::FittingScrollArea(details);
    detailsArea->Reserve = 150;
    PageControl1->addTab(detailsArea, QStringLiteral("詳細設定"));

    // Starting texts for the fields. The kind-dependent ones (range, increment, α, origin, margin)
    // are overwritten by KindStep in Execute.
    const std::pair<QLineEdit*, const char*> defaults[] = {
        {EditX0, "0.5"},        {EditY0, "0.2"},        {EditAlpha, "-5"},
        {EditBeta, "45"},       {EditZCorrection, "0"}, {EditMargin, "15"},
        {EditDirection, "0"},   {EditUmin, "-1"},       {EditUmax, "1"},
        {EditIncrement, "0.5"}, {EditZmax, "80"},       {EditZIncrement, "20"},
        {EditTickWidth, "1"},   {EditTickLength, "5"},  {EditTimeFormat, "yyyy/mm/dd hh:nn"},
        {EditTimeX, "0.4"},     {EditTimeY, "0.01"},    {EditAxisWidth, "2"},
        {EditStickWidth, "1"},  {EditZScaleX, "0.1"},   {EditGapLabel, "2"},
        {EditGapTitle, "3"},    {EditRadius, "4"},      {EditSymbolWidth, "1"}};
    for (const auto& [edit, text] : defaults)
        edit->setText(QString::fromUtf8(text));
    // Auto z starts checked, so the maximum field starts disabled.
    EditZmax->setEnabled(false);

    connect(ButtonTickFont, &QPushButton::clicked, this, [this] { PickFont(Font_Tick); });
    connect(ButtonTimeFont, &QPushButton::clicked, this, [this] { PickFont(Font_Time); });
    connect(ButtonTitleFont, &QPushButton::clicked, this, [this] { PickFont(Font_Title); });
    // Colours live in members and reach the picture only through ReadSettings at the next draw.
    connect(ButtonAxisColor, &QPushButton::clicked, this, [this] { PickColor(clAxis_); });
    connect(ButtonStickColor, &QPushButton::clicked, this, [this] { PickColor(clVector_); });
    connect(ButtonSymbolColor, &QPushButton::clicked, this, [this] { PickColor(clSymbol_); });

    ButtonHelp = new QPushButton(QStringLiteral("ヘルプ"), right);
    ButtonDraw = new QPushButton(QStringLiteral("設定"), right);
    ButtonDraw->setObjectName("ButtonDraw");
    // Enter in any field runs the draw.
    ButtonDraw->setDefault(true);
    connect(ButtonHelp, &QPushButton::clicked, this, [this] {
        if (ShowHelp) ShowHelp("ShowProfile");
    });
    connect(ButtonDraw, &QPushButton::clicked, this, [this] { DrawCommand(); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ButtonHelp);
    buttons->addStretch();
    buttons->addWidget(ButtonDraw);
    rightLayout->addWidget(PageControl1, 1);
    rightLayout->addLayout(buttons);
    rightLayout->addSpacing(10);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(left, 1);
    layout->addWidget(right);
    resize(900, 620);
}

Kind TFrmShowProfile::CurrentKind() const {
    const int k = RadioGroupKind->ItemIndex();
    // With no selection the index is negative and Vector is used.
    return static_cast<showprofile::Kind>(k < 0 ? 1 : k);
}

void TFrmShowProfile::Execute() {
    // Only the axis and stick colours are reset here; the symbol colour keeps its last choice.
    clAxis_ = 0x000000;
    clVector_ = 0x0000FF;
    Profdata.clear();
    Picture = {};
    Image1->clear();
    {
        // The blocker stops the range and value changes from firing a redraw.
        const QSignalBlocker quiet(ScrollBar1);
        // NS samples give steps 0 to NS−1; with no samples the range is 0 to 0.
        ScrollBar1->setRange(0, std::max(0, sdf_.NS - 1));
        ScrollBar1->setValue(0);
    }
    PageControl1->setCurrentIndex(0);
    isParametersSet = false;
    CopyPicture->setEnabled(false);
    CopyData->setEnabled(false);
    // PrefixStep runs before KindStep because KindStep picks its defaults by the unit in scl.
    PrefixStep();
    EditZmax->setEnabled(!CheckBoxAutoZ->isChecked());
    KindStep();
    exec();
    // exec blocks until the dialog closes; only then is the profile dropped.
    Profdata.clear();
}

// scl becomes the trimmed unit of the first channel whose name holds the prefix. When none does,
// scl keeps its previous value.
void TFrmShowProfile::PrefixStep() {
    const std::string prefix = S(EditU->text());
    for (int i = 0; i < shown_.ChannelCount(); ++i) {
        const velmora::ShownChannel& c = shown_.Channel(i);
        if (c.Item.find(prefix) != std::string::npos) {
            scl = S(Q(c.Scale).trimmed());
            break;
        }
    }
    EditXTitle->setText(Q("U (" + scl + ")"));
    EditYTitle->setText(Q("V (" + scl + ")"));
}

void TFrmShowProfile::DirectionChanged() {
    EditXTitle->setText(QStringLiteral("Velocity component in the direction of ") + EditDirection->text() +
                        QStringLiteral("°") + Q(" (" + scl + ")"));
}

// The direction row is hidden first and shown again only for Component. Scalar leaves the x title
// as it was.
void TFrmShowProfile::KindStep() {
    const Kind k = CurrentKind();
    const showprofile::KindDefaults d = showprofile::DefaultsForKind(k, scl);
    const auto row = [](QLineEdit* e, bool visible) {
        // Only fields laid out in a QFormLayout can be hidden this way; others are left alone.
        if (auto* form = qobject_cast<QFormLayout*>(e->parentWidget()->layout()))
            form->setRowVisible(e, visible);
    };
    row(EditDirection, false);
    EditUmin->setText(Q(d.umin));
    EditUmin->setEnabled(d.uminEditable);
    EditUmax->setText(Q(d.umax));
    EditIncrement->setText(Q(d.increment));
    row(EditV, d.showV);
    row(EditBeta, d.showBeta);
    EditAlpha->setText(Q(d.alpha));
    EditAlpha->setEnabled(d.alphaEditable);
    EditX0->setText(Q(d.x0));
    EditY0->setText(Q(d.y0));
    EditMargin->setText(Q(d.margin));
    row(EditYTitle, d.showYTitle);
    CheckBoxZScale->setVisible(d.showZScale);
    CheckBoxZScale->setChecked(d.showZScale);
    row(EditZScaleX, d.showZScale);
    RadioGroupTitlePosition->SetItemIndex(d.titleAtEnd ? 0 : 1);
    if (k == Kind::Vector)
        PrefixStep();
    else if (k == Kind::Speed)
        EditXTitle->setText(Q("Flow Speed (" + scl + ")"));
    else if (k == Kind::Component) {
        row(EditDirection, true);
        DirectionChanged();
    }
}

// Any field that fails to convert raises core::Error here, which DrawCommand's catch reports.
void TFrmShowProfile::ReadSettings(showprofile::Settings& s) {
    s.kind = CurrentKind();
    s.wc = Image1->width();
    s.hc = Image1->height();
    s.x0b = Number(EditX0);
    s.y0h = Number(EditY0);
    s.alphaDeg = Number(EditAlpha);
    s.betaDeg = Number(EditBeta);
    s.thetaDeg = Number(EditDirection);
    s.margin = Whole(EditMargin);
    s.umin = Number(EditUmin);
    s.umax = Number(EditUmax);
    s.incText = S(EditIncrement->text());
    (void)Number(EditIncrement);
    s.autoZ = CheckBoxAutoZ->isChecked();
    s.tickWidth = Whole(EditTickWidth);
    s.tickLength = Whole(EditTickLength);
    s.showTime = CheckBoxTime->isChecked();
    s.timeFormat = S(EditTimeFormat->text());
    s.timeXb = Number(EditTimeX);
    s.timeYh = Number(EditTimeY);
    s.xTitle = S(EditXTitle->text());
    s.yTitle = S(EditYTitle->text());
    s.titleAtEnd = RadioGroupTitlePosition->ItemIndex() == 0;
    s.axisWidth = Whole(EditAxisWidth);
    s.stickWidth = Whole(EditStickWidth);
    // The separate z scale exists only in the vector view, whatever the hidden check box says.
    s.zScale = s.kind == Kind::Vector && CheckBoxZScale->isChecked();
    s.zScaleXb = Number(EditZScaleX);
    // The two gaps count as 0 when they are no number.
    s.gapTickLabel = core::StrToIntDef(S(EditGapLabel->text()), 0);
    s.gapTitle = core::StrToIntDef(S(EditGapTitle->text()), 0);
    // A radius below 1 is raised to 1.
    s.radius = std::max(1, Whole(EditRadius));
    s.symbolWidth = Whole(EditSymbolWidth);
    s.axisColor = clAxis_;
    s.vectorColor = clVector_;
    s.symbolColor = clSymbol_;
    // Draw uses the tick font's point size to offset the titles.
    s.tickFontSize = Font_Tick.pointSize();
}

// Shows the message, then moves to the first page and focuses the field at fault, if there is one.
void TFrmShowProfile::Refuse(const showprofile::Refusal& r) {
    prompter_.MessageDlg(r.message, core::MsgType::Error, core::Buttons::Ok);
    QLineEdit* focus = nullptr;
    switch (r.field) {
    case Field::RangeFrom:
        focus = EditUmin;
        break;
    case Field::RangeTo:
        focus = EditUmax;
        break;
    case Field::Increment:
        focus = EditIncrement;
        break;
    case Field::ZMax:
        focus = EditZmax;
        break;
    case Field::ZIncrement:
        focus = EditZIncrement;
        break;
    case Field::Alpha:
        focus = EditAlpha;
        break;
    case Field::None:
        break;
    }
    if (focus) {
        PageControl1->setCurrentIndex(0);
        focus->setFocus();
    }
}

void TFrmShowProfile::DrawCommand() {
    // drawing_ blocks re-entry from resize or scroll events during a draw. Done clears it on every
    // return and on an exception.
    if (drawing_ || !isVisible()) return;
    drawing_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{drawing_};
    showprofile::Settings s;
    try {
        ReadSettings(s);
        // The vector kind needs 0 inside the value range before anything else.
        if (s.kind == Kind::Vector && s.umin > 0) {
            Refuse(showprofile::Check(s));
            return;
        }
        EditWidth->setText(QString::number(s.wc));
        EditHeight->setText(QString::number(s.hc));
        std::vector<std::string> names;
        for (int i = 0; i < shown_.ChannelCount(); ++i)
            names.push_back(shown_.Channel(i).Item);
        std::vector<showprofile::TVertdata> profile = showprofile::FindHeights(
            names, S(EditU->text()), S(EditV->text()), s.kind, Number(EditZCorrection));
        if (profile.empty()) {
            prompter_.MessageDlg("鉛直分布を表示するチャンネルがありません。\n成分識別子（" +
                                     S(EditU->text()) + "）と高さを名前に持つ項目が必要です。",
                                 core::MsgType::Error, core::Buttons::Ok);
            return;
        }
        if (s.autoZ) {
            // Only the increment field is updated from the automatic range; the maximum field
            // keeps its text.
            showprofile::AutoZRange(profile, s.zmax, s.zinc);
            EditZIncrement->setText(Q(core::FormatGeneral(s.zinc, 7)));
        } else {
            s.zmax = Number(EditZmax);
            s.zinc = Number(EditZIncrement);
        }
        if (const showprofile::Refusal r = showprofile::Check(s)) {
            Refuse(r);
            return;
        }
        const int t = ScrollBar1->value();
        // Each sample is read as one value of step t from the shown series.
        showprofile::FillValues(profile, s.kind, t, s.thetaDeg, [this](int ich, int step) {
            double v = 0;
            shown_.StoreData(ich, step, step, &v, 1);
            return v;
        });
        // The step time is the start plus t steps of DT units, each unit converted to days. For
        // example, t = 3 and DT = 10 with a unit of 1/1440 day gives 30/1440 day.
        const double time =
            sdf_.StartTime +
            t * static_cast<double>(sdf_.DT) * static_cast<double>(core::TimeUnitAt(sdf_.SampInterUnit).days);
        Picture = showprofile::Draw(s, profile, time);
        Profdata = std::move(profile);
        // Drawn and Profdata keep what the shown picture was made from, so later field edits do
        // not change its colours or its copied data.
        Drawn = s;
        isParametersSet = true;
    } catch (const core::Error& e) {
        // The picture keeps its last state.
        prompter_.MessageDlg(e.what(), core::MsgType::Error, core::Buttons::Ok);
        return;
    }
    // The raster takes Picture's size, which is the label size read at the start of the draw.
    QImage image(Picture.width, Picture.height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    PaintOn(p);
    p.end();
    Image1->setPixmap(QPixmap::fromImage(image));
    CopyPicture->setEnabled(true);
    CopyData->setEnabled(true);
}

// Lines are painted first, then circles filled white over them, then texts. The same order serves
// the raster and the SVG.
void TFrmShowProfile::PaintOn(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing, true);
    for (const showprofile::Line& l : Picture.lines) {
        p.setPen(QPen(Color(l.color), l.width));
        p.drawLine(l.x1, l.y1, l.x2, l.y2);
    }
    p.setBrush(Qt::white);
    for (const showprofile::Circle& c : Picture.circles) {
        p.setPen(QPen(Color(c.color), c.width));
        p.drawEllipse(QPoint(c.cx, c.cy), c.r, c.r);
    }
    // Every text is drawn in the axis colour of the last draw.
    p.setPen(Color(Drawn.axisColor));
    for (const showprofile::Text& t : Picture.texts) {
        p.setFont(t.font == showprofile::FontRole::Tick   ? Font_Tick
                  : t.font == showprofile::FontRole::Time ? Font_Time
                                                          : Font_Title);
        TextOutRotated(p, Q(t.text), t.x, t.y, t.angle, t.align);
    }
}

QByteArray TFrmShowProfile::PictureSvg() const {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(Picture.width, Picture.height));
    svg.setViewBox(QRect(0, 0, Picture.width, Picture.height));
    svg.setTitle(windowTitle());
    QPainter p(&svg);
    p.fillRect(QRect(0, 0, Picture.width, Picture.height), Qt::white);
    PaintOn(p);
    p.end();
    // The buffer holds the SVG once the painter has ended.
    return buffer.data();
}

// The clipboard gets both the SVG and the label's raster, and it takes ownership of the QMimeData.
void TFrmShowProfile::CopyPictureClick() {
    if (!isParametersSet) return;
    auto* mime = new QMimeData;
    mime->setData("image/svg+xml", PictureSvg());
    mime->setImageData(Image1->pixmap().toImage());
    QApplication::clipboard()->setMimeData(mime);
}

void TFrmShowProfile::CopyDataClick() {
    if (!isParametersSet) return;
    // The text comes from the last drawn profile and settings, not from the current fields.
    QApplication::clipboard()->setText(Q(showprofile::DataText(Drawn, Profdata)));
}

void TFrmShowProfile::PickColor(uint32_t& color) {
    const QColor c = QColorDialog::getColor(Color(color), this);
    // A cancelled dialog returns an invalid colour and leaves the colour unchanged. Either way,
    // nothing is redrawn until the next draw.
    if (c.isValid()) color = Rgb(c);
}

void TFrmShowProfile::PickFont(QFont& font) {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, font, this);
    // A cancelled font dialog keeps the old font.
    if (ok) font = f;
}

bool TFrmShowProfile::eventFilter(QObject* watched, QEvent* event) {
    // Resizes redraw only after a first successful draw.
    if (watched == Image1 && event->type() == QEvent::Resize && isParametersSet) DrawCommand();
    return QDialog::eventFilter(watched, event);
}
