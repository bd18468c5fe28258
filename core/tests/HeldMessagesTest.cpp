// Messages of a reader held while a burst is read: told in the caller's one
// message on failure, shown as before when the read goes on or raises.
#include "core/HeldMessages.h"
#include "core/Errors.h"

#include <gtest/gtest.h>

namespace {

// The fixture gives an SDFdata a ScriptedPrompter that answers mrYes and records each dialog in
// shown. Say sends an OK error through whichever prompter sdf holds at that moment.
struct Held : ::testing::Test {
    core::SDFdata sdf;
    core::ScriptedPrompter prompter{core::mrYes};
    void SetUp() override { sdf.SetPrompter(&prompter); }
    void Say(const std::string& text) {
        sdf.Prompt().MessageDlg(text, core::MsgType::Error, core::Buttons::Ok);
    }
};

TEST_F(Held, AFailedReadGivesWhatTheReaderSaidAndQuestionsStillReachTheUser) {
    std::string wrong;
    // While the reader runs, ReadHoldingMessages stands in for the prompter. The yes/no question
    // still reaches the user, but the OK error is held, and because the reader returns false it is
    // handed back in wrong instead of shown.
    const bool ok = core::ReadHoldingMessages(
        sdf,
        [&] {
            sdf.Prompt().MessageDlg("範囲外です。続けますか。", core::MsgType::Warning, core::Buttons::YesNo);
            Say("ブロックデータ異常\n/d/a.tsd");
            return false;
        },
        wrong);
    EXPECT_FALSE(ok);
    EXPECT_EQ(wrong, "ブロックデータ異常\n/d/a.tsd");
    ASSERT_EQ(prompter.shown.size(), 1u); // the question alone
    EXPECT_EQ(prompter.shown[0].buttons, core::Buttons::YesNo);
    // After the call sdf's prompter is the original one again.
    EXPECT_EQ(&sdf.Prompt(), &prompter);
    // ReadFailureText joins the caller's message, the held text and the path with newlines; a path
    // that already ends the held text is not repeated.
    EXPECT_EQ(core::ReadFailureText("読めません。", wrong, "/d/a.tsd"),
              "読めません。\nブロックデータ異常\n/d/a.tsd");
    EXPECT_EQ(core::ReadFailureText("読めません。", "", "/d/a.tsd"), "読めません。\n/d/a.tsd");
}

TEST_F(Held, AReadThatGoesOnOrRaisesShowsWhatTheReaderSaid) {
    std::string wrong = "old";
    EXPECT_TRUE(core::ReadHoldingMessages(
        sdf,
        [&] {
            Say("one");
            return true;
        },
        wrong));
    // On success wrong is cleared and the held message is shown; a throw also shows it, in order,
    // and lets the exception through.
    EXPECT_EQ(wrong, "");
    EXPECT_THROW(core::ReadHoldingMessages(
                     sdf,
                     [&]() -> bool {
                         Say("two");
                         throw core::FormatError("cut");
                     },
                     wrong),
                 core::FormatError);
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[0].text, "one");
    EXPECT_EQ(prompter.shown[1].text, "two");
    EXPECT_EQ(&sdf.Prompt(), &prompter);
}

} // namespace
