// The data editor inside Velmora9, reached through the real commands on a
// file of three bursts.
#include "analysis/main/dialogs/TFrmMemo.h"
#include "analysis/main/editor/TFrmEditData.h"
#include "analysis/main/editor/TFrmSearchData.h"
#include "analysis/main/testing/VelmoraInTempDir.h"
#include "core/ui/Controls.h"
#include "core/ui/StringGrid.h"
#include "core/ui/TFrmSDFdata.h"
#include "platform/testing/ModalAnswer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <bit>
#include <cstdlib>
#include <filesystem>

using velmora::TForm1;

namespace {

// Bursts of ns samples of "level" (m, 0.01) and "temp" (C, 0.1).
testfiles::Series LevelAndTemp(int ns, int bursts) {
    testfiles::Series s;
    s.NS = ns;
    s.Iteration = bursts;
    s.Items = {"level", "temp"};
    s.Units = {"m", "C"};
    s.A = {0.01f, 0.1f};
    s.B = {0.0f, 0.0f};
    return s;
}

struct EditorInApp : ::testing::Test, velmoratest::VelmoraInTempDir {
    EditorInApp() : VelmoraInTempDir("velmora-editdata") {}

    void SetUp() override { ASSERT_TRUE(WriteAndOpen("two.sdf", LevelAndTemp(60, 3))); }

    // Ten bursts of 20 samples; channel 0 holds 5000 but for the samples
    // `hit` accepts (9000), channel 1 holds 100 + sample.
    std::string WriteTen(const std::string& name, std::function<bool(int b, int q)> hit) {
        testfiles::Series s = LevelAndTemp(20, 10);
        s.Raw = [hit](int b, int c, int q) {
            if (c == 1) return static_cast<int16_t>(100 + q);
            return static_cast<int16_t>(hit(b, q) ? 9000 : 5000);
        };
        const std::string fl = (tmp.dir / name).string();
        testfiles::WriteSeries(fl, s);
        return fl;
    }
    std::vector<std::string> Shown() const {
        std::vector<std::string> texts;
        for (const auto& m : prompter.shown)
            texts.push_back(m.text);
        return texts;
    }
};

// A file's comment without the header field's padding.
std::string Comment(const std::string& fl) {
    core::SDFdata h;
    if (!h.ExecLoadHeader(fl)) return "(unreadable)";
    std::string c = h.Comment;
    c.erase(c.find_last_not_of(' ') + 1);
    return c;
}

// Raw sample of a file's burst.
int16_t RawAt(const std::string& fl, int burst, int ch, int s) {
    core::SDFdata r;
    if (!testfiles::OpenSeries(r, fl)) return 0;
    r.ReserveMemArea();
    if (!r.LoadBlockData(burst)) return 0;
    return r.DataInt[ch][s];
}

void Mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// Runs `answer` once the data editor is the modal window (over another one);
// the watch ends when it ran or the returned timer is deleted.
QPointer<QTimer> WhenEditorShown(std::function<void(TFrmEditData*)> answer) {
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
    return timer;
}

} // namespace

// The chart's first graph is the level channel of burst 0; point 17 is turned into pixels on the
// key axis and the graph's own value axis, so the move and the double click below land on that
// sample.
TEST_F(EditorInApp, DoubleClickOpensAtThePickedSampleAndTheValueBarWritesMissing) {
    QCPGraph* g = f.Chart1->graph(0);
    ASSERT_GT(g->data()->size(), 20);
    const auto p = g->data()->at(17);
    const int px = static_cast<int>(std::lround(f.Chart1->xAxis->coordToPixel(p->key)));
    const int py = static_cast<int>(std::lround(g->valueAxis()->coordToPixel(p->value)));
    // A plain move over the point is what makes the main window remember it: PreDataID becomes 17,
    // and the double click then opens the editor at that sample.
    Mouse(f.Chart1, QEvent::MouseMove, QPoint(px, py), Qt::NoButton, Qt::NoButton);
    ASSERT_EQ(f.PreDataID, 17);
    // Answers are queued in the order the questions come; this one answers the save question the
    // editor asks when it is closed with changes.
    prompter.Answer(core::mrNo); // do not save the changes
    bool ran = false;
    // The handler runs inside the editor's modal loop, so every check here happens before the
    // double click returns; `ran` shows afterwards that the editor really appeared.
    WhenModalShown([&](QWidget* w) {
        auto* e = qobject_cast<TFrmEditData*>(w);
        ASSERT_TRUE(e);
        ran = true;
        EXPECT_EQ(e->windowTitle(), QStringLiteral("データの表示・修正"));
        EXPECT_EQ(e->Model.DataIndex, 17);
        EXPECT_EQ(e->CurrentChannel(), 0);
        // The sample field counts from 1: DataIndex 17 shows as 18.
        EXPECT_EQ(e->EditNo->text(), QStringLiteral("18"));
        // Row 0 of the grid is the header, so the sample at IndexTable sits in row 1; with
        // IndexTable 0, sample 17 is row 18.
        const int row = 17 - e->Model.IndexTable + 1;
        EXPECT_EQ(e->StringGrid1->Cells(1, row), QStringLiteral("0.17")); // 17 × 0.01
        EXPECT_FALSE(e->ActNext->isVisible());
        // Dragging the value bar to its maximum and sending SliderMove is what marks the sample
        // missing: the cell shows "=" and the working copy holds ErrCode.
        e->ScrollDataValue->setValue(e->ScrollDataValue->maximum());
        e->ScrollDataValue->triggerAction(QAbstractSlider::SliderMove);
        EXPECT_EQ(e->StringGrid1->Cells(1, row), QStringLiteral("="));
        EXPECT_EQ(e->Model.DataTemp[0][17], core::ErrCode);
        EXPECT_EQ(e->StatusPanels[0]->text(), QStringLiteral("変更あり"));
        // The picture goes to the temp directory so the drawing path runs on every pass; a copy is
        // kept only when EDITOR_SHOT names a file.
        e->Chart1->savePng(QString::fromStdString((tmp.dir / "editor-chart.png").string()), 600, 400);
        if (const char* keep = std::getenv("EDITOR_SHOT")) e->Chart1->savePng(keep, 600, 400);
        e->close();
    });
    // This double click opens the editor modally and returns only after the handler above has
    // closed it.
    Mouse(f.Chart1, QEvent::MouseButtonDblClick, QPoint(px, py), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(ran);
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().text, "変更したデータを保存しますか。");
    // Closing through the window's close button gives mrCancel, and the main window then leaves
    // zoom off.
    EXPECT_FALSE(f.AllowZoom) << "closed by the close button: mrCancel";
    // The save question was answered No, so the series in memory keeps raw 17 for level sample 17.
    EXPECT_EQ(velmoratest::SeriesOf(app).DataInt[0][17], 17) << "not saved";
}

TEST_F(EditorInApp, MenuCommandOpensAtTheStartAndCloseGivesOk) {
    // Commands are looked up by their action name; the check on isEnabled makes sure a file is
    // open before the editor is asked for.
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
    // Nothing was changed, so closing asks no save question at all.
    EXPECT_TRUE(prompter.shown.empty());
    // The same editor through the hook the double click uses: "閉じる(&Q)" is OK.
    WhenModalShown([&](QWidget* w) { static_cast<TFrmEditData*>(w)->MenuClose->trigger(); });
    // OpenDataEditor returns the editor's result: the close menu entry gives mrOk and closing the
    // window gives mrCancel, for the same burst and sample.
    EXPECT_EQ(f.OpenDataEditor(1, 5), core::mrOk);
    WhenModalShown([&](QWidget* w) { w->close(); });
    EXPECT_EQ(f.OpenDataEditor(1, 5), core::mrCancel);
}

TEST_F(EditorInApp, SavedEditReachesTheShownBurstOfTheFile) {
    // The main window now shows burst 1, and the editor edits the shown burst.
    f.ScrollBar1->setValue(1);
    prompter.Answer(core::mrYes); // save on close
    WhenModalShown([&](QWidget* w) {
        auto* e = static_cast<TFrmEditData*>(w);
        // Column 2 is temp and row 3 is sample 2 (row = sample + 1 with IndexTable 0).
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
    // With A = 0.1 for temp, the typed 99.9 is stored as raw 999.
    EXPECT_EQ(r.DataInt[1][2], 999);
    // Only the edited cell changes: sample 3 of burst 1 keeps its value, and burst 0 keeps its own
    // at 194.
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
    // With A = 0.01, raw 9000 shows as 90 and raw 5000 as 50, so the limit of 60 typed below
    // separates the two hits in burst 5 from every other sample.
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
        // The first start button begins the scan at the file's beginning, not at the shown burst.
        sd->RadioGroupStart->Buttons[0]->click(); // from the beginning
        sd->EditXValue->setText(QStringLiteral("60"));
        // With the whole burst counted, the editor's panel reports hits out of the burst's
        // samples: 2 of 20.
        sd->CheckBoxAllInBurst->setChecked(true);
        // The editor watch is armed before the search starts, because the search opens the editor
        // modally over the search window and does not return until it closes.
        WhenEditorShown([&](TFrmEditData* e) {
            count = e->StatusPanels[1]->text();
            at = e->Model.DataIndex;
            burst = f.ScrollBar1->value();
            nextVisible = e->ActNext->isVisible();
            // 次を検索 leaves the editor and lets the search carry on; no further hit exists, and the
            // search button's caption changes to 次の検索.
            e->ActNext->trigger();
        });
        sd->ButtonSearch->click();
        searchCaption = sd->ButtonSearch->text();
        // When the editor never appeared, every shown message and the search window's panels and
        // time fields are reported, to show where the scan stopped.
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

TEST_F(EditorInApp, ReplacementIntoANewFileThroughTheWindow) {
    // Level is 9000 at samples 7 and 9 of burst 5 only; temp holds 100 + sample everywhere.
    const std::string ten = WriteTen("ten.sdf", [](int b, int q) { return b == 5 && (q == 7 || q == 9); });
    ASSERT_TRUE(f.OpenFile(ten));
    const std::string before = testfiles::ReadAll(ten);
    // The first answer agrees to write a new file; the second keeps the source as the current
    // file.
    prompter.Answer(core::mrYes); // make a new file
    prompter.Answer(core::mrNo);  // the source stays the current file
    QString proposed, title, memoCaption, replaced;
    WhenModalShown([&](QWidget* w) {
        auto* sd = qobject_cast<TFrmSearchData*>(w);
        ASSERT_TRUE(sd);
        title = sd->windowTitle();
        EXPECT_FALSE(sd->ButtonSearch->isVisible());
        EXPECT_TRUE(sd->ButtonReplace->isVisible());
        sd->RadioGroupStart->Buttons[0]->click();
        sd->EditXValue->setText(QStringLiteral("60"));
        // Both channels are ticked, so both are replaced at each hit sample.
        for (int c : {0, 1})
            sd->CheckListBoxSubItems->item(c)->setCheckState(Qt::Checked);
        // The file dialog is accepted with the name it proposes, which is recorded for the check
        // at 287.
        WhenShown(Is<QFileDialog>, [&](QWidget* d) {
            auto* fd = static_cast<QFileDialog*>(d);
            proposed = fd->selectedFiles().value(0);
            QMetaObject::invokeMethod(fd, "accept");
        });
        // The memo dialog's text becomes the new file's comment once OK is clicked.
        WhenShown(Is<TFrmMemo>, [&](QWidget* m) {
            auto* memo = static_cast<TFrmMemo*>(m);
            memoCaption = memo->windowTitle();
            memo->Memo1->setPlainText(QStringLiteral("spikes removed"));
            memo->BitBtnOK->click();
        });
        sd->ButtonReplace->click();
        // The third panel reports how many samples were replaced.
        replaced = sd->StatusPanels[2]->text();
        EXPECT_TRUE(sd->ButtonReplace->isEnabled());
        sd->close();
    });
    f.Command("ReplaceCmd")->trigger();
    EXPECT_EQ(title, QStringLiteral("データの置換"));
    const std::string copy = (tmp.dir / "ten-1.sdf").string();
    // The proposed name is the source's name with "-1" added, in the same directory.
    EXPECT_EQ(proposed.toStdString(), copy);
    EXPECT_EQ(memoCaption, QStringLiteral("sdfファイルのメモの入力"));
    EXPECT_EQ(replaced, QStringLiteral("置換数：2"));
    EXPECT_EQ(Shown(),
              (std::vector<std::string>{"データが置換されます。\n新しいファイルを作成しますか。",
                                        "カレントファイルを新しいファイルに変更してよろしいですか。"}));
    // The source's bytes are compared whole: writing into a new file leaves the source untouched.
    EXPECT_EQ(testfiles::ReadAll(ten), before) << "the source stays as it was";
    for (int c : {0, 1}) {
        // Temp holds 107 and 109 at the hit samples, far below the limit, yet it is replaced too
        // because it is ticked.
        EXPECT_EQ(RawAt(copy, 5, c, 7), core::ErrCode) << c;
        EXPECT_EQ(RawAt(copy, 5, c, 9), core::ErrCode) << c;
    }
    // Sample 8 lies between the hits and keeps both channels' values.
    EXPECT_EQ(RawAt(copy, 5, 0, 8), 5000);
    EXPECT_EQ(RawAt(copy, 5, 1, 8), 108);
    EXPECT_EQ(Comment(copy), "spikes removed");
    // The source keeps the comment it was written with.
    EXPECT_EQ(Comment(ten), "test series");
    // "No" to the last question: the source is the file again, on top of
    // the recent files, with the copy under it.
    EXPECT_EQ(f.InputFile, ten);
    // After No to the last question both the main window and the series point at the source again.
    EXPECT_EQ(velmoratest::SeriesOf(app).SDFfile, ten);
    ASSERT_GE(f.IniSettings.ListedFile.size(), 2u);
    EXPECT_EQ(f.IniSettings.ListedFile[0], ten);
    EXPECT_EQ(f.IniSettings.ListedFile[1], copy);
    // The open-file dialog now starts in the temp directory, where the copy was written.
    EXPECT_EQ(f.OpenDialogDir, tmp.dir.string());
    // The copy's name was shown while its memo was asked; the source's is now.
    EXPECT_EQ(f.windowTitle(), QStringLiteral("時系列解析 Velmora 9 - ten.sdf"));
    EXPECT_EQ(f.ChartView->ChartTitle(), QStringLiteral("ten.sdf"));
}

TEST_F(EditorInApp, ReplacementMadeCurrentMovesTheRecentFiles) {
    // A single hit: level sample 4 of burst 2.
    const std::string ten = WriteTen("ten.sdf", [](int b, int q) { return b == 2 && q == 4; });
    ASSERT_TRUE(f.OpenFile(ten));
    prompter.Answer(core::mrYes); // make a new file
    prompter.Answer(core::mrYes); // and make it the current file
    WhenModalShown([&](QWidget* w) {
        auto* sd = static_cast<TFrmSearchData*>(w);
        sd->EditXValue->setText(QStringLiteral("60"));
        sd->CheckListBoxSubItems->item(0)->setCheckState(Qt::Checked);
        // Accepting the dialog as it comes takes the proposed "-1" name.
        WhenShown(Is<QFileDialog>, [](QWidget* d) { QMetaObject::invokeMethod(d, "accept"); });
        WhenShown(Is<TFrmMemo>, [](QWidget* m) { m->close(); }); // the comment stays
        sd->ButtonReplace->click();
        sd->close();
    });
    f.Command("ReplaceCmd")->trigger();
    const std::string copy = (tmp.dir / "ten-1.sdf").string();
    // Yes to the second question makes the copy the series' file, the input file and the first
    // recent entry.
    EXPECT_EQ(velmoratest::SeriesOf(app).SDFfile, copy);
    EXPECT_EQ(f.InputFile, copy);
    ASSERT_FALSE(f.IniSettings.ListedFile.empty());
    EXPECT_EQ(f.IniSettings.ListedFile[0], copy);
    EXPECT_EQ(RawAt(copy, 2, 0, 4), core::ErrCode);
    // The source keeps its 9000; only the copy holds ErrCode at the hit.
    EXPECT_EQ(RawAt(ten, 2, 0, 4), 9000);
    // The memo was closed without OK, so the copy keeps the source's comment.
    EXPECT_EQ(Comment(copy), "test series");
}

TEST_F(EditorInApp, StopEndsSearchAndReplacementAtTheNextBurst) {
    // The only hit is in burst 8, which the stopped search never reaches.
    const std::string ten = WriteTen("ten.sdf", [](int b, int q) { return b == 8 && q == 2; });
    ASSERT_TRUE(f.OpenFile(ten));
    bool editorShown = false;
    // If the search did get as far as the hit, the editor would open; this watch closes it at once
    // and records that it appeared.
    QPointer<QTimer> watch = WhenEditorShown([&](TFrmEditData* e) {
        editorShown = true;
        e->close();
    });
    QString searchEnd, replaceEnd;
    WhenModalShown([&](QWidget* w) {
        auto* sd = static_cast<TFrmSearchData*>(w);
        sd->RadioGroupStart->Buttons[0]->click();
        sd->EditXValue->setText(QStringLiteral("60"));
        // "中止" pressed as soon as the scan lets the window work.
        QTimer::singleShot(0, sd, [sd] {
            EXPECT_TRUE(sd->ButtonStop->isVisible());
            sd->ButtonStop->click();
        });
        sd->ButtonSearch->click();
        // After a stop the second panel reads "中止", and the search button is back with its first
        // caption.
        searchEnd = sd->StatusPanels[1]->text();
        EXPECT_TRUE(sd->ButtonSearch->isVisible());
        EXPECT_FALSE(sd->ButtonStop->isVisible());
        EXPECT_EQ(sd->ButtonSearch->text(), QStringLiteral("検索"));
        sd->close();
    });
    f.Command("SearchCmd")->trigger();
    EXPECT_EQ(searchEnd, QStringLiteral("中止"));
    EXPECT_FALSE(editorShown);
    // The watch is deleted when the editor never came; if it had run, deleteLater has already
    // removed it, the pointer is null, and deleting null does nothing.
    delete watch.data();
    // A stopped search shows no not-found message.
    EXPECT_TRUE(prompter.shown.empty()) << "no not-found message after a stop";

    // The replacement's "中止" while burst 3 is scanned: bursts 0..3 are
    // written, the later ones stay.
    prompter.Answer(core::mrNo); // in the current file
    WhenModalShown([&](QWidget* w) {
        auto* sd = static_cast<TFrmSearchData*>(w);
        // With A = 0.01, every level sample (raw 5000, shown 50) is above 10, so every sample is a
        // hit.
        sd->EditXValue->setText(QStringLiteral("10")); // every sample of channel 0
        sd->CheckListBoxSubItems->item(1)->setCheckState(Qt::Checked);
        WhenShown(Is<TFrmMemo>, [](QWidget* m) { m->close(); });
        int bursts = 0;
        // The engine's status callback is wrapped: each progress text on panel 0 starting with
        // "現在の探索時刻：" counts one burst, and the fourth one presses Stop.
        const auto status = sd->Engine.Status;
        sd->Engine.Status = [&, status, sd](int panel, const std::string& text) {
            status(panel, text);
            // rfind with start 0 matches only at the text's start, so this is a prefix test.
            if (panel == 0 && text.rfind("現在の探索時刻：", 0) == 0 && ++bursts == 4)
                sd->ButtonReplaceStop->click();
        };
        sd->ButtonReplace->click();
        // The original callback is put back before the handler ends, because the wrapper holds the
        // local count by reference.
        sd->Engine.Status = status;
        replaceEnd = sd->StatusPanels[1]->text();
        EXPECT_TRUE(sd->ButtonReplace->isEnabled());
        sd->close();
    });
    f.Command("ReplaceCmd")->trigger();
    EXPECT_EQ(replaceEnd, QStringLiteral("中止"));
    // Burst 3 was written before the stop: its last temp sample is ErrCode, while bursts 4 and 9
    // keep 100 + sample.
    EXPECT_EQ(RawAt(ten, 3, 1, 19), core::ErrCode);
    EXPECT_EQ(RawAt(ten, 4, 1, 0), 100);
    EXPECT_EQ(RawAt(ten, 9, 1, 5), 105);
    // Level was not ticked, so it keeps 5000 even in the written bursts.
    EXPECT_EQ(RawAt(ten, 3, 0, 0), 5000) << "only the checked channel is replaced";
}

TEST_F(EditorInApp, ContinuousSearchSavesAFixAndGoesOnToTheNextHit) {
    const std::string ten =
        WriteTen("ten.sdf", [](int b, int q) { return (b == 5 && q == 7) || (b == 8 && q == 3); });
    ASSERT_TRUE(f.OpenFile(ten));
    std::vector<int> bursts, at;
    // The handler re-arms itself through the std::function it is stored in, which lives for the
    // whole test, so each watch can start the next one.
    std::function<void(TFrmEditData*)> answer = [&](TFrmEditData* e) {
        // The watch for the next stop may look in while the first stop's
        // save shows its progress: that is still the first stop.
        if (bursts.size() == 1 && f.ScrollBar1->value() == bursts[0] && e->Model.DataIndex == at[0]) {
            WhenEditorShown(answer);
            return;
        }
        bursts.push_back(f.ScrollBar1->value());
        at.push_back(e->Model.DataIndex);
        if (bursts.size() == 1) {
            WhenEditorShown(answer); // the next stop
            // The hit turned missing, saved, and the search goes on.
            e->RadioGroupMethod->Buttons[editdata::mdToMissing]->click();
            EXPECT_EQ(e->Model.NumSelected, 1);
            e->ButtonModify->click();
            e->ActSaveAndNext->trigger();
        } else {
            // The second stop is left with 次を検索, which does not save.
            e->ActNext->trigger();
        }
    };
    WhenEditorShown(answer);
    QString end;
    bool searchEnabled = false;
    WhenModalShown([&](QWidget* w) {
        auto* sd = static_cast<TFrmSearchData*>(w);
        sd->RadioGroupStart->Buttons[0]->click();
        sd->EditXValue->setText(QStringLiteral("60"));
        sd->ButtonContinuous->click();
        end = sd->StatusPanels[1]->text();
        searchEnabled = sd->ButtonSearch->isEnabled() && sd->ButtonContinuous->isEnabled();
        sd->close();
    });
    f.Command("SearchCmd")->trigger();
    EXPECT_EQ(bursts, (std::vector<int>{5, 8}));
    EXPECT_EQ(at, (std::vector<int>{7, 3}));
    EXPECT_EQ(end, QStringLiteral("終了"));
    EXPECT_TRUE(searchEnabled);
    // Saving through 保存して次へ asks no question, and reaching the end shows no not-found message.
    EXPECT_TRUE(prompter.shown.empty()) << "neither a save question nor a not-found message";
    EXPECT_EQ(RawAt(ten, 5, 0, 7), core::ErrCode);
    EXPECT_EQ(RawAt(ten, 5, 0, 6), 5000);
    // Burst 8's hit was not saved, so it keeps 9000.
    EXPECT_EQ(RawAt(ten, 8, 0, 3), 9000) << "left with 次を検索: not saved";
}

TEST_F(EditorInApp, TableSelectionScrollingAndChartCopy) {
    testfiles::Series s;
    s.NS = 200;
    // The "#" in "No#1" is what makes its header cell red at 490; "temp" has none.
    s.Items = {"No#1", "temp"};
    s.Units = {"m", "C"};
    s.A = {0.01f, 0.1f};
    s.B = {0.0f, 0.0f};
    const std::string fl = (tmp.dir / "long.sdf").string();
    testfiles::WriteSeries(fl, s);
    ASSERT_TRUE(f.OpenFile(fl));
    WhenModalShown([&](QWidget* w) {
        auto* e = qobject_cast<TFrmEditData*>(w);
        ASSERT_TRUE(e);
        TStringGrid* g = e->StringGrid1;
        QWidget* view = g->viewport();
        // Grid rows and columns: row 0 is the header and column 0 the sample number, so cell (row,
        // col) is sample row − 1 of channel col − 1 while IndexTable is 0.
        const auto cellRect = [g](int row, int col) { return g->visualItemRect(g->item(row, col)); };
        // A plain click selects one cell; the selection's Left and Right are channel numbers from
        // 0.
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, cellRect(2, 1).center());
        EXPECT_EQ(e->Model.DataIndex, 1);
        EXPECT_EQ(e->SelectedRange.Left, 0);
        EXPECT_EQ(e->SelectedRange.Right, 0);
        // Shift extends the rectangle from the anchor to channel 1 and samples 1 to 3.
        QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, cellRect(4, 2).center());
        EXPECT_EQ(e->CurrentChannel(), 1);
        EXPECT_EQ(e->SelectedRange.Left, 0);
        EXPECT_EQ(e->SelectedRange.Top, 1);
        EXPECT_EQ(e->SelectedRange.Right, 1);
        EXPECT_EQ(e->SelectedRange.Bottom, 3);
        // A cell above the rectangle moves its top.
        QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, cellRect(1, 2).center());
        EXPECT_EQ(e->SelectedRange.Top, 0);
        EXPECT_EQ(e->SelectedRange.Bottom, 3);
        // Copy writes the rectangle as text: tabs between channels and CR LF between samples.
        e->MenuCopy->trigger();
        EXPECT_EQ(QApplication::clipboard()->text(),
                  QStringLiteral("0\t1\r\n0.01\t1.1\r\n0.02\t1.2\r\n0.03\t1.3"));

        const QImage shot = view->grab().toImage();
        if (const char* keep = std::getenv("EDITOR_TABLE_SHOT")) shot.save(keep);
        const auto pixel = [&shot](QPoint p) { return shot.pixelColor(p).rgb(); };
        // A corner of a cell, clear of its text.
        const auto corner = [](const QRect& r) { return QPoint(r.right() - 2, r.top() + 2); };
        const QRect inside = cellRect(3, 1), header = cellRect(0, 1), cursor = cellRect(1, 2),
                    out = cellRect(6, 1);
        // Selected cells are light sky blue, a header with "#" is red, and the cursor cell has a
        // green strip at its left edge.
        EXPECT_EQ(pixel(corner(inside)), QColor(135, 206, 250).rgb()) << "selected";
        EXPECT_EQ(pixel(corner(header)), QColor(Qt::red).rgb()) << "a fixed cell with #";
        EXPECT_NE(pixel(corner(cellRect(0, 2))), QColor(Qt::red).rgb()) << "a fixed cell without";
        EXPECT_EQ(pixel(QPoint(cursor.left() + 1, cursor.center().y())), QColor(0, 128, 0).rgb()) << "cursor";
        EXPECT_NE(pixel(corner(out)), QColor(135, 206, 250).rgb());

        // Down at the last row scrolls the table by one row; the rectangle stays.
        const int rows = e->Model.TableCount;
        g->setFocus();
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, cellRect(rows, 1).center());
        ASSERT_EQ(e->Model.DataIndex, rows - 1);
        const editdata::GridRect kept = e->SelectedRange;
        // Down on the last shown row scrolls by one: IndexTable becomes 1, the cursor stays on the
        // last row, and that row now shows sample rows, numbered rows + 1.
        QTest::keyClick(g, Qt::Key_Down);
        EXPECT_EQ(e->SelectedRange.Top, kept.Top);
        EXPECT_EQ(e->SelectedRange.Bottom, kept.Bottom);
        EXPECT_EQ(e->Model.IndexTable, 1);
        EXPECT_EQ(e->Model.DataIndex, rows);
        EXPECT_EQ(g->currentRow(), rows);
        EXPECT_EQ(g->Cells(0, rows), QString::number(rows + 1));
        EXPECT_EQ(e->EditNo->text(), QString::number(rows + 1));
        // The wheel moves one sample; at the top row the table scrolls back.
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, cellRect(1, 1).center());
        ASSERT_EQ(e->Model.DataIndex, 1);
        const editdata::GridRect single = e->SelectedRange;
        // A delta of +120 is one notch up: it moves one sample back, to 0, which scrolls the table
        // back to IndexTable 0.
        QWheelEvent up(QPointF(cellRect(1, 1).center()), QPointF(view->mapToGlobal(cellRect(1, 1).center())),
                       QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &up);
        EXPECT_EQ(e->Model.IndexTable, 0);
        EXPECT_EQ(e->Model.DataIndex, 0);
        EXPECT_EQ(e->SelectedRange.Top, single.Top) << "the wheel leaves the rectangle";
        // One notch down moves to sample 1, which is on screen, so the table does not scroll.
        QWheelEvent down(QPointF(cellRect(1, 1).center()),
                         QPointF(view->mapToGlobal(cellRect(1, 1).center())), QPoint(), QPoint(0, -120),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &down);
        EXPECT_EQ(e->Model.DataIndex, 1);
        EXPECT_EQ(e->Model.IndexTable, 0);

        // The table's pop-up offers pasting text from anywhere; one value
        // fills the selected rectangle.
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, cellRect(2, 2).center());
        QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, cellRect(3, 2).center());
        QApplication::clipboard()->setText(QStringLiteral("7.5"));
        bool pasteOffered = false;
        // The context menu runs its own event loop, so a timer looks at the open pop-up, records
        // whether 貼り付け is enabled and closes it.
        QTimer::singleShot(50, e, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                pasteOffered = e->MenuPaste->isEnabled();
                popup->close();
            }
        });
        const QPoint at = cellRect(2, 2).center();
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, view->mapToGlobal(at));
        QApplication::sendEvent(view, &menuEvent);
        EXPECT_TRUE(pasteOffered);
        e->MenuPaste->trigger();
        // With A = 0.1, the pasted 7.5 becomes raw 75 in both selected samples.
        EXPECT_EQ(e->Model.DataTemp[1][1], 75);
        EXPECT_EQ(e->Model.DataTemp[1][2], 75);
        EXPECT_EQ(e->Model.DataTemp[1][3], 13) << "outside the rectangle";
        // Cell (2, 3) is temp sample 2, now showing the pasted value.
        EXPECT_EQ(g->Cells(2, 3), QStringLiteral("7.5"));
        EXPECT_EQ(e->StatusPanels[0]->text(), QStringLiteral("変更あり"));

        // The chart's pop-up copies the chart.
        ASSERT_TRUE(e->Chart1->actions().contains(e->MenuChartCopy));
        EXPECT_EQ(e->MenuChartCopy->text(), QStringLiteral("画面コピー(&C)"));
        QApplication::clipboard()->clear();
        // The vector copy puts both an image and an SVG form on the clipboard; the bitmap copy at
        // 558 puts an image.
        e->MenuCopyMetafile->trigger();
        const QMimeData* m = QApplication::clipboard()->mimeData();
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->hasImage());
        EXPECT_TRUE(m->hasFormat("image/svg+xml"));
        e->MenuCopyBitmap->trigger();
        m = QApplication::clipboard()->mimeData();
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->hasImage());
        e->MenuClose->trigger();
    });
    // The save question is answered No, so the file keeps raw 11 for temp sample 1.
    prompter.Answer(core::mrNo); // the pasted values are not saved
    f.Command("EditDataCmd")->trigger();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"変更したデータを保存しますか。"}));
    EXPECT_EQ(RawAt(fl, 0, 1, 1), 11);
}

// In replace mode a criterion's page in front keeps 置換 in reach, and only
// the chosen criterion's fields are read: "abc" left in the value-range
// field does not stop a replacement by time change and deviation.
TEST_F(EditorInApp, ReplaceModeKeepsTheButtonAndReadsOnlyTheChosenCriterion) {
    // One hit: level sample 7 of burst 5.
    const std::string ten = WriteTen("ten.sdf", [](int b, int q) { return b == 5 && q == 7; });
    ASSERT_TRUE(f.OpenFile(ten));
    prompter.Answer(core::mrNo); // replace in the file itself
    bool replaceShown = false;
    QString status;
    WhenModalShown([&](QWidget* w) {
        auto* sd = qobject_cast<TFrmSearchData*>(w);
        ASSERT_TRUE(sd);
        // Text that is not a number is left in the value field to show that only the chosen
        // criterion's fields are read.
        sd->EditXValue->setText(QStringLiteral("abc"));
        // Chosen from the keyboard: the button is checked, not clicked.
        sd->RadioGroupMethod->Buttons[1]->setChecked(true);
        EXPECT_EQ(sd->PageControl1->currentIndex(), 1);
        replaceShown = sd->ButtonReplace->isVisible();
        sd->CheckListBoxSubItems->item(0)->setCheckState(Qt::Checked);
        WhenShown(Is<TFrmMemo>, [](QWidget* m) { m->close(); }); // the comment stays
        sd->ButtonReplace->click();
        status = sd->StatusPanels[1]->text();
        sd->close();
    });
    f.Command("ReplaceCmd")->trigger();
    EXPECT_TRUE(replaceShown);
    // No message may complain that a field is not a number.
    for (const auto& m : prompter.shown)
        EXPECT_EQ(m.text.find("数値ではありません"), std::string::npos) << m.text;
    EXPECT_EQ(status, QStringLiteral("終了"));
}

namespace {

// The cell editor the table opened (a line edit on the grid's viewport).
QLineEdit* OpenCellEditor(TFrmEditData* e) {
    // Returns the first visible line edit on the grid's viewport, or null when no cell editor is
    // open.
    for (QLineEdit* l : e->StringGrid1->viewport()->findChildren<QLineEdit*>())
        if (l->isVisible()) return l;
    return nullptr;
}

// Clicks the cell of sample `row` - 1 of channel `col` - 1 on the shown page
// and types `text` into it the way a user does: the first key opens the
// cell editor, the rest go to it.
QLineEdit* TypeIntoCell(TFrmEditData* e, int row, int col, const QString& text) {
    TStringGrid* g = e->StringGrid1;
    // The editor window has the keyboard, as for a user.
    e->activateWindow();
    QApplication::processEvents();
    g->setFocus();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier,
                      g->visualItemRect(g->item(row, col)).center());
    // The first character goes to the grid, which opens the cell editor with it; the rest is typed
    // into that editor, so "99" is "9" then "9".
    QTest::keyClicks(g, text.left(1));
    QLineEdit* ed = OpenCellEditor(e);
    if (ed && text.size() > 1) QTest::keyClicks(ed, text.mid(1));
    return ed;
}

// Whether the editor's chart draws a point at (sample, value).
bool ChartHasPoint(TFrmEditData* e, double sample, double value) {
    // Every graph is searched; the key must match exactly and the value within 1e-4.
    for (int i = 0; i < e->Chart1->graphCount(); ++i) {
        const auto data = e->Chart1->graph(i)->data();
        for (auto it = data->constBegin(); it != data->constEnd(); ++it)
            if (it->key == sample && std::fabs(it->value - value) < 1e-4) return true;
    }
    return false;
}

// The four ways a cell edit can end, each run in turn by the typed-value and letter tests.
enum class Confirm { Enter, Tab, ClickElsewhere, CloseWindow };
const Confirm kConfirmWays[] = {Confirm::Enter, Confirm::Tab, Confirm::ClickElsewhere, Confirm::CloseWindow};
// Gives each way a readable name for SCOPED_TRACE.
const char* Name(Confirm c) {
    switch (c) {
    case Confirm::Enter:
        return "Enter";
    case Confirm::Tab:
        return "Tab";
    case Confirm::ClickElsewhere:
        return "a click on another cell";
    case Confirm::CloseWindow:
        return "closing the editor";
    }
    return "";
}

// Ends the typing in the cell editor `ed` in the given way (closing the
// window is left to the caller).
void ConfirmEdit(TFrmEditData* e, QLineEdit* ed, Confirm way) {
    TStringGrid* g = e->StringGrid1;
    switch (way) {
    case Confirm::Enter:
        QTest::keyClick(ed, Qt::Key_Return);
        break;
    case Confirm::Tab:
        QTest::keyClick(ed, Qt::Key_Tab);
        break;
    case Confirm::ClickElsewhere:
        // Cell (6, 2) is temp sample 5, away from the edited level cell.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier,
                          g->visualItemRect(g->item(6, 2)).center());
        break;
    // Closing is done by the caller, so this way sends nothing.
    case Confirm::CloseWindow:
        break;
    }
}

} // namespace

TEST_F(EditorInApp, ATypedValueCountsHoweverItsCellIsLeft) {
    for (Confirm way : kConfirmWays) {
        SCOPED_TRACE(Name(way));
        // A new one-burst file for each way, named by the enum value, so no run sees another's
        // saved edit.
        ASSERT_TRUE(WriteAndOpen(std::string("typed-") + std::to_string(static_cast<int>(way)) + ".sdf",
                                 LevelAndTemp(60, 1)));
        const std::string before = testfiles::ReadAll(path);
        prompter.shown.clear();
        // Only closing the window ends in the save question; the other ways save through the menu
        // first.
        if (way == Confirm::CloseWindow) prompter.Answer(core::mrYes); // save on close
        bool ran = false;
        WhenModalShown([&](QWidget* w) {
            auto* e = qobject_cast<TFrmEditData*>(w);
            ASSERT_TRUE(e);
            ran = true;
            // Row 3, column 1 is level sample 2.
            QLineEdit* ed = TypeIntoCell(e, 3, 1, QStringLiteral("99")); // level, sample 2
            ASSERT_TRUE(ed);
            EXPECT_EQ(ed->text(), QStringLiteral("99"));
            if (way == Confirm::CloseWindow) {
                e->close();
                return;
            }
            ConfirmEdit(e, ed, way);
            EXPECT_EQ(e->StringGrid1->Cells(1, 3), QStringLiteral("99"));
            // With A = 0.01, the typed 99 is stored as raw 9900.
            EXPECT_EQ(e->Model.DataTemp[0][2], 9900);
            EXPECT_EQ(e->StatusPanels[0]->text(), QStringLiteral("変更あり"));
            EXPECT_EQ(e->StatusPanels[3]->text(), QStringLiteral("総仮修正数：1"));
            // Tab moved the cursor to temp, so level is chosen again before the chart is searched.
            e->ComboBoxItem->setCurrentIndex(0); // Tab moved the cursor to the next channel
            EXPECT_TRUE(ChartHasPoint(e, 2, 99.0)) << "the chart shows the typed value";
            e->ActSave->trigger();
            // An empty first panel means nothing is left unsaved.
            EXPECT_EQ(e->StatusPanels[0]->text(), QString()) << "saved";
            e->MenuClose->trigger();
        });
        f.Command("EditDataCmd")->trigger();
        ASSERT_TRUE(ran);
        EXPECT_NE(testfiles::ReadAll(path), before);
        EXPECT_EQ(RawAt(path, 0, 0, 2), 9900);
        // The next sample keeps raw 3.
        EXPECT_EQ(RawAt(path, 0, 0, 3), 3);
        if (way == Confirm::CloseWindow) {
            EXPECT_EQ(Shown(), (std::vector<std::string>{"変更したデータを保存しますか。"}));
        } else {
            // The edit was saved before closing, so no question was shown.
            EXPECT_TRUE(prompter.shown.empty()) << "saved before closing: no question";
        }
    }
}

TEST_F(EditorInApp, LettersAreRefusedHoweverTheirCellIsLeft) {
    for (Confirm way : kConfirmWays) {
        SCOPED_TRACE(Name(way));
        prompter.shown.clear();
        bool ran = false;
        WhenModalShown([&](QWidget* w) {
            auto* e = qobject_cast<TFrmEditData*>(w);
            ASSERT_TRUE(e);
            ran = true;
            // Letters in a numeric cell must be refused, whichever way the cell is left.
            QLineEdit* ed = TypeIntoCell(e, 3, 1, QStringLiteral("abc"));
            ASSERT_TRUE(ed);
            if (way == Confirm::CloseWindow)
                e->close(); // refused: the window stays
            else
                ConfirmEdit(e, ed, way);
            // Exactly one message, an error, for each way.
            EXPECT_EQ(prompter.shown.size(), 1u);
            if (!prompter.shown.empty()) {
                EXPECT_EQ(prompter.shown[0].type, core::MsgType::Error);
            }
            // The working copy keeps raw 2, shown 0.02, and no change is recorded.
            EXPECT_EQ(e->Model.DataTemp[0][2], 2) << "the working copy keeps its value";
            EXPECT_EQ(e->StringGrid1->Cells(1, 3), QStringLiteral("0.02"));
            EXPECT_EQ(e->StatusPanels[0]->text(), QString());
            EXPECT_TRUE(e->isVisible());
            e->MenuClose->trigger();
        });
        f.Command("EditDataCmd")->trigger();
        ASSERT_TRUE(ran);
        // After a refused value there is nothing to save, so closing adds no question.
        EXPECT_EQ(prompter.shown.size(), 1u) << "no save question after a refused value";
    }
}

TEST_F(EditorInApp, ASearchHitSetsTheRangeFieldsAndMarksTheHit) {
    // An earlier opening left the modification page at sample 101.
    testfiles::Series s = LevelAndTemp(2000, 1);
    // Level is 20000 (shown 200) at sample 1200 only and 5000 (shown 50) elsewhere, so a limit of
    // 100 finds just that sample.
    s.Raw = [](int, int c, int q) { return static_cast<int16_t>(c == 0 && q == 1200 ? 20000 : 5000); };
    ASSERT_TRUE(WriteAndOpen("hit.sdf", s));
    WhenModalShown([&](QWidget* w) {
        auto* e = static_cast<TFrmEditData*>(w);
        e->PageControl1->setCurrentIndex(1);
        // The table bar at 100 puts 101, counted from 1, into the first-sample field; switching
        // pages away and back keeps it.
        e->ScrollBarTable->setValue(100);
        e->PageControl1->setCurrentIndex(0);
        e->PageControl1->setCurrentIndex(1);
        EXPECT_EQ(e->LabeledEditFirstNo->text(), QStringLiteral("101"));
        e->MenuClose->trigger();
    });
    f.Command("EditDataCmd")->trigger();

    QString first, last, selected;
    bool modifyEnabled = false, abnormalOnly = false;
    WhenModalShown([&](QWidget* w) {
        auto* sd = qobject_cast<TFrmSearchData*>(w);
        ASSERT_TRUE(sd);
        sd->RadioGroupStart->Buttons[0]->click();
        sd->EditXValue->setText(QStringLiteral("100"));
        WhenEditorShown([&](TFrmEditData* e) {
            first = e->LabeledEditFirstNo->text();
            last = e->LabeledEditLastNo->text();
            selected = e->StatusPanels[2]->text();
            modifyEnabled = e->ButtonModify->isEnabled();
            abnormalOnly = e->CheckBoxAbnormalOnly->isChecked();
            e->ActNext->trigger();
        });
        sd->ButtonSearch->click();
        sd->close();
    });
    f.Command("SearchCmd")->trigger();
    // The hit overrides the earlier 101: both range fields show sample 1200 as 1201.
    EXPECT_EQ(first, QStringLiteral("1201"));
    EXPECT_EQ(last, QStringLiteral("1201"));
    EXPECT_TRUE(abnormalOnly);
    EXPECT_EQ(selected, QStringLiteral("選択データ数：1"));
    EXPECT_TRUE(modifyEnabled);
}

// 置換 with no channel ticked: said before any question, no file written,
// nothing counted or finished.
TEST_F(EditorInApp, ReplacementWithNothingTickedSaysSoAndWritesNothing) {
    const std::string ten = WriteTen("ten.sdf", [](int b, int q) { return b == 5 && (q == 7 || q == 9); });
    ASSERT_TRUE(f.OpenFile(ten));
    const std::string before = testfiles::ReadAll(ten);
    QString count, state;
    bool listFocused = false;
    WhenModalShown([&](QWidget* w) {
        auto* sd = qobject_cast<TFrmSearchData*>(w);
        ASSERT_TRUE(sd);
        sd->RadioGroupStart->Buttons[0]->click();
        sd->EditXValue->setText(QStringLiteral("60"));
        // Replace is pressed without any channel ticked.
        sd->ButtonReplace->click();
        count = sd->StatusPanels[2]->text();
        state = sd->StatusPanels[1]->text();
        // The window may not be active yet on a busy machine: ask which child
        // holds the window's focus rather than whether the window has it.
        listFocused = sd->PageControl1->currentIndex() == 3 && sd->focusWidget() == sd->CheckListBoxSubItems;
        sd->close();
    });
    f.Command("ReplaceCmd")->trigger();
    // The only message is the no-channel one, shown before any new-file question.
    EXPECT_EQ(Shown(), (std::vector<std::string>{editdata::kNoReplaceChannel}));
    EXPECT_EQ(count, QString());
    EXPECT_EQ(state, QString());
    EXPECT_TRUE(listFocused);
    EXPECT_EQ(testfiles::ReadAll(ten), before);
    // No "-1" copy was written either.
    EXPECT_FALSE(std::filesystem::exists(tmp.dir / "ten-1.sdf"));
}

// A one-burst day at one minute stores no burst interval; the reader shows
// one day. Replacing into the "-1" copy and in the file itself changes the
// replaced samples only: the header bytes stay the source's.
TEST_F(EditorInApp, ReplacementKeepsTheHeaderFieldsItDoesNotOwn) {
    testfiles::Series s = LevelAndTemp(1440, 1);
    // Samples one minute apart with no burst interval: 1440 samples make one day.
    s.DT = 60;
    s.BurstInterval = 0;
    s.BurstUnit = 2;
    s.Raw = [](int, int c, int q) {
        if (c == 1) return static_cast<int16_t>(100);
        // Three level samples are 20000 (shown 200); the rest, at 5000, stay below the limit of
        // 100.
        return static_cast<int16_t>(q == 10 || q == 500 || q == 900 ? 20000 : 5000);
    };
    const std::string day = (tmp.dir / "day.sdf").string();
    testfiles::WriteSeries(day, s);
    const std::string before = testfiles::ReadAll(day);
    // The header is compared as 512 bytes.
    const std::size_t header = 512; // two channels: one 256-byte record after the first
    for (const bool copy : {true, false}) {
        SCOPED_TRACE(copy ? "copy" : "in place");
        ASSERT_TRUE(f.OpenFile(day));
        prompter.shown.clear();
        // First pass: Yes writes the "-1" copy and No keeps the source current; second pass: No
        // replaces in the day file itself.
        prompter.Answer(copy ? core::mrYes : core::mrNo);
        if (copy) prompter.Answer(core::mrNo); // the source stays current
        QString count;
        WhenModalShown([&](QWidget* w) {
            auto* sd = qobject_cast<TFrmSearchData*>(w);
            ASSERT_TRUE(sd);
            sd->RadioGroupStart->Buttons[0]->click();
            sd->EditXValue->setText(QStringLiteral("100"));
            sd->CheckListBoxSubItems->item(0)->setCheckState(Qt::Checked);
            if (copy) WhenShown(Is<QFileDialog>, [](QWidget* d) { QMetaObject::invokeMethod(d, "accept"); });
            WhenShown(Is<TFrmMemo>, [](QWidget* m) { m->close(); }); // the comment stays
            sd->ButtonReplace->click();
            count = sd->StatusPanels[2]->text();
            sd->close();
        });
        f.Command("ReplaceCmd")->trigger();
        EXPECT_EQ(count, QStringLiteral("置換数：3"));
        const std::string out = copy ? (tmp.dir / "day-1.sdf").string() : day;
        const std::string after = testfiles::ReadAll(out);
        // The written file has the source's size, and its header bytes are identical.
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(after.substr(0, header), before.substr(0, header));
        for (int q : {10, 500, 900})
            EXPECT_EQ(RawAt(out, 0, 0, q), core::ErrCode) << q;
        EXPECT_EQ(RawAt(out, 0, 0, 11), 5000);
    }
}

// Coefficients that 7 digits do not hold (B of a real pressure record,
// 0x3e48320d, shown 0.1955034) pass a replacement bit for bit, into the
// "-1" copy and in the file itself, with the program's header dialog
// reading the file as it does outside tests.
TEST_F(EditorInApp, ReplacementKeepsCoefficientsBitForBit) {
    // Coefficients are compared by their bit patterns, not by value.
    const auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
    const float b = std::bit_cast<float>(0x3e48320du);
    // The series reads headers through the program's own header dialog.
    velmoratest::SeriesOf(app).SetHeaderDialog(&app.Objects.Get<TFrmSDFdata>());
    testfiles::Series s = LevelAndTemp(100, 1);
    // A has more digits than a float holds; the check at 922 compares it with the same literal's
    // float bits.
    s.A = {0.1234567891f, 0.9775171f};
    s.B = {b, b};
    s.Raw = [](int, int c, int q) {
        // Temp holds 9300 + sample and is not ticked, so it only fills the file.
        if (c == 1) return static_cast<int16_t>(9300 + q);
        return static_cast<int16_t>(q == 10 || q == 50 ? 20000 : 5000);
    };
    const std::string source = (tmp.dir / "pressure.sdf").string();
    testfiles::WriteSeries(source, s);
    const std::size_t header = 512; // two channels: one 256-byte record after the first
    const std::string before = testfiles::ReadAll(source).substr(0, header);
    struct Case {
        const char* what;
        bool copy;
        const char* out;
    };
    for (const Case& c :
         {Case{"the -1 copy", true, "pressure-1.sdf"}, Case{"in place", false, "pressure.sdf"}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(f.OpenFile(source));
        EXPECT_EQ(bits(velmoratest::SeriesOf(app).B[0]), 0x3e48320du);
        prompter.shown.clear();
        prompter.Answer(c.copy ? core::mrYes : core::mrNo);
        if (c.copy) prompter.Answer(core::mrNo); // the source stays current
        QString count;
        WhenModalShown([&](QWidget* w) {
            auto* sd = qobject_cast<TFrmSearchData*>(w);
            ASSERT_TRUE(sd);
            sd->RadioGroupStart->Buttons[0]->click();
            // Level raw 20000 × 0.1234567891 is about 2469 and raw 5000 is about 617, so a limit
            // of 1000 finds samples 10 and 50 only.
            sd->EditXValue->setText(QStringLiteral("1000"));
            sd->CheckListBoxSubItems->item(0)->setCheckState(Qt::Checked);
            if (c.copy)
                WhenShown(Is<QFileDialog>, [](QWidget* d) { QMetaObject::invokeMethod(d, "accept"); });
            WhenShown(Is<TFrmMemo>, [](QWidget* m) { m->close(); }); // the comment stays
            sd->ButtonReplace->click();
            count = sd->StatusPanels[2]->text();
            sd->close();
        });
        f.Command("ReplaceCmd")->trigger();
        EXPECT_EQ(count, QStringLiteral("置換数：2"));
        const std::string out = (tmp.dir / c.out).string();
        // The header bytes must match the source's exactly, in the copy and in place.
        EXPECT_EQ(testfiles::ReadAll(out).substr(0, header), before);
        core::SDFdata r;
        // The coefficients are read back through the header reader, and each must keep its exact
        // bits.
        ASSERT_TRUE(r.ReadSDFParameters(out));
        EXPECT_EQ(bits(r.B[0]), 0x3e48320du);
        EXPECT_EQ(bits(r.B[1]), 0x3e48320du);
        EXPECT_EQ(bits(r.A[0]), bits(0.1234567891f));
        EXPECT_EQ(RawAt(out, 0, 0, 10), core::ErrCode);
        EXPECT_EQ(RawAt(out, 0, 0, 11), 5000);
    }
}
