/*
 * Lets the user move a chart's channels between a left-axis list, a right-axis list and a hidden
 * list, and edit each channel's line and marker look with a live preview. TAssignList handles
 * drags between lists on the receiving side: DropFrom rebuilds both lists from their texts through
 * chartdlg::MoveEntries. The dialog edits working copies of the series properties, reached through
 * Entry. LoadedData fills these copies from Channels, and the control handlers change Entry(ich)
 * and redraw the preview. On OK, membership of each list sets every listed entry's axis and Active
 * flag, optionally recomputes the axis titles, and copies all entries back into Channels.
 */
#include "analysis/main/dialogs/TFrmItemAssign.h"

#include "analysis/main/Channels.h"
#include "analysis/main/dialogs/ItemAssignLogic.h"
#include "analysis/main/dialogs/QtLooks.h"
#include "core/Prompt.h"
#include "core/TimeUnits.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <cmath>

using velmora::TPenStyle;
using velmora::TSeriesPointerStyle;
using velmora::TVertAxis;

namespace {

// Marker choice item -> marker style.
const TSeriesPointerStyle kMarkerOfItem[6] = {TSeriesPointerStyle::Nothing,   TSeriesPointerStyle::Circle,
                                              TSeriesPointerStyle::Rectangle, TSeriesPointerStyle::Triangle,
                                              TSeriesPointerStyle::Diamond,   TSeriesPointerStyle::Cross};
// Line choice item -> pen style.
const TPenStyle kStyleOfItem[4] = {TPenStyle::Clear, TPenStyle::Solid, TPenStyle::Dash, TPenStyle::Dot};

// Returns the item texts in the list's current display order; for a TAssignList, which sorts, that
// is sorted order.
std::vector<std::string> Texts(const QListWidget* l) {
    std::vector<std::string> v;
    for (int i = 0; i < l->count(); ++i)
        v.push_back(l->item(i)->text().toStdString());
    return v;
}

// Clearing also drops any selection, and a sorting list re-sorts the added texts, so the order of
// the vector does not survive.
void Fill(QListWidget* l, const std::vector<std::string>& texts) {
    l->clear();
    for (const std::string& t : texts)
        l->addItem(QString::fromStdString(t));
}

QSpinBox* NewSpin(QWidget* parent, const char* name, int min, int max) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(min, max);
    return s;
}

// Auto-default is off, so pressing Enter in a field such as the title edit does not click
// whichever button last had focus.
QPushButton* NewButton(const QString& text, QWidget* parent, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace

// ------------------------------------------------------------------ lists

TAssignList::TAssignList(QWidget* parent) : QListWidget(parent) {
    // Sorting keeps each list ordered by entry text after every refill, and extended selection
    // lets several entries be dragged at once.
    setSortingEnabled(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

// Only drags that start in a TAssignList are accepted; drags from any other widget or application
// are refused.
void TAssignList::dragEnterEvent(QDragEnterEvent* e) {
    if (qobject_cast<TAssignList*>(e->source()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TAssignList::dragMoveEvent(QDragMoveEvent* e) {
    if (qobject_cast<TAssignList*>(e->source()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TAssignList::dropEvent(QDropEvent* e) {
    auto* source = qobject_cast<TAssignList*>(e->source());
    if (!source) {
        e->ignore();
        return;
    }
    // Both lists are rebuilt from their texts, so the dropped items are recreated rather than
    // moved as objects.
    DropFrom(source);
    // The move is done here; the source must not remove anything itself.
    e->setDropAction(Qt::CopyAction);
    e->accept();
}

// Collects the selected source indices in ascending order and hands both text vectors to
// chartdlg::MoveEntries, then refills both lists from the results.
void TAssignList::DropFrom(TAssignList* source) {
    // A drop onto the list it came from changes nothing, so entries cannot be reordered within one
    // list; sorting would undo that anyway.
    if (!source || source == this) return;
    std::vector<std::string> from = Texts(source), to = Texts(this);
    std::vector<int> selected;
    for (int i = 0; i < source->count(); ++i)
        if (source->item(i)->isSelected()) selected.push_back(i);
    chartdlg::MoveEntries(from, to, selected);
    Fill(source, from);
    Fill(this, to);
}

// ------------------------------------------------------------------ dialog

TFrmItemAssign::TFrmItemAssign(velmora::ChannelList& channels, QCustomPlot* chart, QWidget* parent)
    : QDialog(parent), Channels(&channels), Chart(chart),
      SeriesProp(std::make_unique<velmora::TSeriesPropTable>()) {
    setObjectName("FrmItemAssign");
    setWindowTitle(QStringLiteral("項目の設定"));

    ListLeft = new TAssignList(this);
    ListLeft->setObjectName("ListLeft");
    ListRight = new TAssignList(this);
    ListRight->setObjectName("ListRight");
    ListHidden = new TAssignList(this);
    ListHidden->setObjectName("ListHidden");

    GroupLook = new QGroupBox(this);
    GroupLook->setObjectName("GroupLook");
    EditTitle = new QLineEdit(GroupLook);
    EditTitle->setObjectName("EditTitle");
    ComboLine = new QComboBox(GroupLook);
    ComboLine->setObjectName("ComboLine");
    ComboLine->addItems(
        {QStringLiteral("なし"), QStringLiteral("実線"), QStringLiteral("破線"), QStringLiteral("点線")});
    SpinWidth = NewSpin(GroupLook, "SpinWidth", 1, 100);
    ButtonLineColor = NewButton(QStringLiteral("線の色"), GroupLook, "ButtonLineColor");
    ComboMarker = new QComboBox(GroupLook);
    ComboMarker->setObjectName("ComboMarker");
    SpinMarkerSize = NewSpin(GroupLook, "SpinMarkerSize", 1, 100);
    SpinOutlineWidth = NewSpin(GroupLook, "SpinOutlineWidth", 1, 10);
    ButtonFillColor = NewButton(QStringLiteral("内部色"), GroupLook, "ButtonFillColor");
    ButtonOutlineColor = NewButton(QStringLiteral("輪郭線の色"), GroupLook, "ButtonOutlineColor");
    Preview = new QLabel(GroupLook);
    Preview->setObjectName("Preview");
    // DrawPreview paints at this size, and markers reach PointerSize pixels from the centre, so
    // sizes above 15 are cut off at the top and bottom.
    Preview->setFixedSize(120, 30);
    auto* lookForm = new QFormLayout(GroupLook);
    lookForm->addRow(QStringLiteral("タイトル："), EditTitle);
    lookForm->addRow(QStringLiteral("線種："), ComboLine);
    lookForm->addRow(QStringLiteral("線の幅："), SpinWidth);
    lookForm->addRow(ButtonLineColor);
    lookForm->addRow(QStringLiteral("記号："), ComboMarker);
    lookForm->addRow(QStringLiteral("記号の大きさ："), SpinMarkerSize);
    lookForm->addRow(QStringLiteral("輪郭線の幅："), SpinOutlineWidth);
    auto* colors = new QHBoxLayout;
    colors->addWidget(ButtonFillColor);
    colors->addWidget(ButtonOutlineColor);
    lookForm->addRow(colors);
    lookForm->addRow(Preview);

    CheckOptimize = new QCheckBox(QStringLiteral("縦軸タイトルの最適化"), this);
    CheckOptimize->setObjectName("CheckOptimize");
    CheckOptimize->setChecked(true);
    ButtonOK = NewButton(QStringLiteral("OK"), this, "ButtonOK");
    ButtonCancel = NewButton(QStringLiteral("キャンセル"), this, "ButtonCancel");
    ButtonHelp = NewButton(QStringLiteral("ヘルプ"), this, "ButtonHelp");

    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("左軸"), this), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("右軸"), this), 0, 1);
    lists->addWidget(new QLabel(QStringLiteral("非表示"), this), 0, 2);
    lists->addWidget(ListLeft, 1, 0);
    lists->addWidget(ListRight, 1, 1);
    lists->addWidget(ListHidden, 1, 2);
    lists->addWidget(GroupLook, 0, 3, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CheckOptimize);
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    buttons->addWidget(ButtonHelp);
    auto* top = new QVBoxLayout(this);
    top->addLayout(lists);
    top->addLayout(buttons);

    // Clicking an entry in any of the three lists makes its channel the one being edited.
    for (TAssignList* l : {ListLeft, ListRight, ListHidden})
        connect(l, &QListWidget::itemClicked, this, [this, l](QListWidgetItem* it) { ListClicked(l, it); });
    // While loading_ is set, handlers write nothing back; otherwise ShowLook's control updates
    // would change the entry. For example, a style other than the four choices shows as the Solid
    // item and would be stored as Solid. An index of -1 comes from a cleared combo.
    connect(ComboLine, &QComboBox::currentIndexChanged, this, [this](int item) {
        if (loading_ || item < 0) return;
        Entry(ich).Style = kStyleOfItem[item];
        DrawPreview();
    });
    connect(SpinWidth, &QSpinBox::valueChanged, this, [this](int v) {
        if (loading_) return;
        Entry(ich).Width = v;
        DrawPreview();
    });
    // Nothing changes when no colour picker is set or the pick is cancelled. Without a marker, an
    // existing outline pen takes the line colour too.
    connect(ButtonLineColor, &QPushButton::clicked, this, [this] {
        velmora::TSeriesProperty& e = Entry(ich);
        QColor c = ToQColor(e.Color);
        if (!PickColor || !PickColor(c, this)) return;
        e.Color = FromQColor(c);
        if (e.PointerStyle == TSeriesPointerStyle::Nothing && e.PointerPen) e.PointerPen->Color = e.Color;
        DrawPreview();
    });
    // The index is limited to the six-entry marker table, so extra combo items are ignored.
    connect(ComboMarker, &QComboBox::currentIndexChanged, this, [this](int item) {
        if (loading_ || item < 0 || item > 5) return;
        Entry(ich).PointerStyle = kMarkerOfItem[item];
        DrawPreview();
    });
    connect(SpinMarkerSize, &QSpinBox::valueChanged, this, [this](int v) {
        if (loading_) return;
        Entry(ich).PointerSize = v;
        DrawPreview();
    });
    // The outline pen and fill brush are shared pointers created on first edit, so an entry
    // without them gains them only when the user sets them.
    connect(SpinOutlineWidth, &QSpinBox::valueChanged, this, [this](int v) {
        if (loading_) return;
        velmora::TSeriesProperty& e = Entry(ich);
        if (!e.PointerPen) e.PointerPen = std::make_shared<velmora::TPen>();
        e.PointerPen->Width = v;
        DrawPreview();
    });
    connect(ButtonFillColor, &QPushButton::clicked, this, [this] {
        velmora::TSeriesProperty& e = Entry(ich);
        if (!e.PointerBrush) e.PointerBrush = std::make_shared<velmora::TBrush>();
        QColor c = ToQColor(e.PointerBrush->Color);
        if (!PickColor || !PickColor(c, this)) return;
        e.PointerBrush->Color = FromQColor(c);
        DrawPreview();
    });
    connect(ButtonOutlineColor, &QPushButton::clicked, this, [this] {
        velmora::TSeriesProperty& e = Entry(ich);
        if (!e.PointerPen) e.PointerPen = std::make_shared<velmora::TPen>();
        QColor c = ToQColor(e.PointerPen->Color);
        if (!PickColor || !PickColor(c, this)) return;
        e.PointerPen->Color = FromQColor(c);
        DrawPreview();
    });
    // The title is also stored by ShowLook when switching channels and by ButtonOKClick, so text
    // typed without finishing the edit is kept.
    connect(EditTitle, &QLineEdit::editingFinished, this, [this] {
        if (!loading_) StoreTitle();
    });
    connect(ButtonOK, &QPushButton::clicked, this, &TFrmItemAssign::ButtonOKClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonHelp, &QPushButton::clicked, this, [this] {
        if (OnHelp) OnHelp("SetItems");
    });
}

// Defaults are written before Channels seeds the looks, so SeedLooks starts from a filled table.
void TFrmItemAssign::Initial() {
    InitialControls();
    if (Channels) Channels->SeedLooks(*SeriesProp);
}

// loading_ covers the refill of the marker combo, whose index changes would otherwise write into
// Entry(ich).
void TFrmItemAssign::InitialControls() {
    velmora::SetDefaultSeriesProps(*SeriesProp);
    loading_ = true;
    ComboMarker->clear();
    for (const char* t : velmora::MarkerChoiceTexts)
        ComboMarker->addItem(QString::fromUtf8(t));
    ComboMarker->setCurrentIndex(0);
    SpinMarkerSize->setValue(velmora::DefaultMarkerSize);
    loading_ = false;
}

// Loads every channel's look into the working table, lists each channel by state and axis, and
// runs the dialog modally on channel k. It returns mrCancel at once when no channel list is set.
// An active entry whose axis is neither Left nor Right appears in no list but is still copied back
// on OK.
int TFrmItemAssign::LoadedData(int k) {
    if (!Channels) return core::mrCancel;
    // The first call runs Initial if it has not run yet, since the marker combo is empty until
    // then.
    if (ComboMarker->count() == 0) Initial();
    ListLeft->clear();
    ListRight->clear();
    ListHidden->clear();
    // Resetting ich_pre stops the first ShowLook from writing the title edit's leftover text into
    // an entry.
    ich_pre = -1;
    // Bounding by the vector's size keeps Channel[i] in range even if NumberOfChannel is larger.
    const int n = std::min(Channels->NumberOfChannel, static_cast<int>(Channels->Channel.size()));
    for (int i = 0; i < n; ++i) {
        velmora::TSeriesProperty& e = Entry(i);
        e = Channels->Channel[static_cast<std::size_t>(i)].Line;
        const QString text = QString::fromStdString(chartdlg::EntryText(i, e.Title));
        if (!e.Active)
            ListHidden->addItem(text);
        else if (e.VertAxis == TVertAxis::Left)
            ListLeft->addItem(text);
        else if (e.VertAxis == TVertAxis::Right)
            ListRight->addItem(text);
    }
    // k is brought into 0..n-1, so k = 7 with n = 4 gives channel 3; with no channels it gives 0.
    ich = std::clamp(k, 0, std::max(0, n - 1));
    ShowLook(ich);
    return exec() == QDialog::Accepted ? core::mrOk : core::mrCancel;
}

// Fills every look control from entry k with handlers muted, then redraws the preview.
void TFrmItemAssign::ShowLook(int k) {
    loading_ = true;
    GroupLook->setTitle(QString::fromStdString(chartdlg::EntryText(k, "").substr(0, 6)));
    // The edit still holds the title of the channel shown before, which ListClicked has already
    // replaced in ich; it is saved into that entry before being overwritten.
    if (ich_pre >= 0) Entry(ich_pre).Title = EditTitle->text().toStdString();
    const velmora::TSeriesProperty& e = Entry(k);
    EditTitle->setText(QString::fromStdString(e.Title));
    ich_pre = k;
    // Any style other than Dash, Dot or Clear shows as the Solid item.
    switch (e.Style) {
    case TPenStyle::Dash:
        ComboLine->setCurrentIndex(2);
        break;
    case TPenStyle::Dot:
        ComboLine->setCurrentIndex(3);
        break;
    case TPenStyle::Clear:
        ComboLine->setCurrentIndex(0);
        break;
    default:
        ComboLine->setCurrentIndex(1);
        break;
    }
    SpinWidth->setValue(e.Width);
    // If no table entry matches, the combo keeps the previous channel's choice.
    for (int item = 0; item < 6; ++item)
        if (kMarkerOfItem[item] == e.PointerStyle) ComboMarker->setCurrentIndex(item);
    SpinMarkerSize->setValue(e.PointerSize);
    // Without an outline pen the spin box keeps the previous channel's width.
    if (e.PointerPen) SpinOutlineWidth->setValue(e.PointerPen->Width);
    loading_ = false;
    DrawPreview();
}

// Draws the line style across the middle of the preview and the marker centred on it, with s as
// the distance from centre to edge.
void TFrmItemAssign::DrawPreview() {
    const velmora::TSeriesProperty& e = Entry(ich);
    const int W = Preview->width(), H = Preview->height();
    QPixmap pix(W, H);
    pix.fill(Qt::white);
    QPainter p(&pix);
    if (e.Style != TPenStyle::Clear) {
        p.setPen(QPen(ToQColor(e.Color), e.Width, ToQtPen(e.Style)));
        p.drawLine(0, H / 2, W, H / 2);
    }
    const int cx = W / 2, cy = H / 2, s = e.PointerSize;
    // An entry without a pen draws a black outline of width 1; without a brush the marker is
    // filled white.
    p.setPen(QPen(e.PointerPen ? ToQColor(e.PointerPen->Color) : QColor(Qt::black),
                  e.PointerPen ? e.PointerPen->Width : 1));
    p.setBrush(e.PointerBrush ? ToQColor(e.PointerBrush->Color) : QColor(Qt::white));
    switch (e.PointerStyle) {
    case TSeriesPointerStyle::Rectangle:
        p.drawRect(QRect(QPoint(cx - s, cy - s), QPoint(cx + s, cy + s)));
        break;
    case TSeriesPointerStyle::Circle:
        p.drawEllipse(QRect(QPoint(cx - s, cy - s), QPoint(cx + s, cy + s)));
        break;
    case TSeriesPointerStyle::Triangle: {
        // The base sits r = s·√3/3 below the centre and the apex q = 2s·√3/3 above it, so the
        // centre is the centroid of a triangle with side 2s. For s = 6: r = 3, q = 7.
        const int r = core::RoundToInteger(s * std::sqrt(3.0L) / 3);
        const int q = core::RoundToInteger(2 * s * std::sqrt(3.0L) / 3);
        const QPoint pts[3] = {{cx - s, cy + r}, {cx + s, cy + r}, {cx, cy - q}};
        p.drawPolygon(pts, 3);
        break;
    }
    case TSeriesPointerStyle::Cross:
        p.drawLine(cx - s, cy, cx + s, cy);
        p.drawLine(cx, cy - s, cx, cy + s);
        break;
    case TSeriesPointerStyle::Diamond: {
        const QPoint pts[4] = {{cx - s, cy}, {cx, cy + s}, {cx + s, cy}, {cx, cy - s}};
        p.drawPolygon(pts, 4);
        break;
    }
    default:
        break;
    }
    p.end();
    Preview->setPixmap(pix);
}

// Stores the edited title in the current entry and rewrites the first list item whose text parses
// to that channel; it stops at that item.
void TFrmItemAssign::StoreTitle() {
    const std::string title = EditTitle->text().toStdString();
    Entry(ich).Title = title;
    // The entry is renamed in whichever list holds it now.
    for (TAssignList* l : {ListLeft, ListRight, ListHidden}) {
        for (int i = 0; i < l->count(); ++i) {
            const std::string text = l->item(i)->text().toStdString();
            if (chartdlg::ChannelOfEntry(text) == ich) {
                l->item(i)->setText(QString::fromStdString(chartdlg::RenamedEntry(text, title)));
                return;
            }
        }
    }
}

// Items whose text yields no channel number are ignored.
void TFrmItemAssign::ListClicked(TAssignList* list, QListWidgetItem* item) {
    const int c = chartdlg::ChannelOfEntry(item->text().toStdString());
    if (c < 0) return;
    ich = c;
    ShowLook(c);
    // Deselects the current item of the other two lists; other selected items there stay selected.
    for (TAssignList* other : {ListLeft, ListRight, ListHidden}) {
        if (other == list || other->count() == 0 || other->currentRow() < 0) continue;
        if (QListWidgetItem* cur = other->item(other->currentRow())) cur->setSelected(false);
    }
}

// The pending title is stored first so it is included in the axis titles and in the copied
// entries.
void TFrmItemAssign::ButtonOKClick() {
    StoreTitle();
    hide();
    const TVectorAxisInfo vectors = VectorInfo ? VectorInfo() : TVectorAxisInfo{};
    // Every listed entry becomes active on this side, and its channel's scale and title are
    // gathered for the axis-title rule. Entries with out-of-range channel numbers are skipped.
    auto sideEntries = [&](TAssignList* list, TVertAxis axis) {
        std::vector<chartdlg::AxisEntry> entries;
        for (int i = 0; i < list->count(); ++i) {
            const int c = chartdlg::ChannelOfEntry(list->item(i)->text().toStdString());
            if (c < 0 || c >= Channels->NumberOfChannel) continue;
            Entry(c).VertAxis = axis;
            Entry(c).Active = true;
            entries.push_back({Channels->Channel[static_cast<std::size_t>(c)].Scale, Entry(c).Title});
        }
        return entries;
    };
    // Used only for a side with no channels: if a vector is shown on that axis, its name and the
    // unit of its north channel (empty when that index is out of range) stand in for the title.
    auto fallback = [&](TVertAxis axis) -> std::optional<chartdlg::AxisEntry> {
        if (!vectors.shown || vectors.VectorAxis != axis) return std::nullopt;
        const int n = vectors.ich_Vnorth;
        const std::string unit = n >= 0 && n < Channels->NumberOfChannel
                                     ? Channels->Channel[static_cast<std::size_t>(n)].Scale
                                     : "";
        return chartdlg::AxisEntry{unit, vectors.NameOfVector};
    };
    const auto left = sideEntries(ListLeft, TVertAxis::Left);
    const auto right = sideEntries(ListRight, TVertAxis::Right);
    // When the box is unchecked, the stored and shown axis titles are left as they were.
    if (CheckOptimize->isChecked()) {
        const auto leftFallback = left.empty() ? fallback(TVertAxis::Left) : std::nullopt;
        const auto rightFallback = right.empty() ? fallback(TVertAxis::Right) : std::nullopt;
        const chartdlg::AxisCaption l = chartdlg::AxisTitleRule(left, leftFallback);
        const chartdlg::AxisCaption r = chartdlg::AxisTitleRule(right, rightFallback);
        Channels->LeftTitle = l.caption;
        Channels->LeftUnit = l.unit;
        Channels->RightTitle = r.caption;
        Channels->RightUnit = r.unit;
        if (Chart) {
            Chart->yAxis->setLabel(QString::fromStdString(l.caption));
            Chart->yAxis2->setLabel(QString::fromStdString(r.caption));
            // The right axis is shown when only the vector supplies its title.
            if (rightFallback) Chart->yAxis2->setVisible(true);
        }
    }
    // Hidden entries are marked inactive after the side lists are processed.
    for (int i = 0; i < ListHidden->count(); ++i) {
        const int c = chartdlg::ChannelOfEntry(ListHidden->item(i)->text().toStdString());
        if (c >= 0 && c < Channels->NumberOfChannel) Entry(c).Active = false;
    }
    // Every working entry is copied back, including those for channels in no list.
    for (int i = 0; i < Channels->NumberOfChannel; ++i)
        Channels->Channel[static_cast<std::size_t>(i)].Line = Entry(i);
    QApplication::processEvents();
    accept();
}
