// The main window's own commands (files, printing, images, clipboard, help,
// about box) plugged into the program's command table, and the enabling of
// every command from the table and the loaded file.
#include "analysis/main/CommandIds.h"
#include "analysis/main/ModuleContext.h"
#include "analysis/main/TForm1.h"
#include "core/SDFdata.h"
#include "platform/GuiGuard.h"

#include <QAction>
#include <QMenu>
#include <QSlider>
#include <QToolBar>
#include <qcustomplot.h>

using velmora::TForm1;

using namespace velmora;

// Binds each command id in the shared table to a lambda on this window; header info and result
// removal run inside GuardedCall with the app's prompter, as the scroll and navigator handlers do.
void TForm1::PlugOwnCommands() {
    TCommandTable& t = app_.Commands;
    t.Plug(cmd::SDFload, [this] { SDFloadClick(); });
    t.Plug(cmd::Print, [this] { PrintClick(); });
    t.Plug(cmd::PrintPreview, [this] { PrintPreviewClick(); });
    t.Plug(cmd::SaveGraph, [this] { SaveGraphClick(); });
    t.Plug(cmd::CloseFileCmd, [this] { CloseFileClick(); });
    t.Plug(cmd::LoadGraphFormatCmd, [this] { LoadGraphFormatClick(); });
    t.Plug(cmd::SaveGraphFormatCmd, [this] { SaveGraphFormatClick(); });
    t.Plug(cmd::ExitCmd, [this] { close(); });
    t.Plug(cmd::HeaderInfo, [this] { GuardedCall(app_.Prompter, [&] { HeaderInfoClick(); }); });
    t.Plug(cmd::CopyMetafile, [this] { CopyChartToClipboard(true); });
    t.Plug(cmd::CopyBitmap, [this] { CopyChartToClipboard(false); });
    t.Plug(cmd::RemoveResults,
           [this] { GuardedCall(app_.Prompter, [this] { channels_->RemoveAddedResults(); }); });
    t.Plug(cmd::HelpContents, [this] { ShowHelpTopic({}); });
    // The table asks for one callable per help topic; the topic is captured by value, so each
    // returned callable keeps its own copy.
    t.PlugHelpTopics([this](const std::string& topic) { return [this, topic] { ShowHelpTopic(topic); }; });
    t.Plug(cmd::AboutCmd, [this] { AboutClick(); });
    // Its pressed state is read when a file is taken in; nothing else to do.
    t.Plug(cmd::ToolButtonSetting, [] {});
    // Moving the file slider by one lets its valueChanged handler load the file; QSlider clamps to
    // its range, so at either end nothing happens.
    t.Plug(cmd::ToolButtonPreviousFile, [this] { TrackBarFile->setValue(TrackBarFile->value() - 1); });
    t.Plug(cmd::ToolButtonNextFile, [this] { TrackBarFile->setValue(TrackBarFile->value() + 1); });
}

// With withWindowOwned false, items whose key is ByWindow keep whatever state the window gave
// them. A menu entry and its popup copy share one result, while the tool button is judged by its
// own ToolEnabling key.
void TForm1::ApplyCommandStates(bool withWindowOwned) {
    const TCommandTable& t = app_.Commands;
    for (const TVelmoraCommand& c : t.Commands()) {
        if (withWindowOwned || c.Enabling != TEnablingKey::ByWindow) {
            const bool on = t.ItemEnabled(c, enabling_);
            if (QAction* a = Command(c.Id)) a->setEnabled(on);
            if (QAction* a = PopupItem(c.Id)) a->setEnabled(on);
        }
        if (withWindowOwned || c.ToolEnabling != TEnablingKey::ByWindow)
            if (QAction* a = ToolButton(c.Id)) a->setEnabled(t.ToolEnabled(c, enabling_));
    }
    for (const TVelmoraMenu& m : t.Menus())
        if (QMenu* menu = Menu(m.Path)) menu->menuAction()->setEnabled(t.MenuEnabled(m, enabling_));
}

// An empty LoadedFileState yields the no-file enabling, applied to every item including
// window-owned ones; the toggle buttons are released and the chart hidden.
void TForm1::DisableMenus() {
    enabling_ = EnablingFor({});
    ApplyCommandStates(true);
    ToolButton(TItemRole::KeepCalItems)->setChecked(false);
    ToolButton(TItemRole::VectorOverlay)->setChecked(false);
    Chart1->setVisible(false);
    // No time-axis window without a file.
    PanelTimeScroll->setVisible(false);
    ClearPick();
}

// The state comes from the shared SDFdata: FromFile is false when SDFfile is empty. Window-owned
// items are left as they are, and listeners hear of the layout change only after the chart is
// shown or hidden.
void TForm1::EnableMenus() {
    const core::SDFdata& d = app_.FrmSDFdata;
    LoadedFileState st;
    st.Loaded = true;
    st.Iteration = d.Iteration;
    st.FromFile = !d.SDFfile.empty();
    st.NumFile = NumFile;
    st.NS = d.NS;
    st.DT = d.DT;
    st.SampInterUnit = d.SampInterUnit;
    enabling_ = EnablingFor(st);
    ApplyCommandStates(false);
    Chart1->setVisible(enabling_.ChartVisible);
    ToolButton(TItemRole::KeepCalItems)->setChecked(false);
    ToolButton(TItemRole::VectorOverlay)->setChecked(false);
    app_.Events.LayoutChangedEvent.Publish({});
}
