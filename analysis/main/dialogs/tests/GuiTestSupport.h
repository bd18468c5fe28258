#pragma once
// Shared pieces of the offscreen dialog tests.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

class QCustomPlot;

// The test program's application object.
QApplication& TestApp();

// Runs `answer` on the modal dialog that opens next (polled every 20 ms).
void WhenModalShown(std::function<void(QWidget*)> answer);

// A chart with n line graphs of 10 points each, titled "S1".."Sn".
QCustomPlot* NewChartWithGraphs(int n);
