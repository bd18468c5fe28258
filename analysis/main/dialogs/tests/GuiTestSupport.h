#pragma once
// Shared pieces of the offscreen dialog tests.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "platform/testing/ModalAnswer.h"

#include <functional>

class QCustomPlot;

// The test program's application object.
QApplication& TestApp();

// A chart with n line graphs of 10 points each, titled "S1".."Sn".
QCustomPlot* NewChartWithGraphs(int n);
