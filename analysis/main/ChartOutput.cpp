/*
 * Draws a QCustomPlot chart to SVG bytes, image files, printers and the clipboard, with the mouse
 * read-out's marks left out. Items flagged by MarkReadOut are hidden by a ReadOutHidden guard for
 * as long as it lives, so every output path creates one before drawing. Saving runs
 * ChooseChartImageFile, then SaveChosenChartImage, then SaveChartImage, which writes through
 * core::ReplaceFileContents. The *Click functions and the clipboard copy run their work inside
 * GuardedCall, so raised FileErrors reach the prompter instead of the caller.
 */
#include "analysis/main/ChartOutput.h"

#include "core/Errors.h"
#include "core/FileReplace.h"
#include "core/Prompt.h"
#include "core/ui/FormKit.h"
#include "platform/GuiGuard.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSvgGenerator>
#include <qcustomplot.h>

#include <algorithm>
#include <ostream>
#include <vector>

using coreui::Q;

namespace velmora {

// ReadOutHidden tests this property; an item never marked is drawn in every copy, image and print.
void MarkReadOut(QCPAbstractItem* item) {
    item->setProperty("readOut", true);
}

namespace {

// The read-out's marks belong to the screen: hidden while a copy, an image
// or a print is drawn, shown again after.
class ReadOutHidden {
  public:
    // Only items visible at this moment are hidden and recorded, so an item the screen already
    // hides stays hidden after the guard ends.
    explicit ReadOutHidden(QCustomPlot* chart) {
        for (int i = 0; i < chart->itemCount(); ++i) {
            QCPAbstractItem* it = chart->item(i);
            if (it->visible() && it->property("readOut").toBool()) {
                it->setVisible(false);
                hidden_.push_back(it);
            }
        }
    }
    // Runs on scope exit, including when drawing throws, so the screen always gets its marks back.
    ~ReadOutHidden() {
        for (QCPAbstractItem* it : hidden_)
            it->setVisible(true);
    }
    // Copying is deleted because two guards sharing one list would each show the same items again.
    ReadOutHidden(const ReadOutHidden&) = delete;
    ReadOutHidden& operator=(const ReadOutHidden&) = delete;

  private:
    std::vector<QCPAbstractItem*> hidden_;
};

} // namespace

QSize ChartOutputSize(const QCustomPlot* chart) {
    const QSize s = chart->size();
    // Both sides must exceed 50: a 40 x 600 chart gives 800 x 500, while a 900 x 60 chart keeps
    // its own size.
    return s.width() > 50 && s.height() > 50 ? s : QSize(800, 500);
}

QByteArray ChartSvg(QCustomPlot* chart, int w, int h) {
    // Holds its own guard, so the SVG branch of SaveChartImage and the clipboard copy need none
    // around this call.
    const ReadOutHidden plain(chart);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator gen;
    gen.setOutputDevice(&buffer);
    gen.setSize(QSize(w, h));
    // A view box equal to the size makes one SVG unit one chart pixel.
    gen.setViewBox(QRect(0, 0, w, h));
    gen.setResolution(chart->logicalDpiX());
    gen.setTitle(QStringLiteral("Velmora9"));
    QCPPainter painter;
    // When begin fails, bytes stays empty; SaveChartImage then raises FileError.
    if (painter.begin(&gen)) {
        painter.setMode(QCPPainter::pmVectorized);
        // setMode sets one flag per call, so both modes are on: curves stay vector paths and no
        // cached pixmaps are drawn.
        painter.setMode(QCPPainter::pmNoCaching);
        chart->toPainter(&painter, w, h);
        painter.end();
    }
    return bytes;
}

void SaveChartImage(QCustomPlot* chart, const std::string& path, ChartImageKind kind) {
    const QSize size = ChartOutputSize(chart);
    QByteArray bytes;
    if (kind == ChartImageKind::Svg) {
        bytes = ChartSvg(chart, size.width(), size.height());
    } else {
        const ReadOutHidden plain(chart);
        const QPixmap pm = chart->toPixmap(size.width(), size.height());
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        pm.save(&buffer, kind == ChartImageKind::Bmp ? "BMP" : "PNG");
    }
    // Checked before writing, so a failed render or encoding leaves any earlier file untouched.
    if (bytes.isEmpty()) throw core::FileError("グラフの画像を作成できません: " + path);
    core::ReplaceFileContents(path, [&](std::ostream& o) { o.write(bytes.constData(), bytes.size()); });
}

QString ChartImageFilter() {
    return QStringLiteral("SVG形式 (*.svg);;ビットマップ形式 (*.bmp);;PNG形式 (*.png)");
}

std::optional<ChosenImageFile> ChooseChartImageFile(QWidget* parent, const std::string& base,
                                                    const char* dialogName) {
    QFileDialog dlg(parent);
    dlg.setObjectName(dialogName);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    // Each filter's index is the ChartImageKind value, which the lambda and the accepted dialog
    // both rely on.
    const QStringList filters = ChartImageFilter().split(QStringLiteral(";;"));
    dlg.setNameFilters(filters);
    if (!core::ExtractFileDir(base).empty()) dlg.setDirectory(Q(core::ExtractFileDir(base)));
    dlg.selectFile(Q(core::ExtractFileName(ChartImageFileName(base, ChartImageKind::Svg))));
    // Switching the type changes the name's extension.
    QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&dlg, filters](const QString& f) {
        // indexOf gives -1 for an unknown filter text; clamping to 0 makes that SVG.
        const auto kind = static_cast<ChartImageKind>(std::max<qsizetype>(0, filters.indexOf(f)));
        QString name;
        // The non-native dialog's line edit holds the typed name; with no name there is nothing to
        // rename.
        if (auto* edit = dlg.findChild<QLineEdit*>()) name = edit->text();
        if (name.isEmpty()) return;
        dlg.selectFile(Q(ChartImageFileName(name.toStdString(), kind)));
    });
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    const auto filterKind =
        static_cast<ChartImageKind>(std::max<qsizetype>(0, filters.indexOf(dlg.selectedNameFilter())));
    // ChartImageTargetOf fixes the final path and kind from the typed name and the filter; Renamed
    // marks a path that differs from what was typed.
    const ChartImageTarget t = ChartImageTargetOf(dlg.selectedFiles().front().toStdString(), filterKind);
    return ChosenImageFile{t.Path, t.Kind, t.Renamed};
}

void SaveChosenChartImage(QCustomPlot* chart, const ChosenImageFile& f, core::Prompter& prompter) {
    GuardedCall(prompter, [&] {
        SaveChartImage(chart, f.Path, f.Kind);
        if (f.Renamed)
            prompter.MessageDlg("グラフを次の名前で保存しました。\n" + f.Path, core::MsgType::Information,
                                core::Buttons::Ok);
    });
}

void SaveChartImageClick(QCustomPlot* chart, QWidget* parent, const std::string& base,
                         core::Prompter& prompter, const char* dialogName) {
    const std::optional<ChosenImageFile> f = ChooseChartImageFile(parent, base, dialogName);
    if (f) SaveChosenChartImage(chart, *f, prompter);
}

void PrintChart(QCustomPlot* chart, QPrinter& printer, const PrintMargins& margins) {
    // Chart texts are sized in points for the screen; printing at that
    // resolution keeps them in proportion (the output stays vector).
    printer.setResolution(96);
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    // Example: a page 800 wide with Left 0.15 and Right 0.15 gives left 120 and width 800 × 0.7 =
    // 560.
    const int left = static_cast<int>(page.width() * margins.Left);
    const int top = static_cast<int>(page.height() * margins.Top);
    const int w = static_cast<int>(page.width() * (1 - margins.Left - margins.Right));
    const int h = static_cast<int>(page.height() * (1 - margins.Top - margins.Bottom));
    QCPPainter painter;
    // begin is checked before the guard exists, so this throw leaves the read-out marks untouched.
    if (!painter.begin(&printer)) throw core::FileError("印刷を開始できません。");
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    painter.translate(left, top);
    const ReadOutHidden plain(chart);
    chart->toPainter(&painter, w, h);
    painter.end();
}

void PrintChartClick(QCustomPlot* chart, QWidget* parent, core::Prompter& prompter,
                     const PrintMargins& margins) {
    // The printer's resolution is replaced by PrintChart's 96.
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dlg(&printer, parent);
    if (dlg.exec() != QDialog::Accepted) return;
    GuardedCall(prompter, [&] { PrintChart(chart, printer, margins); });
}

void PrintPreviewChartClick(QCustomPlot* chart, QWidget* parent, core::Prompter& prompter,
                            const PrintMargins& margins) {
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, parent);
    // The preview can ask for pages more than once; each request draws anew and reports its own
    // errors.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&](QPrinter* p) { GuardedCall(prompter, [&] { PrintChart(chart, *p, margins); }); });
    preview.exec();
    chart->replot();
}

void CopyChartToClipboard(QCustomPlot* chart, bool asVector, core::Prompter& prompter) {
    GuardedCall(prompter, [&] {
        const QSize size = ChartOutputSize(chart);
        // The clipboard takes ownership of the QMimeData once setMimeData is called.
        auto* data = new QMimeData;
        {
            const ReadOutHidden plain(chart);
            data->setImageData(chart->toPixmap(size.width(), size.height()).toImage());
        }
        if (asVector)
            data->setData(QStringLiteral("image/svg+xml"), ChartSvg(chart, size.width(), size.height()));
        QApplication::clipboard()->setMimeData(data);
    });
}

} // namespace velmora
