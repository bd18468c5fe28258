#include "analysis/main/CommandTable.h"

#include "core/Errors.h"

#include <algorithm>

namespace velmora {

const char* const kMenuFile = "ファイル(&F)";
const char* const kMenuOpen = "読み込み(&O)";
const char* const kMenuSaveData = "表示データの保存(&S)";
const char* const kMenuData = "データ(&D)";
const char* const kMenuGraph = "グラフ(&G)";
const char* const kMenuCopyGraph = "グラフのコピー(&C)";
const char* const kMenuAnalysis = "解析(&A)";
const char* const kMenuTool = "ツール(&T)";
const char* const kMenuHelp = "ヘルプ(&H)";

bool EnabledBy(const CommandEnabling& e, TEnablingKey key) {
    using K = TEnablingKey;
    switch (key) {
    case K::Always:
        return true;
    case K::CloseFile:
        return e.CloseFile;
    case K::SaveData:
        return e.SaveData;
    case K::SaveTSD:
        return e.SaveTSD;
    case K::Print:
        return e.Print;
    case K::PrintPreview:
        return e.PrintPreview;
    case K::SaveGraph:
        return e.SaveGraph;
    case K::SaveGraphFormat:
        return e.SaveGraphFormat;
    case K::HeaderInfo:
        return e.HeaderInfo;
    case K::ContAna:
        return e.ContAna;
    case K::MultiFile:
        return e.MultiFile;
    case K::MonthlyAna:
        return e.MonthlyAna;
    case K::FileButtons:
        return e.FileButtons;
    case K::GraphMenu:
        return e.GraphMenu;
    case K::DataMenu:
        return e.DataMenu;
    case K::AnalysisMenu:
        return e.AnalysisMenu;
    case K::ToolMenu:
        return e.ToolMenu;
    case K::ByWindow:
        break;
    }
    return false;
}

namespace {

using K = TEnablingKey;

TVelmoraCommand Cmd(std::vector<std::string> menu, core::CommandId id, std::string caption,
                    K enabling = K::Always) {
    TVelmoraCommand c;
    c.Id = id.Name;
    c.Menu = std::move(menu);
    c.Caption = std::move(caption);
    c.Enabling = enabling;
    return c;
}

// A tool button on a command; file-dependent buttons follow FileButtons.
TVelmoraCommand& Tool(TVelmoraCommand& c, int slot, std::string hint, K enabling = K::FileButtons) {
    c.ToolSlot = slot;
    c.ToolHint = std::move(hint);
    c.ToolEnabling = enabling;
    return c;
}

TVelmoraCommand Help(core::CommandId id, std::string caption, std::string topic) {
    TVelmoraCommand c = Cmd({kMenuHelp}, id, std::move(caption));
    c.HelpTopic = std::move(topic);
    return c;
}

} // namespace

TCommandTable::TCommandTable() {
    const std::vector<std::string> file{kMenuFile}, open{kMenuFile, kMenuOpen},
        save{kMenuFile, kMenuSaveData};
    const std::vector<std::string> data{kMenuData}, graph{kMenuGraph}, copy{kMenuGraph, kMenuCopyGraph};
    const std::vector<std::string> analysis{kMenuAnalysis}, tool{kMenuTool}, help{kMenuHelp};

    menus_ = {{file, K::Always},           {open, K::Always},     {save, K::SaveData},
              {data, K::DataMenu},         {graph, K::GraphMenu}, {copy, K::Always},
              {analysis, K::AnalysisMenu}, {tool, K::ToolMenu},   {help, K::Always}};

    auto& c = commands_;
    auto add = [&c](TVelmoraCommand k) -> TVelmoraCommand& {
        c.push_back(std::move(k));
        return c.back();
    };
    auto sep = [](TVelmoraCommand k) {
        k.Separator = true;
        return k;
    };

    // File menu.
    Tool(add(Cmd(open, cmd::SDFload, "標準時系列ファイル(*.sdf,*tsd)(&S)")), 11, "ファイルの読み込み",
         K::Always);
    add(Cmd(open, cmd::CSVTimeLoad, "時刻付カンマ区切りファイル(*.csv)(&T)"));
    add(Cmd(open, cmd::TableLoadComma, "エクセル/カンマ区切りファイル(*.xlsx;*.xls;*.csv)(&C)"));
    add(Cmd(open, cmd::TableLoadSpace, "スペース区切りテキストファイル(*.txt;*.dat)(&P)"));
    add(Cmd(open, cmd::TableLoadTab, "タブ区切りファイル(*.tsv;*.txt;*.dat)(&B)"));
    // The button saves the shown data as SDF, whatever its hint says.
    Tool(add(Cmd(save, cmd::SaveSDF, "標準形式(*.sdf)(&S)")), 13, "グラフの保存");
    add(Cmd(save, cmd::SaveTSD, "テキスト形式(*.tsd)(&C)", K::SaveTSD));
    add(Cmd(save, cmd::SaveCSV, "時間付カンマ区切りデータ(*.csv)(&T)"));
    add(Cmd(save, cmd::SaveExcel, "エクセルファイル(*.xlsx)(&E)"));
    Tool(add(sep(Cmd(file, cmd::Print, "印刷(&P)", K::Print))), 12, "グラフの印刷");
    add(Cmd(file, cmd::PrintPreview, "印刷プレビュー(&R)", K::PrintPreview));
    add(Cmd(file, cmd::SaveGraph, "グラフの保存(&E)", K::SaveGraph));
    add(sep(Cmd(file, cmd::CloseFileCmd, "ファイルを閉じる(&C)", K::CloseFile)));
    add(sep(Cmd(file, cmd::LoadGraphFormatCmd, "グラフ様式の読み込み(&G)")));
    add(Cmd(file, cmd::SaveGraphFormatCmd, "グラフ様式の保存(&T)", K::SaveGraphFormat));
    add(sep(Cmd(file, cmd::ExitCmd, "終了(&Q)")));

    // Data menu.
    Tool(add(Cmd(data, cmd::HeaderInfo, "ファイル情報の表示(&H)", K::HeaderInfo)), 21, "ファイル情報の表示");
    Tool(add(Cmd(data, cmd::EditDataCmd, "編集(&E)")), 22, "データ編集");
    Tool(add(Cmd(data, cmd::SearchCmd, "検索(&S)")), 23, "検索");
    add(Cmd(data, cmd::ReplaceCmd, "置換(&R)"));
    {
        TVelmoraCommand& k =
            Tool(add(Cmd(data, cmd::SetCalItemsCmd, "計算項目の設定(&K)")), 34, "計算項目の設定");
        k.Checkable = true;
    }

    // Graph menu.
    Tool(add(Cmd(graph, cmd::ItemSet, "項目の設定(&I)")), 32, "項目の設定");
    add(Cmd(graph, cmd::AxisSet, "軸の設定(&A)"));
    add(Cmd(graph, cmd::TitleSet, "タイトルの設定(&T)"));
    add(Cmd(graph, cmd::LegendSet, "凡例の設定(&L)"));
    add(Cmd(copy, cmd::CopyMetafile, "メタファイル(&M)")).PopupCaption = "メタファイルにコピー";
    add(Cmd(copy, cmd::CopyBitmap, "ビットマップ(&B)")).PopupCaption = "ビットマップにコピー";
    {
        TVelmoraCommand& k =
            Tool(add(Cmd(graph, cmd::VectorDisplay, "ベクトル表示(&V)")), 35, "ベクトルを表示する");
        k.Checkable = true;
    }
    // On while analysis results are shown.
    Tool(add(Cmd(graph, cmd::RemoveResults, "解析結果の消去(&R)", K::ByWindow)), 33, "解析結果の消去",
         K::ByWindow);

    // Analysis menu.
    Tool(add(Cmd(analysis, cmd::BasicStat, "基本統計量の計算(&T)")), 41, "基本統計量の計算");
    add(Cmd(analysis, cmd::WaveProcessCmd, "波形処理(&W)"));
    Tool(add(Cmd(analysis, cmd::SpectrumCmd, "スペクトル解析(&S)")), 42, "スペクトル解析");
    add(Cmd(analysis, cmd::CorrelationCmd, "自己・相互相関関数(&C)"));
    add(Cmd(analysis, cmd::ProbabilityCmd, "出現確率(&P)"));
    Tool(add(Cmd(analysis, cmd::SmoothingCmd, "補間と平滑化(&H)")), 43, "補間と平滑化");
    add(Cmd(analysis, cmd::TrendCmd, "トレンド推定(&R)"));
    add(Cmd(analysis, cmd::RegressionCmd, "予測(&L)"));
    add(Cmd(analysis, cmd::DifferentialCmd, "微分(&D)"));
    add(Cmd(analysis, cmd::OutlierCmd, "異常度スコア(&A)"));
    add(Cmd(analysis, cmd::VectorComponent, "ベクトル成分の表示(&V)"));

    // Tool menu.
    add(Cmd(tool, cmd::ContAnaCmd, "バースト記録データの連続処理(&C)", K::ContAna));
    add(Cmd(tool, cmd::MultiFileCmd, "複数ファイルの連続処理(&M)", K::MultiFile));
    add(Cmd(tool, cmd::MonthlyAnaCmd, "期間別処理(&P)", K::MonthlyAna));
    add(Cmd(tool, cmd::SaveAddItemsCmd, "計算項目データの連続ファイル保存(&S)"));
    add(Cmd(tool, cmd::WaveDataCmd, "波高データ処理(&W)"));
    add(Cmd(tool, cmd::ShowProfileCmd, "鉛直分布の表示(&V)"));
    add(Cmd(tool, cmd::HarmonicAnaCmd, "潮汐・潮流の調和解析(&H)"));

    // Help menu: contents, the topics, the about box.
    Tool(add(Cmd(help, cmd::HelpContents, "目次(&C)")), 51, "ヘルプ", K::Always);
    add(Help(cmd::HelpHowToUse, "こんなこともできる(&K)", "HowToUse"));
    add(Help(cmd::HelpMenuFile, "ファイルについて(&F)", "Menu_File"));
    add(Help(cmd::HelpMenuData, "データについて(&D)", "Menu_Data"));
    add(Help(cmd::HelpManageGraph, "グラフの操作(&G)", "ManageGraph"));
    add(Help(cmd::HelpMenuAnalysis, "解析について(&A)", "Menu_Analysis"));
    add(Help(cmd::HelpMenuTool, "ツールについて(&T)", "Menu_Tool"));
    add(Help(cmd::HelpOutline, "本プログラムについて(&P)", "Outline"));
    add(Help(cmd::HelpHistory, "履歴(&H)", "history"));
    add(sep(Cmd(help, cmd::AboutCmd, "バージョン情報(&V)")));

    // Tool buttons of their own.
    {
        // Read when a file is taken in: pressed, the item and axis dialogs
        // run first. Its handler only keeps the pressed state.
        TVelmoraCommand& k = Tool(add(Cmd({}, cmd::ToolButtonSetting, {})), 31,
                                  "ファイル読み込み時に必ず項目設定を行う", K::Always);
        k.Checkable = k.CheckedAtStart = true;
    }
    // The file navigator; the window shows it with several files.
    Tool(add(Cmd({}, cmd::ToolButtonPreviousFile, {})), 61, "一つ前のファイルへ", K::ByWindow);
    Tool(add(Cmd({}, cmd::ToolButtonNextFile, {})), 62, "次のファイルへ", K::ByWindow);

    // Chart pop-up menu: the data editor at the picked sample of a file channel.
    {
        TVelmoraCommand k = Cmd({}, cmd::PopupEditData, {}, K::ByWindow);
        k.PopupCaption = "データの編集画面を開く";
        add(std::move(k));
    }
}

const TVelmoraMenu* TCommandTable::FindMenu(const std::vector<std::string>& path) const {
    auto it = std::find_if(menus_.begin(), menus_.end(), [&](const auto& m) { return m.Path == path; });
    return it == menus_.end() ? nullptr : &*it;
}

bool TCommandTable::Run(const std::string& id) const {
    const TVelmoraCommand* c = Find(id);
    if (!c || !c->Handler) return false;
    // A copy: the handler may plug commands anew while it runs.
    const TVelmoraHandler h = c->Handler;
    h();
    return true;
}

bool TCommandTable::ItemEnabled(const TVelmoraCommand& c, const CommandEnabling& e) const {
    return c.Handler && EnabledBy(e, c.Enabling);
}

bool TCommandTable::ToolEnabled(const TVelmoraCommand& c, const CommandEnabling& e) const {
    return c.Handler && EnabledBy(e, c.ToolEnabling);
}

bool TCommandTable::MenuEnabled(const TVelmoraMenu& m, const CommandEnabling& e) const {
    if (!EnabledBy(e, m.Enabling)) return false;
    if (m.Path.size() < 2) return true;
    return std::any_of(commands_.begin(), commands_.end(), [&](const auto& c) {
        return c.Handler && c.Menu.size() >= m.Path.size() &&
               std::equal(m.Path.begin(), m.Path.end(), c.Menu.begin());
    });
}

std::vector<const TVelmoraCommand*> TCommandTable::ToolBar() const {
    std::vector<const TVelmoraCommand*> out;
    for (const auto& c : commands_)
        if (c.HasToolButton()) out.push_back(&c);
    std::stable_sort(out.begin(), out.end(), [](auto a, auto b) { return a->ToolSlot < b->ToolSlot; });
    return out;
}

} // namespace velmora
