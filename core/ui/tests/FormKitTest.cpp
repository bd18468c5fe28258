// The forms' kit: filters for the file dialogs, labelled rows with spins.
#include "FormKit.h"
#include "Controls.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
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
