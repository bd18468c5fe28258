#pragma once
// Output of a chart window: printing with its preview, image files (SVG,
// BMP, PNG) and clipboard copies (a bitmap, with SVG beside it). Free
// functions on the QCustomPlot and parent widget they are given, shared by
// the main window and the analysis windows. Errors of the work itself are
// raised (core::FileError); the *Click entry points run the work through
// GuardedCall, which shows them.
#include "analysis/main/ChartViewLogic.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>
#include <string>

class QCPAbstractItem;
class QCustomPlot;
class QPrinter;
class QWidget;

namespace core {
class Prompter;
}

namespace velmora {

// Where the chart goes on a printed page, in fractions of the page.
struct PrintMargins {
    double Left = 0.15, Top = 0.29, Right = 0.15, Bottom = 0.29;
};

// The chart's size on screen, or 800 x 500 while it is not laid out.
// Marks an item as part of the mouse read-out (its cross): copies, images
// and prints leave it out.
void MarkReadOut(QCPAbstractItem* item);

QSize ChartOutputSize(const QCustomPlot* chart);
// The chart drawn as an SVG document of w x h pixels (vector curves).
QByteArray ChartSvg(QCustomPlot* chart, int w, int h);

// Writes the chart to path as the kind says, through a temporary file
// beside it (a failure leaves an earlier file as it was).
void SaveChartImage(QCustomPlot* chart, const std::string& path, ChartImageKind kind);
// The save dialog's filters, in the order of ChartImageKind.
QString ChartImageFilter();
// The save dialog, proposing `base` with the first kind's extension
// (switching the type changes the extension); the file a typed name asks
// for (ChartImageTargetOf), or nullopt when cancelled. dialogName names the
// dialog object (tests find it by that name).
struct ChosenImageFile {
    std::string Path;
    ChartImageKind Kind = ChartImageKind::Svg;
    bool Renamed = false; // Path is not the name typed
};
std::optional<ChosenImageFile> ChooseChartImageFile(QWidget* parent, const std::string& base,
                                                    const char* dialogName = "SaveDialog1");
// Writes the chosen image; a name other than the one typed is told.
void SaveChosenChartImage(QCustomPlot* chart, const ChosenImageFile& f, core::Prompter& prompter);
// The save dialog, then the image; errors reported through prompter.
void SaveChartImageClick(QCustomPlot* chart, QWidget* parent, const std::string& base,
                         core::Prompter& prompter, const char* dialogName = "SaveDialog1");

// Prints the chart inside the margins onto an open printer set-up.
// Raises FileError when printing cannot start.
void PrintChart(QCustomPlot* chart, QPrinter& printer, const PrintMargins& margins = {});
// Print dialog, then the chart.
void PrintChartClick(QCustomPlot* chart, QWidget* parent, core::Prompter& prompter,
                     const PrintMargins& margins = {});
// The print preview of the chart, modal; the chart is repainted afterwards.
void PrintPreviewChartClick(QCustomPlot* chart, QWidget* parent, core::Prompter& prompter,
                            const PrintMargins& margins = {});

// The chart to the clipboard: a bitmap, and with asVector also SVG.
void CopyChartToClipboard(QCustomPlot* chart, bool asVector, core::Prompter& prompter);

} // namespace velmora
