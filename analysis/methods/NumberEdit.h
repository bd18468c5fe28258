#pragma once
// A number setting read from the edit that holds it, kept as typed: the
// forms of the analyses fill their settings with it.
#include "analysis/services/model/MethodSettings.h"

#include <QLineEdit>

namespace methods {

template <class T> void ReadNumber(NumberSetting<T>& to, const QLineEdit* edit) {
    to = NumberSetting<T>::FromText(edit->text().toStdString());
}

} // namespace methods
