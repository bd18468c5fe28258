#include "CalItemsCommands.h"

#include "CalItems.h"
#include "TForm1.h"
#include "TFrmCalItems.h"
#include "Velmora9App.h"

#include <QAction>

namespace calitems {

void SetCalItemsClick(Velmora9App& app) {
    velmora::TForm1& f = *app.Form1;
    const int old = app.CalItemTable->NumberOfCalItems();
    velmora::ChannelList& ch = f.Channels();
    app.CalItemTable->ItemLimit = velmora::MaxChannels - ch.Nch() - ch.NumberOfAddedChannels;
    const int r = app.FrmCalItemsDialog->Execute();
    // Pressed while items are set, whatever the click did to the button.
    if (QAction* b = f.ToolButton("SetCalItemsCmd")) b->setChecked(app.CalItemTable->NumberOfCalItems() > 0);
    if (r != core::mrOk) return;
    ch.CalItemCountChanged(old);
    app.Events.CalcItemsChangedEvent.Publish({});
}

void Register(Velmora9App& app) {
    app.Commands.Plug("SetCalItemsCmd", [&app] { SetCalItemsClick(app); });
}

} // namespace calitems
