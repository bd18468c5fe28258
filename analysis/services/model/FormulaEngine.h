#pragma once
// The formula engine of calculated items: arithmetic over numbered variables
// X0, X1, ..., PI, numbers, 33 named functions and MIN/MAX, in 80-bit floats.
//
// A formula is rewritten as text: every operand becomes a register, then one
// reduction at a time replaces an operation on registers by its result,
// until one register remains. Which reductions apply depends only on the
// text, never on the values, so the rewriting is done once and recorded as
// a Program; running the Program repeats the same operations, in the same
// order and with the same 80-bit results, for any variable values. That is
// what lets a calculated item be evaluated for every sample of a redraw.
//
// Plain C++: messages go through core::Prompter; arithmetic errors are
// raised as FormulaArithmeticError. Limits: 500 registers per formula,
// 21 MIN/MAX arguments, MaxFormulaLength characters.
#include "core/Errors.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace core {
class Prompter;
}

namespace equset {

constexpr int MaxRegisters = 500;
constexpr int MaxMinMaxArguments = 21;
// Longer texts are refused as a format error: the rewriting is quadratic in
// the length, and a formula of a grid cell is never this long.
constexpr std::size_t MaxFormulaLength = 10000;

// Messages of the engine, as the user sees them.
extern const char* const MsgParenCount;  // "括弧の数が合いません。"
extern const char* const MsgMinMaxName;  // "MIN,MAXの括弧が異常です。"
extern const char* const MsgMinMaxParen; // "MIN,MAX関数の括弧が異常です。"
extern const char* const MsgFormat;      // "式のフォーマットエラー"
extern const char* const MsgCalculation; // "計算エラー"

enum class ArithmeticKind {
    Domain,     // logarithm or root of a negative number, arcsine of 2, 0/0, ...
    ZeroDivide, // x/0, LN(0), 0^-1, COT(0), ...
    Overflow,   // a result beyond the 80-bit range
    Limit,      // more than 500 registers or 21 MIN/MAX arguments
};

class FormulaArithmeticError : public core::Error {
  public:
    FormulaArithmeticError(ArithmeticKind kind, const std::string& what) : core::Error(what), Kind(kind) {}
    ArithmeticKind Kind;
};

// Function codes 1..33 by name (upper case); 0 when the name is none.
int FunctionCode(const std::string& name);
// Value of function `code` at x; raises FormulaArithmeticError.
long double ApplyFunction(int code, long double x);
// x^y as the engine computes it (integral exponents by squaring).
long double Power(long double x, long double y);

// A formula rewritten once into register operations.
class Program {
  public:
    enum class Op : std::uint8_t { Const, Var, Add, Sub, Mul, Div, RevDiv, Pow, PowNeg, Neg, Func, Min, Max };
    struct Step {
        Op op;
        std::uint16_t dst;
        std::uint16_t a; // Var: variable index; Func: code; Min/Max: first argument in args
        std::uint16_t b; // binary: right register; Min/Max: argument count
        long double value = 0;
    };

    // Value for the variables X0.. = x[0..]. Raises FormulaArithmeticError;
    // x must hold VariableCount() values.
    long double Run(std::span<const double> x) const;

    bool HasError() const { return error_; }
    // Messages in the order the rewriting met them.
    const std::vector<std::string>& Messages() const { return messages_; }
    // Variables (X indices) the formula reads, ascending, each once.
    const std::vector<int>& Variables() const { return variables_; }
    int VariableCount() const { return variableCount_; }
    bool Names(int variable) const;

  private:
    friend class Compiler;
    std::vector<Step> steps_;
    std::vector<int> args_; // MIN/MAX argument registers; -1 stands for 0
    int result_ = -1;       // -1: the formula's value is 0 (an error)
    bool error_ = false;
    std::vector<std::string> messages_;
    std::vector<int> variables_;
    int variableCount_ = 0;
    int registers_ = 0;
};

// Rewrites the normalised formula `equ` with the variables X0..X(nx-1).
// Raises FormulaArithmeticError(Limit) past the register or argument limit.
Program Compile(const std::string& equ, int nx);

// The engine as the other windows call it.
class FormulaEngine {
  public:
    explicit FormulaEngine(core::Prompter* prompter = nullptr) : prompter_(prompter) {}
    void SetPrompter(core::Prompter* p) { prompter_ = p; }

    // Value of the normalised formula with X0..Xn = x[0..n]. Errors the
    // engine detects are shown and give 0 with isError set; arithmetic
    // errors are raised.
    long double Func(const std::string& equ, std::span<const double> x);
    // True when the formula with the variables X0..X(nx) rewrites to one
    // value: names, numbers, variables, MIN/MAX calls and the order of
    // operations are checked, values are not. Shows nothing.
    bool CheckFunc(const std::string& eq, int nx) const;
    // Upper case outside double quotes, blanks removed, parentheses
    // counted (on a mismatch the message is shown and the result is empty).
    std::string ReformFuncCommon(const std::string& txt) const;
    // Upper case throughout, blanks removed, parentheses counted.
    std::string ReformFunc(const std::string& txt) const;

    bool isError = false;

  private:
    void Show(const std::string& text) const;
    core::Prompter* prompter_;
};

} // namespace equset
