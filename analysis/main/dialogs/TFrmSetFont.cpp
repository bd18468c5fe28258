/*
 * Font chooser that edits a chartdlg::TextStyle live. Execute takes a FontBinding and reads its
 * font, and ShowFont fills the lists and the sample while showing_ is raised. Each later size,
 * style, family or colour change runs RebuildSample, which rebuilds sample_, copies it to Font and
 * writes it through the binding at once. After exec, OK leaves Font as the edited sample or as the
 * font handed in, and the binding is dropped. TextOutRotated draws text turned about an anchor
 * point.
 */
#include "analysis/main/dialogs/TFrmSetFont.h"

#include "analysis/main/dialogs/RotatedText.h"
#include "core/Prompt.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char* const kSizes[] = {"8",  "9",  "10", "11", "12", "14", "16", "18",
                              "20", "22", "24", "26", "28", "36", "48", "72"};
// Row positions carry meaning: ShowFont and RebuildSample treat row 0 as regular, 1 as italic and
// 2 as bold.
const char* const kStyles[] = {"標準", "斜体", "太字"};

QListWidget* NewList(QWidget* parent, const char* name) {
    auto* l = new QListWidget(parent);
    l->setObjectName(name);
    return l;
}

QLineEdit* NewEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

} // namespace

TFrmSetFont::TFrmSetFont(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmSetFont");
    setWindowTitle(QStringLiteral("フォント"));
    EditName = NewEdit(this, "EditName");
    ListFont = NewList(this, "ListFont");
    EditSize = NewEdit(this, "EditSize");
    ListSize = NewList(this, "ListSize");
    EditStyle = NewEdit(this, "EditStyle");
    ListStyle = NewList(this, "ListStyle");
    ColorBox = new QComboBox(this);
    ColorBox->setObjectName("ColorBox");
    GroupSample = new QGroupBox(QStringLiteral("サンプル"), this);
    LabelSample = new QLabel(GroupSample);
    LabelSample->setObjectName("LabelSample");
    LabelSample->setMinimumHeight(60);
    auto* sampleLayout = new QVBoxLayout(GroupSample);
    sampleLayout->addWidget(LabelSample);
    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    ButtonOK->setObjectName("ButtonOK");
    ButtonCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    ButtonCancel->setObjectName("ButtonCancel");

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("フォント名"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("サイズ"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("スタイル"), this), 0, 2);
    grid->addWidget(EditName, 1, 0);
    grid->addWidget(EditSize, 1, 1);
    grid->addWidget(EditStyle, 1, 2);
    grid->addWidget(ListFont, 2, 0);
    grid->addWidget(ListSize, 2, 1);
    grid->addWidget(ListStyle, 2, 2);
    grid->setColumnStretch(0, 3);
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(new QLabel(QStringLiteral("色"), this));
    colorRow->addWidget(ColorBox, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    auto* top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(colorRow);
    top->addWidget(GroupSample);
    top->addLayout(buttons);

    for (const char* s : kSizes)
        ListSize->addItem(QString::fromUtf8(s));
    for (const char* s : kStyles)
        ListStyle->addItem(QString::fromUtf8(s));
    // Vertical-writing variants ("@...") are not offered.
    QStringList families = QFontDatabase::families();
    families.removeIf([](const QString& f) { return f.contains(QLatin1Char('@')); });
    ListFont->addItems(families);
    ListFont->sortItems();
    // Each preset is appended through SelectColor, because none matches an entry yet. Every entry
    // keeps its QColor as item data, which SelectColor and RebuildSample read back.
    static const Qt::GlobalColor kColors[] = {Qt::black,     Qt::darkRed,     Qt::darkGreen, Qt::darkYellow,
                                              Qt::darkBlue,  Qt::darkMagenta, Qt::darkCyan,  Qt::gray,
                                              Qt::lightGray, Qt::red,         Qt::green,     Qt::yellow,
                                              Qt::blue,      Qt::magenta,     Qt::cyan,      Qt::white};
    for (Qt::GlobalColor c : kColors)
        SelectColor(QColor(c));

    // Defaults are size "9", regular style, the first family and the first colour. Signals are
    // connected only below, so these settings build no sample.
    showing_ = true;
    ListSize->setCurrentRow(1);
    EditSize->setText(ListSize->currentItem()->text());
    ListStyle->setCurrentRow(0);
    EditStyle->setText(ListStyle->currentItem()->text());
    if (ListFont->count() > 0) ListFont->setCurrentRow(0);
    ColorBox->setCurrentIndex(0);
    showing_ = false;

    connect(ColorBox, &QComboBox::currentIndexChanged, this, &TFrmSetFont::RebuildSample);
    connect(EditSize, &QLineEdit::textChanged, this, &TFrmSetFont::RebuildSample);
    connect(EditStyle, &QLineEdit::textChanged, this, &TFrmSetFont::RebuildSample);
    connect(ListFont, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) {
        EditName->setText(it->text());
        RebuildSample();
    });
    connect(ListSize, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) {
        EditSize->setText(it->text());
        RebuildSample();
    });
    // A style click only sets the edit; the rebuild comes from EditStyle's textChanged. Clicking
    // the style already shown changes no text, so no rebuild happens.
    connect(ListStyle, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* it) { EditStyle->setText(it->text()); });
    // textEdited fires only for typing. It moves the list selection but does not rebuild the
    // sample.
    connect(EditName, &QLineEdit::textEdited, this, &TFrmSetFont::EditNameEdited);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Picks the entry whose colour is exactly equal. Otherwise it appends a swatch named by the
// colour's hex name: for example, #123456 becomes a new entry "#123456" and is selected.
void TFrmSetFont::SelectColor(const QColor& c) {
    for (int i = 0; i < ColorBox->count(); ++i) {
        if (ColorBox->itemData(i).value<QColor>() == c) {
            ColorBox->setCurrentIndex(i);
            return;
        }
    }
    QPixmap swatch(16, 16);
    swatch.fill(c);
    ColorBox->addItem(QIcon(swatch), c.name(), c);
    ColorBox->setCurrentIndex(ColorBox->count() - 1);
}

// Selects the first family in the sorted list that starts with the typed text, matching case. When
// nothing matches, the selection stays as it was.
void TFrmSetFont::EditNameEdited(const QString& text) {
    for (int i = 0; i < ListFont->count(); ++i) {
        if (ListFont->item(i)->text().startsWith(text, Qt::CaseSensitive)) {
            ListFont->setCurrentRow(i);
            return;
        }
    }
}

void TFrmSetFont::ShowFont() {
    showing_ = true;
    sample_ = Font;
    const QString family = Font.font.family();
    // Search order: first the exact family, then the first entry that contains it, then the family
    // that QFontInfo actually resolves to.
    auto select = [this](const QString& name, bool exact) {
        for (int i = 0; i < ListFont->count(); ++i) {
            const QString entry = ListFont->item(i)->text();
            if (exact ? entry == name : entry.contains(name)) {
                ListFont->setCurrentRow(i);
                return true;
            }
        }
        return false;
    };
    // A family that is not installed shows as the face that stands in for
    // it (the metric-compatible substitute that fontconfig chooses).
    if (!select(family, true) && !select(family, false)) select(QFontInfo(Font.font).family(), true);
    if (ListFont->currentItem()) EditName->setText(ListFont->currentItem()->text());
    // A font set in pixels reports pointSize -1, so its resolved point size is rounded instead.
    const int size =
        Font.font.pointSize() > 0 ? Font.font.pointSize() : qRound(QFontInfo(Font.font).pointSizeF());
    EditSize->setText(QString::number(size));
    // A size missing from the list, such as 13, shows in EditSize and leaves the list's selection
    // unchanged.
    const auto sizes = ListSize->findItems(EditSize->text(), Qt::MatchExactly);
    if (!sizes.isEmpty()) ListSize->setCurrentItem(sizes.first());
    // A bold italic font shows as bold.
    ListStyle->setCurrentRow(Font.font.bold() ? 2 : Font.font.italic() ? 1 : 0);
    EditStyle->setText(ListStyle->currentItem()->text());
    // May append a new colour entry when the font's colour is not among those listed.
    SelectColor(Font.color);
    LabelSample->setText(QStringLiteral("abcdefg"));
    QPalette pal = LabelSample->palette();
    pal.setColor(QPalette::WindowText, sample_.color);
    LabelSample->setPalette(pal);
    LabelSample->setFont(sample_.font);
    showing_ = false;
}

// Does nothing while ShowFont is filling the controls, or while the size is empty, not a number or
// not positive (e.g. "abc" or "0"). The family comes from the list's current row, not from
// EditName. Only one style row can be chosen, so the result is italic or bold, never both.
void TFrmSetFont::RebuildSample() {
    if (showing_ || EditSize->text().isEmpty()) return;
    bool ok = false;
    const int size = EditSize->text().trimmed().toInt(&ok);
    if (!ok || size <= 0) return; // nothing until a usable size stands there
    if (ListFont->currentItem()) sample_.font.setFamily(ListFont->currentItem()->text());
    sample_.font.setPointSize(size);
    const int style = ListStyle->currentRow();
    sample_.font.setItalic(style == 1);
    sample_.font.setBold(style == 2);
    sample_.color = ColorBox->currentData().value<QColor>();
    LabelSample->setText(QStringLiteral("abcdefg"));
    LabelSample->setFont(sample_.font);
    QPalette pal = LabelSample->palette();
    pal.setColor(QPalette::WindowText, sample_.color);
    LabelSample->setPalette(pal);
    Font = sample_;
    edited_ = true;
    // Written through at once, so the chart shows each change while the dialog is open.
    if (target_) target_.set(Font);
}

int TFrmSetFont::Execute(const chartdlg::FontBinding& target) {
    target_ = target;
    if (target_) Font = target_.get();
    // handed_ keeps the font as given, so OK without edits can return it unchanged.
    handed_ = Font;
    edited_ = false;
    ShowFont();
    const int result = exec() == QDialog::Accepted ? core::mrOk : core::mrCancel;
    // OK without a change gives back the font as handed (its family too,
    // when it was shown by its substitute).
    if (result == core::mrOk) Font = edited_ ? sample_ : handed_;
    // Dropping the binding stops later control changes, made outside Execute, from reaching the
    // element.
    target_ = {};
    return result;
}

// The anchor shift d is added to Y before the rotation, so it moves the text along the screen's
// vertical axis. The offsets dx and baseline are applied in the rotated frame. For example, with
// text 60 pixels wide, Align 0 gives dx=-30 and puts the baseline one ascent below the anchor, so
// the text's top touches it.
void TextOutRotated(QPainter& Canvas, const QString& Text, int X, int Y, double Angle, int Align) {
    const QFont font = Canvas.font();
    const int pointSize = font.pointSize() > 0 ? font.pointSize() : qRound(QFontInfo(font).pointSizeF());
    const int d = chartdlg::AnchorShift(Align, pointSize);
    const QFontMetrics fm(font);
    const int w = fm.horizontalAdvance(Text);
    double dx = 0;
    double baseline = fm.ascent(); // top at the anchor
    if (Align == 0)
        dx = -w / 2.0;
    else if (Align == 1) {
        dx = -w / 2.0;
        // A baseline one descent above the anchor puts the bottom of the text on the anchor.
        baseline = -fm.descent();
    } else if (Align == 2)
        dx = -w;

    // save and restore keep the painter's transform, brush and background mode as they were.
    Canvas.save();
    Canvas.setBrush(Qt::NoBrush);
    Canvas.setBackgroundMode(Qt::TransparentMode);
    Canvas.translate(X, Y + d);
    // Tenths of a degree counter-clockwise; Qt turns clockwise on screen.
    Canvas.rotate(-chartdlg::EscapementOf(Angle) / 10.0);
    Canvas.drawText(QPointF(dx, baseline), Text);
    Canvas.restore();
}
