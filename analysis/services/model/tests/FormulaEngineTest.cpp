/*
 * Tests of FormulaEngine: Func evaluates a formula text with X0, X1, ... taken in order from a
 * vector, CheckFunc checks a formula against the highest allowed variable index, and ReformFunc
 * and ReformFuncCommon normalise the text. Format and calculation errors are shown through the
 * prompter, make Func return 0 and set isError. Arithmetic failures and size limits are instead
 * thrown as FormulaArithmeticError with a kind, and nothing is shown. Each test builds its own
 * engine, and the tests that check messages pass it a ScriptedPrompter whose shown list records
 * them.
 */
#include "analysis/services/model/FormulaEngine.h"
#include "core/Prompt.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

using equset::ArithmeticKind;
using equset::FormulaArithmeticError;
using equset::FormulaEngine;

namespace {

// One formula, its variable values (x[k] is Xk) and the value it must give.
struct ValueCase {
    const char* formula;
    std::vector<double> x; // X0, X1, ...
    long double expected;
};

class FormulaValueTest : public ::testing::TestWithParam<ValueCase> {};

// The tolerance is relative: 1e-12 times (1 + |expected|), so 1001 allows about 1e-9. CheckFunc
// gets x.size() - 1 as the highest index, so "X0+X1" with {1, 2} gives 3 and passes the check with
// index 1.
TEST_P(FormulaValueTest, EvaluatesWithoutMessages) {
    const ValueCase& c = GetParam();
    core::ScriptedPrompter prompter;
    FormulaEngine engine(&prompter);
    const long double v = engine.Func(c.formula, c.x);
    EXPECT_FALSE(engine.isError) << c.formula;
    EXPECT_TRUE(prompter.shown.empty()) << c.formula;
    EXPECT_NEAR(static_cast<double>(v), static_cast<double>(c.expected), 1e-12L * (1 + std::fabs(c.expected)))
        << c.formula;
    EXPECT_TRUE(engine.CheckFunc(c.formula, static_cast<int>(c.x.size()) - 1)) << c.formula;
}

// These cases fix precedence. "2^3^2" is 64, so ^ groups from the left, (2^3)^2, not 2^9. "-2^2"
// is -4, so unary minus binds looser than ^. "X1/X2*X3" with 8, 2, 3 is 12, so / and * go left to
// right. "X1*(-X2)" is valid while "X1*-X2" below is a calculation error.
INSTANTIATE_TEST_SUITE_P(
    Formulas, FormulaValueTest,
    ::testing::Values(ValueCase{"2^3^2", {0}, 64}, ValueCase{"-2^2", {0}, -4}, ValueCase{"2^-1", {0}, 0.5},
                      ValueCase{"X1/X2*X3", {0, 8, 2, 3}, 12}, ValueCase{"X1/X2/X3", {0, 8, 2, 2}, 2},
                      ValueCase{"X1*X2^(X3+X4*X5)", {0, 2, 2, 1, 1, 2}, 16},
                      ValueCase{"-(X1+X2)", {0, 1, 2}, -3}, ValueCase{"SQRT((X1))", {0, 4}, 2},
                      ValueCase{"MIN(X1,MAX(X2,X3),5)", {0, 7, 1, 9}, 5}, ValueCase{"MAX(X1)", {0, 3.5}, 3.5},
                      ValueCase{"MAX(X1,X2)+1", {0, 1, 2}, 3}, ValueCase{"1E3+1", {0}, 1001},
                      ValueCase{"X1*(-X2)", {0, 3, 2}, -6}, ValueCase{"(X1-X2)/(X1+X2)", {0, 3, 1}, 0.5},
                      ValueCase{"SIN(PI/2)", {0}, 1}, ValueCase{"ARCCOT(0)", {0}, M_PI / 2},
                      ValueCase{"(-2)^3", {0}, -8}, ValueCase{"(-2)^-2", {0}, 0.25}, ValueCase{"0^0", {0}, 1},
                      ValueCase{"1^1E15", {0}, 1}, ValueCase{"(-1)^1E15", {0}, 1},
                      ValueCase{"H0(0)+USF(0)+SGN(-3)", {0}, 0}, ValueCase{"X0+X1", {1, 2}, 3},
                      ValueCase{"LOG10(1000)+LN(EXP(2))", {0}, 5}, ValueCase{"2*3+4*5-6/3", {0}, 24},
                      ValueCase{"1-2-3", {0}, -4}, ValueCase{".5+1.", {0}, 1.5},
                      ValueCase{"MIN(3,1,2)*MAX(-1,-2)", {0}, -1}));

struct ErrorCase {
    const char* formula;
    std::vector<std::string> messages;
};

class FormulaErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// Every case runs with x = {0, 2, 3}, and CheckFunc gets 2 as the highest index. Func must return
// 0, set isError, and show exactly the listed messages in that order.
TEST_P(FormulaErrorTest, ReportsAndGivesZero) {
    const ErrorCase& c = GetParam();
    core::ScriptedPrompter prompter;
    FormulaEngine engine(&prompter);
    const std::vector<double> x = {0, 2, 3};
    EXPECT_EQ(engine.Func(c.formula, x), 0.0L) << c.formula;
    EXPECT_TRUE(engine.isError) << c.formula;
    std::vector<std::string> shown;
    for (const auto& s : prompter.shown)
        shown.push_back(s.text);
    EXPECT_EQ(shown, c.messages) << c.formula;
    EXPECT_FALSE(engine.CheckFunc(c.formula, 2)) << c.formula;
}

// "1E3+1" above is valid, but "1E-3" is a format error, so a negative exponent in a number literal
// is rejected. A MIN/MAX without its parenthesis or with an unclosed one shows two messages, the
// bracket message first.
INSTANTIATE_TEST_SUITE_P(
    Formulas, FormulaErrorTest,
    ::testing::Values(ErrorCase{"X1*-X2", {"計算エラー"}}, ErrorCase{"X1(X2)", {"計算エラー"}},
                      ErrorCase{"1E-3", {"式のフォーマットエラー"}},
                      ErrorCase{"X3", {"式のフォーマットエラー"}}, ErrorCase{")X1(", {"計算エラー"}},
                      ErrorCase{"X1+", {"計算エラー"}}, ErrorCase{"()", {"計算エラー"}},
                      ErrorCase{"SIN", {"計算エラー"}}, ErrorCase{"FOO(X1)", {"式のフォーマットエラー"}},
                      ErrorCase{"MAX X1", {"MIN,MAXの括弧が異常です。", "式のフォーマットエラー"}},
                      ErrorCase{"MAX(X1", {"MIN,MAX関数の括弧が異常です。", "式のフォーマットエラー"}}));

// Each formula must raise FormulaArithmeticError with its kind, for example 0/0 as Domain but X1/0
// as ZeroDivide, and the prompter must stay empty for the whole run.
TEST(FormulaEngine, ArithmeticErrorsReachTheCallerTyped) {
    const struct {
        const char* formula;
        ArithmeticKind kind;
    } cases[] = {{"LN(0)", ArithmeticKind::ZeroDivide},  {"SQRT(-1)", ArithmeticKind::Domain},
                 {"X1/0", ArithmeticKind::ZeroDivide},   {"0/0", ArithmeticKind::Domain},
                 {"0^-1", ArithmeticKind::ZeroDivide},   {"(-8)^0.5", ArithmeticKind::Domain},
                 {"ARCSIN(2)", ArithmeticKind::Domain},  {"EXP(100000)", ArithmeticKind::Overflow},
                 {"10^5000", ArithmeticKind::Overflow},  {"ARCTANH(1)", ArithmeticKind::ZeroDivide},
                 {"COTH(0)", ArithmeticKind::ZeroDivide}};
    core::ScriptedPrompter prompter;
    FormulaEngine engine(&prompter);
    const std::vector<double> x = {0, 1};
    for (const auto& c : cases) {
        try {
            engine.Func(c.formula, x);
            ADD_FAILURE() << c.formula << " gave no error";
        } catch (const FormulaArithmeticError& e) {
            EXPECT_EQ(e.Kind, c.kind) << c.formula;
        }
        // The check rewrites without values, so these pass it.
        EXPECT_TRUE(engine.CheckFunc(c.formula, 1)) << c.formula;
    }
    EXPECT_TRUE(prompter.shown.empty());
}

// sum has 501 ones (1 followed by 500 "+1") and must raise Limit. Its substr(2) drops the leading
// "1+", leaving 500 ones that evaluate to 500. Likewise MAX with 22 arguments raises Limit, and
// MAX with 21 arguments gives 1. CheckFunc rejects both over-limit texts.
TEST(FormulaEngine, LimitsAreCheckedErrors) {
    std::string sum = "1";
    for (int i = 0; i < 500; ++i)
        sum += "+1";
    std::string args = "MAX(1";
    for (int i = 0; i < 21; ++i)
        args += ",1";
    args += ")";
    std::string ok = "MAX(1";
    for (int i = 0; i < 20; ++i)
        ok += ",1";
    ok += ")";
    core::ScriptedPrompter prompter;
    FormulaEngine engine(&prompter);
    const std::vector<double> x = {0};
    for (const std::string& f : {sum, args}) {
        try {
            engine.Func(f, x);
            ADD_FAILURE() << "no limit error";
        } catch (const FormulaArithmeticError& e) {
            EXPECT_EQ(e.Kind, ArithmeticKind::Limit);
        }
        EXPECT_FALSE(engine.CheckFunc(f, 0));
    }
    EXPECT_EQ(engine.Func(ok, x), 1.0L);
    EXPECT_EQ(engine.Func(sum.substr(2), x), 500.0L); // 500 registers exactly
}

// Powers of 1 and -1 with exponents up to 1E300 must return within 5 seconds. 1E15+1 is odd, so
// (-1) raised to it is -1.
TEST(FormulaEngine, HugeExponentsReturnAtOnce) {
    FormulaEngine engine;
    const std::vector<double> x = {0};
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(engine.Func("1^1E15", x), 1.0L);
    EXPECT_EQ(engine.Func("(-1)^(1E15+1)", x), -1.0L);
    EXPECT_EQ(engine.Func("1^1E300", x), 1.0L);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}

// 1000 nested parentheses and 1000 nested ABS calls must both evaluate to X1. A text of 20000
// unmatched '(' must make CheckFunc return false instead of failing.
TEST(FormulaEngine, LongAndDeepFormulasStayBounded) {
    FormulaEngine engine;
    const std::vector<double> x = {0, 2};
    std::string deep = std::string(1000, '(') + "X1" + std::string(1000, ')');
    EXPECT_EQ(engine.Func(deep, x), 2.0L);
    std::string fns;
    for (int i = 0; i < 1000; ++i)
        fns += "ABS(";
    fns += "X1" + std::string(1000, ')');
    EXPECT_EQ(engine.Func(fns, x), 2.0L);
    EXPECT_FALSE(engine.CheckFunc(std::string(20000, '('), 1));
}

// An empty formula fails the check whatever index is allowed.
TEST(FormulaEngine, CheckFuncVariables) {
    FormulaEngine engine;
    EXPECT_FALSE(engine.CheckFunc("X3", 2));
    EXPECT_TRUE(engine.CheckFunc("SIN(X0)", 0));
    EXPECT_FALSE(engine.CheckFunc("", 3));
}

// ReformFunc uppercases the text and removes blanks. ReformFuncCommon also removes blanks inside
// quotes ("ab c" becomes "abc"). Unbalanced parentheses give an empty result and add one message
// per call.
TEST(FormulaEngine, Normalisation) {
    core::ScriptedPrompter prompter;
    FormulaEngine engine(&prompter);
    EXPECT_EQ(engine.ReformFunc(" x1 + sin ( x2 ) "), "X1+SIN(X2)");
    EXPECT_EQ(engine.ReformFuncCommon("x1+\"ab c\""), "X1+\"abc\"");
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(engine.ReformFunc("(X1"), "");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "括弧の数が合いません。");
    EXPECT_EQ(engine.ReformFuncCommon("X1)"), "");
    EXPECT_EQ(prompter.shown.size(), 2u);
}

// The result must equal 1.0L/3.0L and differ from its value rounded to double, so Func returns its
// long double result without narrowing it.
TEST(FormulaEngine, ResultsKeepEightyBits) {
    FormulaEngine engine;
    const std::vector<double> x = {0};
    // 1/3*3 - 1 is 0 in 80 bits only when the quotient is kept there.
    const long double third = engine.Func("1/3", x);
    EXPECT_EQ(third, 1.0L / 3.0L);
    EXPECT_NE(static_cast<long double>(static_cast<double>(third)), third);
}

} // namespace
