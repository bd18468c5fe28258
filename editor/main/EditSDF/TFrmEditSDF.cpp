/*
 * Builds the SDF editor's modal dialog with its drag-and-drop channel lists, and runs one file
 * through it at a time. EditFile loads the header into the shared SDFdata and fills both pages'
 * lists, carrying a selection over when the channels match. It then sizes the range bars and
 * blocks in exec(). Bars and number boxes stay in step through ScrollBarChange and NumberChange.
 * OK gathers the widgets into a TEditRequest, checks it, asks before any overwrite and hands it to
 * editsdf::WriteEditedFile, closing with mrOk only when that returns true.
 */
#include "editor/main/EditSDF/TFrmEditSDF.h"

#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/OverwriteQuestion.h"
#include "core/ui/FormKit.h"
#include "platform/GuiGuard.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <filesystem>

namespace {

using coreui::Q;
using coreui::S;

// Two paths count as one file when their text matches or when the filesystem resolves them to the
// same file, such as a symlink and its target. If the check fails, for example because a path does
// not exist, the error code is set and the paths count as different instead of an exception being
// thrown.
bool SamePath(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

} // namespace

// ExtendedSelection lets several channels be dragged at once. The default CopyAction keeps Qt's
// view from deleting the dragged rows itself, since DropFrom rebuilds both lists.
TEditListBox::TEditListBox(bool acceptsOwnDrops, QWidget* parent)
    : QListWidget(parent), acceptsOwnDrops_(acceptsOwnDrops) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
}

// Texts in row order, the same order DropEntries and the request use.
std::vector<std::string> TEditListBox::Entries() const {
    std::vector<std::string> e;
    for (int i = 0; i < count(); ++i)
        e.push_back(S(item(i)->text()));
    return e;
}

// Replaces the whole content, so any selection is lost.
void TEditListBox::SetEntries(const std::vector<std::string>& entries) {
    clear();
    for (const auto& e : entries)
        addItem(Q(e));
}

// Only a TEditListBox can be a source, and the list itself only when built with acceptsOwnDrops. A
// drag from any other widget has a null cast and is refused.
bool TEditListBox::Accepts(QObject* source) const {
    auto* list = qobject_cast<TEditListBox*>(source);
    return list && (list != this || acceptsOwnDrops_);
}

// Moves the source's selected rows to the end of this list in list order. The tests show picks
// {2,0} on a,b,c,d giving b,d,a,c. Across two lists both vectors are rewritten, so the source
// loses the entries it gave.
void TEditListBox::DropFrom(TEditListBox* source) {
    if (!Accepts(source)) return;
    std::vector<int> picked;
    for (int i = 0; i < source->count(); ++i)
        if (source->item(i)->isSelected()) picked.push_back(i);
    std::vector<std::string> from = source->Entries();
    // Reordering inside one list: the same vector is both source and target, and only this list is
    // rebuilt.
    if (source == this) {
        editsdf::DropEntries(from, picked, from);
        SetEntries(from);
        return;
    }
    std::vector<std::string> to = Entries();
    editsdf::DropEntries(from, picked, to);
    source->SetEntries(from);
    SetEntries(to);
}

// Enter and move use the same Accepts check, so the cursor already shows a refusal over a list
// that would ignore the drop.
void TEditListBox::dragEnterEvent(QDragEnterEvent* e) {
    if (Accepts(e->source()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TEditListBox::dragMoveEvent(QDragMoveEvent* e) {
    if (Accepts(e->source()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TEditListBox::dropEvent(QDropEvent* e) {
    // Null for a drag that did not start in one of these lists; Accepts refuses it.
    auto* source = qobject_cast<TEditListBox*>(e->source());
    if (!Accepts(source)) {
        e->ignore();
        return;
    }
    DropFrom(source);
    // The lists are rebuilt here: the view must not move or remove items itself.
    e->setDropAction(Qt::CopyAction);
    e->accept();
}

// Lays out, top to bottom, the memo, the two list pages, the range group, the step boxes, the
// output row, the buttons and the status bar. Nothing is filled until EditFile.
TFrmEditSDF::TFrmEditSDF(core::SDFdata& sdf, QWidget* parent) : QDialog(parent), sdf_(sdf) {
    setObjectName("FrmEditSDF");
    setWindowTitle(QStringLiteral("SDFファイルの編集"));
    auto* layout = new QVBoxLayout(this);

    layout->addWidget(new QLabel(QStringLiteral("メモ："), this));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setFixedHeight(60);
    layout->addWidget(Memo1);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    // Each page pairs a selected list, which always accepts its own drops so it can be reordered,
    // with an unselected list whose own-drop setting is passed in. On the interval page that
    // setting is false, on the burst page true.
    auto page = [&](const QString& caption, const char* name, TEditListBox*& selected,
                    TEditListBox*& unselected, bool unselectedTakesOwn, const char* selName,
                    const char* unselName) {
        auto* w = new QWidget(PageControl1);
        w->setObjectName(name);
        auto* g = new QGridLayout(w);
        g->addWidget(new QLabel(QStringLiteral("抽出チャンネル："), w), 0, 0);
        g->addWidget(new QLabel(QStringLiteral("非抽出チャンネル："), w), 0, 1);
        selected = new TEditListBox(true, w);
        selected->setObjectName(selName);
        unselected = new TEditListBox(unselectedTakesOwn, w);
        unselected->setObjectName(unselName);
        g->addWidget(selected, 1, 0);
        g->addWidget(unselected, 1, 1);
        PageControl1->addTab(w, caption);
        return w;
    };
    TabSheetIntervalItems = page(QStringLiteral("インターバル計測項目の選択"), "TabSheetIntervalItems",
                                 ListBoxSelectedIntervalItems, ListBoxUnselectedIntervalItems, false,
                                 "ListBoxSelectedIntervalItems", "ListBoxUnselectedIntervalItems");
    TabSheetBurstItems =
        page(QStringLiteral("バースト計測項目の選択"), "TabSheetBurstItems", ListBoxSelectedBurstItems,
             ListBoxUnselectedBurstItems, true, "ListBoxSelectedBurstItems", "ListBoxUnselectedBurstItems");
    layout->addWidget(PageControl1);

    auto* range = new QGroupBox(QStringLiteral("抽出データ範囲"), this);
    auto* rg = new QGridLayout(range);
    // Each range row holds an editable number, the bar, and a read-only time that shows where the
    // bar's position falls.
    auto row = [&](int r, const QString& caption, QScrollBar*& bar, QLineEdit*& time, QLineEdit*& number,
                   const char* barName, const char* timeName, const char* numberName) {
        bar = new QScrollBar(Qt::Horizontal, range);
        bar->setObjectName(barName);
        time = new QLineEdit(range);
        time->setObjectName(timeName);
        time->setReadOnly(true);
        number = new QLineEdit(range);
        number->setObjectName(numberName);
        rg->addWidget(new QLabel(caption, range), r, 0);
        rg->addWidget(number, r, 1);
        rg->addWidget(bar, r, 2);
        rg->addWidget(time, r, 3);
    };
    row(0, QStringLiteral("最初："), ScrollBarFirstTime, EditFirstTime, EditFirstNumber, "ScrollBarFirstTime",
        "EditFirstTime", "EditFirstNumber");
    row(1, QStringLiteral("最後："), ScrollBarLastTime, EditLastTime, EditLastNumber, "ScrollBarLastTime",
        "EditLastTime", "EditLastNumber");
    layout->addWidget(range);

    auto* steps = new QGridLayout;
    EditIntervalDataStep = new QSpinBox(this);
    EditIntervalDataStep->setObjectName("EditIntervalDataStep");
    EditBurstDataStep = new QSpinBox(this);
    EditBurstDataStep->setObjectName("EditBurstDataStep");
    // Only 1 can be chosen until FormShow sets the maxima from the loaded file.
    for (QSpinBox* s : {EditIntervalDataStep, EditBurstDataStep}) {
        s->setRange(1, 1);
        s->setValue(1);
    }
    steps->addWidget(new QLabel(QStringLiteral("インターバル記録データの読込みステップ数："), this), 0, 0);
    steps->addWidget(EditIntervalDataStep, 0, 1);
    steps->addWidget(new QLabel(QStringLiteral("バースト記録データの読込みステップ数："), this), 1, 0);
    steps->addWidget(EditBurstDataStep, 1, 1);
    layout->addLayout(steps);

    auto* out = new QHBoxLayout;
    out->addWidget(new QLabel(QStringLiteral("出力ファイル："), this));
    EditOutputFL = new QLineEdit(this);
    EditOutputFL->setObjectName("EditOutputFL");
    out->addWidget(EditOutputFL);
    Button2 = new QPushButton(QStringLiteral("参照"), this);
    Button2->setObjectName("Button2");
    out->addWidget(Button2);
    layout->addLayout(out);

    auto* buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("ヘルプ"), this);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn3 = new QPushButton(QStringLiteral("次ファイルへスキップ"), this);
    BitBtn3->setObjectName("BitBtn3");
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn3);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons);

    StatusBar1 = new QStatusBar(this);
    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel1->setFixedWidth(200);
    StatusPanel2 = new QLabel(StatusBar1);
    StatusBar1->addWidget(StatusPanel1);
    StatusBar1->addWidget(StatusPanel2, 1);
    layout->addWidget(StatusBar1);

    connect(BitBtn1, &QPushButton::clicked, this, &TFrmEditSDF::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrmEditSDF::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFrmEditSDF::BitBtn3Click);
    connect(Button2, &QPushButton::clicked, this, &TFrmEditSDF::Button2Click);
    // Bars update their number and time on every change. Typed numbers reach the bars only through
    // textEdited, which Qt emits for user edits and not for setText, so ScrollBarChange writing
    // the number does not feed back into NumberChange.
    connect(ScrollBarFirstTime, &QScrollBar::valueChanged, this,
            [this] { ScrollBarChange(ScrollBarFirstTime, EditFirstNumber, EditFirstTime); });
    connect(ScrollBarLastTime, &QScrollBar::valueChanged, this,
            [this] { ScrollBarChange(ScrollBarLastTime, EditLastNumber, EditLastTime); });
    connect(EditFirstNumber, &QLineEdit::textEdited, this,
            [this] { NumberChange(EditFirstNumber, ScrollBarFirstTime); });
    connect(EditLastNumber, &QLineEdit::textEdited, this,
            [this] { NumberChange(EditLastNumber, ScrollBarLastTime); });
    // Both bars start empty; EditFile resizes them whenever a file's position count gives another
    // maximum.
    ScrollBarFirstTime->setRange(0, 0);
    ScrollBarLastTime->setRange(0, 0);
}

int TFrmEditSDF::EditFile(const std::string& FL) {
    std::string name = core::ExtractFileName(FL);
    // In a batch the name gains its place, e.g. FileID 2 of 5 shows "a.sdf(2/5)".
    if (NumOfFiles > 1) name += "(" + std::to_string(FileID) + "/" + std::to_string(NumOfFiles) + ")";
    StatusPanel1->setText(Q(core::ExtractFileDir(FL)));
    StatusPanel2->setText(Q(name));

    OriginalFile = FL;
    // An unreadable header has been reported by the reader: this file is skipped.
    bool loaded = false;
    // A load can fail by returning false or by throwing. A thrown error is shown with the file
    // named, and both cases return mrIgnore, so the batch moves on without showing the dialog.
    try {
        loaded = sdf_.ExecLoadHeader(FL);
    } catch (const std::exception& e) {
        sdf_.Prompt().MessageDlg(core::NamingFile(e.what(), FL), core::MsgType::Error, core::Buttons::Ok);
    }
    if (!loaded) return core::mrIgnore;
    // A file cut short is skipped as it is opened: its bursts cannot be
    // written out whole.
    if (sdf_.isFileKind == core::flkdSDF)
        if (const std::string cut = core::CutShortSDFMessage(sdf_, FL); !cut.empty()) {
            sdf_.Prompt().MessageDlg(cut + "\n" + editsdf::kMsgCutShortSkipped, core::MsgType::Error,
                                     core::Buttons::Ok);
            return core::mrIgnore;
        }
    // Set only after the header and the cut-short check have passed.
    sdf_.SDFfile = FL;
    Memo1->setPlainText(Q(sdf_.Comment));
    EditOutputFL->setText(Q(FL));
    // Cursor at the end so the file name and extension stay visible in a narrow box.
    EditOutputFL->setCursorPosition(EditOutputFL->text().size());

    // When CarryOver finds the new file's entries match the lists' current contents, it returns
    // true and the user's split stays as it is. Otherwise, as the tests show, it returns false
    // with every entry selected. Both lists are then rebuilt and the first selected row is made
    // current.
    auto lists = [](TEditListBox* selected, TEditListBox* unselected,
                    const std::vector<std::string>& entries) {
        editsdf::TChannelLists l{selected->Entries(), unselected->Entries()};
        if (editsdf::CarryOver(l, entries)) return;
        selected->SetEntries(l.Selected);
        unselected->SetEntries(l.Unselected);
        if (selected->count() > 0) selected->setCurrentRow(0);
    };
    lists(ListBoxSelectedIntervalItems, ListBoxUnselectedIntervalItems, editsdf::IntervalEntries(sdf_));
    lists(ListBoxSelectedBurstItems, ListBoxUnselectedBurstItems, editsdf::BurstEntries(sdf_));

    // The bars are reset only when the maximum changes, so a file with the same count keeps the
    // previous first and last positions through a batch. For example, 24 bursts give 0..23 with
    // positions 0 and 23, and a count of 0 still gives a maximum of 0.
    range_ = editsdf::RangeOf(sdf_);
    const int max = std::max(0, range_.Count - 1);
    if (ScrollBarFirstTime->maximum() != max || ScrollBarLastTime->maximum() != max) {
        ScrollBarFirstTime->setRange(0, max);
        ScrollBarLastTime->setRange(0, max);
        ScrollBarFirstTime->setValue(0);
        ScrollBarLastTime->setValue(max);
    }
    // Called directly because setValue emits valueChanged only on a change, and the times must
    // follow the new file even at unchanged positions.
    ScrollBarChange(ScrollBarFirstTime, EditFirstNumber, EditFirstTime);
    ScrollBarChange(ScrollBarLastTime, EditLastNumber, EditLastTime);

    FormShow();
    // Any other result, such as closing the window, is reported as mrCancel.
    const int r = exec();
    if (r == core::mrOk || r == core::mrIgnore) return r;
    return core::mrCancel;
}

// Runs before every exec. The interval page comes to the front and the step maxima follow the
// file; the tests show 19 for 20 samples and 2 for 3 bursts. QSpinBox clamps a current value above
// the new maximum.
void TFrmEditSDF::FormShow() {
    PageControl1->setCurrentWidget(TabSheetIntervalItems);
    EditIntervalDataStep->setMaximum(editsdf::MaxDataStep(sdf_));
    EditBurstDataStep->setMaximum(editsdf::MaxBurstStep(sdf_));
}

void TFrmEditSDF::ScrollBarChange(QScrollBar* bar, QLineEdit* number, QLineEdit* time) {
    number->setText(QString::number(bar->value()));
    time->setText(Q(editsdf::PositionTime(sdf_, range_, bar->value())));
}

// Text that is not a whole number, or that lies outside the bar's range, stays in the box without
// moving the bar. A valid number moves the bar, and ScrollBarChange then rewrites the number and
// the time.
void TFrmEditSDF::NumberChange(QLineEdit* number, QScrollBar* bar) {
    bool ok = false;
    const int v = number->text().trimmed().toInt(&ok);
    if (ok && v >= bar->minimum() && v <= bar->maximum()) bar->setValue(v);
}

// The output name is resolved against the source by OutputBesideSource. The memo's LF line ends
// become CR LF before the comment enters the request.
editsdf::TEditRequest TFrmEditSDF::Request() const {
    editsdf::TEditRequest r;
    r.Source = OriginalFile;
    r.Output = editsdf::OutputBesideSource(S(EditOutputFL->text().trimmed()), OriginalFile);
    QString comment = Memo1->toPlainText();
    comment.replace('\n', QStringLiteral("\r\n"));
    r.Comment = S(comment);
    r.IntervalEntries = ListBoxSelectedIntervalItems->Entries();
    r.BurstEntries = ListBoxSelectedBurstItems->Entries();
    // Positions are sample numbers when the source has one burst and burst numbers otherwise, as
    // the tests' ranges show.
    r.First = ScrollBarFirstTime->value();
    r.Last = ScrollBarLastTime->value();
    r.DataStep = EditIntervalDataStep->value();
    r.BurstStep = EditBurstDataStep->value();
    return r;
}

// The name check runs before the check against the file; the first refusal is shown, and the
// dialog stays open with nothing written.
void TFrmEditSDF::BitBtn1Click() {
    editsdf::TEditRequest request = Request();
    core::Prompter& prompt = sdf_.Prompt();
    std::string refusal = editsdf::OutputNameRefusal(request.Output);
    if (refusal.empty()) refusal = editsdf::CheckRequest(sdf_, request);
    if (!refusal.empty()) {
        prompt.MessageDlg(refusal, core::MsgType::Error, core::Buttons::Ok);
        return;
    }
    // An overwrite of the source and an overwrite of another existing file ask different
    // questions. Yes marks the overwrite as agreed, No offers another name, and Cancel or closing
    // the box returns without writing.
    const bool onSource = SamePath(request.Output, request.Source);
    if (onSource || core::FileExists(request.Output)) {
        const int answer = prompt.MessageDlg(
            onSource ? core::OverwriteQuestion("元のファイルに上書きしてよろしいですか。", request.Source)
                     : core::OverwriteQuestion("同名のファイルが存在します。上書きしてよろしいですか。",
                                               request.Output),
            core::MsgType::Warning, core::Buttons::YesNoCancel);
        if (answer == core::mrNo) {
            // Nothing is written, and the edit is not dropped: the editor
            // stays open with it, the output's name ready for another one.
            coreui::OfferAnotherName(EditOutputFL);
            return;
        }
        if (answer != core::mrYes) return;
        request.OverwriteAgreed = true;
    }
    bool ok = false;
    // The dialog closes with mrOk only when the rewrite returns true; otherwise ok stays false and
    // the edit stays open.
    GuardedCall(prompt, [&] { ok = editsdf::WriteEditedFile(sdf_, request, AfterBlock); });
    if (ok) done(core::mrOk);
}

void TFrmEditSDF::BitBtn2Click() {
    if (ShowHelp) ShowHelp("EditFile");
}

void TFrmEditSDF::BitBtn3Click() {
    // EditFile passes mrIgnore on, so a batch moves to its next file.
    done(core::mrIgnore);
}

void TFrmEditSDF::Button2Click() {
    // Does nothing when no save dialog is plugged in. A cancelled or empty choice leaves the box
    // unchanged.
    if (!ChooseSaveFile) return;
    std::string path = S(EditOutputFL->text());
    if (!ChooseSaveFile("出力ファイル", "SDF files (*.sdf)|*.sdf|TSD files (*.tsd)|*.tsd", path) ||
        path.empty())
        return;
    // The extension of the chosen type: ".tsd" only when the name asks for it.
    const std::string ext = core::UpperCase(core::ExtractFileExt(path));
    // The check ignores case, so "x.Tsd" keeps its extension, while "out.txt" becomes "out.sdf".
    if (ext != ".SDF" && ext != ".TSD") path = core::ChangeFileExt(path, ".sdf");
    EditOutputFL->setText(Q(path));
}
