// The platform's services: the message boxes' button sets and answers, help
// without pages, and the folders every program is given.
#include "core/Errors.h"
#include "platform/AppServices.h"
#include "platform/AppStartup.h"
#include "platform/GuiGuard.h"
#include "platform/HelpViewer.h"
#include "platform/QtPrompter.h"
#include "platform/testing/ModalAnswer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QProxyStyle>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <stdexcept>

namespace {

TEST(QtPrompter, YesCancelRetryOffersTheThreeButtonsAndReportsTheOnePressed) {
    struct Case {
        QMessageBox::StandardButton press;
        int result;
    };
    for (const Case& c : {Case{QMessageBox::Retry, core::mrRetry}, Case{QMessageBox::Yes, core::mrYes},
                          Case{QMessageBox::Cancel, core::mrCancel}}) {
        QtPrompter prompter;
        QStringList shown;
        WhenModalShown([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            shown << box->text();
            EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::Cancel | QMessageBox::Retry);
            box->button(c.press)->click();
        });
        EXPECT_EQ(prompter.MessageDlg("終了音に設定しますか。", core::MsgType::Confirmation,
                                      core::Buttons::YesCancelRetry),
                  c.result);
        EXPECT_EQ(shown, QStringList{QStringLiteral("終了音に設定しますか。")});
    }
}

// A box always has words, and never more than it can lay out.
TEST(QtPrompter, ABoxIsNeverEmptyNorMegabytesLong) {
    const struct {
        std::string text;
        bool some; // words of its own
    } cases[] = {
        {"", false},
        {" \n", false},
        {"'" + std::string(8u << 20, 'x') + "' は数値ではありません。", true},
        {std::string(9000, 'a') + "水", true},
    };
    for (const auto& c : cases) {
        QtPrompter prompter;
        QString shown;
        WhenModalShown([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            shown = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        prompter.MessageDlg(c.text, core::MsgType::Error, core::Buttons::Ok);
        EXPECT_FALSE(shown.trimmed().isEmpty());
        EXPECT_LT(shown.size(), 10000);
        if (c.some) {
            EXPECT_TRUE(c.text.starts_with(shown.chopped(1).toStdString()));
        }
    }
}

TEST(QtPrompter, YesIgnoreOffersTheTwoButtonsAndReportsIgnore) {
    for (const auto& [press, result] : {std::pair{QMessageBox::Ignore, int{core::mrIgnore}},
                                        std::pair{QMessageBox::Yes, int{core::mrYes}}}) {
        QtPrompter prompter;
        WhenModalShown([press = press](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box) {
                ADD_FAILURE() << "no message box";
                w->close();
                return;
            }
            EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::Ignore);
            box->button(press)->click();
        });
        EXPECT_EQ(
            prompter.MessageDlg("欠測データにしますか。", core::MsgType::Warning, core::Buttons::YesIgnore),
            result);
    }
}

TEST(QtPrompter, YesNoIgnoreOffersTheThreeButtonsAndReportsTheOnePressed) {
    struct Case {
        QMessageBox::StandardButton press;
        int result;
    };
    for (const Case& c : {Case{QMessageBox::Ignore, core::mrIgnore}, Case{QMessageBox::Yes, core::mrYes},
                          Case{QMessageBox::No, core::mrNo}}) {
        QtPrompter prompter;
        WhenModalShown([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Ignore);
            box->button(c.press)->click();
        });
        EXPECT_EQ(
            prompter.MessageDlg("計算を中止しますか。", core::MsgType::Error, core::Buttons::YesNoIgnore),
            c.result);
    }
}

// A box asked for by an analysis window belongs to that window, not to the
// main window it was given: parented to the main window, the box brought
// the main window in front of the analysis window.
TEST(QtPrompter, TheBoxBelongsToTheWindowThatAsked) {
    // The analysis window is a separate top-level window owned by main, and it is made active
    // before the prompter, which was given main, is asked for a box.
    QWidget main;
    main.resize(600, 400);
    main.show();
    QWidget analysis(&main, Qt::Window);
    analysis.resize(300, 200);
    analysis.show();
    analysis.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&analysis));
    ASSERT_EQ(QApplication::activeWindow(), &analysis);
    QtPrompter prompter(&main);
    QWidget* owner = nullptr;
    // The parent is recorded before closing, because the box goes away when closed; no button is
    // pressed, so the answer is not checked here.
    WhenModalShown([&](QWidget* w) {
        owner = w->parentWidget();
        w->close();
    });
    prompter.MessageDlg("選択された統計量がありません。", core::MsgType::Warning, core::Buttons::Ok);
    // The box's parent is the window that was active when it was asked for, not the main window
    // given to the constructor.
    EXPECT_EQ(owner, &analysis);
    // This second half checks that ShowMessage picks its parent by the same rule as MessageDlg.
    analysis.activateWindow(); // as the window manager gives it back
    ASSERT_TRUE(QTest::qWaitForWindowActive(&analysis));
    WhenModalShown([&](QWidget* w) {
        owner = w->parentWidget();
        w->close();
    });
    prompter.ShowMessage("計算結果を保存しました。");
    EXPECT_EQ(owner, &analysis);
}

// The programs' message boxes and file dialogs speak Japanese whatever the
// locale the tests run under.
TEST(JapaneseQtTexts, StandardButtonsOfAMessageBoxAreJapanese) {
    // InstallJapaneseQtTexts returns the installed translator, or null when no Japanese Qt
    // translation was found, in which case the test stops here.
    QTranslator* texts = InstallJapaneseQtTexts(*qApp);
    ASSERT_NE(texts, nullptr) << "Qt's Japanese translations (qtbase_ja) are not installed";
    QtPrompter prompter;
    QString yes, cancel;
    WhenModalShown([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        // This saves a picture of the box in the temporary folder so the translated buttons can be
        // looked at; no check depends on it.
        box->grab().save(QString::fromStdString(
            (std::filesystem::temp_directory_path() / "suite-japanese-message-box.png").string()));
        yes = box->button(QMessageBox::Yes)->text();
        cancel = box->button(QMessageBox::Cancel)->text();
        box->button(QMessageBox::Cancel)->click();
    });
    prompter.MessageDlg("上書きしてよろしいですか。", core::MsgType::Warning, core::Buttons::YesCancelRetry);
    // The translator is removed and freed so that tests run after this one see Qt's texts without
    // it.
    QCoreApplication::removeTranslator(texts);
    delete texts;
    // The checks use startsWith instead of equality, so whatever the translation appends after the
    // word, such as a mnemonic, still passes.
    EXPECT_TRUE(yes.startsWith(QStringLiteral("はい"))) << yes.toStdString();
    EXPECT_TRUE(cancel.startsWith(QStringLiteral("キャンセル"))) << cancel.toStdString();
}

// The programs' style reads the tool bars' overflow icon late: a bar too
// narrow for its buttons still shows the platform style's own picture.
TEST(AppStyle, ATooNarrowToolBarShowsTheStylesOverflowIcon) {
    // InitApplication puts the programs' style in place; it must be a QProxyStyle so that its base
    // style can be asked for the platform's own icon.
    InitApplication(*qobject_cast<QApplication*>(qApp), "Test");
    auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    QMainWindow w;
    QToolBar* bar = w.addToolBar(QStringLiteral("bar"));
    // Thirty actions cannot fit in a window 200 pixels wide, so the bar has to show its extension
    // button.
    for (int i = 0; i < 30; ++i)
        bar->addAction(QStringLiteral("項目 %1").arg(i));
    w.resize(200, 120);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Qt gives the tool bar's overflow button this object name, which is the only way the test can
    // reach it.
    auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    ASSERT_NE(more, nullptr);
    EXPECT_TRUE(more->isVisible());
    const QImage shown = more->icon().pixmap(16, 16).toImage();
    const QImage own = style->baseStyle()
                           ->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton)
                           .pixmap(16, 16)
                           .toImage();
    EXPECT_FALSE(shown.isNull());
    // Both icons are drawn at 16 by 16 and compared pixel for pixel; they are equal only if the
    // proxy passes the base style's icon through.
    EXPECT_EQ(shown, own);
}

TEST(HtmlHelpViewer, WithoutPagesTheUserIsToldWhereTheyWereLookedFor) {
    // The scripted prompter keeps each message it is given in shown instead of opening a box, so
    // the texts can be compared directly.
    core::ScriptedPrompter prompter;
    // The folder does not exist and ends in a slash, so the expected messages are plain
    // concatenations of the folder and the file name.
    const std::string dir = (std::filesystem::temp_directory_path() / "no-such-help-folder").string() + "/";
    HtmlHelpViewer help(prompter, dir);
    help.ShowTopic("Outline");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "ヘルプが見つかりません。\n" + dir);
    // ShowHelpFile reports the missing file by returning false, and its message adds the full path
    // and then the topic in parentheses.
    EXPECT_FALSE(ShowHelpFile(prompter, dir + "Quillon5.chm", "Outline"));
    EXPECT_EQ(prompter.shown.back().text,
              "ヘルプファイルが見つかりません。\n" + dir + "Quillon5.chm\n(Outline)");
}

TEST(AppServices, FoldersEndInASlashAndSettingsDefaultToTheProgramFolder) {
    // WithDefaults adds the missing slash, turning "/opt/suite" into "/opt/suite/", and it fills
    // an empty SettingsDir from ProgramDir and an empty ProgramName from its argument.
    AppServices s;
    s.ProgramDir = "/opt/suite";
    const AppServices d = WithDefaults(s, "Velmora9");
    EXPECT_EQ(d.ProgramDir, "/opt/suite/");
    EXPECT_EQ(d.SettingsDir, "/opt/suite/");
    EXPECT_EQ(d.ProgramName, "Velmora9");
    // Once SettingsDir and ProgramName are set, WithDefaults keeps both as they are.
    s.SettingsDir = "/home/u/.config/suite/";
    s.ProgramName = "Other";
    const AppServices e = WithDefaults(s, "Velmora9");
    EXPECT_EQ(e.SettingsDir, "/home/u/.config/suite/");
    EXPECT_EQ(e.ProgramName, "Other");
    EXPECT_EQ(e.Prompter, nullptr); // the program puts its own in
}

// What an entry point raises reaches the user as a message of the suite,
// never as a library's English text.
TEST(GuardedCall, LibraryExceptionsReachTheUserInJapanese) {
    core::ScriptedPrompter prompter;
    // Each throwing call returns false and leaves one message; the call that does not throw
    // returns true and adds none, which makes four messages in all.
    EXPECT_FALSE(GuardedCall(prompter, [] { throw std::bad_alloc(); }));
    EXPECT_FALSE(GuardedCall(prompter, [] { throw std::length_error("vector::_M_default_append"); }));
    // Even a thrown value that is not an exception class is caught and reported with the generic
    // text.
    EXPECT_FALSE(GuardedCall(prompter, [] { throw 42; }));
    EXPECT_FALSE(GuardedCall(prompter, [] { throw core::FormatError("ファイルが壊れています。"); }));
    EXPECT_TRUE(GuardedCall(prompter, [] {}));
    ASSERT_EQ(prompter.shown.size(), 4u);
    EXPECT_EQ(prompter.shown[0].text, "メモリが足りないため、処理を中止しました。");
    // Using rfind at position 0 only checks that the text begins with the generic message, so
    // details may follow it.
    EXPECT_EQ(prompter.shown[1].text.rfind("予期しないエラーが発生したため、処理を中止しました。", 0), 0u);
    EXPECT_EQ(prompter.shown[2].text, "予期しないエラーが発生したため、処理を中止しました。");
    EXPECT_EQ(prompter.shown[3].text, "ファイルが壊れています。");
    // The library's type name must never appear in any message the user is shown.
    for (const auto& m : prompter.shown)
        EXPECT_EQ(m.text.find("std::bad_alloc"), std::string::npos);
}

} // namespace
