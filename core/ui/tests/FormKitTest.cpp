// The forms' kit: filters for the file dialogs, labelled rows with spins.
#include "core/ui/FormKit.h"
#include "core/ui/Controls.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

using coreui::QtFileFilter;

namespace {

TEST(QtFileFilter, OffersBothCasesOfEachPattern) {
    struct Case {
        const char* filter;
        const char* qt;
    };
    const Case cases[] = {
        {"SDF/TSD files (*.sdf,*.tsd)|*.sdf;*.tsd", "SDF/TSD files (*.sdf,*.tsd) (*.sdf *.SDF *.tsd *.TSD)"},
        {"MDS-MkV raw files (*.raw)|*.RAW", "MDS-MkV raw files (*.raw) (*.RAW *.raw)"},
        {"時刻付カンマ区切りファイル (*.csv)|*.CSV|すべてのファイル(*.*)|*.*",
         "時刻付カンマ区切りファイル (*.csv) (*.CSV *.csv);;すべてのファイル(*.*) (*.*)"},
        {"w|*m.h10;WH*.H00", "w (*m.h10 *M.H10 WH*.H00 wh*.h00)"},
        {"非ガウス型モデルパラメータファイル(*.ngs)|*.ngs",
         "非ガウス型モデルパラメータファイル(*.ngs) (*.ngs *.NGS)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QtFileFilter(c.filter), QString::fromUtf8(c.qt)) << c.filter;
}

TEST(LabelledEdit, ARowWithASpinShowsAndHidesAsOne) {
    QWidget w;
    auto* form = new QFormLayout(&w);
    QLabel* label = nullptr;
    TUpDown* spin = nullptr;
    QLineEdit* edit = coreui::AddLabelledEdit(form, "次数", &label, &spin, 1, 5);
    QLineEdit* plain = coreui::AddLabelledEdit(form, "幅");
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("次数"));
    EXPECT_EQ(form->rowCount(), 2);
    w.show();
    spin->SetPosition(2);
    spin->Up->click();
    EXPECT_EQ(edit->text(), QStringLiteral("3"));
    coreui::SetRowVisible(label, edit, false);
    EXPECT_FALSE(label->isVisible());
    EXPECT_FALSE(edit->isVisible());
    EXPECT_FALSE(spin->isVisible());
    EXPECT_TRUE(plain->isVisible());
    coreui::SetRowVisible(label, edit, true);
    EXPECT_TRUE(spin->isVisible());
}

} // namespace

// A radio group answers the checked state: a click, the arrow keys and a
// button checked through the accessibility interface (setChecked) each
// report the choice once; SetItemIndex reports nothing.
TEST(RadioGroup, ReportsTheChoiceHoweverTheButtonWasChecked) {
    TRadioGroup g(QStringLiteral("種類"),
                  {QStringLiteral("水圧式"), QStringLiteral("超音波式"), QStringLiteral("その他")});
    g.SetItemIndex(0);
    QSignalSpy spy(&g, &TRadioGroup::Clicked);
    g.Buttons[1]->setChecked(true);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst().at(0).toInt(), 1);
    g.Buttons[2]->click();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst().at(0).toInt(), 2);
    g.Buttons[2]->click(); // the checked one again: still a choice
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst().at(0).toInt(), 2);
    g.show();
    g.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&g));
    g.Buttons[2]->setFocus();
    QTest::keyClick(g.Buttons[2], Qt::Key_Up);
    EXPECT_EQ(g.ItemIndex(), 1);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst().at(0).toInt(), 1);
    g.SetItemIndex(0);
    g.SetItemIndex(-1);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(g.ItemIndex(), -1);
}

// An analysis window opens centred over the window that owns it the first
// time, and where the user left it after that.
TEST(ShowOverOwner, CentresOverTheOwnerTheFirstTime) {
    QWidget owner;
    owner.setGeometry(100, 80, 400, 300);
    owner.show();
    QWidget window(&owner, Qt::Window);
    window.resize(200, 100);
    ShowOverOwner(window);
    EXPECT_TRUE(window.isVisible());
    // (within the frame's margins, which come with the showing)
    EXPECT_LE((window.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 8);
    window.hide();
    window.move(120, 90);
    ShowOverOwner(window);
    EXPECT_EQ(window.pos(), QPoint(120, 90));
}
