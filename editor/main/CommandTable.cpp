#include "editor/main/CommandTable.h"

#include "core/Errors.h"
#include "core/FileReplace.h"

#include <algorithm>

namespace quillon {

const char* const kMenuFile = "ファイル(&F)";
const char* const kMenuConvert = "データ変換(&C)";
const char* const kMenuTools = "ツール(&T)";
const char* const kMenuInfo = "情報(&I)";
const char* const kMenuHelp = "ヘルプ(&H)";
const char* const kMenuRDI = "Teledyne RD Instruments(&T)";

namespace {

using M = TMultiSelect;
using F = TRememberFolder;
using T = TFolderTiming;

const char* const kStations = "定点観測データ(&S)";
const char* const kJMA = "気象庁(&M)";
const char* const kJODC = "JODCデータ(&J)";
const char* const kTextFiles = "Excel/テキストデータファイル(&C)";
const char* const kTables = "表形式データ(&T)";
const char* const kModels = "数値計算データ(&N)";
const char* const kInstruments = "測器データ(&I)";
const char* const kJFE = "JFEアドバンテック/旧アレック電子(&J)";
const char* const kNortek = "Nortek(&N)";

const char* const kSdfTsd = "SDF/TSD files (*.sdf,*.tsd)|*.sdf;*.tsd";
const char* const kSdfOrTsd = "SDF files (*.sdf)|*.sdf|TSD files (*.tsd)|*.tsd";

TEditorCommand Cmd(std::vector<std::string> menu, core::CommandId id, std::string caption) {
    TEditorCommand c;
    c.Id = id.Name;
    c.Menu = std::move(menu);
    c.Caption = std::move(caption);
    return c;
}

TEditorCommand Open(std::vector<std::string> menu, core::CommandId id, std::string caption,
                    std::string filter, M multi, F folder, T timing = T::BeforeHandler,
                    bool keepName = false) {
    TEditorCommand c = Cmd(std::move(menu), id, std::move(caption));
    c.Filter = std::move(filter);
    c.Multi = multi;
    c.Folder = folder;
    c.Timing = timing;
    c.KeepFileName = keepName;
    return c;
}

TEditorCommand Help(core::CommandId id, std::string caption, std::string topic) {
    TEditorCommand c = Cmd({kMenuHelp}, id, std::move(caption));
    c.HelpTopic = std::move(topic);
    return c;
}

} // namespace

TCommandTable::TCommandTable() {
    const std::vector<std::string> conv{kMenuConvert};
    const std::vector<std::string> jma{kMenuConvert, kStations, kJMA};
    const std::vector<std::string> jodc{kMenuConvert, kStations, kJODC};
    const std::vector<std::string> stations{kMenuConvert, kStations};
    const std::vector<std::string> text{kMenuConvert, kTextFiles};
    const std::vector<std::string> tables{kMenuConvert, kTables};
    const std::vector<std::string> models{kMenuConvert, kModels};
    const std::vector<std::string> inst{kMenuConvert, kInstruments};
    const std::vector<std::string> jfe{kMenuConvert, kInstruments, kJFE};
    const std::vector<std::string> nortek{kMenuConvert, kInstruments, kNortek};
    const std::vector<std::string> rdi{kMenuConvert, kInstruments, kMenuRDI};
    const std::string jfeRaw = "|*.RAW";

    auto& c = commands_;
    // File menu. The SDF commands set up their own dialogs.
    c.push_back(Cmd({kMenuFile}, cmd::SDFH1, "SDFファイルのヘッダー情報(&H)"));
    c.push_back(Cmd({kMenuFile}, cmd::SDFE2, "SDFファイルの編集(&E)"));
    {
        TEditorCommand k = Cmd({kMenuFile}, cmd::CombineSDF, "時系列ファイルの併合(&M)");
        // Only the filters: the merging dialog opens its own files.
        k.SaveFilter = kSdfOrTsd;
        c.push_back(k);
    }
    {
        TEditorCommand k = Open({kMenuFile}, cmd::Link, "時系列ファイルの連結(&L)", kSdfTsd, M::Multi,
                                F::OpenOnly, T::AfterHandler);
        k.SaveFilter = kSdfOrTsd;
        c.push_back(k);
    }
    {
        TEditorCommand k = Cmd({kMenuFile}, cmd::Exit1, "終了(&Q)");
        k.Separator = true;
        c.push_back(k);
    }

    // Data conversion menu.
    c.push_back(Cmd(conv, cmd::ADDCDRF1, "ADDC/DRF/TSDからSDFへの変換(&A)"));
    c.push_back(Cmd(conv, cmd::SDFTSDT1, "SDFからTSDへの変換(&T)"));
    c.push_back(Cmd(conv, cmd::sdfExcelX1, "SDFからExcelファイルへの変換(&X)"));
    c.push_back(Open(jma, cmd::MeteoroData, "気象観測データ(&M)", "すべてのファイル(*.*)|*.*", M::Multi,
                     F::OpenAndSave, T::AfterHandler));
    c.push_back(Open(jma, cmd::MATide, "潮位観測データ(&T)", "すべてのファイル(*.*)|*.*", M::Multi,
                     F::OpenAndSave, T::AfterHandler));
    c.push_back(Open(jodc, cmd::C2, "沿岸海上気象データ(&C)",
                     "沿岸海上気象データ(*.txt)|*.txt|すべてのファイル(*.*)|*.*", M::Multi, F::None));
    c.push_back(Open(jodc, cmd::C4, "流速計データ(&C)", "JODC流速計データファイル(*.txt)|*.txt", M::Multi,
                     F::OpenOnly, T::BeforeHandler, true));
    c.push_back(Open(stations, cmd::PortData, "ナウファスデータ(&P)",
                     "ナウファスデータ(*.txt)|*.txt|すべてのファイル(*.*)|*.*", M::Multi, F::OpenOnly));
    c.push_back(Open(stations, cmd::FishingPort1, "漁港波浪データベース(&F)",
                     "カンマ区切りデータファイル(*.csv)|*.csv", M::Multi, F::None));
    c.push_back(Open(text, cmd::T2, "時刻付カンマ区切りファイル(&T)",
                     "時刻付カンマ区切りファイル (*.csv)|*.CSV|すべてのファイル(*.*)|*.*", M::Single,
                     F::OpenAndSave));
    // The table importer runs its own dialogs.
    c.push_back(Cmd(text, cmd::C3, "Excel/カンマ区切りファイル(*.xls;*.xlsx*.csv)(&X)"));
    c.push_back(Cmd(text, cmd::S1, "スペース区切りファイル(*.txt;*.dat)(&S)"));
    c.push_back(Cmd(text, cmd::tsvtxtdatT1, "タブ区切りファイル(*.tsv;*.txt;*.dat)(&B)"));
    c.push_back(Open(tables, cmd::Y1, "年別月日別表データ(&Y)",
                     "年別月日別表データファイル(*.csv;*.xls;*.xlsx)|*.csv;*.xls;*.xlsx", M::Single,
                     F::OpenOnly));
    c.push_back(Open(tables, cmd::T1, "年別旬別表データ(&T)",
                     "年別旬別表データファイル(*.csv;*.xls;*.xlsx)|*.csv;*.xls;*.xlsx", M::Single,
                     F::OpenOnly));
    c.push_back(Open(tables, cmd::TableinDateYear, "月別日別表データ(&D)",
                     "月別日別表データファイル(*.csv;*.xls;*.xlsx)|*.csv;*.xls;*.xlsx", M::Single,
                     F::OpenOnly));
    c.push_back(Cmd(models, cmd::CADMASSURFC1, "CADMAS-SURF(&C)"));

    // Instrument submenu.
    c.push_back(
        Open(inst, cmd::WavehunterW1, "Wave Hunter, アイオーテクニック(&W)",
             "ウェーブハンターマスターファイル(*m.h10,*m.k10,*m.k02,WH*.H00)|*m.h10;*m.k10;*m.k02;WH*.H00",
             M::Single, F::OpenOnly));
    c.push_back(Open(jfe, cmd::MDSMkV1, "超小型メモリ計測器 MDS-MkV(&M)",
                     "MDS-MkV raw files (*.raw)" + jfeRaw, M::Single, F::OpenAndSave));
    c.push_back(Open(jfe, cmd::CompactWH, "波高計 Compact-WH(&W)", "Compact WH Raw Files (*.raw)" + jfeRaw,
                     M::Single, F::OpenAndSave, T::AfterHandler));
    c.push_back(Open(jfe, cmd::CompactEMC1, "流速計 Compact-EM(&C)", "Compact EM raw files (*.raw)" + jfeRaw,
                     M::Single, F::OpenAndSave));
    c.push_back(Open(jfe, cmd::CompactCLWL1, "その他のCompact機器(&L)",
                     "Compact-CLW raw data files (*.raw)" + jfeRaw, M::Single, F::OpenAndSave));
    c.push_back(Open(jfe, cmd::InfinityWHK1, "波高計 Infinity-WH(&K)",
                     "Infinity-WH Raw Files (*.raw)" + jfeRaw, M::Single, F::OpenAndSave));
    c.push_back(Open(jfe, cmd::InfinityI1, "流速計 Infinity-EM(&I)", "Infinity-EM raw files (*.raw)" + jfeRaw,
                     M::Single, F::OpenAndSave));
    c.push_back(Open(jfe, cmd::InfinityCLWJ1, "その他のInfinity機器とDEFI 機器(&J)",
                     "Infinity-CLW raw data files (*.raw)" + jfeRaw, M::Single, F::OpenAndSave));
    c.push_back(Open(nortek, cmd::VectorV2, "Vector(&V)", "Vector/Norteck header files (*.hdr)|*.HDR",
                     M::Single, F::OpenAndSave));
    c.push_back(Open(nortek, cmd::VectrinoL1, "Vectrino(&L)", "Vectrino/Norteck header files (*.hdr)|*.HDR",
                     M::Multi, F::OpenAndSave, T::ByHandler));
    c.push_back(
        Open(inst, cmd::DL2, "DL-2, 協和商工(&K)", "DL-2 text files (*.txt)|*.txt", M::Single, F::None));
    c.push_back(Open(inst, cmd::ADCP, "ADCPデータ(&A)", "ADCP data (*.xls;*.xlsx)|*.xls;*xlsx", M::Single,
                     F::OpenOnly, T::BeforeHandler, true));
    c.push_back(Cmd(rdi, cmd::ADCPA1, "ADCP(&A)"));

    // Tools, information and help.
    c.push_back(Cmd({kMenuTools}, cmd::N11, "参照データの位相に基づく再計測ファイルの併合(&M)"));
    c.push_back(Cmd({kMenuInfo}, cmd::L1, "位置情報(&L)"));
    c.push_back(Cmd({kMenuHelp}, cmd::Contents1, "目次(&C)"));
    c.push_back(Help(cmd::Q1, "本プログラムについて(&Q)", "Outline"));
    c.push_back(Help(cmd::V2, "こんなこともできる(&V)", "VariousWork"));
    c.push_back(Help(cmd::F1, "ドラッグ＆ドロップによるファイル処理(&F)", "DragAndDrop"));
    c.push_back(Help(cmd::SDFS1, "SDFファイルの編集(&S)", "EditFile"));
    c.push_back(Help(cmd::D1, "データ変換(&D)", "Menu_DataTrans"));
    c.push_back(Help(cmd::T3, "表データ(&T)", "TableData"));
    c.push_back(Help(cmd::I2, "測器データ(&I)", "Instruments"));
    c.push_back(Help(cmd::T5, "ツール(&T)", "Menu_Tool"));
    c.push_back(Help(cmd::P2, "位置情報(&P)", "Menu_Information"));
    {
        TEditorCommand k = Cmd({kMenuHelp}, cmd::V1, "バージョン情報(&V)");
        k.Separator = true;
        c.push_back(k);
    }
    c.push_back(Help(cmd::H1, "履歴(&H)", "history"));
}

bool TCommandTable::Pluggable(const TEditorCommand& c) const {
    // The RD Instruments submenu stays disabled whatever is plugged.
    return c.Menu.empty() || c.Menu.back() != kMenuRDI;
}

bool RunCommand(const TEditorCommand& cmd, TDialogState& dialogs, const TFileChooser& choose) {
    if (!cmd.Handler) return false;
    if (!cmd.SaveFilter.empty()) dialogs.SaveFilter = cmd.SaveFilter;
    auto remember = [&dialogs, folder = cmd.Folder](const std::string& file) {
        if (folder == TRememberFolder::None) return;
        const std::string dir = core::ExtractFileDir(file);
        dialogs.InitialDir = dir;
        if (folder == TRememberFolder::OpenAndSave) dialogs.SaveInitialDir = dir;
    };
    TCommandContext ctx{{}, dialogs, remember};
    if (!cmd.Filter.empty()) {
        dialogs.Filter = cmd.Filter;
        if (cmd.Multi != TMultiSelect::AsBefore) dialogs.MultiSelect = cmd.Multi == TMultiSelect::Multi;
        if (!cmd.KeepFileName) dialogs.FileName.clear();
        if (!choose(dialogs, ctx.Files) || ctx.Files.empty()) return false;
        // The dialog shows the chosen name next time (the settings keep it).
        dialogs.FileName = ctx.Files.front();
        if (cmd.Timing == TFolderTiming::BeforeHandler) remember(ctx.Files.back());
    }
    cmd.Handler(ctx);
    if (!ctx.Files.empty() && cmd.Timing == TFolderTiming::AfterHandler) remember(ctx.Files.back());
    return true;
}

} // namespace quillon
