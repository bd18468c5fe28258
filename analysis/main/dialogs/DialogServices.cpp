/*
 * Wraps Qt's colour dialog as a ColorPicker. On cancel an invalid colour comes back, so `color` is
 * left untouched.
 */
#include "analysis/main/dialogs/DialogServices.h"

#include <QColorDialog>

namespace chartdlg {

ColorPicker DefaultColorPicker() {
    return [](QColor& color, QWidget* parent) {
        const QColor c = QColorDialog::getColor(color, parent);
        if (!c.isValid()) return false;
        color = c;
        return true;
    };
}

} // namespace chartdlg
