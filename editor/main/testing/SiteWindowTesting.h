#pragma once
// Test help for the site window an importer shows over its own dialog.
#include "editor/main/TFrmLocation.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

namespace sitetesting {

// Enters 35°0'0" N 139°0'0" E and clicks the calculate button through the
// window, as the desktop delivers a click: a window that a modal one blocks
// never gets it. Gives how many clicks the button received.
inline int EnterSiteAndCalculate(TFrmLocation& site) {
    site.EditLat1->setText("35");
    site.EditLong1->setText("139");
    for (QLineEdit* e : {site.EditLat2, site.EditLat3, site.EditLong2, site.EditLong3})
        e->setText("0");
    int clicks = 0;
    const auto counting = QObject::connect(site.ButtonCal, &QPushButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(site.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      site.ButtonCal->mapTo(&site, site.ButtonCal->rect().center()));
    QObject::disconnect(counting);
    return clicks;
}

} // namespace sitetesting
