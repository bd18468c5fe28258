#include "MonthlyAnaCommands.h"

#include "FormKit.h"
#include "TFrmMonthlyAna.h"
#include "Velmora9App.h"

namespace monthlyana {

void Register(Velmora9App& app) {
    // Shown beside the main window, which stays usable.
    app.Commands.Plug("MonthlyAnaCmd", [&app] { ShowOverOwner(*app.FrmMonthlyAna); });
    // An open window reads the newly shown file at once.
    app.Events.FileShownEvent.Subscribe(
        [&app](const velmora::FileShown&) { app.FrmMonthlyAna->FileShown(); });
}

} // namespace monthlyana
