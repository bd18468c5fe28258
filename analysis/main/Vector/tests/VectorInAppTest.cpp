// The vector display in the main window offscreen, reached through the
// Graph menu: the settings dialog, the overlay's axes and titles, its
// strokes in the SVG export, and switching it off.
#include "DateTime.h"
#include "ModalAnswer.h"
#include "SDFdata.h"
#include "TForm1.h"
#include "TFrmSetVector.h"
#include "TestFiles.h"
#include "VectorCommands.h"
#include "VectorOverlay.h"
#include "Velmora9App.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <cmath>
#include <fstream>
#include <sstream>

using velmora::TForm1;

namespace {

struct TempDir : testfiles::TempDir {
    TempDir() : testfiles::TempDir("velmora-vector") {}
    AppServices Services(core::Prompter& prompter) const {
        AppServices s;
        s.ProgramDir = dir.string();
        s.Prompter = &prompter;
        return s;
    }
};

// A current record: 200 samples at 1 s turning once round, 50 cm/s.
void WriteCurrents(const std::string& path) {
    core::SDFdata d;
    d.StartTime = core::EncodeDateTime(2024, 6, 1);
    d.Nch = 3;
    d.NS = 200;
    d.DT = 1;
    d.SampInterUnit = 2;
    d.Iteration = 1;
    d.BurstInterval = 1;
    d.BurstInterUnit = 4;
    const char* items[] = {"Temp", "Veast", "Vnorth"};
    const char* units[] = {"degC", "cm/s", "cm/s"};
    for (std::size_t c = 0; c < 3; ++c) {
        d.ChItem[c] = items[c];
        d.ChScale[c] = units[c];
        d.A[c] = 0.1f;
    }
    d.EditFileName = path;
    d.ReserveMemArea();
    ASSERT_EQ(d.SaveHeader(core::flkdSDF), core::mrOk);
    for (int s = 0; s < 200; ++s) {
        const double a = 2 * 3.141592653589793 * s / 200;
        d.DataInt[0][static_cast<std::size_t>(s)] = 150;
        d.DataInt[1][static_cast<std::size_t>(s)] = static_cast<int16_t>(std::lround(500 * std::sin(a)));
        d.DataInt[2][static_cast<std::size_t>(s)] = static_cast<int16_t>(std::lround(500 * std::cos(a)));
    }
    ASSERT_TRUE(d.WriteSDFData(0));
}

struct Window {
    TempDir tmp;
    std::string source = tmp.Path("currents.sdf");
    core::ScriptedPrompter prompter;
    std::unique_ptr<Velmora9App> app;
    TForm1* f = nullptr;
    Window() {
        WriteCurrents(source);
        app = std::make_unique<Velmora9App>(tmp.Services(prompter), std::vector<std::string>{source});
        f = app->Form1.get();
        app->FrmSDFdata.SetHeaderDialog(nullptr);
        app->FrmSDFdata.isAutoMode = true;
        f->ToolButton("ToolButtonSetting")->setChecked(false);
        f->resize(900, 600);
        f->show();
    }
    ~Window() { f->close(); }
    // "ベクトル表示(&V)" from the Graph menu; `answer` runs on the dialog.
    void VectorMenu(std::function<void(TFrmSetVector&)> answer) {
        QMenu* m = f->Menu({"グラフ(&G)"});
        ASSERT_NE(m, nullptr);
        QAction* item = nullptr;
        for (QAction* a : m->actions())
            if (a->text() == "ベクトル表示(&V)") item = a;
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        WhenModalShown([answer](QWidget* w) {
            auto* dlg = qobject_cast<TFrmSetVector*>(w);
            if (!dlg) {
                w->close();
                return;
            }
            answer(*dlg);
        });
        item->trigger();
    }
};

void ClickOk(TFrmSetVector& d) {
    QTest::mouseClick(d.findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
}

int CountLines(const QByteArray& svg) {
    return static_cast<int>(svg.count("<polyline") + svg.count("<line") + svg.count("<path"));
}

TEST(VectorDisplay, DrawnWithoutCurvesOverTheWholeBurstAndTitledByTheVector) {
    Window w;
    velmora::ChannelList& ch = w.f->Channels();
    for (int i = 0; i < ch.NumberOfChannel; ++i)
        ch.Channel[static_cast<std::size_t>(i)].Line.Active = false;
    w.f->ResetGraph();
    std::string north, east;
    w.VectorMenu([&](TFrmSetVector& d) {
        north = d.ComboBoxNorth->currentText().toStdString();
        east = d.ComboBoxEast->currentText().toStdString();
        d.RadioLeft->setChecked(true);
        ClickOk(d);
    });
    EXPECT_EQ(north, "Vnorth");
    EXPECT_EQ(east, "Veast");
    ASSERT_TRUE(w.app->Vector->isVector);
    EXPECT_TRUE(w.f->ToolButton("VectorDisplay")->isChecked());
    EXPECT_DOUBLE_EQ(w.f->Chart1->xAxis->range().lower, 0);
    EXPECT_NEAR(w.f->Chart1->xAxis->range().upper, 199 * w.app->FrmSDFdata.SamplingInterval, 1e-9);
    EXPECT_EQ(w.f->Chart1->yAxis->label().toStdString(), "Velocity (cm/s)");
    const vectordisp::VectorPicture p = w.app->Vector->ArrowSeries->Picture();
    EXPECT_EQ(p.arrows.size(), 600u); // 200 sticks with two head strokes each
    EXPECT_TRUE(p.hasLetter);
    // A grab to look at, and the strokes in the vector export.
    const QImage grab = w.f->Chart1->toPixmap(800, 500).toImage();
    grab.save(QString::fromStdString(testing::TempDir() + "vector_overlay.png"));
    const std::string svg = w.tmp.Path("chart.svg");
    ASSERT_TRUE(w.f->SaveChartImage(svg, velmora::ChartImageKind::Svg));
    std::ifstream in(svg);
    std::stringstream text;
    text << in.rdbuf();
    const int withArrows = CountLines(QByteArray::fromStdString(text.str()));
    EXPECT_GE(withArrows, 100) << "the SVG holds no arrow lines";

    // "非表示" turns it off and releases the tool button.
    w.VectorMenu([](TFrmSetVector& d) {
        d.RadioHidden->setChecked(true);
        ClickOk(d);
    });
    EXPECT_FALSE(w.app->Vector->isVector);
    EXPECT_FALSE(w.f->ToolButton("VectorDisplay")->isChecked());
}

TEST(VectorDisplay, HiddenBeforeAnyDrawingAndCancelChangeNothing) {
    Window w;
    w.VectorMenu([](TFrmSetVector& d) { d.reject(); });
    EXPECT_FALSE(w.app->Vector->isVector);
    w.VectorMenu([](TFrmSetVector& d) {
        d.RadioHidden->setChecked(true);
        ClickOk(d);
    });
    EXPECT_FALSE(w.app->Vector->isVector);
    EXPECT_EQ(w.app->Vector->ArrowSeries, nullptr);
    EXPECT_TRUE(w.prompter.shown.empty() || w.prompter.shown.back().type != core::MsgType::Error);
}

TEST(VectorDisplay, ClosingTheFileSwitchesItOff) {
    Window w;
    w.VectorMenu([](TFrmSetVector& d) {
        d.RadioRight->setChecked(true);
        ClickOk(d);
    });
    ASSERT_TRUE(w.app->Vector->isVector);
    w.f->CloseFile();
    w.f->Chart1->replot();
    EXPECT_FALSE(w.app->Vector->isVector);
}

} // namespace
