// The harmonic analysis window inside Velmora9, reached through its menu
// command: a current fit with its hodograph and ellipses, a tide fit with
// observed against predicted values, the longitude from the file's comment
// and the warning when the pairs need a longitude.
#include "analysis/main/testing/VelmoraInTempDir.h"
#include "analysis/methods/HarmonicAna/TFrmHarmonicAna.h"
#include "analysis/methods/HarmonicAna/TideConstituents.h"
#include "analysis/methods/HarmonicAna/tests/HonoluluHalfMonth.h"
#include "analysis/methods/HarmonicAna/tests/HonoluluTwoMonths.h"
#include "core/DateTime.h"
#include "core/SDFdata.h"
#include "core/testing/CommitAtEnd.h"
#include "core/ui/Controls.h"
#include "core/ui/GridCopyMenu.h"
#include "core/ui/StringGrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numbers>
#include <random>
#include <span>

using velmora::TForm1;

namespace {

constexpr double kDeg = std::numbers::pi / 180;

// An hourly record of 15 days from 2020-07-01: with two channels the east
// and north components of a current (m/s), with one a tide level (m).
void WriteSdf(const std::string& path, bool current, const std::string& comment, bool allMissing = false,
              core::TDateTime start = core::EncodeDateTime(2020, 7, 1)) {
    core::SDFdata d;
    d.Nch = current ? 2 : 1;
    d.NS = 24 * 15 + 1;
    d.DT = 1;
    d.SampInterUnit = 4;
    d.Iteration = 1;
    d.BurstInterval = 1;
    d.BurstInterUnit = 5;
    d.StartTime = start;
    d.Comment = comment;
    d.ChItem[0] = current ? "Veast" : "Tide";
    d.ChScale[0] = current ? "m/s" : "m";
    d.A[0] = 0.001f;
    d.B[0] = 0.0f;
    if (current) {
        d.ChItem[1] = "Vnorth";
        d.ChScale[1] = "m/s";
        d.A[1] = 0.001f;
        d.B[1] = 0.0f;
    }
    d.EditFileName = path;
    d.ReserveMemArea();
    ASSERT_EQ(d.SaveHeader(core::flkdSDF), core::mrOk);
    testfiles::CommitAtEnd commitAtEnd{d};
    const double wM2 = harmonic::Speed(harmonic::RowOfSymbol("M2")) * kDeg;
    const double wK1 = harmonic::Speed(harmonic::RowOfSymbol("K1")) * kDeg;
    const double wS2 = harmonic::Speed(harmonic::RowOfSymbol("S2")) * kDeg;
    for (int t = 0; t < d.NS; ++t) {
        const double e =
            0.1 + 0.8 * std::cos(wM2 * t - 0.5) + 0.3 * std::cos(wS2 * t) + 0.2 * std::cos(wK1 * t + 1);
        const double n =
            -0.05 + 0.3 * std::sin(wM2 * t - 0.5) + 0.1 * std::sin(wS2 * t) + 0.1 * std::cos(wK1 * t);
        d.DataInt[0][static_cast<std::size_t>(t)] = static_cast<int16_t>(std::lround(e / 0.001));
        if (current) d.DataInt[1][static_cast<std::size_t>(t)] = static_cast<int16_t>(std::lround(n / 0.001));
        if (allMissing) d.DataInt[0][static_cast<std::size_t>(t)] = core::ErrCode;
    }
    ASSERT_TRUE(d.WriteSDFData(0));
}

// An hourly tide record (m, stored in steps of `step` metres) of the given
// values.
void WriteHourlyTide(const std::string& path, const std::vector<double>& y, core::TDateTime start,
                     double step = 0.001) {
    core::SDFdata d;
    d.Nch = 1;
    d.NS = static_cast<int>(y.size());
    d.DT = 1;
    d.SampInterUnit = 4;
    d.Iteration = 1;
    d.BurstInterval = 1;
    d.BurstInterUnit = 5;
    d.StartTime = start;
    d.ChItem[0] = "Tide";
    d.ChScale[0] = "m";
    d.A[0] = static_cast<float>(step);
    d.B[0] = 0.0f;
    d.EditFileName = path;
    d.ReserveMemArea();
    ASSERT_EQ(d.SaveHeader(core::flkdSDF), core::mrOk);
    testfiles::CommitAtEnd commitAtEnd{d};
    for (std::size_t t = 0; t < y.size(); ++t)
        d.DataInt[0][t] = static_cast<int16_t>(std::lround(y[t] / static_cast<float>(step)));
    ASSERT_TRUE(d.WriteSDFData(0));
}

// A constituent of a made record: amplitude (m) and phase (radians) at the
// first sample.
struct Constituent {
    const char* sym;
    double amp, phase;
};

// Fifteen days (or `days`) of hourly sea level (m) about `mean` made of
// `parts`, with a weather of standard deviation `weather` (m).
std::vector<double> HalfMonthOf(std::span<const Constituent> parts, double mean, int days = 15,
                                double weather = 0) {
    std::vector<double> y(static_cast<std::size_t>(24 * days + 1));
    std::mt19937 gen(7);
    std::normal_distribution<double> noise(0, weather > 0 ? weather : 1);
    for (std::size_t t = 0; t < y.size(); ++t) {
        double v = mean + (weather > 0 ? noise(gen) : 0.0);
        for (const Constituent& c : parts)
            v += c.amp *
                 std::cos(harmonic::Speed(harmonic::RowOfSymbol(c.sym)) * kDeg * static_cast<double>(t) -
                          c.phase);
        y[t] = v;
    }
    return y;
}

// Fifteen days of hourly sea level (m) made of eight constituents at
// amplitudes met on a coast, about a mean of 1.2 m.
void WriteEightConstituentTide(const std::string& path) {
    const Constituent parts[] = {{"M2", 0.55, 0.4}, {"S2", 0.17, 1.3}, {"N2", 0.11, -0.2},
                                 {"K2", 0.05, 1.2}, {"K1", 0.32, 2.1}, {"O1", 0.24, -1.0},
                                 {"P1", 0.10, 2.0}, {"Q1", 0.05, 0.3}};
    WriteHourlyTide(path, HalfMonthOf(parts, 1.2), core::EncodeDateTime(2020, 7, 1));
}

// `parts` and, for every pair the window forms for the choice `chosen` on
// `days` days from 2020-07-01 at 139.75°E whose main is among them, its
// subordinate at the tie (unless listed in `parts` already).
std::vector<Constituent> KeepingTheTies(std::vector<Constituent> parts, int days,
                                        const std::array<bool, harmonic::kNumTides>& chosen) {
    const core::TDateTime start = core::EncodeDateTime(2020, 7, 1);
    const int n = 24 * days + 1;
    const core::TDateTime middle = start + (n - 1) / 24.0 / 2;
    const harmonic::TPairSearch ps =
        harmonic::SelectPairTides(chosen, n - 1, 0.5, harmonic::CalAstronomicalArguments(middle, 139.75),
                                  harmonic::HoursFromArgumentsToFirstSample(start, middle));
    const auto has = [&](const char* sym) {
        return std::any_of(parts.begin(), parts.end(),
                           [&](const Constituent& c) { return std::string(c.sym) == sym; });
    };
    for (const harmonic::TPairTide& p : ps.Pairs) {
        const char* sub = harmonic::TideConstituents[p.TideID2].symbol;
        if (has(sub)) continue;
        for (const Constituent& c : std::vector<Constituent>(parts))
            if (c.sym == std::string(harmonic::TideConstituents[p.TideID1].symbol))
                parts.push_back({sub, c.amp * std::hypot(p.PC, p.PS), c.phase - std::atan2(p.PS, p.PC)});
    }
    return parts;
}

// Fifteen days of hourly sea level whose P1, K2 and ν2 keep the ties the
// window forms for the thirteen main constituents (to K1, S2 and M2); μ2
// does not keep its tie to N2, and 2N2, not among the thirteen, lies beside
// N2.
std::vector<Constituent> HalfMonthKeepingItsTies() {
    return KeepingTheTies({{"M2", 0.36, 40 * kDeg},
                           {"S2", 0.17, 75 * kDeg},
                           {"K1", 0.23, 200 * kDeg},
                           {"O1", 0.18, 185 * kDeg},
                           {"N2", 0.075, 20 * kDeg},
                           {"Q1", 0.035, 170 * kDeg},
                           {"M4", 0.012, 100 * kDeg},
                           {"MS4", 0.006, 130 * kDeg},
                           {"L2", 0.01, 60 * kDeg},
                           {"2N2", 0.01, 10 * kDeg},
                           {"μ2", 0.008, 30 * kDeg}},
                          15, harmonic::SelectByPreset(2, 24 * 15, 0.5));
}

// A pointer movement without buttons, delivered to the widget's own handler.
void MoveMouse(QWidget* w, const QPoint& pos) {
    QMouseEvent e(QEvent::MouseMove, QPointF(pos), QPointF(w->mapToGlobal(pos)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A user's click on the tick box of a table row of the constituent table.
void ClickTick(TFrmHarmonicAna* h, int tableRow);

// Unticks, as a user does, every constituent a refusal's text names (the
// line after the first); how many.
int UntickTheNamed(TFrmHarmonicAna* h, const std::string& text);

struct InApp : ::testing::Test, velmoratest::VelmoraInTempDir {
    InApp() : VelmoraInTempDir("velmora-harmonic") {}
    TFrmHarmonicAna* h = nullptr;

    void Open(bool current, const std::string& comment, bool allMissing = false) {
        const std::string path = (tmp.dir / (current ? "current.sdf" : "tide.sdf")).string();
        WriteSdf(path, current, comment, allMissing);
        OpenWindowOn(path);
    }
    void OpenWindowOn(const std::string& path) {
        ASSERT_TRUE(f.OpenFile(path));
        QAction* cmd = f.Command("HarmonicAnaCmd");
        ASSERT_NE(cmd, nullptr);
        ASSERT_TRUE(cmd->isEnabled());
        EXPECT_EQ(cmd->text(), QStringLiteral("潮汐・潮流の調和解析(&H)"));
        cmd->trigger();
        h = app.Objects.Find<TFrmHarmonicAna>();
        ASSERT_TRUE(h->isVisible());
    }
    void TearDown() override {
        if (h) h->close();
    }
    // The real record's first half month with the thirteen main
    // constituents, calculated: the refusal's text, and how many messages
    // were shown before it.
    void RefusedOnTheRealHalfMonth(std::size_t& before, std::string& text) {
        const std::vector<double> y = honolulu::Metres(honolulu::kHalfMonthMillimetres);
        const std::string path = (tmp.dir / "honolulu_first_15_days.sdf").string();
        WriteHourlyTide(path, y, core::EncodeDateTime(2010, 1, 1));
        OpenWindowOn(path);
        h->RadioGroupTides->Buttons[2]->click(); // 主要13分潮
        before = prompter.shown.size();
        h->BitBtnCalc->click();
        ASSERT_FALSE(h->isCal);
        ASSERT_EQ(prompter.shown.size(), before + 1);
        text = prompter.shown.back().text;
    }
    // The same, its refusal followed: what it names unticked, calculated.
    void TheRefusalFollowedOnTheRealHalfMonth() {
        std::size_t before = 0;
        std::string text;
        ASSERT_NO_FATAL_FAILURE(RefusedOnTheRealHalfMonth(before, text));
        UntickTheNamed(h, text);
        h->BitBtnCalc->click();
        ASSERT_TRUE(h->isCal) << prompter.shown.back().text;
    }
    // The real record's first two months, every constituent chosen, tied at
    // the station's longitude (Honolulu lies at 157°52'W), not calculated.
    void OpenTheRealTwoMonthsTied() {
        const std::vector<double> y = honolulu::Metres(honolulu::kTwoMonthsMillimetres);
        const std::string path = (tmp.dir / "honolulu_first_60_days.sdf").string();
        WriteHourlyTide(path, y, core::EncodeDateTime(2010, 1, 1));
        OpenWindowOn(path);
        h->RadioGroupTides->Buttons[3]->click(); // すべて
        ASSERT_NO_FATAL_FAILURE(UseTheTieAt("-157.87"));
    }
    // Calculates the choice made: refused, naming `sym`. Unticks what the
    // refusal names (`unticked`: how many) and calculates again: the results,
    // with no further message, and the note under the table.
    void RefusedThenUnticked(const char* sym, int& unticked, std::string& note) {
        const std::size_t before = prompter.shown.size();
        h->BitBtnCalc->click();
        ASSERT_FALSE(h->isCal);
        ASSERT_EQ(prompter.shown.size(), before + 1);
        const std::string text = prompter.shown.back().text;
        EXPECT_NE(text.find(sym), std::string::npos) << text;
        unticked = UntickTheNamed(h, text);
        h->BitBtnCalc->click();
        ASSERT_TRUE(h->isCal) << prompter.shown.back().text;
        EXPECT_EQ(prompter.shown.size(), before + 1);
        note = h->LabelUnresolved->text().toStdString();
    }
    // Ticks the tie of close constituents and types the longitude, as a user does.
    void UseTheTieAt(const char* longitude) {
        ASSERT_TRUE(h->CheckBoxOdamaki->isVisible());
        if (!h->CheckBoxOdamaki->isChecked()) h->CheckBoxOdamaki->click(); // kept from a window shown before
        ASSERT_TRUE(h->CheckBoxOdamaki->isChecked());
        h->EditLongitude->setFocus();
        h->EditLongitude->selectAll();
        h->EditLongitude->insert(QString::fromUtf8(longitude));
    }
    // Pictures of the window for a person to look at, when asked for.
    void Shot(const char* name) {
        if (const char* dir = std::getenv("SUITE_SCREENSHOT_DIR"))
            h->grab().save(QString::fromStdString((std::filesystem::path(dir) / name).string()));
    }
};

} // namespace

TEST_F(InApp, CurrentFitDrawsASquareHodographAndTheTickedEllipses) {
    Open(true, "Station X 139°45’E");
    EXPECT_EQ(h->ComboBoxItem1->currentText(), QStringLiteral("Veast"));
    EXPECT_EQ(h->ComboBoxItem2->currentText(), QStringLiteral("Vnorth"));
    EXPECT_TRUE(h->ComboBoxItem2->isVisible());
    EXPECT_EQ(h->EditLongitude->text(), QStringLiteral("139.75000°E"));
    // Four main constituents: M2, S2, K1, O1.
    h->RadioGroupTides->Buttons[0]->click();
    EXPECT_EQ(h->EditPairs->text(), QStringLiteral("なし"));
    h->BitBtnCalc->click();
    ASSERT_TRUE(h->isCal);
    EXPECT_EQ(h->PageControl1->currentIndex(), 1);
    EXPECT_EQ(h->StringGridResults->ColCount(), 10);
    EXPECT_EQ(h->StringGridResults->RowCount(), 5);
    EXPECT_EQ(h->StringGridStatistics->RowCount(), 7);
    EXPECT_EQ(h->StringGridResults->Cells(2, 0), QStringLiteral("東方成分振幅(m/s)"));
    // M2 east amplitude 0.8 within the 16-bit steps.
    int m2 = 0;
    for (int r = 1; r < h->StringGridResults->RowCount(); ++r)
        if (h->StringGridResults->Cells(0, r) == "M2") m2 = r;
    ASSERT_GT(m2, 0);
    EXPECT_NEAR(h->StringGridResults->Cells(2, m2).toDouble(), 0.8, 2e-3);
    EXPECT_NEAR(h->StringGridResults->Cells(3, m2).toDouble(), 0.5 / kDeg, 0.2);
    EXPECT_NEAR(h->StringGridStatistics->Cells(1, 1).toDouble(), std::hypot(0.1, 0.05), 2e-3);

    // Hodograph on square axes.
    EXPECT_EQ(h->Series1->dataCount(), 24 * 15 + 1);
    EXPECT_EQ(h->Chart1->xAxis->range().lower, h->Chart1->yAxis->range().lower);
    EXPECT_EQ(h->Chart1->xAxis->range().upper, h->Chart1->yAxis->range().upper);
    EXPECT_EQ(h->Chart1->xAxis->label(), QStringLiteral("Veast (m/s)"));
    h->CheckBoxMaxCurrent->click();
    h->CheckBoxMeanCurrent->click();
    h->Chart1->replot();
    Shot("harmonic_hodograph.png");

    // The read-out names the sample under the pointer: the 25th point is
    // one day after the start.
    const auto p24 = h->Series1->data()->at(24);
    const QPoint px(static_cast<int>(std::lround(h->Chart1->xAxis->coordToPixel(p24->key))),
                    static_cast<int>(std::lround(h->Chart1->yAxis->coordToPixel(p24->value))));
    MoveMouse(h->Chart1, px);
    QApplication::processEvents();
    EXPECT_TRUE(h->StatusPanels[1]->text().startsWith("x=")) << h->StatusPanels[1]->text().toStdString();
    EXPECT_GT(h->PrePos.x(), 0);
    // Farther away than 4 pixels from every point: the mark goes.
    MoveMouse(h->Chart1, h->Chart1->axisRect()->rect().topLeft() + QPoint(3, 3));
    QApplication::processEvents();
    EXPECT_EQ(h->PrePos.x(), 0);
    EXPECT_TRUE(h->StatusPanels[1]->text().isEmpty());

    // Two ticked constituents: two ellipses, a legend of only those.
    h->RadioGroupDisplay->Buttons[1]->click();
    EXPECT_TRUE(h->CheckListBox1->isVisible());
    EXPECT_TRUE(h->LineSeries.empty());
    ASSERT_EQ(h->CheckListBox1->count(), 4);
    h->CheckListBox1->item(0)->setCheckState(Qt::Checked);
    h->CheckListBox1->item(2)->setCheckState(Qt::Checked);
    h->ButtonRedraw->click();
    ASSERT_EQ(h->LineSeries.size(), 2u);
    EXPECT_EQ(h->LineSeries[0]->dataCount(), 361);
    EXPECT_TRUE(h->Chart1->legend->visible());
    EXPECT_EQ(h->Chart1->legend->itemCount(), 2);
    EXPECT_EQ(h->Series1->dataCount(), 0);
    h->Chart1->replot();
    Shot("harmonic_ellipses.png");

    // The tables' copy menu and the chart copy.
    h->StringGridStatistics->selectAll();
    const QString all = coreui::GridTableText(h->StringGridStatistics);
    EXPECT_TRUE(all.startsWith(QStringLiteral("項目\t値\r\n")));
    EXPECT_EQ(all.count(QStringLiteral("\r\n")), 7);
    TStringGrid* st = h->StringGridStatistics;
    st->clearSelection();
    st->setRangeSelected(QTableWidgetSelectionRange(1, 0, 2, 1), true);
    auto* menu = st->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("コピー(&C)"));
    menu->actions()[0]->trigger();
    // Fixed cells are not selectable: the values of the two rows.
    EXPECT_EQ(QApplication::clipboard()->text(), st->Cells(1, 1) + "\r\n" + st->Cells(1, 2) + "\r\n");
    menu->actions()[1]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), all);
    h->CopyChart(true);
    const QMimeData* md = QApplication::clipboard()->mimeData();
    ASSERT_NE(md, nullptr);
    EXPECT_TRUE(md->hasImage());
    EXPECT_TRUE(md->hasFormat(QStringLiteral("image/svg+xml")));
}

TEST_F(InApp, TideFitPutsObservedAgainstPredictedOnTheDiagonal) {
    Open(false, "no position");
    EXPECT_EQ(h->RadioGroupKind->ItemIndex(), 0);
    EXPECT_FALSE(h->ComboBoxItem2->isVisible());
    // No longitude in the comment: the default is a placeholder, nothing typed.
    EXPECT_EQ(h->EditLongitude->text(), QString());
    EXPECT_EQ(h->EditLongitude->placeholderText(), QStringLiteral("135°E"));
    h->RadioGroupTides->Buttons[1]->click(); // ten main constituents
    // The prediction is offered as a new channel with the item's scale.
    h->CheckBoxPrediction->click();
    QString asked;
    h->InputQuery = [&asked](const QString&, const QString& prompt, const QString& value) {
        asked = prompt;
        return std::optional<QString>(value);
    };
    f.Channels().OpenItemDialog = nullptr; // no item dialog on the new channel
    h->BitBtnCalc->click();
    ASSERT_TRUE(h->isCal);
    EXPECT_EQ(asked, QStringLiteral("潮汐予測の項目名を入力して下さい。"));
    ASSERT_EQ(f.Channels().NumberOfAddedChannels, 1);
    const velmora::TChannel& pred = f.Channels().Channel[1];
    EXPECT_EQ(pred.Item, "Tide_pred");
    EXPECT_EQ(pred.Scale, "m");
    EXPECT_FLOAT_EQ(static_cast<float>(pred.A), 0.001f);
    EXPECT_EQ(f.Channels().LineSeries[static_cast<std::size_t>(pred.LineNo)].Y.size(), 24u * 15 + 1);
    h->CheckBoxPrediction->click();
    EXPECT_EQ(h->StringGridResults->ColCount(), 4);
    EXPECT_EQ(h->StringGridResults->RowCount(), h->Fit.Ntide + 1);
    EXPECT_EQ(h->StringGridStatistics->RowCount(), 4);
    EXPECT_NEAR(h->StringGridStatistics->Cells(1, 1).toDouble(), 0.1, 1e-3);
    EXPECT_FALSE(h->RadioGroupMaxTides->isEnabled());
    ASSERT_EQ(h->Series1->dataCount(), 24 * 15 + 1);
    for (auto it = h->Series1->data()->constBegin(); it != h->Series1->data()->constEnd(); ++it)
        ASSERT_NEAR(it->key, it->value, 2e-3);
    EXPECT_EQ(h->Chart1->xAxis->label(), QStringLiteral("Predicted Tidal Height (m)"));
    h->CheckBoxMaxCurrent->click();
    h->CheckBoxMeanCurrent->click();
    Shot("harmonic_tide.png");

    // Back to the settings: the pairs need a longitude, 135°E is none.
    h->PageControl1->setCurrentIndex(0);
    h->RadioGroupTides->Buttons[2]->click();
    ASSERT_TRUE(h->CheckBoxOdamaki->isVisible());
    h->CheckBoxOdamaki->click();
    EXPECT_TRUE(h->EditLongitude->isVisible());
    Shot("harmonic_settings.png");
    const std::size_t before = prompter.shown.size();
    h->BitBtnCalc->click();
    ASSERT_EQ(prompter.shown.size(), before + 1);
    EXPECT_EQ(prompter.shown.back().text, "小田巻の方法を用いる場合は、経度を入力して下さい。");
    EXPECT_FALSE(h->isCal);
    // With a longitude the pairs are tied. The record (M2, S2 and K1 alone)
    // contradicts the ties of the main constituents with their partners:
    // the partners are named (never a main one), and unticking them as
    // advised ends in a tied fit.
    h->EditLongitude->setText(QStringLiteral("139.75°E"));
    h->BitBtnCalc->click();
    for (int round = 0; round < 3 && !h->isCal; ++round) {
        const std::string text = prompter.shown.back().text;
        const std::size_t from = text.find('\n') + 1;
        std::string names = text.substr(from, text.find('\n', from) - from) + ", ";
        for (std::size_t at; (at = names.find(", ")) != std::string::npos; names.erase(0, at + 2)) {
            const std::string sym = names.substr(0, at);
            for (const char* main : {"M2", "S2", "K1", "O1"})
                EXPECT_NE(sym, main);
            ClickTick(h, harmonic::RowOfSymbol(sym.c_str()));
        }
        h->BitBtnCalc->click();
    }
    EXPECT_TRUE(h->isCal);
    EXPECT_TRUE(h->isOdamakiUsed);
    EXPECT_EQ(h->longitude, 139.75);
    const auto expected = harmonic::CalAstronomicalArguments(core::EncodeDateTime(2020, 7, 8), 139.75);
    EXPECT_DOUBLE_EQ(h->Astro.V_u[static_cast<std::size_t>(harmonic::RowOfSymbol("M2"))],
                     expected.V_u[static_cast<std::size_t>(harmonic::RowOfSymbol("M2"))]);
    ASSERT_GT(h->Fit.NPair(), 0);
    EXPECT_TRUE(h->StringGridResults->Cells(0, h->Fit.NSoli() + 1).contains(QStringLiteral("(主1)")));
    h->PageControl1->setCurrentIndex(2);
    Shot("harmonic_tables.png");
}

// Tying pairs needs the station's longitude: the default the window shows
// for a comment without one (the field's placeholder, nothing typed) is
// asked for, any longitude the user types is taken (135°E as any other),
// and a text that is none is named with the field, never read as the
// default.
TEST_F(InApp, TheLongitudeTypedIsTakenAndOnlyAnUnsetOneIsAsked) {
    const struct Case {
        const char* typed;   // nullptr: the field as the window filled it
        std::string refusal; // "" when the pairs are tied
        double longitude;
    } cases[] = {
        {nullptr, "小田巻の方法を用いる場合は、経度を入力して下さい。", 0},
        {"135°E", "", 135},
        {"135", "", 135},
        {"-157.5", "", -157.5},
        {"", "小田巻の方法を用いる場合は、経度を入力して下さい。", 0},
        {"東経135度", "「経度(°)」の「東経135度」は経度として読めません。", 0},
        {"400°E", "「経度(°)」の「400°E」は範囲外です。", 0},
    };
    Open(false, "no position");
    h->RadioGroupTides->Buttons[2]->click(); // 主要13分潮: pairs
    ASSERT_TRUE(h->CheckBoxOdamaki->isVisible());
    h->CheckBoxOdamaki->click();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "as filled");
        h->PageControl1->setCurrentIndex(0);
        if (c.typed) {
            h->EditLongitude->selectAll();
            QTest::keyClick(h->EditLongitude, Qt::Key_Delete);
            // Typed as an input method gives it (the test keyboard has no "°").
            h->EditLongitude->insert(QString::fromUtf8(c.typed));
        } else {
            ASSERT_EQ(h->EditLongitude->text(), QString());
            ASSERT_EQ(h->EditLongitude->placeholderText(), QStringLiteral("135°E"));
        }
        const std::size_t before = prompter.shown.size();
        h->BitBtnCalc->click();
        if (c.refusal.empty()) {
            // Taken: the pairs are tied at that longitude (the fit itself
            // may name partners the record contradicts).
            EXPECT_TRUE(h->isOdamakiUsed);
            EXPECT_EQ(h->longitude, c.longitude);
            for (std::size_t m = before; m < prompter.shown.size(); ++m)
                EXPECT_EQ(prompter.shown[m].text.find("経度"), std::string::npos) << prompter.shown[m].text;
        } else {
            EXPECT_FALSE(h->isOdamakiUsed);
            ASSERT_EQ(prompter.shown.size(), before + 1);
            EXPECT_EQ(prompter.shown.back().text.substr(0, c.refusal.size()), c.refusal);
        }
    }
}

TEST_F(InApp, CommentMarkWithoutNumberShowsTheConversionError) {
    Open(false, "Station 139 °E");
    EXPECT_EQ(h->EditLongitude->text(), QString());
    EXPECT_EQ(h->EditLongitude->placeholderText(), QStringLiteral("135°E"));
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().type, core::MsgType::Error);
    // The rest of the showing ran: the preset and its pair search.
    EXPECT_FALSE(h->EditPairs->text().isEmpty());

    // A click in the check column unticks the row shown there; a click on
    // the amplitude header shows the rows by decreasing amplitude.
    TStringGrid* g = h->StringGridTideComp;
    const int m2 = harmonic::RowOfSymbol("M2");
    ASSERT_EQ(g->Cells(1, m2 + 1), QStringLiteral("M2"));
    ASSERT_TRUE(h->TideChecked[static_cast<std::size_t>(m2)]);
    g->scrollToItem(g->item(m2 + 1, 0));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(g->item(m2 + 1, 0)).center());
    EXPECT_FALSE(h->TideChecked[static_cast<std::size_t>(m2)]);
    // The header row stays in view below the scrolled rows; it is the
    // table's header, and a click on it is the click on the header cell.
    g->scrollToBottom();
    QHeaderView* head = g->horizontalHeader();
    ASSERT_TRUE(head->isVisible());
    EXPECT_EQ(g->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("平均相対振幅"));
    QTest::mouseClick(
        head->viewport(), Qt::LeftButton, {},
        QPoint(head->sectionViewportPosition(4) + head->sectionSize(4) / 2, head->height() / 2));
    EXPECT_TRUE(h->isDescent);
    EXPECT_EQ(g->Cells(1, 1), QStringLiteral("M2"));
    EXPECT_EQ(g->Cells(1, 2), QStringLiteral("K1"));
}

TEST_F(InApp, RecordWithoutValidSampleGivesTheCalculationError) {
    Open(false, "", true);
    h->CheckBoxPrediction->click();
    bool offered = false;
    h->InputQuery = [&offered](const QString&, const QString&, const QString& value) {
        offered = true;
        return std::optional<QString>(value);
    };
    h->BitBtnCalc->click();
    EXPECT_FALSE(h->isCal);
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().text, "計算エラーが発生しました。");
    EXPECT_FALSE(offered);
    EXPECT_EQ(f.Channels().NumberOfAddedChannels, 0);
    EXPECT_FALSE(h->PageControl1->isTabVisible(1));
    EXPECT_EQ(h->Series1->dataCount(), 0);
    EXPECT_TRUE(h->BitBtnCalc->isEnabled());
}

// Every constituent on fifteen days of hourly tide: the record cannot tell
// K1 from S1 and the rest of its cluster (untied, also S2 from R2 and T2),
// so the window names them
// and shows no amplitude, tied or not (the tie, which the record refuses
// rows of too, is not offered); ten constituents on the same
// record still fit, and a refused fit leaves no earlier table on show.
// (Of the thirteen, ν2 and L2 lie beside N2, M2 and S2 closer than the
// record resolves: on a record stored in millimetres they are refused too.)
TEST_F(InApp, AllConstituentsOnHalfAMonthAreRefusedWithTheirNames) {
    const std::string path = (tmp.dir / "tide_15_days_8_constituents.sdf").string();
    WriteEightConstituentTide(path);
    OpenWindowOn(path);
    h->RadioGroupTides->Buttons[1]->click(); // 主要10分潮
    h->BitBtnCalc->click();
    ASSERT_TRUE(h->isCal);
    EXPECT_TRUE(h->PageControl1->isTabVisible(2));
    const std::size_t before = prompter.shown.size();

    h->RadioGroupTides->Buttons[3]->click(); // すべて
    for (bool tied : {false, true}) {
        SCOPED_TRACE(tied ? "tied" : "untied");
        if (tied) {
            h->EditLongitude->setText(QStringLiteral("139.75000°E"));
            ASSERT_TRUE(h->CheckBoxOdamaki->isVisible());
            h->CheckBoxOdamaki->click();
        }
        const std::size_t n = prompter.shown.size();
        h->BitBtnCalc->click();
        EXPECT_FALSE(h->isCal);
        ASSERT_EQ(prompter.shown.size(), n + 1);
        const std::string text = prompter.shown.back().text;
        EXPECT_EQ(prompter.shown.back().type, core::MsgType::Warning);
        EXPECT_NE(text.find("分離できません"), std::string::npos) << text;
        EXPECT_NE(text.find("S1"), std::string::npos) << text;
        if (!tied) {
            EXPECT_NE(text.find("R2"), std::string::npos) << text;
        }
        EXPECT_NE(text.find("15.0日"), std::string::npos) << text;
        // Chosen, the tie is refused rows it ties too: it is not offered.
        EXPECT_EQ(text.find("小田巻"), std::string::npos) << text;
        EXPECT_FALSE(h->PageControl1->isTabVisible(1));
        EXPECT_FALSE(h->PageControl1->isTabVisible(2));
        EXPECT_TRUE(h->BitBtnCalc->isEnabled());
    }
    EXPECT_EQ(prompter.shown.size(), before + 2);
}

// The window opens centred over the main window, its own; a right press on
// the chart starts no zoom rectangle; the extreme points lie inside the
// frame; a zoom keeps enough tick labels; the copy leaves the read-out's
// cross out; a threshold that is not a number leaves the preset shown with
// the ticks it gave.
TEST_F(InApp, WindowChartAndPresetsAsAUserMeetsThem) {
    Open(true, "Station X 139°45’E");
    EXPECT_EQ(h->parentWidget(), &f); // kept above the main window

    h->RadioGroupTides->Buttons[0]->click();
    h->BitBtnCalc->click();
    ASSERT_TRUE(h->isCal);
    h->resize(900, 700);
    h->Chart1->replot();
    const QRect area = h->Chart1->axisRect()->rect();
    const QPoint mid = area.center();
    // (The pop-up takes the release; the chart sees the press alone.)
    QTest::mousePress(h->Chart1, Qt::RightButton, Qt::NoModifier, mid);
    EXPECT_FALSE(h->Chart1->selectionRect()->isActive());
    QTest::mouseRelease(h->Chart1, Qt::RightButton, Qt::NoModifier, mid);
    if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) popup->close();

    // Every point of the hodograph at least a few pixels inside the frame.
    double lo = 1e9, hi = -1e9;
    for (auto it = h->Series1->data()->constBegin(); it != h->Series1->data()->constEnd(); ++it) {
        lo = std::min({lo, it->key, it->value});
        hi = std::max({hi, it->key, it->value});
    }
    for (QCPAxis* a : {h->Chart1->xAxis, h->Chart1->yAxis}) {
        EXPECT_LT(a->range().lower, lo);
        EXPECT_GT(a->range().upper, hi);
    }

    // The read-out's cross stays on the screen, not in the copy.
    const auto p24 = h->Series1->data()->at(24);
    const QPoint px(static_cast<int>(std::lround(h->Chart1->xAxis->coordToPixel(p24->key))),
                    static_cast<int>(std::lround(h->Chart1->yAxis->coordToPixel(p24->value))));
    MoveMouse(h->Chart1, px);
    ASSERT_GT(h->PrePos.x(), 0);
    h->CopyChart(false);
    const QImage marked = QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    EXPECT_GT(h->PrePos.x(), 0); // still marked on the screen
    MoveMouse(h->Chart1, area.topLeft() + QPoint(3, 3));
    ASSERT_EQ(h->PrePos.x(), 0);
    h->CopyChart(false);
    EXPECT_EQ(marked, QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32));

    // A drag-zoom with the left button into a small part keeps ticks.
    const QPoint from = mid - QPoint(40, 40), to = mid + QPoint(40, 40);
    QTest::mousePress(h->Chart1, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(h->Chart1->mapToGlobal(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(h->Chart1, &move);
    QTest::mouseRelease(h->Chart1, Qt::LeftButton, Qt::NoModifier, to);
    h->Chart1->replot();
    EXPECT_LT(h->Chart1->xAxis->range().size(), hi - lo);
    EXPECT_GE(h->Chart1->xAxis->tickVector().size(), 3);
    EXPECT_GE(h->Chart1->yAxis->tickVector().size(), 3);

    // A bad threshold: the preset clicked does not stay shown over the old ticks.
    h->PageControl1->setCurrentIndex(0);
    const auto ticked = h->TideChecked;
    h->EditPind->setText(QStringLiteral("abc"));
    h->RadioGroupTides->Buttons[3]->setChecked(true); // from the keyboard
    EXPECT_EQ(h->RadioGroupTides->ItemIndex(), 0);
    EXPECT_EQ(h->TideChecked, ticked);
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().text, "'abc' は数値ではありません。");
}

namespace {

// V+u of M2 in the constituent table, and what the record's middle and a
// longitude give.
double TableVuM2(TFrmHarmonicAna* h) {
    const int m2 = harmonic::RowOfSymbol("M2");
    EXPECT_EQ(h->StringGridTideComp->ColCount(), 7);
    EXPECT_EQ(h->StringGridTideComp->Cells(1, m2 + 1), QStringLiteral("M2"));
    return h->StringGridTideComp->Cells(6, m2 + 1).toDouble();
}
double VuM2(core::TDateTime start, double longitude) {
    const auto a = harmonic::CalAstronomicalArguments(start + 7.5, longitude); // 360 h: middle after 180 h
    return a.V_u[static_cast<std::size_t>(harmonic::RowOfSymbol("M2"))] / kDeg;
}

// Points the mouse at point k of the fit's chart; returns the read-out.
QString PointAt(TFrmHarmonicAna* h, int k) {
    const auto p = h->Series1->data()->at(k);
    const QPoint px(static_cast<int>(std::lround(h->Chart1->xAxis->coordToPixel(p->key))),
                    static_cast<int>(std::lround(h->Chart1->yAxis->coordToPixel(p->value))));
    MoveMouse(h->Chart1, px);
    return h->StatusPanels[1]->text();
}

} // namespace

TEST_F(InApp, TheTableTheFitAndTheReadOutBelongToTheShownRecord) {
    Open(true, "Station X 139°45’E");
    const core::TDateTime july = core::EncodeDateTime(2020, 7, 1);
    // The table's arguments are those of the longitude in the field.
    ASSERT_EQ(h->EditLongitude->text(), QStringLiteral("139.75000°E"));
    EXPECT_NEAR(TableVuM2(h), VuM2(july, 139.75), 1e-3);
    h->BitBtnCalc->click();
    ASSERT_TRUE(h->isCal);
    EXPECT_TRUE(PointAt(h, 24).endsWith(QStringLiteral("(2020/07/02 00:00)")));

    // Another record of the same channels is shown while the window is open.
    const core::TDateTime march = core::EncodeDateTime(2021, 3, 10);
    const std::string other = (tmp.dir / "other.sdf").string();
    WriteSdf(other, true, "Station Y 141°E", false, march);
    ASSERT_TRUE(f.OpenFile(other));
    ASSERT_TRUE(h->isVisible());
    EXPECT_EQ(h->EditLongitude->text(), QStringLiteral("141.00000°E"));
    EXPECT_NEAR(TableVuM2(h), VuM2(march, 141), 1e-3);
    EXPECT_FALSE(h->isCal) << "the fit of the other record is gone";
    EXPECT_FALSE(h->PageControl1->isTabVisible(1));
    EXPECT_FALSE(h->PageControl1->isTabVisible(2));
    EXPECT_EQ(h->Series1->dataCount(), 0);
    EXPECT_TRUE(h->StatusPanels[1]->text().isEmpty()) << "no read-out of the other record";
    EXPECT_EQ(h->PrePos.x(), 0);

    // Typing another longitude gives the table of that longitude.
    h->EditLongitude->selectAll();
    QTest::keyClicks(h->EditLongitude, QStringLiteral("130°E"));
    QTest::keyClick(h->EditLongitude, Qt::Key_Return);
    EXPECT_NEAR(TableVuM2(h), VuM2(march, 130), 1e-3);

    // A fit, the window closed and opened again: the chart is empty until
    // the next fit, whose read-out names the time of the sample.
    h->BitBtnCalc->click();
    ASSERT_TRUE(h->isCal);
    PointAt(h, 30);
    EXPECT_FALSE(h->StatusPanels[1]->text().isEmpty());
    h->close();
    f.Command("HarmonicAnaCmd")->trigger();
    ASSERT_TRUE(h->isVisible());
    EXPECT_EQ(h->Series1->dataCount(), 0);
    EXPECT_FALSE(h->isCal);
    EXPECT_TRUE(h->StatusPanels[1]->text().isEmpty());
    EXPECT_EQ(h->EditLongitude->text(), QStringLiteral("141.00000°E"));
    EXPECT_NEAR(TableVuM2(h), VuM2(march, 141), 1e-3);
    h->BitBtnCalc->click();
    ASSERT_TRUE(h->isCal);
    // Hourly samples: point 31 is 31 h after the start.
    EXPECT_TRUE(PointAt(h, 31).endsWith(QStringLiteral("(2021/03/11 07:00)")))
        << h->StatusPanels[1]->text().toStdString();
}

// Results belong to the record they were fitted on: another file of the
// same layout, another layout or another burst of the file shown, and the
// window holds no table, note or chart of the former until it fits again.
TEST_F(InApp, AnotherRecordShownLeavesNoResultsOfTheFormer) {
    const auto tideSeries = [](int bursts) {
        testfiles::Series s;
        s.NS = 24 * 15 + 1;
        s.DT = 1;
        s.SampUnit = 4;
        s.Iteration = bursts;
        s.BurstInterval = 1;
        s.BurstUnit = 6;
        s.Items = {"Tide"};
        s.Units = {"m"};
        s.A = {0.001f};
        s.B = {0};
        s.Raw = [](int b, int, int t) {
            const double w = harmonic::Speed(harmonic::RowOfSymbol("M2")) * kDeg;
            return static_cast<int16_t>(std::lround((1.2 + (0.5 + 0.2 * b) * std::cos(w * t)) / 0.001));
        };
        return s;
    };
    const struct Case {
        const char* name;
        std::function<void(InApp&)> change;
    } cases[] = {
        {"another file of the same layout",
         [&](InApp& t) { ASSERT_TRUE(t.WriteAndOpen("other.sdf", tideSeries(1))); }},
        {"another layout", [](InApp& t) { t.Open(true, "current"); }},
        {"another burst", [](InApp& t) { t.f.ScrollBar1->setValue(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteAndOpen("bursts.sdf", tideSeries(2)));
        f.Command("HarmonicAnaCmd")->trigger();
        h = app.Objects.Find<TFrmHarmonicAna>();
        h->RadioGroupKind->Buttons[0]->click(); // 潮位
        h->RadioGroupTides->Buttons[0]->click();
        h->BitBtnCalc->click();
        ASSERT_TRUE(h->isCal);
        ASSERT_FALSE(h->StringGridResults->Cells(2, 1).isEmpty());
        c.change(*this);
        if (!h->isVisible()) f.Command("HarmonicAnaCmd")->trigger();
        EXPECT_FALSE(h->isCal);
        EXPECT_FALSE(h->PageControl1->isTabVisible(1));
        EXPECT_FALSE(h->PageControl1->isTabVisible(2));
        EXPECT_TRUE(h->StringGridResults->Cells(2, 1).isEmpty())
            << h->StringGridResults->Cells(2, 1).toStdString();
        EXPECT_TRUE(h->LabelUnresolved->text().isEmpty());
        EXPECT_EQ(h->Series1->dataCount(), 0);
        h->close();
    }
}

// A current record whose first item is the north component, shown after a
// tide record: each box starts on its own component, not both on the first.
TEST_F(InApp, ComponentsStartOnTheirOwnItemsAfterAnotherRecord) {
    Open(false, "tide");
    h->close();
    testfiles::Series s;
    s.NS = 48;
    s.DT = 1;
    s.SampUnit = 4;
    s.Items = {"Vnorth", "Veast", "Temp"};
    s.Units = {"m/s", "m/s", "C"};
    s.A = {0.001f, 0.001f, 0.01f};
    s.B = {0, 0, 0};
    ASSERT_TRUE(WriteAndOpen("north-first.sdf", s));
    f.Command("HarmonicAnaCmd")->trigger();
    ASSERT_TRUE(h->isVisible());
    h->RadioGroupKind->Buttons[1]->click(); // 潮流
    EXPECT_EQ(h->ComboBoxItem1->currentText(), QStringLiteral("Veast"));
    EXPECT_EQ(h->ComboBoxItem2->currentText(), QStringLiteral("Vnorth"));
}

namespace {

// The amplitude the results table shows for a symbol, -1 when no row has it.
double ShownAmplitude(TFrmHarmonicAna* h, const char* sym) {
    for (int r = 1; r < h->StringGridResults->RowCount(); ++r)
        if (h->StringGridResults->Cells(0, r) == QString::fromUtf8(sym))
            return h->StringGridResults->Cells(2, r).toDouble();
    return -1;
}

void ClickTick(TFrmHarmonicAna* h, int tableRow) {
    QTableWidget* g = h->StringGridTideComp;
    ASSERT_FALSE(h->isDescent);
    const QModelIndex cell = g->model()->index(tableRow + 1, 0);
    g->scrollTo(cell);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(cell).center());
}

int UntickTheNamed(TFrmHarmonicAna* h, const std::string& text) {
    const std::size_t from = text.find('\n') + 1;
    const std::string names = text.substr(from, text.find('\n', from) - from);
    int unticked = 0;
    for (int row = 0; row < harmonic::kNumTides; ++row) {
        const std::string sym = harmonic::TideConstituents[static_cast<std::size_t>(row)].symbol;
        if ((", " + names + ", ").find(", " + sym + ", ") == std::string::npos) continue;
        ClickTick(h, row);
        EXPECT_FALSE(h->TideChecked[static_cast<std::size_t>(row)]) << sym;
        ++unticked;
    }
    return unticked;
}

} // namespace

// The real record's first half month with the thirteen main constituents:
// the warning names every constituent the record cannot determine (not L2
// alone); unticking exactly those, as it advises, gives amplitudes within a
// few centimetres of the year's, N2 and ν2's neighbours among them, with a
// note naming the kept terms that carry what was unticked.
TEST_F(InApp, FollowingTheRefusalOnARealHalfMonthGivesTrustedAmplitudes) {
    std::size_t before = 0;
    std::string text;
    ASSERT_NO_FATAL_FAILURE(RefusedOnTheRealHalfMonth(before, text));
    for (const char* sym : {"L2", "ν2", "μ2"})
        EXPECT_NE(text.find(sym), std::string::npos) << sym << "\n" << text;
    for (const char* sym : {"μ2", "ν2", "L2"})
        ClickTick(h, harmonic::RowOfSymbol(sym));
    for (const char* sym : {"μ2", "ν2", "L2"})
        ASSERT_FALSE(h->TideChecked[static_cast<std::size_t>(harmonic::RowOfSymbol(sym))]) << sym;
    h->BitBtnCalc->click();
    ASSERT_TRUE(h->isCal);
    EXPECT_EQ(prompter.shown.size(), before + 1);
    int shownRows = 0;
    for (const auto& [sym, amp] : honolulu::kYearAmplitudes) {
        const double shown = ShownAmplitude(h, sym);
        if (shown < 0) continue;
        ++shownRows;
        // K1 and P1, S2 and K2 stay pairs the record cannot resolve.
        const std::string s = sym;
        const bool pair = s == "P1" || s == "K1" || s == "S2" || s == "K2";
        EXPECT_NEAR(shown, amp, pair ? 0.2 : 0.03) << sym;
    }
    EXPECT_EQ(shownRows, 10);
    // What was unticked still counts in the kept terms beside it, and the note says so.
    const std::string note = h->LabelUnresolved->text().toStdString();
    const std::pair<const char*, const char*> carried[] = {{"N2", "μ2"}, {"N2", "ν2"}, {"S2", "L2"}};
    for (const auto& [carrier, sym] : carried) {
        const std::size_t from = note.find("\n" + std::string(carrier) + "は"),
                          to = note.find('\n', from + 1);
        ASSERT_NE(from, std::string::npos) << carrier << "\n" << note;
        EXPECT_NE(note.substr(from, to - from).find(std::string(sym) + "（"), std::string::npos)
            << sym << "\n"
            << note;
    }
}

// Fifteen days of a coast's sea level with nothing but its constituents,
// stored in tenths of a millimetre, every constituent chosen: following the
// refusal's advice to untick what it names gives amplitudes within 3 cm of
// the truth, apart from the kept terms the note says carry a constituent
// left out beside them; N2 and ν2, which the record cannot tell apart, are
// no longer both shown with centimetres of error each.
TEST_F(InApp, FollowingTheRefusalOnARoundedCoastGivesAmplitudesNearTheTruth) {
    const Constituent parts[] = {
        {"M2", 0.36, -160 * kDeg},  {"S2", 0.17, 119 * kDeg},   {"K1", 0.23, -49 * kDeg},
        {"O1", 0.18, 173 * kDeg},   {"N2", 0.075, -148 * kDeg}, {"K2", 0.046, -37 * kDeg},
        {"P1", 0.076, -53 * kDeg},  {"Q1", 0.035, -5 * kDeg},   {"L2", 0.01, 177 * kDeg},
        {"T2", 0.01, 111 * kDeg},   {"M4", 0.012, 54 * kDeg},   {"MS4", 0.006, 115 * kDeg},
        {"2N2", 0.01, -93 * kDeg},  {"μ2", 0.008, 95 * kDeg},   {"J1", 0.012, -140 * kDeg},
        {"OO1", 0.006, -107 * kDeg}};
    const std::vector<double> y = HalfMonthOf(parts, 1.5);
    const std::string path = (tmp.dir / "coast_15_days.sdf").string();
    WriteHourlyTide(path, y, core::EncodeDateTime(2020, 7, 1), 0.0001);
    OpenWindowOn(path);
    h->RadioGroupTides->Buttons[3]->click(); // すべて
    const std::size_t before = prompter.shown.size();
    h->BitBtnCalc->click();
    ASSERT_FALSE(h->isCal);
    ASSERT_EQ(prompter.shown.size(), before + 1);
    const std::string text = prompter.shown.back().text;
    EXPECT_NE(text.find("ν2"), std::string::npos) << text;
    EXPECT_GT(UntickTheNamed(h, text), 10) << text;
    h->BitBtnCalc->click();
    ASSERT_TRUE(h->isCal) << prompter.shown.back().text;
    EXPECT_EQ(prompter.shown.size(), before + 1);
    EXPECT_LT(ShownAmplitude(h, "ν2"), 0);
    const std::string note = h->LabelUnresolved->text().toStdString();
    int checked = 0;
    // A row whose split from its neighbours the note says is undetermined
    // is shown with their joint amplitude ("K1とP1：合計振幅 …").
    const auto inAJointValue = [&note](const std::string& sym) {
        for (std::size_t at = note.find("：合計振幅"); at != std::string::npos;
             at = note.find("：合計振幅", at + 1)) {
            const std::size_t from = note.rfind('\n', at) + 1;
            const QStringList names =
                QString::fromStdString(note.substr(from, at - from)).split(QRegularExpression("[と、]"));
            if (names.contains(QString::fromStdString(sym))) return true;
        }
        return false;
    };
    for (const auto& c : parts) {
        const double shown = ShownAmplitude(h, c.sym);
        if (shown < 0 || note.find("\n" + std::string(c.sym) + "は") != std::string::npos ||
            inAJointValue(c.sym))
            continue;
        EXPECT_NEAR(shown, c.amp, 0.03) << c.sym << "\n" << note;
        ++checked;
    }
    // Each joint amplitude within 3 cm and the shares named beside it of the
    // truth's at the record's middle.
    const double middle = (y.size() - 1) / 2.0;
    for (std::size_t at = note.find("：合計振幅"); at != std::string::npos;
         at = note.find("：合計振幅", at + 1)) {
        const std::size_t from = note.rfind('\n', at) + 1, to = note.find('\n', at);
        const QString line = QString::fromStdString(note.substr(from, to - from));
        const QStringList names =
            line.left(line.indexOf(QStringLiteral("："))).split(QRegularExpression("[と、]"));
        std::complex<double> truth = 0;
        for (const auto& c : parts)
            if (names.contains(QString::fromUtf8(c.sym)))
                truth += std::polar(c.amp,
                                    harmonic::Speed(harmonic::RowOfSymbol(c.sym)) * kDeg * middle - c.phase);
        std::vector<double> amounts;
        for (auto m = QRegularExpression("([0-9.]+(E[-+][0-9]+)?) m").globalMatch(line); m.hasNext();)
            amounts.push_back(m.next().captured(1).toDouble());
        ASSERT_FALSE(amounts.empty()) << line.toStdString();
        double named = 0;
        for (std::size_t k = 1; k < amounts.size(); ++k)
            named += amounts[k];
        EXPECT_NEAR(amounts[0], std::abs(truth), 0.03 + named) << line.toStdString();
        ++checked;
    }
    EXPECT_GE(checked, 4) << note;
    // N2 carries only the few millimetres of ν2, μ2 and 2N2 left out.
    EXPECT_NEAR(ShownAmplitude(h, "N2"), 0.075, 0.03) << note;
    h->PageControl1->setCurrentIndex(2);
    Shot("coast_after_the_refusal.png");
}

// Pairs closer than one cycle over the record are shown, with a note under
// the table naming them, the days that would resolve them and, where the
// tie of close constituents is offered, that option; so are strong
// constituents never chosen beside a fitted term (P1 and K2 on a month of
// the four main). A record resolving every term from all it holds has no note.
TEST_F(InApp, PairsTheRecordCannotResolveAreNamedWithTheTable) {
    const struct Case {
        const char* name;
        double days;
        int preset;
        std::vector<const char*> named; // in the note; empty: no note
        bool tieOffered;
    } cases[] = {
        // The record's phases break the ties: chosen, they would refuse the
        // rows they were to keep, so the note does not offer them.
        {"3 days, four main", 3, 0, {"M2とS2（15日以上で分離）"}, false},
        {"30 days, ten main", 30, 1, {"K1とP1（183日以上で分離）", "S2とK2（183日以上で分離）"}, false},
        // The note's offer to tick P1 and K2 again and tie them is followed
        // before it is made: the record's phases break those ties too.
        {"30 days, four main", 30, 0, {"K1はP1（183日以上で分離）", "S2はK2（183日以上で分離）"}, false},
        {"30 days, M2 alone", 30, 4, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(std::lround(c.days * 24)) + 1;
        std::vector<double> y(static_cast<std::size_t>(n));
        for (int t = 0; t < n; ++t) {
            double v = 1.5;
            for (const auto& [sym, amp] : honolulu::kYearAmplitudes)
                v += amp * std::cos(harmonic::Speed(harmonic::RowOfSymbol(sym)) * kDeg * t + amp * 10);
            y[static_cast<std::size_t>(t)] = v;
        }
        const std::string path = (tmp.dir / ("tide_" + std::to_string(n) + "_hours.sdf")).string();
        WriteHourlyTide(path, y, core::EncodeDateTime(2020, 7, 1));
        OpenWindowOn(path);
        h->RadioGroupTides->Buttons[c.preset]->click();
        h->BitBtnCalc->click();
        ASSERT_TRUE(h->isCal);
        const std::string note = h->LabelUnresolved->text().toStdString();
        EXPECT_EQ(!h->LabelUnresolved->isHidden(), !c.named.empty()) << note;
        for (const char* pair : c.named)
            EXPECT_NE(note.find(pair), std::string::npos) << pair << "\n" << note;
        EXPECT_EQ(note.find("小田巻") != std::string::npos, c.tieOffered) << note;
        h->PageControl1->setCurrentIndex(2);
        Shot((std::string("unresolved_") + std::to_string(n) + ".png").c_str());
        h->close();
    }
}

namespace {

// Answers as scripted and notes what the window's status bar says while
// each box is up.
struct StatusWhileAsked : core::ScriptedPrompter {
    TFrmHarmonicAna* window = nullptr;
    std::vector<QString> status;
    int MessageDlg(const std::string& text, core::MsgType type, core::Buttons buttons) override {
        status.push_back(window ? window->StatusPanels[0]->text() : QString());
        return ScriptedPrompter::MessageDlg(text, type, buttons);
    }
};

} // namespace

// No box stands under "計算中...": the refusal, the error of a record
// without a valid sample and the warning of an unset longitude find the
// status bar cleared.
TEST_F(InApp, NoBoxStandsUnderTheCalculatingStatus) {
    const struct Case {
        const char* name;
        bool allMissing;
        int preset;
        bool tie;
    } cases[] = {
        {"every constituent on half a month: the refusal", false, 3, false},
        {"no valid sample: the calculation error", true, 1, false},
        {"the tie without a longitude: the warning", false, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (tmp.dir / (std::string(c.allMissing ? "empty" : "tide") + ".sdf")).string();
        WriteSdf(path, false, "no position", c.allMissing);
        ASSERT_TRUE(f.OpenFile(path));
        StatusWhileAsked asked;
        TFrmHarmonicAna w(app.Shown(), app.Results(), asked);
        asked.window = &w;
        w.initialize();
        w.show();
        w.RadioGroupTides->Buttons[c.preset]->click();
        if (c.tie) w.CheckBoxOdamaki->click();
        w.BitBtnCalc->click();
        ASSERT_FALSE(asked.shown.empty());
        EXPECT_FALSE(w.isCal);
        for (const QString& s : asked.status)
            EXPECT_EQ(s.toStdString(), "") << asked.shown.back().text;
        EXPECT_EQ(w.StatusPanels[0]->text().toStdString(), "");
        w.close();
    }
}

// The real record's first half month with the thirteen main constituents,
// The refusal does not offer the tie of close constituents: chosen, it
// would refuse P1 and K2, the rows it was to keep. A user choosing it all
// the same, with the station's longitude, meets that refusal. Half a month cannot check P1's
// tie to K1 against what lies about P1's speed, and the gauge's weather
// would hide a misfit of K2's tie to S2 (and of the ties of μ2, ν2, L2) that
// moves a solitary term beside them by more than a share of the range: those
// ties are refused next, saying that K1 keeps P1 and S2 keeps K2 once they
// are unticked. Followed, K1 lies within P1's share of the year's K1, S2
// within a few centimetres of the year's S2, and the note under the table
// says which term carries which.
TEST_F(InApp, FollowingTheRefusalsTieOnARealHalfMonthEndsInTrustedAmplitudes) {
    std::size_t before = 0;
    std::string text;
    ASSERT_NO_FATAL_FAILURE(RefusedOnTheRealHalfMonth(before, text));
    EXPECT_EQ(text.find("小田巻"), std::string::npos) << text;
    // Honolulu lies at 157°52'W.
    ASSERT_NO_FATAL_FAILURE(UseTheTieAt("-157.87"));
    h->BitBtnCalc->click();
    ASSERT_FALSE(h->isCal);
    ASSERT_EQ(prompter.shown.size(), before + 2);
    const std::string second = prompter.shown.back().text;
    EXPECT_NE(second.find("\nP1, μ2, ν2, L2, K2\n"), std::string::npos) << second;
    for (const char* carried : {"（K1にP1；", "S2にK2"})
        EXPECT_NE(second.find(carried), std::string::npos) << carried << "\n" << second;
    EXPECT_EQ(UntickTheNamed(h, second), 5) << second;
    h->BitBtnCalc->click();
    ASSERT_TRUE(h->isCal) << prompter.shown.back().text;
    EXPECT_EQ(prompter.shown.size(), before + 2);
    // The eight left hold no close pair: the tie stays chosen, unused.
    EXPECT_TRUE(h->CheckBoxOdamaki->isChecked());
    EXPECT_FALSE(h->isOdamakiUsed);
    const auto shown = [&](const char* label) {
        for (int r = 1; r < h->StringGridResults->RowCount(); ++r)
            if (h->StringGridResults->Cells(0, r) == QString::fromUtf8(label) ||
                h->StringGridResults->Cells(0, r).startsWith(QString::fromUtf8(label) + "("))
                return h->StringGridResults->Cells(2, r).toDouble();
        return -1.0;
    };
    const std::string note = h->LabelUnresolved->text().toStdString();
    for (const auto& [carrier, carried] : {std::pair{"\nK1は", "P1（"}, std::pair{"\nS2は", "K2（"}}) {
        const std::size_t from = note.find(carrier);
        ASSERT_NE(from, std::string::npos) << carrier << "\n" << note;
        EXPECT_NE(note.substr(from, note.find('\n', from + 1) - from).find(carried), std::string::npos)
            << note;
    }
    double p1 = 0;
    for (const auto& [sym, amp] : honolulu::kYearAmplitudes)
        if (std::string(sym) == "P1") p1 = amp;
    for (const auto& [sym, amp] : honolulu::kYearAmplitudes) {
        const std::string s = sym;
        if (s == "K1") {
            EXPECT_NEAR(shown(sym), amp, p1 + 0.01) << note;
        } else if (s == "S2") {
            EXPECT_NEAR(shown(sym), amp, 0.03) << sym;
        }
    }
    EXPECT_LT(shown("P1"), 0);
    EXPECT_LT(shown("K2"), 0);
    // L2 went unpaired (S2 was K2's) and was refused with the tie in use:
    // chosen again with the tie, it pairs with S2 and is refused again, so
    // the note offers the tie for none of what it names.
    EXPECT_EQ(note.find("含まれる分潮を選び"), std::string::npos) << note;
    h->PageControl1->setCurrentIndex(2);
    Shot("honolulu_tied.png");
}

// A sea keeping its ties but μ2's, thirteen main tied: the refusal names
// K2. Unticked as it advises, K2 stays in S2 (half a month cannot separate
// them), and the note under the table says so: S2's value, 4.5 cm below its
// own, holds K2's share.
TEST_F(InApp, UntickingARefusedTieShowsWhichRowCarriesIt) {
    const std::vector<Constituent> parts = HalfMonthKeepingItsTies();
    const std::string path = (tmp.dir / "coast_keeping_its_ties.sdf").string();
    WriteHourlyTide(path, HalfMonthOf(parts, 1.5), core::EncodeDateTime(2020, 7, 1), 0.0001);
    OpenWindowOn(path);
    h->RadioGroupTides->Buttons[2]->click(); // 主要13分潮
    ASSERT_NO_FATAL_FAILURE(UseTheTieAt("139.75"));
    int unticked = 0;
    std::string note;
    ASSERT_NO_FATAL_FAILURE(RefusedThenUnticked("K2", unticked, note));
    EXPECT_GE(unticked, 1);
    const std::size_t from = note.find("\nS2は");
    ASSERT_NE(from, std::string::npos) << note;
    EXPECT_NE(note.substr(from, note.find('\n', from + 1) - from).find("K2（"), std::string::npos) << note;
    double s2 = -1, k2 = 0;
    for (int r = 1; r < h->StringGridResults->RowCount(); ++r)
        if (h->StringGridResults->Cells(0, r).startsWith(QStringLiteral("S2")))
            s2 = h->StringGridResults->Cells(2, r).toDouble();
    for (const Constituent& c : parts)
        if (std::string(c.sym) == "K2") k2 = c.amp;
    EXPECT_LE(std::fabs(s2 - 0.17), k2 + 0.01) << note;
    h->PageControl1->setCurrentIndex(2);
    Shot("coast_keeping_its_ties_after_the_refusal.png");
}

// A month of sea level with K2 far off its tie to S2, M2 S2 K2 K1 O1 ticked
// and tied: K2's tie is refused. Unticked, no pair is left, so the tie is
// no longer in use; the note says that S2 carries K2 but offers no tie for
// K2, which this record has just refused, nor for P1, never chosen, whose
// tie to K1 the record refuses once the offer is followed.
TEST_F(InApp, TheNoteOffersNoTieThisRecordRefused) {
    const Constituent parts[] = {{"M2", 0.36, 0.4},
                                 {"S2", 0.17, 1.3},
                                 {"K1", 0.23, 2.1},
                                 {"O1", 0.18, -1.0},
                                 {"K2", 0.046, 120 * kDeg}};
    const std::string path = (tmp.dir / "k2_off_its_tie.sdf").string();
    WriteHourlyTide(path, HalfMonthOf(parts, 1.5, 30, 0.005), core::EncodeDateTime(2020, 7, 1), 0.0001);
    OpenWindowOn(path);
    h->RadioGroupTides->Buttons[4]->click(); // 任意: M2 alone
    for (const char* sym : {"S2", "K2", "K1", "O1"})
        ClickTick(h, harmonic::RowOfSymbol(sym));
    ASSERT_NO_FATAL_FAILURE(UseTheTieAt("139.75"));
    int unticked = 0;
    std::string note;
    ASSERT_NO_FATAL_FAILURE(RefusedThenUnticked("K2", unticked, note));
    EXPECT_EQ(unticked, 1);
    EXPECT_FALSE(h->isOdamakiUsed);
    const std::size_t from = note.find("\nS2は");
    ASSERT_NE(from, std::string::npos) << note;
    EXPECT_NE(note.substr(from, note.find('\n', from + 1) - from).find("K2（"), std::string::npos) << note;
    EXPECT_NE(note.find("\nK1はP1（"), std::string::npos) << note;
    // Nor for P1: the record holds none, against the tie's share of K1.
    // Followed, the offer would end in a refusal of P1's tie.
    EXPECT_EQ(note.find("小田巻"), std::string::npos) << note;
    h->PageControl1->setCurrentIndex(0);
    ClickTick(h, harmonic::RowOfSymbol("P1"));
    ASSERT_NO_FATAL_FAILURE(UseTheTieAt("139.75"));
    const std::size_t before = prompter.shown.size();
    h->BitBtnCalc->click();
    ASSERT_FALSE(h->isCal);
    ASSERT_EQ(prompter.shown.size(), before + 1);
    EXPECT_NE(prompter.shown.back().text.find("P1"), std::string::npos) << prompter.shown.back().text;
}

// A month of sea level with a little weather, made of M2 T2 S2 R2 K2 K1 O1
// alone with K2 at 2 cm off its tie to S2, those ticked by hand, as a user
// chooses the tie of close constituents, which the refusal does not offer
// (chosen, it refuses K2 or the weaker term of its band); tied, S2 (with K2) and T2 (with R2) share a band
// the month cannot resolve, so K2's misfit leaks into both (S2 was shown at 25 cm, T2 at 13 cm, truth 17 and
// 1): that is refused too, naming K2's tie or the weaker term. Unticking what it names gives S2 within what
// it carries of its truth and the note saying which term carries what.
TEST_F(InApp, FollowingTheTieOnAMonthWhoseTieSharesItsBandEndsInTrustedAmplitudes) {
    const Constituent parts[] = {{"M2", 0.36, 0.4},       {"S2", 0.17, 1.3}, {"K1", 0.23, 2.1},
                                 {"O1", 0.18, -1.0},      {"T2", 0.01, 1.9}, {"R2", 0.001, 0.3},
                                 {"K2", 0.02, -60 * kDeg}};
    const std::string path = (tmp.dir / "sea_30_days.sdf").string();
    WriteHourlyTide(path, HalfMonthOf(parts, 1.5, 30, 0.005), core::EncodeDateTime(2020, 7, 1), 0.0001);
    OpenWindowOn(path);
    h->RadioGroupTides->Buttons[4]->click(); // 任意: M2 alone
    for (const char* sym : {"T2", "S2", "R2", "K2", "K1", "O1"})
        ClickTick(h, harmonic::RowOfSymbol(sym));
    const std::size_t before = prompter.shown.size();
    h->BitBtnCalc->click();
    ASSERT_FALSE(h->isCal);
    ASSERT_EQ(prompter.shown.size(), before + 1);
    EXPECT_EQ(prompter.shown.back().text.find("小田巻"), std::string::npos) << prompter.shown.back().text;
    ASSERT_NO_FATAL_FAILURE(UseTheTieAt("139.75"));
    h->BitBtnCalc->click();
    ASSERT_FALSE(h->isCal) << "the fit is shown";
    ASSERT_EQ(prompter.shown.size(), before + 2);
    const std::string text = prompter.shown.back().text;
    EXPECT_TRUE(text.find("T2") != std::string::npos || text.find("K2") != std::string::npos) << text;
    EXPECT_GE(UntickTheNamed(h, text), 1) << text;
    h->BitBtnCalc->click();
    ASSERT_TRUE(h->isCal) << prompter.shown.back().text;
    EXPECT_EQ(prompter.shown.size(), before + 2);
    const std::string note = h->LabelUnresolved->text().toStdString();
    EXPECT_NE(note.find("\nS2は"), std::string::npos) << note;
    // S2 carries at most what was unticked beside it.
    double s2 = -1, carried = 0.01;
    for (int r = 1; r < h->StringGridResults->RowCount(); ++r)
        if (h->StringGridResults->Cells(0, r).startsWith(QStringLiteral("S2")))
            s2 = h->StringGridResults->Cells(2, r).toDouble();
    for (const Constituent& p : parts)
        for (const char* sym : {"T2", "R2", "K2"})
            if (std::string(p.sym) == sym &&
                !h->TideChecked[static_cast<std::size_t>(harmonic::RowOfSymbol(sym))])
                carried += p.amp;
    EXPECT_NEAR(s2, 0.17, carried) << note;
    EXPECT_NEAR(ShownAmplitude(h, "M2"), 0.36, 0.03) << note;
    EXPECT_NEAR(ShownAmplitude(h, "O1"), 0.18, 0.03) << note;
    h->PageControl1->setCurrentIndex(2);
    Shot("sea_30_days_after_the_tie_and_the_refusal.png");
}

// The real record's first two months, every constituent, tied at the
// station's longitude: unticking what the refusal names re-forms the pairs
// of what is left, and the refusal has named what those leave undetermined
// too, so that one round of unticking gives the results with no further
// refusal. The note names the row whose value takes up what was unticked:
// K1 carries P1, and π1, φ1 and S1, whose ties to K1 the gauge's weather
// would hide a misfit of.
TEST_F(InApp, UntickingWhatATiedRefusalNamesGivesTheResults) {
    ASSERT_NO_FATAL_FAILURE(OpenTheRealTwoMonthsTied());
    const std::size_t before = prompter.shown.size();
    h->BitBtnCalc->click();
    ASSERT_FALSE(h->isCal);
    ASSERT_EQ(prompter.shown.size(), before + 1);
    const std::string text = prompter.shown.back().text;
    for (const char* sym : {"P1", "π1", "φ1", "S1", "ψ1"})
        EXPECT_NE(text.find(sym), std::string::npos) << sym << "\n" << text;
    EXPECT_EQ(UntickTheNamed(h, text), 7) << text;
    ASSERT_TRUE(h->CheckBoxOdamaki->isChecked());
    h->BitBtnCalc->click();
    EXPECT_TRUE(h->isCal) << prompter.shown.back().text;
    EXPECT_EQ(prompter.shown.size(), before + 1) << prompter.shown.back().text;
    EXPECT_TRUE(h->isOdamakiUsed);
    EXPECT_TRUE(h->PageControl1->isTabVisible(2));
    EXPECT_GT(h->StringGridResults->RowCount(), 50);
    const std::string note = h->LabelUnresolved->text().toStdString();
    EXPECT_NE(note.find("\nK1はP1（"), std::string::npos) << note;
    EXPECT_NE(note.find("π1（"), std::string::npos) << note;
    EXPECT_EQ(note.find("\nπ1は"), std::string::npos) << note;
    // Subordinates whose mean relative amplitude is 0 (MKS2, ...) are tied at
    // nothing: no value of their own is shown, nor an ellipse offered.
    int tiedAtNothing = 0;
    for (int r = 1; r < h->StringGridResults->RowCount(); ++r) {
        const QString label = h->StringGridResults->Cells(0, r);
        const int row = harmonic::RowOfSymbol(label.section('(', 0, 0).toStdString());
        if (!label.contains(QStringLiteral("(従")) || harmonic::TideConstituents[row].relamp != 0) continue;
        ++tiedAtNothing;
        for (int c = 2; c < h->StringGridResults->ColCount(); ++c)
            EXPECT_EQ(h->StringGridResults->Cells(c, r).toStdString(), "-") << label.toStdString();
        EXPECT_FALSE(h->CheckListBox1->item(r - 1)->flags() & Qt::ItemIsEnabled) << label.toStdString();
    }
    EXPECT_GE(tiedAtNothing, 1);
    h->PageControl1->setCurrentIndex(2);
    Shot("honolulu_60_days_tied_after_the_refusal.png");
}

// Half a month of a coast whose P1 does not keep its tie to K1, every
// constituent chosen and tied at the coast's longitude. Among every
// constituent π1, φ1, ρ1 and σ1, tied to their own mains, hold P1's column,
// so the record cannot judge P1's tie by how far K1 moves: the refusal names
// P1 with the row it stays in. Unticking what it names gives K1 carrying P1
// (within 2 cm of what the two make together over the record, where K1 was
// shown 4 cm below that with nothing said) and the note under the table
// saying so.
// A coast whose P1 lies 156 degrees off its tie, phases from the first
// sample (2026-01-01 0 h, 139.5°E).
std::vector<Constituent> PhasesOffTheirTies() {
    return {{"M2", .47, 137.7 * kDeg},   {"S2", .23, -75.8 * kDeg},   {"K1", .27, -85.7 * kDeg},
            {"O1", .16, -58.3 * kDeg},   {"N2", .095, 55.1 * kDeg},   {"P1", .088, 70.7 * kDeg},
            {"Q1", .032, 144.5 * kDeg},  {"K2", .062, -104.6 * kDeg}, {"L2", .014, 88.5 * kDeg},
            {"2N2", .012, 170.0 * kDeg}, {"μ2", .011, 154.2 * kDeg},  {"ν2", .018, 121.1 * kDeg},
            {"T2", .013, -41.3 * kDeg},  {"J1", .015, -105.4 * kDeg}, {"M4", .009, -6.7 * kDeg},
            {"MS4", .006, -22.7 * kDeg}, {"OO1", .007, 113.6 * kDeg}, {"M1", .008, 128.5 * kDeg}};
}

// Records whose P1 lies far off its tie, every constituent chosen and tied:
// half a month, where the tie's check cannot see P1 for the other kept terms
// beside it; twenty days, where P1 is all but held by its own pair and K1
// (the check measured nothing there, and K1 came out 11 cm low after the
// refusal was followed, with nothing said).
TEST_F(InApp, FollowingTheRefusalOfATieTheRecordCannotJudgeLeavesK1CarryingP1) {
    const struct Case {
        const char* file;
        std::vector<Constituent> parts;
        int hours;
        double mean;
    } cases[] = {
        {"p1_off_its_tie",
         {{"M2", .36, -88.8 * kDeg},
          {"S2", .17, 9.9 * kDeg},
          {"K1", .23, 94.0 * kDeg},
          {"O1", .18, 48.5 * kDeg},
          {"N2", .075, -106.5 * kDeg},
          {"P1", .076, -163.5 * kDeg},
          {"Q1", .035, 8.3 * kDeg},
          {"K2", .046, -107.5 * kDeg},
          {"L2", .01, 33.2 * kDeg},
          {"2N2", .01, -166.0 * kDeg},
          {"μ2", .008, 110.9 * kDeg},
          {"ν2", .014, -44.3 * kDeg},
          {"T2", .01, -67.0 * kDeg},
          {"J1", .012, 58.3 * kDeg},
          {"M4", .006, 147.8 * kDeg},
          {"MS4", .004, -104.6 * kDeg},
          {"OO1", .005, 16.2 * kDeg},
          {"M1", .006, 152.7 * kDeg}},
         24 * 15, // midnight to 23 h of the fifteenth day
         0.8},
        {"p1_held_by_its_pair", PhasesOffTheirTies(), 24 * 20, 0.9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<double> y = HalfMonthOf(c.parts, c.mean, c.hours / 24 + 1);
        y.resize(static_cast<std::size_t>(c.hours));
        const std::string path = (tmp.dir / (std::string(c.file) + ".sdf")).string();
        WriteHourlyTide(path, y, core::EncodeDateTime(2026, 1, 1), 0.0001);
        OpenWindowOn(path);
        h->RadioGroupTides->Buttons[3]->click(); // すべて
        ASSERT_NO_FATAL_FAILURE(UseTheTieAt("139.5"));
        int unticked = 0;
        std::string note;
        ASSERT_NO_FATAL_FAILURE(RefusedThenUnticked("K1にP1", unticked, note));
        EXPECT_FALSE(h->TideChecked[static_cast<std::size_t>(harmonic::RowOfSymbol("P1"))]);
        const std::size_t from = note.find("\nK1は");
        ASSERT_NE(from, std::string::npos) << note;
        EXPECT_NE(note.substr(from, note.find('\n', from + 1) - from).find("P1（"), std::string::npos)
            << note;
        std::complex<double> together;
        const double wK1 = harmonic::Speed(harmonic::RowOfSymbol("K1")) * kDeg;
        for (std::size_t t = 0; t < y.size(); ++t)
            for (const Constituent& p : c.parts)
                if (std::string(p.sym) == "K1" || std::string(p.sym) == "P1")
                    together += std::polar(p.amp, (harmonic::Speed(harmonic::RowOfSymbol(p.sym)) * kDeg -
                                                   wK1) * static_cast<double>(t) -
                                                      p.phase);
        double k1 = -1;
        for (int r = 1; r < h->StringGridResults->RowCount(); ++r) {
            const QString label = h->StringGridResults->Cells(0, r);
            EXPECT_FALSE(label == QStringLiteral("P1") || label.startsWith(QStringLiteral("P1(")));
            if (label == QStringLiteral("K1") || label.startsWith(QStringLiteral("K1(")))
                k1 = h->StringGridResults->Cells(2, r).toDouble();
        }
        EXPECT_NEAR(k1, std::abs(together) / static_cast<double>(y.size()), 0.02) << note;
        h->PageControl1->setCurrentIndex(2);
        Shot((std::string(c.file) + "_after_the_refusal.png").c_str());
        h->close();
    }
}

namespace {

// Every line of the note under the results table can be brought into view
// with the window at `size`: the note's box holds the whole text at its
// width and scrolls over all of it, and the results table keeps rows in view.
void ExpectTheWholeNoteReachable(TFrmHarmonicAna* h, QSize size) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    h->resize(size); // nothing at the size it has
    h->PageControl1->setCurrentIndex(2);
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_FALSE(h->NoteArea->isHidden());
    const QLabel* label = h->LabelUnresolved;
    const QString text = label->text();
    ASSERT_FALSE(text.isEmpty());
    const QRect inside = label->contentsRect();
    const int needed = label->fontMetrics()
                           .boundingRect(QRect(0, 0, inside.width(), 1 << 20), Qt::TextWordWrap, text)
                           .height();
    const QWidget* viewport = h->NoteArea->viewport();
    EXPECT_GE(inside.height(), needed) << text.toStdString();
    EXPECT_LE(label->width(), viewport->width());
    EXPECT_GE(h->NoteArea->verticalScrollBar()->maximum(), label->height() - viewport->height());
    EXPECT_GE(viewport->height(), 2 * label->fontMetrics().lineSpacing());
    EXPECT_GE(h->StringGridResults->viewport()->height(), 4 * h->StringGridResults->rowHeight(1));
}

} // namespace

// The notes of two real records, long enough to need more than the few lines
// the note's box shows: the first half month after the refusal is followed
// (a few lines, the joint amplitudes last) and the first two months tied after
// the refusal is followed (a dozen lines), the second in the window shown
// again, whose note box had kept the height of the first note. In the
// window's opening size, as wide as a small screen and larger, every line
// can be scrolled into view.
TEST_F(InApp, EveryLineOfALongNoteCanBeScrolledIntoView) {
    QSize opening;
    {
        SCOPED_TRACE("half a month, thirteen main, untied");
        std::size_t before = 0;
        std::string text;
        ASSERT_NO_FATAL_FAILURE(RefusedOnTheRealHalfMonth(before, text));
        UntickTheNamed(h, text);
        h->BitBtnCalc->click();
        ASSERT_TRUE(h->isCal) << prompter.shown.back().text;
        // The joint amplitudes of the pairs the record cannot resolve come last.
        EXPECT_NE(h->LabelUnresolved->text().toStdString().find("合計振幅"), std::string::npos);
        // As it opened, larger, and back.
        opening = h->size();
        for (const QSize& s : {opening, QSize(1024, 700), QSize(1500, 900), opening})
            ExpectTheWholeNoteReachable(h, s);
        h->close();
    }
    {
        SCOPED_TRACE("two months, every constituent, tied");
        ASSERT_NO_FATAL_FAILURE(OpenTheRealTwoMonthsTied());
        h->BitBtnCalc->click();
        UntickTheNamed(h, prompter.shown.back().text);
        h->BitBtnCalc->click();
        ASSERT_TRUE(h->isCal) << prompter.shown.back().text;
        for (const QSize& s : {opening, QSize(1024, 700), QSize(1500, 900), opening})
            ExpectTheWholeNoteReachable(h, s);
        Shot("honolulu_60_days_note_scrolled.png");
    }
}

// Where the results table leaves room, the note is shown whole: on the real
// half month after the refusal is followed (a dozen rows), in a window as
// large as a 1024×768 screen allows, the note needs no scrolling, the joint
// amplitude of K1 and P1 comes right after the paragraph on the pairs it
// qualifies, and every row of the table is in view. Before, the note sat in
// a box eight lines high under a table keeping empty space.
TEST_F(InApp, TheNoteIsShownWholeWhereTheTableLeavesRoom) {
    ASSERT_NO_FATAL_FAILURE(TheRefusalFollowedOnTheRealHalfMonth());
    h->resize(1024, 700);
    h->PageControl1->setCurrentIndex(2);
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_FALSE(h->NoteArea->isHidden());
    const QLabel* label = h->LabelUnresolved;
    const QString note = label->text();
    const int needed =
        label->fontMetrics()
            .boundingRect(QRect(0, 0, label->contentsRect().width(), 1 << 20), Qt::TextWordWrap, note)
            .height();
    EXPECT_GE(h->NoteArea->viewport()->height(), needed) << note.toStdString();
    EXPECT_EQ(h->NoteArea->verticalScrollBar()->maximum(), 0) << note.toStdString();
    // The joint amplitudes come before the paragraph on what the kept terms
    // carry of the constituents left out.
    const std::string n = note.toStdString();
    const std::size_t joint = n.find("合計振幅"), carried = n.find("選択していない次の分潮");
    ASSERT_NE(joint, std::string::npos) << n;
    if (carried != std::string::npos) {
        EXPECT_LT(joint, carried) << n;
    }
    const TStringGrid* r = h->StringGridResults;
    int rows = 0;
    for (int k = 1; k < r->RowCount(); ++k)
        rows += r->rowHeight(k);
    EXPECT_GE(r->viewport()->height(), rows);
    Shot("honolulu_15_days_note_whole_1024.png");
}

// Twenty days with 3 cm of weather, the thirteen main constituents tied: the
// weather could hide a broken tie of P1 with K1, and the note under the
// table says the pair's values rest on the tie (P1 lies far off its tie,
// and K1 comes out a decimetre below the truth).
TEST_F(InApp, TiedValuesTheRecordCannotConfirmAreSaidToRestOnTheTie) {
    std::vector<double> y = HalfMonthOf(PhasesOffTheirTies(), 0.9, 21, 0.03);
    y.resize(24 * 20);
    const std::string path = (tmp.dir / "tie_unconfirmed.sdf").string();
    WriteHourlyTide(path, y, core::EncodeDateTime(2026, 1, 1), 0.0001);
    OpenWindowOn(path);
    h->RadioGroupTides->Buttons[2]->click(); // 主要13分潮
    ASSERT_NO_FATAL_FAILURE(UseTheTieAt("139.5"));
    for (int attempt = 0; attempt < 3 && !h->isCal; ++attempt) {
        const std::size_t before = prompter.shown.size();
        h->BitBtnCalc->click();
        if (h->isCal) break;
        ASSERT_EQ(prompter.shown.size(), before + 1);
        ASSERT_GT(UntickTheNamed(h, prompter.shown.back().text), 0);
    }
    ASSERT_TRUE(h->isCal);
    const std::string note = h->LabelUnresolved->text().toStdString();
    EXPECT_NE(note.find("次の組の関係付けを記録から確かめられません"), std::string::npos) << note;
    EXPECT_NE(note.find("K1とP1（183日以上で分離）"), std::string::npos) << note;
    h->PageControl1->setCurrentIndex(2);
    Shot("tie_unconfirmed.png");
}

// Three days of a coast's sea level, the four main constituents chosen from
// the tools menu: the note under the table names N2 in M2 and K2 in S2 (never
// chosen, each a tenth of its species' strongest or more), which take M2
// 10 cm above its truth, and the four main amplitudes' sum is shown. Following
// the pairs note's tie, S2 is refused; unticked, M2 carries S2, N2 and K2 and
// the note says so; the sum of the four main amplitudes cannot be given.
TEST_F(InApp, ThreeDaysOfTheFourMainNameTheNeighboursNeverChosen) {
    const Constituent parts[] = {
        {"M2", 0.36, -88.77 * kDeg},  {"S2", 0.17, 9.91 * kDeg},    {"K1", 0.23, 93.96 * kDeg},
        {"O1", 0.18, 48.51 * kDeg},   {"N2", 0.075, -106.5 * kDeg}, {"P1", 0.076, -163.5 * kDeg},
        {"Q1", 0.035, 8.34 * kDeg},   {"K2", 0.046, -107.5 * kDeg}, {"L2", 0.01, 33.23 * kDeg},
        {"2N2", 0.01, -166.0 * kDeg}, {"μ2", 0.008, 110.9 * kDeg},  {"ν2", 0.014, -44.34 * kDeg},
        {"T2", 0.01, -67.03 * kDeg},  {"J1", 0.012, 58.35 * kDeg},  {"M4", 0.006, 147.8 * kDeg}};
    const std::string path = (tmp.dir / "coast_3_days.sdf").string();
    WriteHourlyTide(path, HalfMonthOf(parts, 0.8, 3), core::EncodeDateTime(2026, 1, 1), 0.0001);
    OpenWindowOn(path);
    h->RadioGroupTides->Buttons[0]->click(); // 主要4分潮
    h->BitBtnCalc->click();
    ASSERT_TRUE(h->isCal);
    std::string note = h->LabelUnresolved->text().toStdString();
    for (const char* s :
         {"M2とS2（15日以上で分離）", "\nM2はN2（28日以上で分離）を含みます。",
          "\nS2はK2（183日以上で分離）を含みます。", "\nK1はP1（183日以上で分離）を含みます。"})
        EXPECT_NE(note.find(s), std::string::npos) << s << "\n" << note;
    EXPECT_GT(ShownAmplitude(h, "M2"), 0.36 + 0.05) << note;
    EXPECT_EQ(h->StringGridStatistics->Cells(0, 2), QStringLiteral("主要4分潮の振幅の和(m)"));
    double sum = 0;
    for (const char* sym : {"M2", "S2", "K1", "O1"})
        sum += ShownAmplitude(h, sym);
    EXPECT_NEAR(h->StringGridStatistics->Cells(1, 2).toDouble(), sum, 1e-5);
    h->PageControl1->setCurrentIndex(2);
    Shot("three_days_four_main.png");

    h->PageControl1->setCurrentIndex(0);
    ASSERT_NO_FATAL_FAILURE(UseTheTieAt("139.5"));
    int unticked = 0;
    ASSERT_NO_FATAL_FAILURE(RefusedThenUnticked("S2", unticked, note));
    EXPECT_EQ(unticked, 1);
    EXPECT_LT(ShownAmplitude(h, "S2"), 0);
    EXPECT_NE(note.find("\nM2はS2（15日以上で分離）、N2（28日以上で分離）、K2（14日以上で分離）を含みます。"),
              std::string::npos)
        << note;
    EXPECT_EQ(note.find("小田巻"), std::string::npos) << note;
    EXPECT_EQ(h->StringGridStatistics->Cells(1, 2), QStringLiteral("計算不能"));
    // No lines at the mean ± a sum that is not the four's.
    h->PageControl1->setCurrentIndex(1);
    EXPECT_FALSE(h->CheckBoxMaxCurrent->isEnabled());
    h->PageControl1->setCurrentIndex(2);
    Shot("three_days_after_the_tie.png");
}

namespace {

// What the note names as moving the value of `sym` shown on its own, summed.
double SharesNamed(TFrmHarmonicAna* h, const char* sym) {
    double named = 0;
    for (const harmonic::TMovedValue& v : h->Fit.Moved)
        if (v.rows == std::vector<int>{harmonic::RowOfSymbol(sym)})
            for (const harmonic::TShare& s : v.shares)
                named += s.amount;
    return named;
}

} // namespace

// The real record's first half month, the thirteen main constituents, the
// refusal followed: K1 and P1 come out at 0.29 and 0.19 m (the year's 0.156
// and 0.043). The note under the table says their split is undetermined and
// shows their joint amplitude, or names J1 and OO1, which move K1 by
// centimetres, with K1 and P1.
TEST_F(InApp, TheNoteOnTheRealHalfMonthSaysWhatMovesK1AndP1) {
    ASSERT_NO_FATAL_FAILURE(TheRefusalFollowedOnTheRealHalfMonth());
    const std::string note = h->LabelUnresolved->text().toStdString();
    const bool split = note.find("分け方は定まりません") != std::string::npos &&
                       note.find("\nK1とP1：合計振幅 ") != std::string::npos;
    const auto namedWith = [&](const char* carrier) {
        const std::size_t from = note.find("\n" + std::string(carrier) + "："),
                          to = note.find('\n', from + 1);
        const std::string line = from == std::string::npos ? "" : note.substr(from, to - from);
        return line.find("J1 ") != std::string::npos && line.find("OO1 ") != std::string::npos;
    };
    EXPECT_TRUE(split || (namedWith("K1") && namedWith("P1"))) << note;
    h->PageControl1->setCurrentIndex(2);
    Shot("honolulu_half_month_note.png");
}

// Twenty-five days of a shallow-water coast, every constituent chosen, the
// program's advice followed as a user does (the tie where it is offered,
// else unticking what is named): M4, the strongest overtide at 15 cm, is
// kept, and M4 and MS4 come within 3 cm of the truth plus the shares the
// note names for them.
TEST_F(InApp, FollowingTheAdviceOnAShallowWaterCoastKeepsM4) {
    const Constituent parts[] = {
        {"M2", 1.10, 0.4},  {"S2", 0.45, 1.3},  {"N2", 0.22, -0.2},  {"K2", 0.12, 1.2},  {"K1", 0.25, 2.1},
        {"O1", 0.18, -1.0}, {"P1", 0.08, 2.0},  {"Q1", 0.035, 0.3},  {"M4", 0.15, -2.0}, {"MS4", 0.09, 1.0},
        {"MN4", 0.05, 0.5}, {"MK4", 0.02, 2.5}, {"SN4", 0.015, 0.8}, {"S4", 0.01, -0.7}, {"SK4", 0.008, 1.9},
        {"M6", 0.03, -1.4}, {"2MS6", 0.02, 0.6}};
    const std::string path = (tmp.dir / "shallow_25_days.sdf").string();
    WriteHourlyTide(path, HalfMonthOf(parts, 2.0, 25, 0.01), core::EncodeDateTime(2020, 7, 1));
    OpenWindowOn(path);
    h->RadioGroupTides->Buttons[3]->click(); // すべて
    for (int step = 0; step < 4 && !h->isCal; ++step) {
        const std::size_t before = prompter.shown.size();
        h->BitBtnCalc->click();
        if (h->isCal) break;
        ASSERT_EQ(prompter.shown.size(), before + 1);
        const std::string text = prompter.shown.back().text;
        if (text.find("小田巻") != std::string::npos && !h->CheckBoxOdamaki->isChecked())
            ASSERT_NO_FATAL_FAILURE(UseTheTieAt("139.75"));
        else
            UntickTheNamed(h, text);
    }
    ASSERT_TRUE(h->isCal);
    EXPECT_TRUE(h->TideChecked[static_cast<std::size_t>(harmonic::RowOfSymbol("M4"))]);
    for (const auto& [sym, truth] : {std::pair{"M4", 0.15}, std::pair{"MS4", 0.09}}) {
        const double shown = ShownAmplitude(h, sym);
        ASSERT_GE(shown, 0) << sym;
        EXPECT_LE(std::fabs(shown - truth), 0.03 + SharesNamed(h, sym))
            << sym << "\n"
            << h->LabelUnresolved->text().toStdString();
    }
    h->PageControl1->setCurrentIndex(2);
    Shot("shallow_water_after_the_advice.png");
}
