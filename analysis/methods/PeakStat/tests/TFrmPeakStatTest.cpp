// The wave settings dialog offscreen: a record shown and written back, a
// close without OK, the level check, help, pretreatment and the smoothing
// page of the method dialog.
#include "analysis/methods/PeakStat/TFrmPeakStat.h"
#include "analysis/methods/TFrmMethodMenu.h"
#include "core/Prompt.h"
#include "core/SDFdata.h"
#include "core/ui/Controls.h"
#include "platform/testing/ModalAnswer.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Clicks 8 pixels from the left edge at mid-height of the button.
void Click(QAbstractButton* b) {
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
}

// The old text is cleared, then the new text is typed key by key so the validator sees each
// keystroke.
void TypeInto(QLineEdit* e, const QString& text) {
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
}

// Runs check once the dialog is up, then closes it without OK if check
// left it open.
void WhileShown(TFrmPeakStat& d, std::function<void()> check) {
    // A zero-delay timer fires inside exec's event loop, while the dialog is modal; the reject
    // afterwards makes ShowMethod return if check left the dialog open.
    QTimer::singleShot(0, &d, [&d, check] {
        check();
        if (d.isVisible()) d.reject();
    });
}

// Every field differs from its default, so both showing and writing back can be observed.
numerics::TWaveProcessing Stored() {
    numerics::TWaveProcessing m;
    m.ZeroUp = false;
    m.SortItem = 1;
    m.PeakKind = 1;
    m.SetZeroLevel = true;
    m.ZeroLevel = -2.25;
    m.HmaxOption = true;
    return m;
}

TEST(TFrmPeakStat, ShowsTheRecordAndWritesBackOnOK) {
    TFrmPeakStat d;
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8("波形処理方法の設定"));
    auto m = Stored();
    WhileShown(d, [&] {
        EXPECT_EQ(d.RadioGroupZeroCrossMethod->ItemIndex(), 1);
        EXPECT_EQ(d.RadioGroupSortItem->ItemIndex(), 1);
        EXPECT_EQ(d.RadioGroupPeakKind->ItemIndex(), 1);
        EXPECT_TRUE(d.CheckBoxHmaxOption->isChecked());
        EXPECT_EQ(d.RadioGroupZeroLevel->ItemIndex(), 1);
        EXPECT_TRUE(d.EditZeroLevel->isVisible());
        EXPECT_EQ(d.EditZeroLevel->text(), "-2.25");

        // Only zero-up, sort item and level change; PeakKind and HmaxOption must come back as
        // stored.
        Click(d.RadioGroupZeroCrossMethod->Buttons[0]);
        Click(d.RadioGroupSortItem->Buttons[2]);
        TypeInto(d.EditZeroLevel, "0.5");
        Click(d.BitBtn2);
        EXPECT_FALSE(d.isVisible());
    });
    ASSERT_TRUE(d.ShowMethod(m));
    EXPECT_TRUE(m.ZeroUp);
    EXPECT_EQ(m.SortItem, 2);
    EXPECT_EQ(m.ZeroLevel, 0.5);
    EXPECT_TRUE(m.SetZeroLevel);
    EXPECT_EQ(m.PeakKind, 1);
    EXPECT_TRUE(m.HmaxOption);
}

TEST(TFrmPeakStat, ClosingWithoutOKLeavesTheRecord) {
    TFrmPeakStat d;
    auto m = Stored();
    WhileShown(d, [&] {
        Click(d.RadioGroupZeroCrossMethod->Buttons[0]);
        Click(d.RadioGroupPeakKind->Buttons[0]);
        Click(d.CheckBoxHmaxOption);
        TypeInto(d.EditZeroLevel, "7");
        // close() is no accept, so every edit made above must be discarded.
        d.close();
    });
    EXPECT_FALSE(d.ShowMethod(m));
    EXPECT_EQ(m, Stored());
}

TEST(TFrmPeakStat, LevelEditOnlyWithAGivenLevelAndDefaults) {
    TFrmPeakStat d;
    // With the mean as level the edit is hidden, and OK without changes must return the default
    // record.
    numerics::TWaveProcessing m; // defaults: zero-down, height, mean level
    WhileShown(d, [&] {
        EXPECT_EQ(d.RadioGroupZeroCrossMethod->ItemIndex(), 1);
        EXPECT_EQ(d.RadioGroupZeroLevel->ItemIndex(), 0);
        EXPECT_FALSE(d.EditZeroLevel->isVisible());
        EXPECT_FALSE(d.LabelZeroLevel->isVisible());
        Click(d.RadioGroupZeroLevel->Buttons[1]);
        EXPECT_TRUE(d.EditZeroLevel->isVisible());
        EXPECT_EQ(d.LabelZeroLevel->text(), QString::fromUtf8("基準値："));
        Click(d.RadioGroupZeroLevel->Buttons[0]);
        EXPECT_FALSE(d.EditZeroLevel->isVisible());
        Click(d.BitBtn2);
    });
    ASSERT_TRUE(d.ShowMethod(m));
    EXPECT_EQ(m, numerics::TWaveProcessing{});
}

TEST(TFrmPeakStat, LevelThatIsNoNumberKeepsTheDialogOpenWithOneMessage) {
    TFrmPeakStat d;
    core::ScriptedPrompter prompter;
    d.Prompter = &prompter;
    auto m = Stored();
    WhileShown(d, [&] {
        // The validator drops the letters, leaving "1"; "1e" is accepted while typing but fails to
        // parse on OK.
        TypeInto(d.EditZeroLevel, "x1y");
        EXPECT_EQ(d.EditZeroLevel->text(), "1"); // the validator takes only number characters
        TypeInto(d.EditZeroLevel, "1e");
        Click(d.BitBtn2);
        EXPECT_TRUE(d.isVisible());
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_NE(prompter.shown[0].text.find("基準値"), std::string::npos);
        EXPECT_EQ(prompter.shown[0].type, core::MsgType::Error);
        // A parsable level then closes the dialog without a second message, giving 100.
        TypeInto(d.EditZeroLevel, "1e2");
        Click(d.BitBtn2);
        EXPECT_FALSE(d.isVisible());
    });
    ASSERT_TRUE(d.ShowMethod(m));
    EXPECT_EQ(m.ZeroLevel, 100);
    EXPECT_EQ(prompter.shown.size(), 1u);
}

TEST(TFrmPeakStat, HelpOpensItsTopicAndClosesWithOK) {
    TFrmPeakStat d;
    std::vector<std::string> topics;
    d.ShowHelp = [&](const std::string& t) { topics.push_back(t); };
    auto m = Stored();
    WhileShown(d, [&] {
        Click(d.RadioGroupSortItem->Buttons[0]);
        // Help records its topic and then acts as OK, so the sort item change is written back.
        Click(d.BitBtn3);
    });
    ASSERT_TRUE(d.ShowMethod(m));
    EXPECT_EQ(topics, std::vector<std::string>{"WaveFormAna"});
    EXPECT_EQ(m.SortItem, 0);
}

TEST(TFrmPeakStat, PretreatmentStaysForTheCallers) {
    TFrmPeakStat d;
    EXPECT_EQ(d.Pretreatment, 0);
    auto m = Stored();
    WhileShown(d, [&] {
        EXPECT_EQ(d.RadioGroupPretreat->title(), QString::fromUtf8("前処理"));
        // The click sets Pretreatment although the dialog then closes without OK and ShowMethod
        // returns false.
        Click(d.RadioGroupPretreat->Buttons[1]);
    });
    EXPECT_FALSE(d.ShowMethod(m));
    EXPECT_EQ(d.Pretreatment, 1);
    // SetPretreatment moves the radio group back as well.
    d.SetPretreatment(0);
    EXPECT_TRUE(d.RadioGroupPretreat->Buttons[0]->isChecked());
}

TEST(TFrmPeakStat, SmoothingButtonShowsTheMethodDialogsSmoothingPage) {
    core::SDFdata sdf;
    core::ScriptedPrompter prompter;
    sdf.SetPrompter(&prompter);
    // A one-channel SDFdata is enough to build the method dialog.
    sdf.Nch = 1;
    sdf.NS = 100;
    sdf.DT = 1;
    sdf.SampInterUnit = 2;
    TFrmMethodMenu menu(sdf);
    // The flag starts false so the smoothing button can be seen setting it.
    menu.Settings().MethodGroupEnabled = false; // as another window may leave it
    TFrmPeakStat d;
    d.FrmMethodMenu = &menu;
    auto m = Stored();
    bool seen = false;
    WhileShown(d, [&] {
        // Answers the nested modal method dialog: it must open on the smoothing page with only
        // that tab visible and the method group enabled.
        WhenModalShown([&](QWidget* w) {
            EXPECT_EQ(w, &menu);
            EXPECT_EQ(w->windowTitle(), QString::fromUtf8("補間と平滑化の設定"));
            EXPECT_EQ(menu.PageControl1->currentIndex(), 0);
            EXPECT_TRUE(menu.PageControl1->isTabVisible(0));
            EXPECT_FALSE(menu.PageControl1->isTabVisible(1));
            EXPECT_TRUE(menu.RadioGroupMethod->isEnabled());
            seen = true;
            menu.done(QDialog::Accepted);
        });
        Click(d.BitBtn1);
        // The method dialog closes, and the wave dialog stays open until WhileShown rejects it.
        EXPECT_TRUE(d.isVisible());
    });
    EXPECT_FALSE(d.ShowMethod(m));
    EXPECT_TRUE(seen);
    EXPECT_TRUE(menu.Settings().MethodGroupEnabled);
}

} // namespace
