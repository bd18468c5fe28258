#pragma once
// Velmora9 on a one-burst file of its own for the offscreen tests of the
// smoothing commands: no header dialog, the dialog's number questions
// answered with what they propose (the proposal kept in `asked`).
#include "analysis/main/TForm1.h"
#include "analysis/main/Velmora9App.h"
#include "analysis/main/dialogs/TFrmItemAssign.h"
#include "analysis/main/dialogs/TFrmMemo.h"
#include "analysis/main/testing/ProgramParts.h"
#include "analysis/methods/Smoothing/TFrmSmoothing.h"
#include "core/testing/SeriesFiles.h"
#include "core/testing/TestFiles.h"
#include "platform/testing/ModalAnswer.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <optional>
#include <string>

class SmoothingApp : public ::testing::Test {
  protected:
    SmoothingApp(const std::string& dirName, const std::string& fileName, testfiles::Series series)
        : tmp(dirName), app(Services(tmp.dir.string())), fileName_(fileName), series_(std::move(series)) {}

    void SetUp() override {
        velmoratest::SeriesOf(app).SetHeaderDialog(nullptr);
        velmoratest::SeriesOf(app).isAutoMode = true;
        f.ToolButton("ToolButtonSetting")->setChecked(false);
        f.show();
        const std::string path = (tmp.dir / fileName_).string();
        testfiles::WriteSeries(path, series_);
        ASSERT_TRUE(f.OpenFile(path));
        app.Objects.Find<TFrmSmoothing>()->InputQuery = [this](const QString&, const QString&,
                                                               const QString& value) {
            asked = value;
            return std::optional<QString>(value);
        };
    }
    void TearDown() override { f.close(); }

    // Runs the dialog of action: presses run; memoText, when given, gets the report.
    void RunThrough(QAction* action, QString* memoText) {
        WhenShown(Is<TFrmSmoothing>, [this, memoText](QWidget*) {
            auto itemDialog = [](QWidget* w) { w->close(); };
            if (memoText)
                WhenShown(Is<TFrmMemo>, [memoText, itemDialog](QWidget* w) {
                    *memoText = static_cast<TFrmMemo*>(w)->Memo1->toPlainText();
                    WhenShown(Is<TFrmItemAssign>, itemDialog);
                    static_cast<TFrmMemo*>(w)->BitBtnOK->click();
                });
            else
                WhenShown(Is<TFrmItemAssign>, itemDialog);
            app.Objects.Find<TFrmSmoothing>()->BitBtnRun->click();
        });
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
    }

    testfiles::TempDir tmp;
    Velmora9App app;
    velmora::TForm1& f = velmoratest::MainWindowOf(app);
    QString asked;

  private:
    // The program folder only: the message boxes stay real, answered by WhenShown.
    static AppServices Services(const std::string& dir) {
        AppServices s;
        s.ProgramDir = dir;
        return s;
    }
    std::string fileName_;
    testfiles::Series series_;
};
