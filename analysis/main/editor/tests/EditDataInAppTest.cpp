// The data editor inside Velmora9, reached through the real commands on a
// file of three bursts.
#include "Controls.h"
#include "ModalAnswer.h"
#include "SeriesFiles.h"
#include "StringGrid.h"
#include "TForm1.h"
#include "TFrmEditData.h"
#include "TFrmSearchData.h"
#include "TestFiles.h"
#include "Velmora9App.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <cstdlib>

using velmora::TForm1;

namespace {

struct EditorInApp : ::testing::Test {
    testfiles::TempDir tmp{"velmora-editdata"};
    core::ScriptedPrompter prompter;
    Velmora9App app{[this] {
        AppServices s;
        s.ProgramDir = tmp.dir.string();
        s.Prompter = &prompter;
        return s;
    }()};
    TForm1& f = *app.Form1;
    std::string path;

    void SetUp() override {
        app.FrmSDFdata.SetHeaderDialog(nullptr);
        app.FrmSDFdata.isAutoMode = true;
        f.ToolButton("ToolButtonSetting")->setChecked(false);
        f.show();
        testfiles::Series s;
        s.NS = 60;
        s.Iteration = 3;
        s.Items = {"level", "temp"};
        s.Units = {"m", "C"};
        s.A = {0.01f, 0.1f};
        s.B = {0.0f, 0.0f};
        path = (tmp.dir / "two.sdf").string();
        testfiles::WriteSeries(path, s);
        ASSERT_TRUE(f.OpenFile(path));
    }
    void TearDown() override { f.close(); }
};

void Mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// Runs `answer` once the data editor is the modal window (over another one).
void WhenEditorShown(std::function<void(TFrmEditData*)> answer) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        auto* e = qobject_cast<TFrmEditData*>(QApplication::activeModalWidget());
        if (!e || !e->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        answer(e);
    });
    timer->start();
}

} // namespace

TEST_F(EditorInApp, DoubleClickOpensAtThePickedSampleAndTheValueBarWritesMissing) {
    QCPGraph* g = f.Chart1->graph(0);
    ASSERT_GT(g->data()->size(), 20);
    const auto p = g->data()->at(17);
    const int px = static_cast<int>(std::lround(f.Chart1->xAxis->coordToPixel(p->key)));
    const int py = static_cast<int>(std::lround(g->valueAxis()->coordToPixel(p->value)));
    Mouse(f.Chart1, QEvent::MouseMove, QPoint(px, py), Qt::NoButton, Qt::NoButton);
    ASSERT_EQ(f.PreDataID, 17);
    prompter.Answer(core::mrNo); // do not save the changes
    bool ran = false;
    WhenModalShown([&](QWidget* w) {
        auto* e = qobject_cast<TFrmEditData*>(w);
        ASSERT_TRUE(e);
        ran = true;
        EXPECT_EQ(e->windowTitle(), QStringLiteral("データの表示・修正"));
        EXPECT_EQ(e->Model.DataIndex, 17);
        EXPECT_EQ(e->CurrentChannel(), 0);
        EXPECT_EQ(e->EditNo->text(), QStringLiteral("18"));
        const int row = 17 - e->Model.IndexTable + 1;
        EXPECT_EQ(e->StringGrid1->Cells(1, row), QStringLiteral("0.17")); // 17 × 0.01
        EXPECT_FALSE(e->ActNext->isVisible());
        e->ScrollDataValue->setValue(e->ScrollDataValue->maximum());
        e->ScrollDataValue->triggerAction(QAbstractSlider::SliderMove);
        EXPECT_EQ(e->StringGrid1->Cells(1, row), QStringLiteral("="));
        EXPECT_EQ(e->Model.DataTemp[0][17], core::ErrCode);
        EXPECT_EQ(e->StatusPanels[0]->text(), QStringLiteral("変更あり"));
        e->Chart1->savePng(QString::fromStdString((tmp.dir / "editor-chart.png").string()), 600, 400);
        if (const char* keep = std::getenv("EDITOR_SHOT")) e->Chart1->savePng(keep, 600, 400);
        e->close();
    });
    Mouse(f.Chart1, QEvent::MouseButtonDblClick, QPoint(px, py), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(ran);
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().text, "変更したデータを保存しますか。");
    EXPECT_FALSE(f.AllowZoom) << "closed by the close button: mrCancel";
    EXPECT_EQ(app.FrmSDFdata.DataInt[0][17], 17) << "not saved";
}

TEST_F(EditorInApp, MenuCommandOpensAtTheStartAndCloseGivesOk) {
    QAction* cmd = f.Command("EditDataCmd");
    ASSERT_TRUE(cmd->isEnabled());
    WhenModalShown([&](QWidget* w) {
        auto* e = qobject_cast<TFrmEditData*>(w);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Model.DataIndex, 0);
        EXPECT_EQ(e->Model.IndexTable, 0);
        e->MenuClose->trigger();
    });
    cmd->trigger();
    EXPECT_TRUE(prompter.shown.empty());
    // The same editor through the hook the double click uses: "閉じる(&Q)" is OK.
    WhenModalShown([&](QWidget* w) { static_cast<TFrmEditData*>(w)->MenuClose->trigger(); });
    EXPECT_EQ(f.OpenDataEditor(1, 5), core::mrOk);
    WhenModalShown([&](QWidget* w) { w->close(); });
    EXPECT_EQ(f.OpenDataEditor(1, 5), core::mrCancel);
}

TEST_F(EditorInApp, SavedEditReachesTheShownBurstOfTheFile) {
    f.ScrollBar1->setValue(1);
    prompter.Answer(core::mrYes); // save on close
    WhenModalShown([&](QWidget* w) {
        auto* e = static_cast<TFrmEditData*>(w);
        e->StringGrid1->SetCell(2, 3, QStringLiteral("99.9")); // channel temp, sample 2
        e->close();
    });
    f.Command("EditDataCmd")->trigger();
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().text, "変更したデータを保存しますか。");
    core::SDFdata r;
    ASSERT_TRUE(testfiles::OpenSeries(r, path));
    r.ReserveMemArea();
    ASSERT_TRUE(r.LoadBlockData(1));
    EXPECT_EQ(r.DataInt[1][2], 999);
    EXPECT_EQ(r.DataInt[1][3], 113);
    ASSERT_TRUE(r.LoadBlockData(0));
    EXPECT_EQ(r.DataInt[1][2], 12);
}

TEST_F(EditorInApp, SearchStopsInBurstFiveAndOpensTheEditorAtTheHit) {
    testfiles::Series s;
    s.NS = 20;
    s.Iteration = 10;
    s.Items = {"level", "temp"};
    s.Units = {"m", "C"};
    s.A = {0.01f, 0.1f};
    s.B = {0.0f, 0.0f};
    s.Raw = [](int b, int c, int q) {
        return static_cast<int16_t>(c == 0 && b == 5 && (q == 7 || q == 9) ? 9000 : 5000);
    };
    const std::string ten = (tmp.dir / "ten.sdf").string();
    testfiles::WriteSeries(ten, s);
    ASSERT_TRUE(f.OpenFile(ten));
    QAction* cmd = f.Command("SearchCmd");
    ASSERT_TRUE(cmd->isEnabled());
    QString count;
    int at = -1, burst = -1;
    bool nextVisible = false;
    QString searchCaption;
    WhenModalShown([&](QWidget* w) {
        auto* sd = qobject_cast<TFrmSearchData*>(w);
        ASSERT_TRUE(sd);
        EXPECT_EQ(sd->windowTitle(), QStringLiteral("データの検索"));
        sd->RadioGroupStart->Buttons[0]->click(); // from the beginning
        sd->EditXValue->setText(QStringLiteral("60"));
        sd->CheckBoxAllInBurst->setChecked(true);
        WhenEditorShown([&](TFrmEditData* e) {
            count = e->StatusPanels[1]->text();
            at = e->Model.DataIndex;
            burst = f.ScrollBar1->value();
            nextVisible = e->ActNext->isVisible();
            e->ActNext->trigger();
        });
        sd->ButtonSearch->click();
        searchCaption = sd->ButtonSearch->text();
        if (at < 0) {
            for (const auto& m : prompter.shown)
                ADD_FAILURE() << m.text;
            ADD_FAILURE() << sd->StatusPanels[0]->text().toStdString() << " | "
                          << sd->StatusPanels[1]->text().toStdString() << " | " << sd->ScrollBarEnd->value()
                          << " | " << sd->EditEndTime->text().toStdString() << " | "
                          << sd->EditStartTime->text().toStdString();
        }
        sd->close();
    });
    cmd->trigger();
    EXPECT_EQ(count, QStringLiteral("検出数：2/20"));
    EXPECT_EQ(at, 7);
    EXPECT_EQ(burst, 5);
    EXPECT_TRUE(nextVisible);
    EXPECT_EQ(searchCaption, QStringLiteral("次の検索"));
}
