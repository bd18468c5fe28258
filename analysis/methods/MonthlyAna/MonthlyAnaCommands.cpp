#include "MonthlyAnaCommands.h"

#include "FormKit.h"
#include "TFrmMonthlyAna.h"
#include "Velmora9App.h"

namespace monthlyana {

void Register(Velmora9App& app) {
    // Shown beside the main window, which stays usable.
    app.Commands.Plug("MonthlyAnaCmd", [&app] { ShowOverOwner(*app.FrmMonthlyAna); });
}

} // namespace monthlyana
