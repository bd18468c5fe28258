/*
 * Compiles a formula string into a flat list of register steps, then evaluates it in long double
 * with each arithmetic result checked. CompileFormula first rewrites each MIN/MAX call, rightmost
 * first, into a placeholder register name. Tokenize then splits the remaining text at operators,
 * and TokenizePiece turns each operand into a register loaded by a Const or Var step. ReduceOnce
 * rewrites the token list by fixed rules, emitting one step per reduction, until one register
 * remains. Program::Run replays the steps over a stack array of registers; FormulaEngine wraps
 * this with ReformFunc to normalise text, Func to compile and run, and CheckFunc to compile only.
 */
#include "analysis/services/model/FormulaEngine.h"

#include "core/Prompt.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace equset {

// Shown by ReformFunc and ReformFuncCommon when the counts of '(' and ')' differ. The next two are
// recorded by CompileFormula: one for a MIN/MAX name not followed by '(', one for a '(' with no
// matching ')'.
const char* const MsgParenCount = "括弧の数が合いません。";
const char* const MsgMinMaxName = "MIN,MAXの括弧が異常です。";
const char* const MsgMinMaxParen = "MIN,MAX関数の括弧が異常です。";
// Recorded when tokenizing fails; MsgCalculation is recorded when the token list cannot be reduced
// to one register.
const char* const MsgFormat = "式のフォーマットエラー";
const char* const MsgCalculation = "計算エラー";

namespace {

// Position plus one is the code that FunctionCode returns and ApplyFunction switches on, so EXP is
// 1 and ARCCOTH is 33; reordering the list changes what each code computes.
constexpr std::array<const char*, 33> kFunctionNames = {
    "EXP",     "LN",      "SIN",     "COS",     "TAN",     "LOG10",  "SINH",   "COSH",   "TANH",
    "SQR",     "SQRT",    "ABS",     "H0",      "USF",     "ARCCOS", "ARCSIN", "ARCTAN", "ARCCSC",
    "ARCSEC",  "ARCCOT",  "SGN",     "SEC",     "CSC",     "COT",    "SECH",   "CSCH",   "COTH",
    "ARCSINH", "ARCCOSH", "ARCTANH", "ARCCSCH", "ARCSECH", "ARCCOTH"};

constexpr long double kPi = std::numbers::pi_v<long double>;

// Wraps the kind and text in a FormulaArithmeticError; CheckFunc catches that type, while Func
// lets it propagate.
[[noreturn]] void Fail(ArithmeticKind kind, const char* what) {
    throw FormulaArithmeticError(kind, what);
}

// Every result passes here: NaN is an invalid operation, infinity an overflow.
long double Checked(long double r) {
    if (std::isnan(r)) Fail(ArithmeticKind::Domain, "Invalid floating point operation");
    if (std::isinf(r)) Fail(ArithmeticKind::Overflow, "Floating point overflow");
    return r;
}

// 0/0 is reported as a Domain error and any other x/0 as ZeroDivide, so the two cases differ by
// kind; a quotient that overflows still fails in Checked.
long double Divide(long double a, long double b) {
    if (b == 0) {
        if (a == 0) Fail(ArithmeticKind::Domain, "Invalid floating point operation");
        Fail(ArithmeticKind::ZeroDivide, "Floating point division by zero");
    }
    return Checked(a / b);
}

long double Reciprocal(long double x) {
    return Divide(1.0L, x);
}

// Zero is a ZeroDivide and a negative argument a Domain error; a NaN argument passes both tests
// and is caught by Checked on the result.
long double Logarithm(long double x, bool common) {
    if (x == 0) Fail(ArithmeticKind::ZeroDivide, "Floating point division by zero");
    if (x < 0) Fail(ArithmeticKind::Domain, "Invalid floating point operation");
    return Checked(common ? std::log10(x) : std::log(x));
}

// |x| = 1 is reported as ZeroDivide before atanh runs; |x| > 1 yields NaN, which Checked reports
// as Domain.
long double InverseTanh(long double x) {
    if (std::fabs(x) == 1) Fail(ArithmeticKind::ZeroDivide, "Floating point division by zero");
    return Checked(std::atanh(x));
}

} // namespace

// Linear search; returns 0 for any name not in the table, which TokenizePiece takes as "not a
// function".
int FunctionCode(const std::string& name) {
    for (std::size_t i = 0; i < kFunctionNames.size(); ++i)
        if (name == kFunctionNames[i]) return static_cast<int>(i) + 1;
    return 0;
}

// x is the already evaluated argument. The reciprocal forms fail with ZeroDivide when their inner
// value is zero, e.g. COT(0), since tan(0) is 0.
long double ApplyFunction(int code, long double x) {
    switch (code) {
    case 1:
        return Checked(std::exp(x));
    case 2:
        return Logarithm(x, false);
    case 3:
        return Checked(std::sin(x));
    case 4:
        return Checked(std::cos(x));
    case 5:
        return Checked(std::tan(x));
    case 6:
        return Logarithm(x, true);
    case 7:
        return Checked(std::sinh(x));
    case 8:
        return Checked(std::cosh(x));
    case 9:
        return Checked(std::tanh(x));
    case 10:
        return Checked(x * x);
    case 11:
        // A negative argument is rejected up front; -0 compares equal to 0 and passes.
        if (x < 0) Fail(ArithmeticKind::Domain, "Invalid floating point operation");
        return Checked(std::sqrt(x));
    case 12:
        return std::fabs(x);
    case 13:
        // H0 gives 0 at x = 0 while USF below gives 1 there; a NaN argument gives 0 here and 1 in
        // USF.
        return x > 0 ? 1.0L : 0.0L;
    case 14:
        return x < 0 ? 0.0L : 1.0L;
    case 15:
        return Checked(std::acos(x));
    case 16:
        return Checked(std::asin(x));
    case 17:
        return Checked(std::atan(x));
    case 18:
        return Checked(std::asin(Reciprocal(x)));
    case 19:
        return Checked(std::acos(Reciprocal(x)));
    case 20:
        // ARCCOT(0) is set to pi/2 directly because Reciprocal(0) would throw; negative arguments
        // give values between -pi/2 and 0.
        return x == 0 ? kPi / 2 : Checked(std::atan(Reciprocal(x)));
    case 21:
        // The final 1.0 is reached only for NaN, since every other value satisfies one of the
        // three comparisons.
        return x > 0 ? 1.0L : x < 0 ? -1.0L : x == 0 ? 0.0L : 1.0L;
    case 22:
        return Reciprocal(Checked(std::cos(x)));
    case 23:
        return Reciprocal(Checked(std::sin(x)));
    case 24:
        return Reciprocal(Checked(std::tan(x)));
    case 25:
        return Reciprocal(Checked(std::cosh(x)));
    case 26:
        return Reciprocal(Checked(std::sinh(x)));
    case 27:
        return Reciprocal(Checked(std::tanh(x)));
    case 28:
        return Checked(std::asinh(x));
    case 29:
        return Checked(std::acosh(x));
    case 30:
        return InverseTanh(x);
    case 31:
        return Checked(std::asinh(Reciprocal(x)));
    case 32:
        return Checked(std::acosh(Reciprocal(x)));
    case 33:
        return InverseTanh(Reciprocal(x));
    default:
        Fail(ArithmeticKind::Domain, "Unknown function");
    }
}

// Exponent 0 wins over everything, so 0^0 and NaN^0 are 1; a zero base with a negative or NaN
// exponent is ZeroDivide.
long double Power(long double x, long double y) {
    if (y == 0) return 1;
    if (x == 0) {
        if (y > 0) return 0;
        Fail(ArithmeticKind::ZeroDivide, "Floating point division by zero");
    }
    if (std::isnan(y) || std::isnan(x)) Fail(ArithmeticKind::Domain, "Invalid floating point operation");
    // Integer exponents allow a negative base, and the sign comes out of the repeated
    // multiplication, e.g. (-2)^3 = -8.
    if (std::trunc(y) == y) {
        const long double ay = std::fabs(y);
        long double r;
        // 9.2e18 keeps the exponent below 2^63, so the conversion to uint64_t is exact and in
        // range.
        if (ay < 9.2e18L) {
            // By squaring: at most 126 multiplications for any exponent.
            auto n = static_cast<std::uint64_t>(ay);
            long double base = x;
            r = 1;
            // Each odd step moves one factor into r and each even step squares base: for y = 5, r
            // = x, then base becomes x^2 and x^4, then r = x*x^4 = x^5.
            while (n > 0) {
                while ((n & 1U) == 0) {
                    n >>= 1U;
                    base = Checked(base * base);
                }
                --n;
                r = Checked(r * base);
            }
        } else {
            // Beyond that range std::pow works on |x|, and the sign is restored from the parity of
            // the exponent.
            const bool odd = std::fmod(ay, 2.0L) != 0;
            r = Checked(std::pow(std::fabs(x), ay));
            if (x < 0 && odd) r = -r;
        }
        // A negative exponent inverts the positive power, so 2^-3 = 1/8; a power that underflowed
        // to 0, e.g. 0.5^-100000, becomes a ZeroDivide.
        return y < 0 ? Reciprocal(r) : r;
    }
    // Non-integer powers go through exp(y*ln x), which needs x > 0; x = 0 was settled above.
    if (x < 0) Fail(ArithmeticKind::Domain, "Invalid floating point operation");
    return Checked(std::exp(Checked(y * std::log(x))));
}

// ------------------------------------------------------------------ program

bool Program::Names(int variable) const {
    // TokenizePiece keeps variables_ sorted and free of duplicates, which binary_search needs.
    return std::binary_search(variables_.begin(), variables_.end(), variable);
}

// Steps were emitted in evaluation order, so one forward pass suffices. NewRegister starts
// numbering at 1, so slot 0 is never assigned, hence the extra slot.
long double Program::Run(std::span<const double> x) const {
    // Registers live on the stack: a program never uses more than 500.
    std::array<long double, MaxRegisters + 1> A;
    for (const Step& s : steps_) {
        // Binary steps read dst as the left operand and A[b] as the right one, and overwrite dst,
        // so a register carries the running value of its subexpression.
        long double& d = A[s.dst];
        switch (s.op) {
        case Op::Const:
            d = s.value;
            break;
        case Op::Var:
            // Precondition: x has at least variableCount_ elements, which holds when Run gets the
            // same span Compile measured, as in Func.
            d = static_cast<long double>(x[s.a]);
            break;
        case Op::Add:
            d = Checked(d + A[s.b]);
            break;
        case Op::Sub:
            d = Checked(d - A[s.b]);
            break;
        case Op::Mul:
            d = Checked(d * A[s.b]);
            break;
        case Op::Div:
            d = Divide(d, A[s.b]);
            break;
        case Op::RevDiv:
            d = Divide(A[s.b], d);
            break;
        case Op::Pow:
            d = Power(d, A[s.b]);
            break;
        case Op::PowNeg:
            d = Power(d, -A[s.b]);
            break;
        case Op::Neg:
            d = -d;
            break;
        case Op::Func:
            d = ApplyFunction(s.a, d);
            break;
        case Op::Min:
        case Op::Max: {
            long double v = 0;
            // args_[a, a+b) lists the argument registers. An argument that failed to compile is
            // stored as -1 and counts as 0, so MIN(-1, bad) is -1 and MAX(-1, bad) is 0.
            for (int k = 0; k < s.b; ++k) {
                const int r = args_[static_cast<std::size_t>(s.a + k)];
                const long double w = r < 0 ? 0.0L : A[static_cast<std::size_t>(r)];
                if (k == 0 || (s.op == Op::Min ? w < v : w > v)) v = w;
            }
            d = v;
            break;
        }
        }
    }
    // A failed top-level compile leaves result_ at -1, and the formula evaluates to 0.
    return result_ < 0 ? 0.0L : A[static_cast<std::size_t>(result_)];
}

// ----------------------------------------------------------------- compiler

class Compiler {
  public:
    // Valid variable names are X0 to X(nx-1).
    Compiler(Program& p, int nx) : p_(p), nx_(nx) { p_.variableCount_ = nx; }

    void CompileFormula(std::string s);

  private:
    // Reg holds a register number in v, Fn holds a function code in v, and Ch holds an operator or
    // parenthesis in c.
    struct Tok {
        enum Kind : std::uint8_t { Reg, Fn, Ch } kind;
        char c = 0;
        int v = 0; // register or function code
    };
    enum class Step { Applied, Error };

    int NewRegister();
    int CompileExpression(const std::string& expr);
    bool Tokenize(const std::string& expr, std::vector<Tok>& t);
    bool TokenizePiece(const std::string& piece, std::vector<Tok>& t);
    bool Reduce(std::vector<Tok>& t);
    Step ReduceOnce(std::vector<Tok>& t);
    void Emit(Program::Op op, int dst, int a = 0, int b = 0, long double value = 0);
    void Message(const char* m) {
        p_.messages_.emplace_back(m);
        p_.error_ = true;
    }

    Program& p_;
    int nx_;
    std::vector<int> placed_; // registers of MIN/MAX results written into the text
};

// Registers are numbered 1 to MaxRegisters; a request past the limit throws a Limit error instead
// of returning.
int Compiler::NewRegister() {
    if (p_.registers_ >= MaxRegisters)
        Fail(ArithmeticKind::Limit, "Range check error: more than 500 registers");
    return ++p_.registers_;
}

// Operands are narrowed to uint16_t; variable indices are checked against 0xFFFF in TokenizePiece
// before they get here.
void Compiler::Emit(Program::Op op, int dst, int a, int b, long double value) {
    p_.steps_.push_back({op, static_cast<std::uint16_t>(dst), static_cast<std::uint16_t>(a),
                         static_cast<std::uint16_t>(b), value});
}

// s is taken by value because MIN/MAX calls are replaced in place by placeholder names.
void Compiler::CompileFormula(std::string s) {
    if (s.size() > MaxFormulaLength) {
        Message(MsgFormat);
        return;
    }
    for (;;) {
        // rfind picks the rightmost MIN or MAX. An inner call always starts to the right of the
        // call enclosing it, so in MAX(1,MIN(2,3)) the MIN is compiled first, and no argument text
        // contains MIN/MAX.
        const auto pMin = s.rfind("MIN");
        const auto pMax = s.rfind("MAX");
        std::size_t p = std::string::npos;
        bool isMax = false;
        if (pMin != std::string::npos) p = pMin;
        if (pMax != std::string::npos && (p == std::string::npos || pMax > p)) {
            p = pMax;
            isMax = true;
        }
        if (p == std::string::npos) break;
        const std::size_t open = p + 3;
        if (open >= s.size() || s[open] != '(') {
            Message(MsgMinMaxName);
            // After a malformed call the loop stops, but the remaining text is still compiled
            // below, which can add further messages.
            break;
        }
        std::size_t close = std::string::npos;
        int depth = 0;
        // Depth counting starts at the '(' after the name, so a call like MIN((1+2),3) is closed
        // by the right ')'.
        for (std::size_t i = open; i < s.size(); ++i) {
            if (s[i] == '(') ++depth;
            if (s[i] == ')' && --depth == 0) {
                close = i;
                break;
            }
        }
        if (close == std::string::npos) {
            Message(MsgMinMaxParen);
            break;
        }
        const std::string inner = s.substr(open + 1, close - open - 1);
        std::vector<int> args;
        std::size_t from = 0;
        // Every comma splits arguments, since nested calls were already replaced; an empty
        // argument fails to compile and is stored as -1.
        for (;;) {
            const std::size_t comma = inner.find(',', from);
            // The check runs before each push, so with a limit of N, argument N+1 throws.
            if (args.size() >= static_cast<std::size_t>(MaxMinMaxArguments))
                Fail(ArithmeticKind::Limit, "Range check error: more than 21 MIN/MAX arguments");
            args.push_back(
                CompileExpression(inner.substr(from, comma == std::string::npos ? comma : comma - from)));
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
        const int dst = NewRegister();
        const int first = static_cast<int>(p_.args_.size());
        p_.args_.insert(p_.args_.end(), args.begin(), args.end());
        Emit(isMax ? Program::Op::Max : Program::Op::Min, dst, first, static_cast<int>(args.size()));
        // When the call spans the whole formula, its register is the result and no text rewriting
        // is needed.
        if (p == 0 && close == s.size() - 1) {
            p_.result_ = dst;
            return;
        }
        char token[16]; // room for any int: a shorter buffer would cut a register's name
        // Register 7 becomes "A007"; TokenizePiece accepts exactly four characters, which covers
        // registers up to 999.
        std::snprintf(token, sizeof token, "A%03d", dst);
        s.replace(p, close - p + 1, token);
        // An A-name whose number is not recorded here is not read as a register.
        placed_.push_back(dst);
    }
    // result_ is the register of the rewritten formula, or -1 if it failed.
    p_.result_ = CompileExpression(s);
}

// Returns the register holding the value, or -1 after recording MsgFormat for bad tokens or
// MsgCalculation for an unreducible list.
int Compiler::CompileExpression(const std::string& expr) {
    std::vector<Tok> t;
    if (!Tokenize(expr, t)) {
        Message(MsgFormat);
        return -1;
    }
    if (!Reduce(t)) {
        Message(MsgCalculation);
        return -1;
    }
    return t[0].v;
}

// Splits at each of ( ) * / - + ^, so "2*X0" gives piece 2, Ch '*', piece X0; the pass at i ==
// size flushes the last piece. A signed exponent splits too: 1E-5 yields the piece "1E", which
// fails.
bool Compiler::Tokenize(const std::string& expr, std::vector<Tok>& t) {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= expr.size(); ++i) {
        const bool end = i == expr.size();
        const char c = end ? '\0' : expr[i];
        if (!end && std::string_view("()*/-+^").find(c) == std::string_view::npos) continue;
        if (i > start && !TokenizePiece(expr.substr(start, i - start), t)) return false;
        if (!end) t.push_back({Tok::Ch, c, 0});
        start = i + 1;
    }
    return true;
}

// Tried in order: placeholder name, function name, variable, PI, numeral. Each operand gets a
// fresh register and a load step, so X0 written twice uses two registers. Tokenize never passes an
// empty piece.
bool Compiler::TokenizePiece(const std::string& piece, std::vector<Tok>& t) {
    // A MIN/MAX result placed in the text.
    if (piece.size() == 4 && piece[0] == 'A') {
        int n = 0;
        const auto [ptr, ec] = std::from_chars(piece.data() + 1, piece.data() + 4, n);
        if (ec == std::errc() && ptr == piece.data() + 4 &&
            std::find(placed_.begin(), placed_.end(), n) != placed_.end()) {
            t.push_back({Tok::Reg, 0, n});
            return true;
        }
    }
    if (const int code = FunctionCode(piece)) {
        t.push_back({Tok::Fn, 0, code});
        return true;
    }
    if (piece.size() >= 2 && piece.size() <= 6 && piece[0] == 'X' &&
        std::all_of(piece.begin() + 1, piece.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // At most five digits, so stoi cannot overflow; an index at or above nx_ falls through and
        // fails as a format error.
        const int n = std::stoi(piece.substr(1));
        if (n < nx_ && n <= 0xFFFF) {
            const int r = NewRegister();
            Emit(Program::Op::Var, r, n);
            // Insert at the sorted position, then unique drops the copy if n was already present.
            p_.variables_.insert(std::lower_bound(p_.variables_.begin(), p_.variables_.end(), n), n);
            p_.variables_.erase(std::unique(p_.variables_.begin(), p_.variables_.end()), p_.variables_.end());
            t.push_back({Tok::Reg, 0, r});
            return true;
        }
    }
    if (piece == "PI") {
        const int r = NewRegister();
        Emit(Program::Op::Const, r, 0, 0, kPi);
        t.push_back({Tok::Reg, 0, r});
        return true;
    }
    // A number with "." as decimal point; a sign is never part of a piece.
    if ((piece[0] >= '0' && piece[0] <= '9') || piece[0] == '.') {
        long double v = 0;
        // The whole piece must parse and be finite; a numeral out of long double range sets ec and
        // fails as a format error.
        const auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
        if (ec == std::errc() && ptr == piece.data() + piece.size() && std::isfinite(v)) {
            const int r = NewRegister();
            Emit(Program::Op::Const, r, 0, 0, v);
            t.push_back({Tok::Reg, 0, r});
            return true;
        }
    }
    return false;
}

// Applies one rule per pass until a single register token remains; that register holds the
// expression's value.
bool Compiler::Reduce(std::vector<Tok>& t) {
    while (!(t.size() == 1 && t[0].kind == Tok::Reg))
        if (ReduceOnce(t) == Step::Error) return false;
    return true;
}

// Rules are tried in a fixed order, and the first match emits one step and returns, so the order
// sets precedence: negative exponents, powers, leading signs, products, groups, then sums.
Compiler::Step Compiler::ReduceOnce(std::vector<Tok>& t) {
    using Op = Program::Op;
    const std::size_t n = t.size();
    const auto reg = [&](std::size_t i) { return i < t.size() && t[i].kind == Tok::Reg; };
    const auto ch = [&](std::size_t i, char c) {
        return i < t.size() && t[i].kind == Tok::Ch && t[i].c == c;
    };
    const auto erase = [&](std::size_t i, std::size_t count) {
        t.erase(t.begin() + static_cast<std::ptrdiff_t>(i),
                t.begin() + static_cast<std::ptrdiff_t>(i + count));
    };

    // 1. reg ^ - reg
    for (std::size_t i = 1; i + 2 < n; ++i)
        if (ch(i, '^') && ch(i + 1, '-') && reg(i + 2) && reg(i - 1)) {
            // 2^-3 computes Power(2, -3) = 0.125 into the base's register.
            Emit(Op::PowNeg, t[i - 1].v, 0, t[i + 2].v);
            erase(i, 3);
            return Step::Applied;
        }
    // 2. reg ^ reg, leftmost first (so a^b^c = (a^b)^c)
    for (std::size_t i = 1; i + 1 < n; ++i)
        if (ch(i, '^') && reg(i + 1) && reg(i - 1)) {
            Emit(Op::Pow, t[i - 1].v, 0, t[i + 1].v);
            erase(i, 2);
            return Step::Applied;
        }
    // 3. a leading sign
    if (ch(0, '-') && reg(1) && !ch(2, '^')) {
        // Skipped when a '^' follows, so -2^2 reduces the power first and gives -4.
        Emit(Op::Neg, t[1].v);
        erase(0, 1);
        return Step::Applied;
    }
    // 4. a sign after "("
    for (std::size_t i = 0; i + 2 < n; ++i)
        if (ch(i, '(') && ch(i + 1, '-') && reg(i + 2) && !ch(i + 3, '^')) {
            // Same rule after '(': in (-3) the register is negated and the parenthesis stays.
            Emit(Op::Neg, t[i + 2].v);
            erase(i + 1, 1);
            return Step::Applied;
        }
    // 5. products and quotients, left to right
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const bool mul = ch(i, '*');
        if (!(mul || ch(i, '/')) || !reg(i + 1) || !reg(i - 1)) continue;
        // Operands tied to a neighbouring '^' are left for the power rules.
        if (ch(i + 2, '^') || (i >= 2 && ch(i - 2, '^'))) continue;
        const int ai = t[i - 1].v;
        const int aj = t[i + 1].v;
        // In (1+2)/4*2, the '/' has ')' on its left, so 4*2 is reached first: RevDiv stores 2/4 =
        // 0.5 in 4's register and turns '/' into '*', giving (1+2)*0.5 = 1.5.
        if (i >= 2 && ch(i - 2, '/')) {
            // x/a*b is x*(b/a) and x/a/b is x/(a*b): the "/" before keeps
            // the left-to-right order.
            if (mul) {
                Emit(Op::RevDiv, ai, 0, aj);
                t[i - 2].c = '*';
            } else {
                Emit(Op::Mul, ai, 0, aj);
            }
        } else {
            Emit(mul ? Op::Mul : Op::Div, ai, 0, aj);
        }
        erase(i, 2);
        return Step::Applied;
    }
    // 6. the innermost group
    std::size_t close = n;
    // The first ')' and the last '(' before it bound a group with no parentheses inside.
    for (std::size_t i = 0; i < n; ++i)
        if (ch(i, ')')) {
            close = i;
            break;
        }
    if (close < n) {
        std::size_t open = n;
        for (std::size_t i = close; i-- > 0;)
            if (ch(i, '(')) {
                open = i;
                break;
            }
        if (open == n) return Step::Error; // ")" before any "("
        const std::size_t len = close - open - 1;
        if (len == 1 && reg(open + 1)) {
            // A function name before the group is applied to its single register, and the four
            // tokens Fn ( R ) collapse to R.
            if (open > 0 && t[open - 1].kind == Tok::Fn) {
                const int r = t[open + 1].v;
                Emit(Op::Func, r, t[open - 1].v);
                erase(open - 1, 4);
                t.insert(t.begin() + static_cast<std::ptrdiff_t>(open - 1), Tok{Tok::Reg, 0, r});
            } else {
                // The later ')' is erased first so the index of '(' stays valid.
                erase(close, 1);
                erase(open, 1);
            }
            return Step::Applied;
        }
        // A lone operator in front of the register: '-' emits Neg, and any other operator is just
        // dropped.
        if (len == 2 && t[open + 1].kind == Tok::Ch && reg(open + 2)) {
            if (t[open + 1].c == '-') Emit(Op::Neg, t[open + 2].v);
            erase(open + 1, 1);
            return Step::Applied;
        }
        // Left to right over the group.
        std::size_t end = close; // index of ")"
        // Folds the group's registers pairwise from the left, so (1-2+3) is (1-2)+3 = 2; each fold
        // shrinks the group by two tokens.
        for (;;) {
            std::size_t r1 = end;
            for (std::size_t i = open + 1; i < end; ++i)
                if (reg(i)) {
                    r1 = i;
                    break;
                }
            if (r1 == end) break;
            std::size_t r2 = end;
            for (std::size_t i = r1 + 1; i < end; ++i)
                if (reg(i)) {
                    r2 = i;
                    break;
                }
            if (r2 == end) break;
            // Two registers must be separated by exactly one operator token.
            if (r2 != r1 + 2 || t[r1 + 1].kind != Tok::Ch) return Step::Error;
            Op op;
            switch (t[r1 + 1].c) {
            case '+':
                op = Op::Add;
                break;
            case '-':
                op = Op::Sub;
                break;
            case '*':
                op = Op::Mul;
                break;
            case '/':
                op = Op::Div;
                break;
            case '^':
                op = Op::Pow;
                break;
            default:
                return Step::Error;
            }
            Emit(op, t[r1].v, 0, t[r2].v);
            erase(r1 + 1, 2);
            end -= 2;
        }
        const std::size_t left = end - open - 1;
        // Parentheses are erased here only at the start of the list; otherwise the len == 1 case
        // on the next pass removes them or applies a preceding function.
        if (left == 1 && reg(open + 1)) {
            if (open == 0) {
                erase(end, 1);
                erase(open, 1);
            }
            return Step::Applied;
        }
        // A sign and one register are left for the len == 2 case on the next pass.
        if (left == 2 && t[open + 1].kind == Tok::Ch && reg(open + 2)) return Step::Applied;
        return Step::Error;
    }
    // 7. sums and differences from the left
    bool applied = false;
    // Reached only when no ')' remains; folds + and - from the left, and any other operator here
    // is an error.
    while (t.size() >= 3 && reg(0) && t[1].kind == Tok::Ch && reg(2)) {
        if (t[1].c != '+' && t[1].c != '-') return Step::Error;
        Emit(t[1].c == '+' ? Op::Add : Op::Sub, t[0].v, 0, t[2].v);
        erase(1, 2);
        applied = true;
    }
    return applied ? Step::Applied : Step::Error;
}

// A negative nx is treated as 0, so no variable name is accepted.
Program Compile(const std::string& equ, int nx) {
    Program p;
    Compiler c(p, std::max(nx, 0));
    c.CompileFormula(equ);
    return p;
}

// ------------------------------------------------------------------- engine

void FormulaEngine::Show(const std::string& text) const {
    // Without a prompter, messages are not shown; callers still see the error through isError or
    // CheckFunc.
    if (prompter_) prompter_->MessageDlg(text, core::MsgType::Error, core::Buttons::Ok);
}

// Compiles on every call, with x.size() as the variable count, and shows each message. It runs
// even after an error, when failed parts evaluate to 0. Exceptions from Compile or Run are not
// caught here.
long double FormulaEngine::Func(const std::string& equ, std::span<const double> x) {
    isError = false;
    const Program p = Compile(equ, static_cast<int>(x.size()));
    for (const std::string& m : p.Messages())
        Show(m);
    isError = p.HasError();
    return p.Run(x);
}

bool FormulaEngine::CheckFunc(const std::string& eq, int nx) const {
    if (eq.empty() || nx < 0) return false;
    try {
        // nx is the highest allowed variable index, hence nx + 1 variables; a thrown
        // FormulaArithmeticError, e.g. too many registers, counts as invalid.
        return !Compile(eq, nx + 1).HasError();
    } catch (const FormulaArithmeticError&) {
        return false;
    }
}

namespace {
// Upper-cases ASCII a to z, leaving letters inside double quotes as they are when keepQuoted is
// set, then strips spaces and tabs everywhere, quotes included: "sin( x0 )" becomes "SIN(X0)".
std::string Normalise(const std::string& txt, bool keepQuoted) {
    std::string up;
    up.reserve(txt.size());
    bool quoted = false;
    for (char c : txt) {
        if (c == '"') quoted = !quoted;
        const bool lower = c >= 'a' && c <= 'z';
        up.push_back(lower && !(keepQuoted && quoted) ? static_cast<char>(c - 'a' + 'A') : c);
    }
    std::string out;
    out.reserve(up.size());
    for (char c : up)
        if (c != ' ' && c != '\t') out.push_back(c);
    return out;
}
} // namespace

std::string FormulaEngine::ReformFuncCommon(const std::string& txt) const {
    std::string s = Normalise(txt, true);
    // Only counts are compared, so ")(" passes; a mismatch shows MsgParenCount and returns an
    // empty string.
    if (std::count(s.begin(), s.end(), '(') != std::count(s.begin(), s.end(), ')')) {
        Show(MsgParenCount);
        return {};
    }
    return s;
}

std::string FormulaEngine::ReformFunc(const std::string& txt) const {
    std::string s = Normalise(txt, false);
    // Same check as in ReformFuncCommon, but here quoted text was upper-cased too.
    if (std::count(s.begin(), s.end(), '(') != std::count(s.begin(), s.end(), ')')) {
        Show(MsgParenCount);
        return {};
    }
    return s;
}

} // namespace equset
