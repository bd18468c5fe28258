/*
 * Hosts the JODC current-meter importer's form and wires it to the jodc reader and batch.
 * LoadJODCdata lists the chosen files by name under one folder, shows the first file's header and
 * runs the form modally. Choosing another file in the list reads that file's header into the
 * edits. A header that cannot be read is reported in a box, and the file and reason are remembered
 * so the batch's closing box can leave it out. 変換 gathers every listed file and the output
 * choices, wraps the form's widgets as BatchServices callbacks and hands them to jodc::RunBatch,
 * closing the form when no errors came back.
 */
#include "editor/importers/JODC/TFrmJODCdata.h"

#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/ui/Controls.h"
#include "core/ui/FormKit.h"
#include "core/ui/MyTableUtil.h"
#include "core/ui/StringGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include <filesystem>

using coreui::Q;

namespace {

// Puts the buttons back and the auto mode of the header dialog aside
// however the run ends.
struct RunButtons {
    QPushButton* convert;
    QPushButton* cancel;
    // The constructor swaps 変換 for 中止 so a run can be cancelled, and the destructor swaps them
    // back. Because the destructor also runs during unwinding, the buttons are restored even when
    // RunBatch throws.
    RunButtons(QPushButton* c, QPushButton* x) : convert(c), cancel(x) {
        convert->hide();
        cancel->show();
    }
    ~RunButtons() {
        cancel->hide();
        convert->show();
    }
};

} // namespace

TFrmJODCdata::TFrmJODCdata(core::SDFdata& sdf, core::Prompter& prompter, std::string codeWorkbook,
                           QWidget* parent)
    : QDialog(parent), sdf_(sdf), prompter_(prompter), codeWorkbook_(std::move(codeWorkbook)) {
    setObjectName("FrmJODCdata");
    setWindowTitle(QStringLiteral("JODCデータファイルの変換"));

    // Tab 0 is the header view and tab 1 the error report. ShowJODCFile selects a tab by DataID,
    // and showErrors and Button1Click address tab 1 by number, so the tab order must stay as it
    // is.
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName("TabSheet1");
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName("TabSheet2");
    PageControl1->addTab(TabSheet1, QStringLiteral("流速計データ"));
    PageControl1->addTab(TabSheet2, QStringLiteral("変換エラー報告"));

    auto* left = new QGridLayout;
    auto* right = new QGridLayout;
    // Adds a labelled edit on the first page to the given grid, which becomes the left or right
    // column of header fields.
    auto edit = [this](QGridLayout* g, const char* name, const char* label) {
        return coreui::AddGridEdit(g, TabSheet1, name, QString::fromUtf8(label), true);
    };
    EditRefNo = edit(left, "EditRefNo", "JODC Ref. No.");
    EditOrganization = edit(left, "EditOrganization", "観測機関：");
    EditArea = edit(left, "EditArea", "海域：");
    EditLatitude = edit(left, "EditLatitude", "緯度：");
    EditLongitude = edit(left, "EditLongitude", "経度：");
    EditStartTime = edit(left, "EditStartTime", "記録期間：");
    EditLastTime = edit(left, "EditLastTime", "～");
    EditTimeZone = edit(left, "EditTimeZone", "記録時間帯(世界標準時との時間差)：");
    EditTimeZone->setToolTip(QStringLiteral("世界標準時との時間差"));
    EditSampInterval = edit(left, "EditSampInterval", "データ測定間隔：");
    EditDepth = edit(left, "EditDepth", "観測点水深(m)：");
    EditInstrumentSystem = edit(left, "EditInstrumentSystem", "潮流／係留系：");
    EditMooring = edit(left, "EditMooring", "機器の係留方法：");
    EditInstrument = edit(right, "EditInstrument", "観測機器：");
    EditLevelBase = edit(right, "EditLevelBase", "機器の設置深度基準：");
    EditInstrumentLevel = edit(right, "EditInstrumentLevel", "機器の設置深度(m)：");
    EditDataKind = edit(right, "EditDataKind", "流向・流速データの種類：");
    EditAngleUnit = edit(right, "EditAngleUnit", "流向データ単位：");
    EditVelUnit = edit(right, "EditVelUnit", "流速データ単位：");
    EditDirectionKind = edit(right, "EditDirectionKind", "採用方位：");
    EditAngleDataLen = edit(right, "EditAngleDataLen", "方位データカラム数：");
    EditMagneticND = edit(right, "EditMagneticND", "磁針偏差：");
    EditVelDataLen = edit(right, "EditVelDataLen", "流速データカラム数：");
    EditNoDecimals = edit(right, "EditNoDecimals", "流速データ小数点以下桁数：");

    MemoCurrent = new QPlainTextEdit(TabSheet1);
    MemoCurrent->setObjectName("MemoCurrent");
    MemoCurrent->setReadOnly(true);
    auto* comment = new QVBoxLayout;
    comment->addWidget(new QLabel(QStringLiteral("コメント："), TabSheet1));
    comment->addWidget(MemoCurrent);

    GroupOtherItems = new QGroupBox(QStringLiteral("流向・流速以外のデータ"), TabSheet1);
    auto* others = new QVBoxLayout(GroupOtherItems);
    auto* count = new QGridLayout;
    EditN_OtherItems =
        coreui::AddGridEdit(count, GroupOtherItems, "EditN_OtherItems", QStringLiteral("項目の数："), true);
    others->addLayout(count);
    // The grid stays hidden until a header declares further items; row 0 holds the headings, so
    // one row is fixed.
    StringGridOtherItems = new TStringGrid(GroupOtherItems);
    StringGridOtherItems->setObjectName("StringGridOtherItems");
    StringGridOtherItems->SetFixedCols(0);
    StringGridOtherItems->SetFixedRows(1);
    StringGridOtherItems->setItemDelegate(NewMarkedCellDelegate(*StringGridOtherItems));
    StringGridOtherItems->hide();
    others->addWidget(StringGridOtherItems);

    RadioGroupTypeGPS = new TRadioGroup(
        QStringLiteral("緯度・経度の表示設定"),
        {QStringLiteral("度"), QStringLiteral("度, 分, 秒"), QStringLiteral("度, 分")}, TabSheet1);
    RadioGroupTypeGPS->setObjectName("RadioGroupTypeGPS");
    RadioGroupTypeGPS->SetItemIndex(0);
    RadioGroupOutputCurrentType =
        new TRadioGroup(QStringLiteral("出力データ形式の設定"),
                        {QStringLiteral("東流、北流"), QStringLiteral("流速、流向")}, TabSheet1);
    RadioGroupOutputCurrentType->setObjectName("RadioGroupOutputCurrentType");
    RadioGroupOutputCurrentType->SetItemIndex(0);
    RadioGroupTimeZone =
        new TRadioGroup(QStringLiteral("出力時間帯"),
                        {QStringLiteral("日本標準時"), QStringLiteral("世界標準時")}, TabSheet1);
    RadioGroupTimeZone->setObjectName("RadioGroupTimeZone");
    RadioGroupTimeZone->SetItemIndex(0);
    CheckBoxQCflag = new QCheckBox(QStringLiteral("QCフラグを出力する"), TabSheet1);
    CheckBoxQCflag->setObjectName("CheckBoxQCflag");
    // Changing the position format only rewrites the latitude and longitude edits from the stored
    // header; the file is not read again.
    connect(RadioGroupTypeGPS, &TRadioGroup::Clicked, this, [this](int) { RewritePositions(); });

    auto* choices = new QVBoxLayout;
    choices->addWidget(RadioGroupTypeGPS);
    choices->addWidget(RadioGroupOutputCurrentType);
    choices->addWidget(RadioGroupTimeZone);
    choices->addWidget(CheckBoxQCflag);
    choices->addStretch();

    auto* upper = new QHBoxLayout;
    upper->addLayout(left);
    upper->addLayout(right);
    upper->addLayout(choices);
    auto* lower = new QHBoxLayout;
    lower->addLayout(comment, 1);
    lower->addWidget(GroupOtherItems, 1);
    auto* page1 = new QVBoxLayout(TabSheet1);
    page1->addLayout(upper);
    page1->addLayout(lower, 1);

    Memo_Error = new QPlainTextEdit(TabSheet2);
    Memo_Error->setObjectName("Memo_Error");
    Memo_Error->setReadOnly(true);
    auto* page2 = new QVBoxLayout(TabSheet2);
    page2->addWidget(Memo_Error);

    ComboBoxFile = new QComboBox(this);
    ComboBoxFile->setObjectName("ComboBoxFile");
    ComboBoxFile->setMinimumWidth(240);
    // activated is emitted only on the user's choice, so the setCurrentIndex calls in LoadJODCdata
    // and onFile do not read a header through this slot.
    connect(ComboBoxFile, &QComboBox::activated, this, &TFrmJODCdata::ComboBoxFileChange);
    CheckBoxAutoMode = new QCheckBox(QStringLiteral("連続自動変換"), this);
    CheckBoxAutoMode->setObjectName("CheckBoxAutoMode");
    Button1 = new QPushButton(QStringLiteral("変換"), this);
    Button1->setObjectName("Button1");
    BitBtnCancel = new QPushButton(QStringLiteral("中止"), this);
    BitBtnCancel->setObjectName("BitBtnCancel");
    // 中止 is visible only while a run is in progress; RunButtons shows it and hides it again.
    BitBtnCancel->hide();
    BitBtn1 = new QPushButton(QStringLiteral("ヘルプ"), this);
    BitBtn1->setObjectName("BitBtn1");
    connect(Button1, &QPushButton::clicked, this, &TFrmJODCdata::Button1Click);
    connect(BitBtnCancel, &QPushButton::clicked, this, &TFrmJODCdata::BitBtnCancelClick);
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        if (ShowHelp) ShowHelp("JODC_CMdata");
    });

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("入力ファイル："), this));
    bottom->addWidget(ComboBoxFile, 1);
    bottom->addWidget(CheckBoxAutoMode);
    bottom->addWidget(Button1);
    bottom->addWidget(BitBtnCancel);
    bottom->addWidget(BitBtn1);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    StatusPanel0 = new QLabel(status);
    StatusPanel0->setFixedWidth(200);
    StatusPanel1 = new QLabel(status);
    status->addWidget(StatusPanel0);
    status->addWidget(StatusPanel1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(bottom);
    layout->addWidget(status);

    // This is the default save dialog, and tests may replace it. Overwriting is not confirmed
    // because choosing an existing index workbook is how that index gets extended. On cancel, file
    // keeps the proposed path and false is returned.
    ChooseSaveFile = [this](const std::string& caption, const std::string& filter, std::string& file) {
        const QString chosen =
            QFileDialog::getSaveFileName(this, Q(caption), Q(file), coreui::QtFileFilter(filter), nullptr,
                                         QFileDialog::DontConfirmOverwrite);
        if (chosen.isEmpty()) return false;
        file = chosen.toStdString();
        return true;
    };
}

void TFrmJODCdata::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    setWindowTitle(QStringLiteral("JODCデータファイルの変換"));
}

// The organization and instrument tables are read only while empty, so they load once for the
// form's lifetime. The data-type table is loaded on demand through a callback instead.
void TFrmJODCdata::LoadNameTables() {
    if (Tables.organizations.empty()) jodc::LoadOrganizationCodes(codeWorkbook_, Tables);
    if (Tables.instruments.empty()) jodc::LoadInstrumentCodes(codeWorkbook_, Tables);
}

// An empty list leaves the combo cleared and the form unshown. path is the first file's folder
// with '/' appended, and every listed name is joined back onto it. For example, "/data/a.txt"
// gives path "/data/" and the item "a.txt". Files from other folders would therefore be looked for
// in the first one's folder.
void TFrmJODCdata::LoadJODCdata(int Datatype, const std::vector<std::string>& FL) {
    ComboBoxFile->clear();
    if (FL.empty()) return;
    DataID = Datatype;
    path = std::filesystem::path(FL[0]).parent_path().string();
    if (!path.empty() && path.back() != '/') path += '/';
    for (const auto& f : FL)
        ComboBoxFile->addItem(Q(core::ExtractFileName(f)));
    ComboBoxFile->setCurrentIndex(0);
    // The error page of an earlier run goes; the names are needed before the
    // first header is shown.
    PageControl1->setTabVisible(1, false);
    Memo_Error->clear();
    LoadNameTables();
    // exec blocks until the form is closed, either by the user or by accept after a run without
    // errors.
    ShowJODCFile(path + ComboBoxFile->itemText(0).toStdString());
    exec();
}

void TFrmJODCdata::ComboBoxFileChange(int index) {
    // An index of -1 means no item is selected; nothing is read then.
    if (index >= 0) ShowJODCFile(path + ComboBoxFile->itemText(index).toStdString());
}

// Only DataID 0 reads a header; any other id just switches the page. A refusal with a reason is
// shown in a box and its file is remembered. The matching reason was already stored by
// LoadJODCHeader, so toldBefore can later recognise this exact refusal.
void TFrmJODCdata::ShowJODCFile(const std::string& FL) {
    PageControl1->setCurrentIndex(DataID);
    std::string err;
    if (DataID == 0 && !LoadJODCHeader(FL, err) && !err.empty()) {
        prompter_.MessageDlg(err, core::MsgType::Error, core::Buttons::Ok);
        toldFile_ = FL;
    }
}

// The previous refusal is cleared first, so toldFile_ and toldReason_ only ever describe the file
// shown last. Only core::Error is caught. Err names the file for the box, while toldReason_ keeps
// the bare message, which is what the batch compares against.
bool TFrmJODCdata::LoadJODCHeader(const std::string& FL, std::string& Err) {
    Err.clear();
    StatusPanel1->clear();
    toldFile_.clear();
    toldReason_.clear();
    try {
        // The data-type table is loaded through the callback only when the file declares further
        // items.
        header_ =
            jodc::LoadJODCHeader(FL, Tables, RadioGroupTypeGPS->ItemIndex(), [this](jodc::CodeTables& t) {
                return jodc::LoadDataTypeCodes(codeWorkbook_, t);
            });
    } catch (const core::Error& e) {
        Err = core::NamingFile(e.what(), FL);
        toldReason_ = e.what();
        return false;
    }
    // The edits change only on success; after a failure they still show the previous file's
    // header.
    ShowHeader();
    return true;
}

void TFrmJODCdata::ShowHeader() {
    const jodc::Header& h = header_;
    EditRefNo->setText(Q(h.refNo));
    RewritePositions();
    EditOrganization->setText(Q(h.organization));
    EditArea->setText(Q(h.area));
    EditInstrumentSystem->setText(Q(h.instrumentSystem));
    EditStartTime->setText(Q(core::FormatDateTime("yyyy/mm/dd hh:nn:ss", h.startTime)));
    EditLastTime->setText(Q(core::FormatDateTime("yyyy/mm/dd hh:nn:ss", h.lastTime)));
    EditTimeZone->setText(Q(h.timeZone));
    EditSampInterval->setText(Q(h.sampInterval));
    EditDepth->setText(Q(h.depth));
    EditMooring->setText(Q(h.mooring));
    EditInstrument->setText(Q(h.instrument));
    EditDataKind->setText(Q(h.dataKind));
    EditDirectionKind->setText(Q(h.directionKind));
    EditMagneticND->setText(Q(h.magneticND));
    EditAngleUnit->setText(Q(h.angleUnit));
    EditAngleDataLen->setText(QString::number(h.angleDataLen));
    EditVelUnit->setText(Q(h.velUnit));
    EditVelDataLen->setText(QString::number(h.velDataLen));
    EditNoDecimals->setText(QString::number(h.noDecimals));
    EditN_OtherItems->setText(QString::number(h.nOthers));
    EditLevelBase->setText(Q(h.levelBase));
    EditInstrumentLevel->setText(Q(h.instrumentLevel));

    // With no further items the grid is hidden and its old rows are left as they are.
    if (h.nOthers < 1) {
        StringGridOtherItems->hide();
    } else {
        TStringGrid& g = *StringGridOtherItems;
        // The row count drops to 0 before the column count is set, then grows to nOthers + 1: one
        // heading row and one row per item. For example, 3 items give rows 0 to 3.
        g.SetRowCount(0);
        g.SetColCount(5);
        g.SetRowCount(h.nOthers + 1);
        const char* heads[5] = {"項目", "記号", "単位", "カラム数", "小数点以下桁数"};
        for (int c = 0; c < 5; ++c)
            g.SetCell(c, 0, QString::fromUtf8(heads[c]));
        for (int i = 0; i < h.nOthers; ++i) {
            // h.others must hold at least nOthers entries, because it is indexed without a bounds
            // check.
            const jodc::OtherItem& it = h.others[static_cast<std::size_t>(i)];
            g.SetCell(0, i + 1, Q(it.name));
            g.SetCell(1, i + 1, Q(it.symbol));
            g.SetCell(2, i + 1, Q(it.unit));
            g.SetCell(3, i + 1, QString::number(it.columns));
            g.SetCell(4, i + 1, QString::number(it.decimals));
        }
        g.show();
        AutoSizeGridColumns(g);
    }

    QStringList lines;
    for (const auto& c : h.comments)
        lines << Q(c);
    MemoCurrent->setPlainText(lines.join('\n'));
    // NL is shown as the record count in the right status panel, which a run clears when it ends.
    StatusPanel1->setText(QStringLiteral("データレコード数:%1").arg(h.NL));
}

std::string TFrmJODCdata::FormatLatLong(double x) const {
    // The item index is passed through as the format: 0 is degrees, 1 is degrees, minutes and
    // seconds, and 2 is degrees and minutes, as the radio labels read.
    return jodc::FormatLatLong(x, RadioGroupTypeGPS->ItemIndex());
}

void TFrmJODCdata::RewritePositions() {
    // The hemisphere sign stored in the header is appended after the formatted number.
    EditLatitude->setText(Q(FormatLatLong(header_.latitude) + header_.latSign));
    EditLongitude->setText(Q(FormatLatLong(header_.longitude) + header_.longSign));
}

jodc::Options TFrmJODCdata::OutputOptions() const {
    jodc::Options o;
    o.positionFormat = RadioGroupTypeGPS->ItemIndex();
    // The first option of each group means east/north components and Japan time respectively.
    o.eastNorth = RadioGroupOutputCurrentType->ItemIndex() == 0;
    o.japanTime = RadioGroupTimeZone->ItemIndex() == 0;
    o.qcFlags = CheckBoxQCflag->isChecked();
    return o;
}

void TFrmJODCdata::BitBtnCancelClick() {
    // This only sets a flag, which the batch polls through services.cancelled. The click can
    // arrive only while onFile runs pending events, which it does only for runs of two or more
    // files.
    isCancel = true;
}

void TFrmJODCdata::Button1Click() {
    // The previous run's error page is hidden and cleared, and the cancel flag is reset, before
    // the list is rebuilt from the combo items.
    PageControl1->setTabVisible(1, false);
    Memo_Error->clear();
    isCancel = false;
    std::vector<std::string> files;
    for (int i = 0; i < ComboBoxFile->count(); ++i)
        files.push_back(path + ComboBoxFile->itemText(i).toStdString());
    if (files.empty()) return;

    jodc::BatchServices sv;
    sv.prompter = &prompter_;
    // The proposed index name is placed in the files' folder. A missing dialog or a cancel both
    // yield nullopt, which means no index.
    sv.saveIndexDialog = [this](const std::string& dir,
                                const std::string& name) -> std::optional<std::string> {
        std::string file = (std::filesystem::path(dir) / name).string();
        if (!ChooseSaveFile || !ChooseSaveFile("", "エクセルファイル(*.xlsx)|*.xlsx", file))
            return std::nullopt;
        return file;
    };
    sv.onFile = [this](int i, int n) {
        // The combo's signals are blocked while the selection moves to the file being converted.
        // The progress text and event processing happen only for two or more files; for example, i
        // = 0 and n = 3 shows 1/3.
        const QSignalBlocker quiet(ComboBoxFile);
        ComboBoxFile->setCurrentIndex(i);
        if (n >= 2) {
            StatusPanel0->setText(QStringLiteral("ファイル(%1/%2)の処理中").arg(i + 1).arg(n));
            QApplication::processEvents();
        }
    };
    sv.onHeader = [this](const jodc::Header& h) {
        // header_ is replaced with each file read, so after the run the form shows the last
        // header, and RewritePositions works on it.
        header_ = h;
        ShowHeader();
    };
    sv.cancelled = [this] { return isCancel; };
    // The file shown was refused in a box as it was shown: one box for it.
    sv.toldBefore = [this](const std::string& file, const std::string& reason) {
        // Both the file and the reason must match, so a different refusal of the same file is
        // still listed in the final box.
        return !toldFile_.empty() && file == toldFile_ && reason == toldReason_;
    };
    sv.needDataTypes = [this](jodc::CodeTables& t) { return jodc::LoadDataTypeCodes(codeWorkbook_, t); };
    sv.showErrors = [this](const std::string& errors) {
        Memo_Error->setPlainText(Q(errors));
        PageControl1->setTabVisible(1, true);
        PageControl1->setCurrentIndex(1);
    };

    jodc::BatchResult res;
    {
        const RunButtons buttons(Button1, BitBtnCancel);
        res = jodc::RunBatch(files, OutputOptions(), CheckBoxAutoMode->isChecked(), Tables, sdf_, sv);
    }
    // A run that ended before any file leaves the status and the form untouched.
    if (!res.started) return;
    StatusPanel0->setText(QStringLiteral("変換終了"));
    StatusPanel1->clear();
    // With errors listed the form stays open on its error page.
    if (res.errors.empty()) accept();
}
