// The loop's inline arithmetic and comparisons against the value operations they stand in for:
// each script function applies one instruction to its two arguments, and for every pair of
// operands the result (or the error) must be the one the value operation gives.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "rxs2/classes/rxs_class_hooks.h"
#include "rxs2/compiler/rxs_inter_code_context.h"
#include "rxs2/compiler/rxs_script_compiler.h"
#include "rxs2/core/rxs_custom_object.h"
#include "rxs2/core/rxs_engine.h"
#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_script_block.h"
#include "rxs2/core/rxs_variant.h"
#include "rxs2/vm/rxs_code_checker.h"
#include "rxs2/vm/rxs_code_format.h"
#include "rxs2/vm/rxs_disassembler.h"
#include "rxs2/vm/rxs_run_fusion.h"
#include "rxs_test_support.h"

namespace {

using namespace RXS;

// Each function must run the named instruction on registers, or the row proves nothing.
const char16_t *kFunctions =
    u"function add(a, b) { return a + b; }\n"
    u"function sub(a, b) { return a - b; }\n"
    u"function mul(a, b) { return a * b; }\n"
    u"function band(a, b) { return a & b; }\n"
    u"function bor(a, b) { return a | b; }\n"
    u"function bxor(a, b) { return a ^ b; }\n"
    u"function div(a, b) { return a / b; }\n"
    u"function idiv(a, b) { return a \\ b; }\n"
    u"function mod(a, b) { return a % b; }\n"
    u"function sar(a, b) { return a >> b; }\n"
    // Compound assignments to an Array element, the result kept and not.
    u"function eadd(a, b) { var t = [a]; return t[0] += b; }\n"
    u"function esub(a, b) { var t = [a]; t[0] -= b; return t[0]; }\n"
    u"function emul(a, b) { var t = [a]; t[0] *= b; return t[0]; }\n"
    u"function eband(a, b) { var t = [a]; t[0] &= b; return t[0]; }\n"
    u"function ebor(a, b) { var t = [a]; return t[-1] |= b; }\n"
    u"function ebxor(a, b) { var t = [a]; t[0] ^= b; return t[0]; }\n"
    u"function inc(a, b) { var x = a; x++; return x; }\n"
    u"function dec(a, b) { var x = a; x--; return x; }\n"
    u"function clt(a, b) { return a < b; }\n"
    u"function cgt(a, b) { return a > b; }\n"
    u"function ceq(a, b) { return a == b; }\n"
    u"function cdeq(a, b) { return a === b; }\n";

struct Outcome {
  tRXSVariant value;
  std::string error;  // empty when none was raised
};

class RegisterFastPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallCompilerHooks();
    InstallClassHooks();  // the element rows make Arrays
    engine_ = new tRXS;
    block_ = new tRXSScriptBlock(engine_);
    block_->CompileAndRun(nullptr, kFunctions, nullptr, false);
  }
  void TearDown() override {
    block_->Release();
    tRXSCustomObject *g = engine_->TakeGlobal();
    g->ClearMembers();
    g->Release();
    engine_->DeleteScriptCache();
    engine_->Shutdown();
    engine_->Release();
  }

  tRXSVariant Function(const std::u16string &name) {
    tRXSVariant fn;
    engine_->GetGlobal()->PropGet(0, name.c_str(), nullptr, &fn, engine_->GetGlobal());
    return fn;
  }

  bool Runs(const std::u16string &name, const std::string &mnemonic) {
    auto *context = dynamic_cast<tRXSInterCodeContext *>(Function(name).Object());
    if (!context) return false;
    bool found = false;
    Disassemble(*context, 0, 0, [&](const std::u16string &line) {
      const std::string text = rxs2test::U8(line);
      const size_t at = text.find(' ');
      if (at != std::string::npos && text.compare(at + 1, mnemonic.size() + 1, mnemonic + " ") == 0) found = true;
    });
    return found;
  }

  Outcome Script(const std::u16string &name, const tRXSVariant &a, const tRXSVariant &b) {
    Outcome o;
    tRXSVariant fn = Function(name), x(a), y(b);
    tRXSVariant *args[2] = {&x, &y};
    try {
      fn.Object()->FuncCall(0, nullptr, nullptr, &o.value, 2, args, engine_->GetGlobal());
    } catch (const eRXSError &e) {
      o.error = rxs2test::U8(e.GetMessageText());
    }
    return o;
  }

  tRXS *engine_ = nullptr;
  tRXSScriptBlock *block_ = nullptr;
};

// What the value operations give for the same operands.
using Oracle = std::function<void(tRXSVariant &, const tRXSVariant &)>;

Outcome Expected(const Oracle &op, const tRXSVariant &a, const tRXSVariant &b) {
  Outcome o;
  o.value = a;
  try {
    op(o.value, b);
  } catch (const eRXSError &e) {
    o.error = rxs2test::U8(e.GetMessageText());
  }
  return o;
}

Oracle Comparison(bool (*compare)(const tRXSVariant &, const tRXSVariant &)) {
  return [compare](tRXSVariant &a, const tRXSVariant &b) { a.SetInteger(compare(a, b) ? 1 : 0); };
}

std::string Describe(const tRXSVariant &v) { return rxs2test::U8(v.AsReadableText(64)) + " #" + std::to_string(v.Type()); }

std::vector<std::pair<tRXSVariant, tRXSVariant>> OperandPairs() {
  const int64_t max = std::numeric_limits<int64_t>::max(), min = std::numeric_limits<int64_t>::min();
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  auto I = tRXSVariant::FromInteger;
  auto R = tRXSVariant::FromReal;
  auto S = tRXSVariant::FromText;
  const tRXSVariant none;
  return {
      // integers, at and past the 64-bit ends
      {I(7), I(3)}, {I(-5), I(3)}, {I(max), I(1)}, {I(min), I(1)}, {I(min), I(-1)}, {I(max), I(max)}, {I(3), I(3)},
      // divisors of 0 and -1, shift counts past 63
      {I(7), I(0)}, {I(-7), I(-1)}, {I(-7), I(2)}, {I(-9), I(65)}, {I(9), I(-1)}, {R(1.5), I(0)},
      // integers and reals mixed
      {I(1), R(2.5)}, {R(2.5), I(1)}, {I(max), R(1.0)}, {I(3), R(3.0)}, {R(-0.0), I(0)},
      // reals: NaN, signed zeros, infinities, overflow
      {R(0.1), R(0.2)}, {R(nan), R(nan)}, {R(nan), R(1.0)}, {R(1.0), R(nan)}, {R(-0.0), R(0.0)}, {R(inf), R(-inf)},
      {R(1e308), R(10.0)}, {R(2.5), R(2.5)},
      // strings, alone and with numbers
      {S(u"3"), I(4)}, {I(4), S(u"3")}, {S(u"ab"), S(u"cd")}, {S(u""), I(0)}, {S(u"10"), S(u"9")}, {S(u"x"), R(1.5)},
      // void on either side
      {none, I(1)}, {I(1), none}, {none, none}, {none, R(2.5)}, {tRXSVariant::Null(), none},
  };
}

TEST_F(RegisterFastPaths, GiveTheValueOperationsResults) {
  struct Row {
    std::u16string function;
    std::string instruction;
    Oracle oracle;
  } rows[] = {
      {u"add", "add", [](tRXSVariant &a, const tRXSVariant &b) { a.AddAssign(b); }},
      {u"sub", "sub", [](tRXSVariant &a, const tRXSVariant &b) { a.SubtractAssign(b); }},
      {u"mul", "mul", [](tRXSVariant &a, const tRXSVariant &b) { a.MultiplyAssign(b); }},
      {u"band", "band", [](tRXSVariant &a, const tRXSVariant &b) { a.BitAndAssign(b); }},
      {u"bor", "bor", [](tRXSVariant &a, const tRXSVariant &b) { a.BitOrAssign(b); }},
      {u"bxor", "bxor", [](tRXSVariant &a, const tRXSVariant &b) { a.BitXorAssign(b); }},
      {u"div", "div", [](tRXSVariant &a, const tRXSVariant &b) { a.DivideAssign(b); }},
      {u"idiv", "idiv", [](tRXSVariant &a, const tRXSVariant &b) { a.IntDivideAssign(b); }},
      {u"mod", "mod", [](tRXSVariant &a, const tRXSVariant &b) { a.ModuloAssign(b); }},
      {u"sar", "sar", [](tRXSVariant &a, const tRXSVariant &b) { a.ShiftRightAssign(b); }},
      {u"eadd", "addpi", [](tRXSVariant &a, const tRXSVariant &b) { a.AddAssign(b); }},
      {u"esub", "subpi", [](tRXSVariant &a, const tRXSVariant &b) { a.SubtractAssign(b); }},
      {u"emul", "mulpi", [](tRXSVariant &a, const tRXSVariant &b) { a.MultiplyAssign(b); }},
      {u"eband", "bandpi", [](tRXSVariant &a, const tRXSVariant &b) { a.BitAndAssign(b); }},
      {u"ebor", "borpi", [](tRXSVariant &a, const tRXSVariant &b) { a.BitOrAssign(b); }},
      {u"ebxor", "bxorpi", [](tRXSVariant &a, const tRXSVariant &b) { a.BitXorAssign(b); }},
      {u"inc", "inc", [](tRXSVariant &a, const tRXSVariant &) { a.Increment(); }},
      {u"dec", "dec", [](tRXSVariant &a, const tRXSVariant &) { a.Decrement(); }},
      {u"clt", "clt", Comparison(tRXSVariant::LessThan)},
      {u"cgt", "cgt", Comparison(tRXSVariant::GreaterThan)},
      {u"ceq", "ceq", Comparison(tRXSVariant::LooseEquals)},
      {u"cdeq", "cdeq", Comparison(tRXSVariant::StrictEquals)},
  };
  const auto pairs = OperandPairs();
  for (const Row &row : rows) {
    ASSERT_TRUE(Runs(row.function, row.instruction)) << rxs2test::U8(row.function) << " runs no " << row.instruction;
    for (const auto &[a, b] : pairs) {
      const Outcome want = Expected(row.oracle, a, b);
      const Outcome got = Script(row.function, a, b);
      SCOPED_TRACE(row.instruction + " of " + Describe(a) + " and " + Describe(b));
      EXPECT_EQ(got.error, want.error);
      if (want.error.empty()) {
        // Reals by their bits, so NaN and the sign of zero count.
        EXPECT_TRUE(tRXSVariant::BitwiseEquals(got.value, want.value))
            << "got " << Describe(got.value) << ", want " << Describe(want.value);
      }
    }
  }
}

// Groups the loop runs as one step (a constant operand, a compare and branch, a step and
// jump back) must give what their instructions give one by one: the value operations' results
// and errors, for every operand and constant.
class FusedGroups : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallCompilerHooks();
    InstallClassHooks();
    engine_ = new tRXS;
  }
  void TearDown() override {
    for (tRXSScriptBlock *b : blocks_) b->Release();
    tRXSCustomObject *g = engine_->TakeGlobal();
    g->ClearMembers();
    g->Release();
    engine_->DeleteScriptCache();
    engine_->Shutdown();
    engine_->Release();
  }

  tRXSVariant Define(const std::string &source) {
    auto *block = new tRXSScriptBlock(engine_);
    blocks_.push_back(block);
    block->CompileAndRun(nullptr, tRXSString(source).c_str(), nullptr, false);
    tRXSVariant fn;
    engine_->GetGlobal()->PropGet(0, u"f", nullptr, &fn, engine_->GetGlobal());
    return fn;
  }

  Outcome Call(const tRXSVariant &fn, const tRXSVariant &a, const tRXSVariant &b) {
    Outcome o;
    tRXSVariant x(a), y(b);
    tRXSVariant *args[2] = {&x, &y};
    try {
      fn.Object()->FuncCall(0, nullptr, nullptr, &o.value, 2, args, engine_->GetGlobal());
    } catch (const eRXSError &e) {
      o.error = rxs2test::U8(e.GetMessageText());
    }
    return o;
  }

  // Whether the function's run words hold the run-only opcode (it has run once by then).
  static bool RunsFused(const tRXSVariant &fn, int32_t fused) {
    auto *context = dynamic_cast<tRXSInterCodeContext *>(fn.Object());
    if (!context) return false;
    for (size_t at = 0; at < context->CodeWords.size();) {
      if (context->RunWords.size() != context->CodeWords.size()) return false;
      if (context->RunWords[at] == fused) return true;
      at += InstructionLength(context->CodeWords.data() + at, context->CodeWords.size() - at);
    }
    return false;
  }

  void ExpectSame(const Outcome &got, const Outcome &want) {
    EXPECT_EQ(got.error, want.error);
    if (want.error.empty()) {
      EXPECT_TRUE(tRXSVariant::BitwiseEquals(got.value, want.value))
          << "got " << Describe(got.value) << ", want " << Describe(want.value);
    }
  }

  tRXS *engine_ = nullptr;
  std::vector<tRXSScriptBlock *> blocks_;
};

// The operations with fused forms and the value operations they stand in for: those of
// kFusedArithmetic in its order, then the remainder and the integer division.
struct SymbolOperation {
  const char *symbol;
  void (tRXSVariant::*op)(const tRXSVariant &);
};
constexpr SymbolOperation kFusedOperations[] = {
    {"+", &tRXSVariant::AddAssign},    {"-", &tRXSVariant::SubtractAssign}, {"*", &tRXSVariant::MultiplyAssign},
    {"&", &tRXSVariant::BitAndAssign}, {"|", &tRXSVariant::BitOrAssign},    {"^", &tRXSVariant::BitXorAssign},
    {"%", &tRXSVariant::ModuloAssign}, {"\\", &tRXSVariant::IntDivideAssign},
};

// What a value operation gives on `a` and `b`: its result, or its error's message.
Outcome Applied(const tRXSVariant &a, void (tRXSVariant::*op)(const tRXSVariant &), const tRXSVariant &b) {
  Outcome o;
  o.value = a;
  try {
    (o.value.*op)(b);
  } catch (const eRXSError &e) {
    o.error = rxs2test::U8(e.GetMessageText());
  }
  return o;
}

TEST_F(FusedGroups, ConstantOperandsGiveTheValueOperationsResults) {
  const SymbolOperation *operations = kFusedOperations;
  struct Constant {
    const char *text;
    tRXSVariant value;
  } constants[] = {
      {"3", tRXSVariant::FromInteger(3)},
      {"9223372036854775807", tRXSVariant::FromInteger(std::numeric_limits<int64_t>::max())},
      {"2.5", tRXSVariant::FromReal(2.5)},
      {"'3'", tRXSVariant::FromText(u"3")},
      {"'ab'", tRXSVariant::FromText(u"ab")},
  };
  std::vector<tRXSVariant> operands;
  for (const auto &[a, b] : OperandPairs()) operands.push_back(a);
  for (size_t i = 0; i < std::size(kFusedArithmetic); ++i) {
    const SymbolOperation &o = operations[i];
    for (const Constant &k : constants) {
      // a op k copies a local, loads the constant and operates; (a op b) op k loads the
      // constant straight into an operation on a temporary.
      const tRXSVariant copyThenConstant = Define(std::string("function f(a, b) { return a ") + o.symbol + " " +
                                                  k.text + "; }");
      // ... kept in a variable rather than returned;
      const tRXSVariant copyThenConstantKept = Define(std::string("function f(a, b) { var x = a ") + o.symbol +
                                                      " " + k.text + "; return x; }");
      // ... and returned by a call into a register that holds a text (no reference may be lost).
      const tRXSVariant returnedOverText = Define(std::string("function f(a, b) { function g(v) { return v ") +
                                                  o.symbol + " " + k.text + "; } var s = '' + a; s = g(a); return s; }");
      const tRXSVariant constantOnly = Define(std::string("function f(a, b) { return (a ") + o.symbol + " b) " +
                                              o.symbol + " " + k.text + "; }");
      // ... and copies the result on into a variable.
      const tRXSVariant constantThenCopy = Define(std::string("function f(a, b) { var x = (a ") + o.symbol +
                                                  " b) " + o.symbol + " " + k.text + "; return x; }");
      // g op k on a top-level variable reads it into the operation's register; kept in a
      // variable, the result is copied on; v op k on a member of this reads it the same way.
      const tRXSVariant memberThenConstant = Define(std::string("var g; function f(a, b) { g = a; return g ") +
                                                    o.symbol + " " + k.text + "; }");
      const tRXSVariant memberThenConstantKept = Define(std::string("var g; function f(a, b) { g = a; var x = g ") +
                                                        o.symbol + " " + k.text + "; return x; }");
      const tRXSVariant ownMemberThenConstant = Define(std::string("class M { var v; function M(a) { v = a; } ") +
                                                       "function m() { var x = v " + o.symbol + " " + k.text +
                                                       "; return x; } } function f(a, b) { var o = new M(a); return o.m(); }");
      // k op a loads the constant into the operation's target, which stays a pair of its own.
      const tRXSVariant constantLeft = Define(std::string("function f(a, b) { return ") + k.text + " " +
                                              o.symbol + " a; }");
      for (const tRXSVariant &a : operands) {
        SCOPED_TRACE(std::string(o.symbol) + " " + k.text + " on " + Describe(a));
        Outcome left;
        left.value = k.value;
        try {
          (left.value.*o.op)(a);
        } catch (const eRXSError &e) {
          left.error = rxs2test::U8(e.GetMessageText());
        }
        ExpectSame(Call(constantLeft, a, tRXSVariant()), left);

        Outcome want;
        want.value = a;
        try {
          (want.value.*o.op)(k.value);
        } catch (const eRXSError &e) {
          want.error = rxs2test::U8(e.GetMessageText());
        }
        ExpectSame(Call(copyThenConstant, a, tRXSVariant()), want);
        ExpectSame(Call(copyThenConstantKept, a, tRXSVariant()), want);
        ExpectSame(Call(returnedOverText, a, tRXSVariant()), want);
        ExpectSame(Call(memberThenConstant, a, tRXSVariant()), want);
        ExpectSame(Call(memberThenConstantKept, a, tRXSVariant()), want);
        ExpectSame(Call(ownMemberThenConstant, a, tRXSVariant()), want);

        const tRXSVariant b = tRXSVariant::FromInteger(5);
        Outcome twice;
        twice.value = a;
        try {
          (twice.value.*o.op)(b);
          (twice.value.*o.op)(k.value);
        } catch (const eRXSError &e) {
          twice.error = rxs2test::U8(e.GetMessageText());
        }
        ExpectSame(Call(constantOnly, a, b), twice);
        ExpectSame(Call(constantThenCopy, a, b), twice);
      }
      EXPECT_TRUE(RunsFused(copyThenConstant, kFusedCopyConstantOperationReturn + int32_t(i))) << o.symbol;
      EXPECT_TRUE(RunsFused(copyThenConstantKept, kFusedCopyConstantOperation + int32_t(i))) << o.symbol;
      EXPECT_TRUE(RunsFused(constantOnly, kFusedConstantOperation + int32_t(i))) << o.symbol;
      EXPECT_TRUE(RunsFused(constantThenCopy, kFusedConstantOperationCopy + int32_t(i))) << o.symbol;
      EXPECT_TRUE(RunsFused(memberThenConstant, kFusedMemberConstantOperation + int32_t(i))) << o.symbol;
      EXPECT_TRUE(RunsFused(memberThenConstantKept, kFusedMemberConstantOperationCopy + int32_t(i))) << o.symbol;
    }
  }
}

// A division, remainder or integer division by a constant, of a copy (a / k) and of a temporary
// ((a - b) / k), runs as one step on numbers: every operand kind gives what the instructions
// give one by one.
TEST_F(FusedGroups, DivisionByAConstantGivesTheValueOperationsResult) {
  using Op = void (tRXSVariant::*)(const tRXSVariant &);
  struct Operation {
    const char *symbol;
    Op op;
    // The run-only opcodes of a / k, (a - b) / k and g / k on a top-level variable (0: none).
    int32_t copied, temporary, member;
  } operations[] = {
      {"/", &tRXSVariant::DivideAssign, kFusedCopyConstantDivide, kFusedConstantDivide, 0},
      {"%", &tRXSVariant::ModuloAssign, kFusedCopyConstantIntegerDivision, kFusedConstantIntegerDivision,
       kFusedMemberConstantIntegerDivision},
      {"\\", &tRXSVariant::IntDivideAssign, kFusedCopyConstantIntegerDivision + 1, kFusedConstantIntegerDivision + 1,
       kFusedMemberConstantIntegerDivision + 1},
  };
  struct Constant {
    const char *text;
    tRXSVariant value;
  } constants[] = {
      {"4", tRXSVariant::FromInteger(4)},   {"0", tRXSVariant::FromInteger(0)},
      {"-1", tRXSVariant::FromInteger(-1)}, {"-3", tRXSVariant::FromInteger(-3)},
      {"2.5", tRXSVariant::FromReal(2.5)}, {"-0.0", tRXSVariant::FromReal(-0.0)},
      {"'2'", tRXSVariant::FromText(u"2")},
  };
  for (const Operation &o : operations) {
    for (const Constant &k : constants) {
      const tRXSVariant copied =
          Define(std::string("function f(a, b) { var x = a ") + o.symbol + " " + k.text + "; return x; }");
      const tRXSVariant temporary =
          Define(std::string("function f(a, b) { return (a - b) ") + o.symbol + " " + k.text + "; }");
      const tRXSVariant member =
          Define(std::string("var g; function f(a, b) { g = a; return g ") + o.symbol + " " + k.text + "; }");
      for (const auto &[a, b] : OperandPairs()) {
        SCOPED_TRACE(Describe(a) + " " + o.symbol + " " + k.text);
        const Outcome want = Applied(a, o.op, k.value);
        ExpectSame(Call(copied, a, b), want);
        ExpectSame(Call(member, a, b), want);
        Outcome difference = Applied(a, &tRXSVariant::SubtractAssign, b);
        if (difference.error.empty()) difference = Applied(difference.value, o.op, k.value);
        ExpectSame(Call(temporary, a, b), difference);
      }
      EXPECT_TRUE(RunsFused(copied, o.copied)) << o.symbol << " " << k.text;
      EXPECT_TRUE(RunsFused(temporary, o.temporary)) << o.symbol << " " << k.text;
      if (o.member) {
        EXPECT_TRUE(RunsFused(member, o.member)) << o.symbol << " " << k.text;
      }
    }
  }
}

// An operation of two variables on a copy of the first (a op b) runs as one step on numbers:
// every pair of operand kinds gives what the copy and the operation give one by one, the second
// variable left as it was.
TEST_F(FusedGroups, OperationsOfTwoVariablesGiveTheValueOperationsResults) {
  for (size_t i = 0; i < std::size(kFusedOperations); ++i) {
    const SymbolOperation &o = kFusedOperations[i];
    // The second variable is returned beside the result, so that a change to it shows.
    const tRXSVariant f = Define(std::string("function f(a, b) { var x = a ") + o.symbol + " b; return [x, b]; }");
    for (const auto &[a, b] : OperandPairs()) {
      SCOPED_TRACE(Describe(a) + " " + o.symbol + " " + Describe(b));
      const Outcome want = Applied(a, o.op, b);
      const Outcome got = Call(f, a, b);
      if (!want.error.empty() || !got.error.empty()) {
        EXPECT_EQ(got.error, want.error);
        continue;
      }
      tRXSVariant x, y;
      ASSERT_EQ(got.value.Type(), tRXSVariant::kObject);
      got.value.Object()->PropGetByNum(0, 0, &x, got.value.Object());
      got.value.Object()->PropGetByNum(0, 1, &y, got.value.Object());
      EXPECT_TRUE(tRXSVariant::BitwiseEquals(x, want.value)) << "got " << Describe(x) << ", want " << Describe(want.value);
      EXPECT_TRUE(tRXSVariant::BitwiseEquals(y, b)) << "the second variable became " << Describe(y);
    }
    EXPECT_TRUE(RunsFused(f, kFusedCopyOperation + int32_t(i))) << o.symbol;
  }
}

// A branch on a value's truth (if (a), if (!a), while (a)) runs with its test as one step: every
// kind of value takes the branch its truth gives.
TEST_F(FusedGroups, BranchesOnATruthFollowTheValue) {
  const tRXSVariant ifTrue = Define("function f(a, b) { if (a) return 1; return 0; }");
  const tRXSVariant ifFalse = Define("function f(a, b) { if (!a) return 1; return 0; }");
  const tRXSVariant whileTrue = Define("function f(a, b) { var n = 0; while (a) { n++; a = b; } return n; }");
  for (const auto &[a, b] : OperandPairs()) {
    SCOPED_TRACE(Describe(a) + ", then " + Describe(b));
    const bool truth = a.AsBoolean();
    ExpectSame(Call(ifTrue, a, b), {tRXSVariant::FromInteger(truth ? 1 : 0), ""});
    ExpectSame(Call(ifFalse, a, b), {tRXSVariant::FromInteger(truth ? 0 : 1), ""});
    // A b that is true would never end the loop: b's falsehood is checked by the row instead.
    if (!b.AsBoolean()) ExpectSame(Call(whileTrue, a, b), {tRXSVariant::FromInteger(truth ? 1 : 0), ""});
  }
  EXPECT_TRUE(RunsFused(ifTrue, kFusedTestJump + 1));
  EXPECT_TRUE(RunsFused(ifFalse, kFusedTestJump + 3));
  EXPECT_TRUE(RunsFused(whileTrue, kFusedTestJump + 1));
}

// A loop whose body ends in an assignment goes back with the copy as one step: every kind of
// value, an object with its counts included, arrives as the copy alone gives it.
TEST_F(FusedGroups, AnAssignmentBeforeTheWayBackCopiesEveryValue) {
  const tRXSVariant f = Define("function f(a, b) { var x = [], n = 0; while (n < 3) { n++; x = a; } return x; }");
  const tRXSVariant made = Define("function f(a, b) { var x, n = 0; while (n < 3) { n++; x = [n]; } return x[0]; }");
  for (const auto &[a, b] : OperandPairs()) {
    SCOPED_TRACE(Describe(a));
    ExpectSame(Call(f, a, b), {a, ""});
  }
  // Each round's new Array replaces the last, whose count the copy lets go of.
  ExpectSame(Call(made, tRXSVariant(), tRXSVariant()), {tRXSVariant::FromInteger(3), ""});
  EXPECT_TRUE(RunsFused(f, kFusedCopyJump));
  EXPECT_TRUE(RunsFused(made, kFusedCopyJump));
}

// An element read into a variable, its temporary written over by the next statement, goes
// straight into the variable: every kind of element arrives over every kind of value the
// variable held (the same object included) as the read and the copy give it.
TEST_F(FusedGroups, AnElementReadIntoAVariableGivesTheElementOverAnyValue) {
  const tRXSVariant f = Define(
      "function f(a, b) { var items = [b, a, b, a], x = b, n = 0;"
      " for (var i = 0; i < 4; i++) { x = items[i]; n = i + 1; } return x; }");
  // ... declared in the loop's body, at a key worked out just before.
  const tRXSVariant declared = Define(
      "function f(a, b) { var items = [a, b], n = 0, last;"
      " for (var i = 0; i < 4; i++) { var j = i % 2; var x = items[j]; n = i + 1; last = x; } return last; }");
  for (const auto &[a, b] : OperandPairs()) {
    SCOPED_TRACE(Describe(a) + ", then " + Describe(b));
    ExpectSame(Call(f, a, b), {a, ""});
    ExpectSame(Call(declared, a, b), {b, ""});
  }
  EXPECT_TRUE(RunsFused(f, kFusedElementReadCopyDead));
  EXPECT_TRUE(RunsFused(declared, kFusedElementReadCopyDead));
}

// The same for an element of a top-level Array, read where the Array stays in its member.
TEST_F(FusedGroups, AMembersArrayElementReadIntoAVariableGivesTheElementOverAnyValue) {
  const tRXSVariant f = Define(
      "var items = []; function f(a, b) { items = [b, a, b, a]; var n = 0, last;"
      " for (var i = 0; i < items.count; i++) { var x = items[i]; n = i + 1; last = x; } return last; }");
  for (const auto &[a, b] : OperandPairs()) {
    SCOPED_TRACE(Describe(a) + ", then " + Describe(b));
    ExpectSame(Call(f, a, b), {a, ""});
  }
  EXPECT_TRUE(RunsFused(f, kFusedMemberElementReadCopyDead));
}

// A member tested at once where it stands gives what the read and the compare give, for every
// pair of operands (numbers, texts, voids and the null, which take the two steps, included), and
// objects compared by what they are: the same instance, another, the null.
TEST_F(FusedGroups, AMemberComparedWhereItStandsGivesEachComparison) {
  const tRXSVariant f = Define(
      "class P { var v; function P(x) { v = x; } }"
      " function f(a, b) { var p = new P(a), n = 0;"
      " for (var i = 0; i < 2; i++) { if (p.v == b) n += 1; if (p.v < b) n += 10; if (p.v > b) n += 100;"
      " if (p.v === b) n += 1000; if (p.v != b) n += 10000; } return n; }");
  for (const auto &[a, b] : OperandPairs()) {
    SCOPED_TRACE(Describe(a) + ", then " + Describe(b));
    int64_t once = 0;
    try {
      once = (tRXSVariant::LooseEquals(a, b) ? 1 : 0) + (tRXSVariant::LessThan(a, b) ? 10 : 0) +
             (tRXSVariant::GreaterThan(a, b) ? 100 : 0) + (tRXSVariant::StrictEquals(a, b) ? 1000 : 0) +
             (tRXSVariant::LooseEquals(a, b) ? 0 : 10000);
    } catch (const eRXSError &) {
      EXPECT_NE(Call(f, a, b).error, "");  // the null ordered: the two steps raise it
      continue;
    }
    ExpectSame(Call(f, a, b), {tRXSVariant::FromInteger(2 * once), ""});
  }
  EXPECT_TRUE(RunsFused(f, kFusedMemberCompareJumpDead));
  const tRXSVariant objects = Define(
      "class Q { var m; function Q(x) { m = x; } }"
      " function f(a, b) { var x = new Q(0), y = new Q(0), q = new Q(x), n = 0;"
      " if (q.m == x) n += 1; if (q.m == y) n += 10; if (q.m != null) n += 100; if (q.m === x) n += 1000;"
      " q.m = null; if (q.m == null) n += 10000; if (q.m == x) n += 100000; return n; }");
  ExpectSame(Call(objects, tRXSVariant::FromInteger(0), tRXSVariant::FromInteger(0)),
             {tRXSVariant::FromInteger(11101), ""});
  EXPECT_TRUE(RunsFused(objects, kFusedMemberCompareJumpDead));
  // == asks for the same object whatever it is bound to, === for the same binding too: one
  // method read from two instances, in registers and where the members stand.
  const tRXSVariant bound = Define(
      "class C { var m2; function C() { m2 = m; } function m() { return 1; } }"
      " function f(a, b) { var x = new C(), y = new C(), p = x.m, q = y.m, r = null, n = 0;"
      " if (p == q) n += 1; if (p === q) n += 10; if (p == x) n += 100; if (r == null) n += 1000;"
      " if (x != y) n += 10000; if (x.m2 == q) n += 100000; if (x.m2 === q) n += 1000000; return n; }");
  ExpectSame(Call(bound, tRXSVariant::FromInteger(0), tRXSVariant::FromInteger(0)),
             {tRXSVariant::FromInteger(111001), ""});
}

// Two constant operations on one copy run as one step, the value kept between them: every
// pair of operations on every operand kind gives what the five (or six) instructions give.
TEST_F(FusedGroups, ChainedConstantOperationsGiveTheValueOperationsResults) {
  using Op = void (tRXSVariant::*)(const tRXSVariant &);
  const std::pair<const char *, Op> operations[] = {
      {"+", &tRXSVariant::AddAssign},    {"-", &tRXSVariant::SubtractAssign}, {"*", &tRXSVariant::MultiplyAssign},
      {"&", &tRXSVariant::BitAndAssign}, {"|", &tRXSVariant::BitOrAssign},    {"^", &tRXSVariant::BitXorAssign},
  };
  const std::pair<const char *, tRXSVariant> constants[] = {
      {"3", tRXSVariant::FromInteger(3)},
      {"9223372036854775807", tRXSVariant::FromInteger(std::numeric_limits<int64_t>::max())},
      {"0.5", tRXSVariant::FromReal(0.5)},
      {"1e308", tRXSVariant::FromReal(1e308)},
      {"'ab'", tRXSVariant::FromText(u"ab")},
  };
  std::vector<tRXSVariant> operands;
  for (const auto &[a, b] : OperandPairs()) operands.push_back(a);
  for (size_t f = 0; f < std::size(operations); ++f) {
    const auto &[first, firstOp] = operations[f];
    for (size_t g = 0; g < std::size(operations); ++g) {
      const auto &[second, secondOp] = operations[g];
      for (const auto &[k, kValue] : constants) {
        for (const auto &[j, jValue] : constants) {
          // Real constants under +, - and * have forms of their own.
          const bool reals = f < 3 && g < 3 && kValue.Type() == tRXSVariant::kReal && jValue.Type() == tRXSVariant::kReal;
          const int32_t realForm = int32_t(3 * f + g);
          const std::string expression = std::string("(a ") + first + " " + k + ") " + second + " " + j;
          const tRXSVariant returned = Define("function f(a, b) { return " + expression + "; }");
          const tRXSVariant assigned = Define("function f(a, b) { var x = " + expression + "; return x; }");
          for (const tRXSVariant &a : operands) {
            SCOPED_TRACE(expression + " on " + Describe(a));
            Outcome want;
            want.value = a;
            try {
              (want.value.*firstOp)(kValue);
              (want.value.*secondOp)(jValue);
            } catch (const eRXSError &e) {
              want.error = rxs2test::U8(e.GetMessageText());
            }
            ExpectSame(Call(returned, a, tRXSVariant()), want);
            ExpectSame(Call(assigned, a, tRXSVariant()), want);
          }
          EXPECT_TRUE(RunsFused(returned, reals ? kFusedRealChain + realForm : kFusedCopyConstantChain)) << expression;
          EXPECT_TRUE(RunsFused(assigned, reals ? kFusedRealChainCopy + realForm : kFusedCopyConstantChainCopy))
              << expression;
        }
      }
    }
  }
}

TEST_F(FusedGroups, CompareAndBranchGivesTheComparisons) {
  struct Row {
    const char *symbol;
    bool (*compare)(const tRXSVariant &, const tRXSVariant &);
    bool inverted;
    int32_t fused;
  } rows[] = {
      {"<", tRXSVariant::LessThan, false, kFusedCompareJump + 1},
      // <= and >= run their whole test as one step.
      {">=", tRXSVariant::GreaterOrEqual, false, kFusedOrEqualCompare + 1},
      {">", tRXSVariant::GreaterThan, false, kFusedCompareJump + 3},
      {"<=", tRXSVariant::LessOrEqual, false, kFusedOrEqualCompare + 0},
      {"==", tRXSVariant::LooseEquals, false, kFusedCompareJump + 5},
      {"!=", tRXSVariant::LooseEquals, true, kFusedCompareJump + 4},
      {"===", tRXSVariant::StrictEquals, false, kFusedCompareJump + 7},
      {"!==", tRXSVariant::StrictEquals, true, kFusedCompareJump + 6},
  };
  for (const Row &row : rows) {
    const tRXSVariant fn =
        Define(std::string("function f(a, b) { if (a ") + row.symbol + " b) return 'yes'; return 'no'; }");
    for (const auto &[a, b] : OperandPairs()) {
      SCOPED_TRACE(Describe(a) + " " + row.symbol + " " + Describe(b));
      Outcome want;
      try {
        want.value = tRXSVariant::FromText(row.compare(a, b) != row.inverted ? u"yes" : u"no");
      } catch (const eRXSError &e) {
        want.error = rxs2test::U8(e.GetMessageText());
      }
      ExpectSame(Call(fn, a, b), want);
    }
    EXPECT_TRUE(RunsFused(fn, row.fused)) << row.symbol;
  }
}

TEST_F(FusedGroups, StepAndJumpBackStepsEveryValue) {
  // The loop body ends in x++ and the jump back.
  const tRXSVariant fn = Define("function f(a, b) { var x = a; var n = 0; while (n < 3) { n++; x++; } return x; }");
  for (const auto &[a, b] : OperandPairs()) {
    SCOPED_TRACE(Describe(a));
    Outcome want;
    want.value = a;
    try {
      for (int i = 0; i < 3; ++i) want.value.Increment();
    } catch (const eRXSError &e) {
      want.error = rxs2test::U8(e.GetMessageText());
    }
    ExpectSame(Call(fn, a, b), want);
  }
  EXPECT_TRUE(RunsFused(fn, kFusedIncrementJump));
}

// A for loop's step, jump back and test run as one step: every comparison on every operand
// kind gives what the three instructions give one by one (at most three rounds here).
TEST_F(FusedGroups, StepJumpAndTestGiveTheLoopsOwnRounds) {
  struct Row {
    const char *symbol;
    bool (*compare)(const tRXSVariant &, const tRXSVariant &);
    bool inverted;
    int32_t pair;  // the compare-jump pair the test is
  } rows[] = {
      {"<", tRXSVariant::LessThan, false, 1},     {">=", tRXSVariant::GreaterOrEqual, false, 2},
      {">", tRXSVariant::GreaterThan, false, 3},  {"<=", tRXSVariant::LessOrEqual, false, 0},
      {"==", tRXSVariant::LooseEquals, false, 5}, {"!=", tRXSVariant::LooseEquals, true, 4},
      {"===", tRXSVariant::StrictEquals, false, 7}, {"!==", tRXSVariant::StrictEquals, true, 6},
  };
  for (const Row &row : rows) {
    // The counter on either side of the test.
    for (const bool counterFirst : {true, false}) {
      const std::string test = counterFirst ? std::string("i ") + row.symbol + " b" : std::string("b ") + row.symbol + " i";
      const tRXSVariant fn =
          Define("function f(a, b) { var n = 0, i; for (i = a; " + test + "; i++) if (++n > 3) return i; return i; }");
      for (const auto &[a, b] : OperandPairs()) {
        SCOPED_TRACE(Describe(a) + " in " + test + " with b " + Describe(b));
        Outcome want;
        want.value = a;
        const auto &bound = b;  // clang 14 lets no lambda capture a structured binding
        auto holds = [&] {
          return (counterFirst ? row.compare(want.value, bound) : row.compare(bound, want.value)) != row.inverted;
        };
        try {
          for (int n = 1; holds() && n <= 3; ++n) want.value.Increment();
        } catch (const eRXSError &e) {
          want.error = rxs2test::U8(e.GetMessageText());
        }
        ExpectSame(Call(fn, a, b), want);
      }
      if (counterFirst) {
        EXPECT_TRUE(RunsFused(fn, kFusedIncrementCompareJump + row.pair)) << row.symbol;
      }
    }
  }
}

// Tests against a constant, in an if and as a for loop's bound: every comparison on every
// operand kind against integer, real and text constants gives what the instructions give one by
// one, the loop's step and test included (at most three rounds).
TEST_F(FusedGroups, TestsAgainstAConstantGiveTheComparisons) {
  struct Row {
    const char *symbol;
    bool (*compare)(const tRXSVariant &, const tRXSVariant &);
    bool inverted;
    int32_t pair;
  } rows[] = {
      {"<", tRXSVariant::LessThan, false, 1},     {">=", tRXSVariant::GreaterOrEqual, false, 2},
      {">", tRXSVariant::GreaterThan, false, 3},  {"<=", tRXSVariant::LessOrEqual, false, 0},
      {"==", tRXSVariant::LooseEquals, false, 5}, {"!=", tRXSVariant::LooseEquals, true, 4},
      {"===", tRXSVariant::StrictEquals, false, 7}, {"!==", tRXSVariant::StrictEquals, true, 6},
  };
  const std::pair<const char *, tRXSVariant> constants[] = {
      {"3", tRXSVariant::FromInteger(3)}, {"-9223372036854775807", tRXSVariant::FromInteger(-9223372036854775807)},
      {"2.5", tRXSVariant::FromReal(2.5)}, {"'3'", tRXSVariant::FromText(u"3")}};
  for (const Row &row : rows) {
    for (const auto &[text, k] : constants) {
      const std::string test = std::string("i ") + row.symbol + " " + text;
      const tRXSVariant branch = Define("function f(i, b) { if (" + test + ") return 'yes'; return 'no'; }");
      const tRXSVariant loop =
          Define("function f(a, b) { var n = 0, i; for (i = a; " + test + "; i++) if (++n > 3) return i; return i; }");
      for (const auto &[a, b] : OperandPairs()) {
        SCOPED_TRACE(Describe(a) + " in " + test);
        Outcome yes;
        try {
          yes.value = tRXSVariant::FromText(row.compare(a, k) != row.inverted ? u"yes" : u"no");
        } catch (const eRXSError &e) {
          yes.error = rxs2test::U8(e.GetMessageText());
        }
        ExpectSame(Call(branch, a, b), yes);
        Outcome rounds;
        rounds.value = a;
        const auto &bound = k;  // clang 14 lets no lambda capture a structured binding
        auto holds = [&] { return row.compare(rounds.value, bound) != row.inverted; };
        try {
          for (int n = 1; holds() && n <= 3; ++n) rounds.value.Increment();
        } catch (const eRXSError &e) {
          rounds.error = rxs2test::U8(e.GetMessageText());
        }
        ExpectSame(Call(loop, a, b), rounds);
      }
      const bool orEqual = row.symbol == std::string("<=") || row.symbol == std::string(">=");
      EXPECT_TRUE(RunsFused(branch, orEqual ? kFusedConstantOrEqualCompare + row.pair / 2
                                            : kFusedConstantCompareJump + row.pair))
          << test;
      EXPECT_TRUE(RunsFused(loop, kFusedIncrementConstantCompareJump + row.pair)) << test;
    }
  }
}

// A stop asked for from another thread ends the run in every loop shape the machine runs fast:
// the steps it fuses and the calls it runs on frames of its own must still hear it.
TEST_F(FusedGroups, AStopFromAnotherThreadEndsEveryFastLoop) {
  const char *loops[] = {
      // for loops whose step, jump back and test run as one (a bound in a variable)
      "function f() { var s = 0, n = 0; for (var i = 0; i >= n; i++) s += i; return s; }",
      "function f() { var x = 1.0, n = -1; for (var i = 0; i != n; i++) x = x * 0.5 + 1.0; return x; }",
      // a loop with no test at all
      "function f() { var s = 0; while (true) s++; return s; }",
      // calls the loop runs on frames of its own, the loop inside the callee
      "function f() { function g(v) { while (true) v++; } return g(1); }",
      // and calls with no loop in the callee
      "function f() { function g(v) { return v + 1; } var s = 0; for (;;) s = g(s); return s; }",
      // calls alone, with no jump back anywhere: only the calls can hear it
      "function f() { function g(n, h) { return n ? h(n - 1, h) + h(n - 1, h) : 0; } return g(60, g); }",
      // an Array element read, changed and stored back
      "function f() { var a = [0], k = 0; for (var i = 0; i >= k; i++) a[k] = a[k] + 1; return a[0]; }",
  };
  for (const char *loop : loops) {
    const tRXSVariant fn = Define(loop);
    engine_->ClearScriptStop();
    std::thread stopper([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      engine_->RequestScriptStop();
    });
    bool stopped = false;
    tRXSVariant out;
    try {
      fn.Object()->FuncCall(0, nullptr, nullptr, &out, 0, nullptr, engine_->GetGlobal());
    } catch (const eRXSSilent &) {
      stopped = true;
    } catch (const eRXSError &e) {
      ADD_FAILURE() << loop << ": " << rxs2test::U8(e.GetMessageText());
    }
    stopper.join();
    engine_->ClearScriptStop();
    EXPECT_TRUE(stopped) << loop;
  }
}

// A fault in a later instruction of a group is reported where that instruction came from:
// here the const and the mul stand on different lines.
TEST_F(FusedGroups, AFaultIsPlacedAtItsOwnInstruction) {
  const tRXSVariant fn = Define("function f(a, b) {\n  return (a ? a : a)\n    *\n    2;\n}");
  auto *context = dynamic_cast<tRXSInterCodeContext *>(fn.Object());
  ASSERT_NE(context, nullptr);
  int32_t constantAt = -1, multiplyAt = -1;
  for (size_t at = 0; at < context->CodeWords.size();) {
    if (context->CodeWords[at] == VM_CONST) constantAt = int32_t(at);
    if (context->CodeWords[at] == VM_MUL) multiplyAt = int32_t(at);
    at += InstructionLength(context->CodeWords.data() + at, context->CodeWords.size() - at);
  }
  ASSERT_GE(constantAt, 0);
  ASSERT_EQ(multiplyAt, constantAt + 3);
  auto sourceOf = [&](int32_t code) {
    return FindSourcePosition(context->SourcePairs.data(), int32_t(context->SourcePairs.size()),
                              context->SourcePairsSorted, code);
  };
  ASSERT_NE(sourceOf(constantAt), sourceOf(multiplyAt)) << "the group must span two source places";
  // An object times 2 raises the conversion error from the mul.
  tRXSVariant object;
  object.SetObject(engine_->GetGlobal(), engine_->GetGlobal());
  tRXSVariant x(object), y;
  tRXSVariant *args[2] = {&x, &y};
  int32_t position = -1;
  try {
    fn.Object()->FuncCall(0, nullptr, nullptr, nullptr, 2, args, engine_->GetGlobal());
  } catch (const eRXSScriptError &e) {
    position = e.GetPosition();
  }
  EXPECT_TRUE(RunsFused(fn, kFusedConstantOperation + 2));
  EXPECT_EQ(position, sourceOf(multiplyAt));
}

// The machine runs register and data operands as byte offsets of its 24-byte records; jumps,
// counts and argument kinds stay as they are.
TEST(RunnableCode, ScalesRegisterAndDataOperandsOnly) {
  const int32_t r = kOperandScale;
  struct Row {
    const char *name;
    std::vector<int32_t> code, scaled;
  } rows[] = {
      {"const and jump", {VM_CONST, 1 * r, 2 * r, VM_JMP, -3 * 4}, {VM_CONST, 24, 48, VM_JMP, -12}},
      {"negative register and count", {VM_CCL, -3 * r, 5, VM_RET}, {VM_CCL, -72, 5, VM_RET}},
      {"plain arguments", {VM_CALL, 1 * r, 2 * r, 2, -3 * r, -4 * r, VM_RET}, {VM_CALL, 24, 48, 2, -72, -96, VM_RET}},
      {"expanded arguments",
       {VM_CALLD, 0, 1 * r, 3 * r, kArgumentsExpanded, 2, kArgumentExpandArray, 2 * r, kArgumentPlain, -3 * r, VM_RET},
       {VM_CALLD, 0, 24, 72, kArgumentsExpanded, 2, kArgumentExpandArray, 48, kArgumentPlain, -72, VM_RET}},
      {"caller's arguments", {VM_CALL, 0, 1 * r, kArgumentsOmitted, VM_RET}, {VM_CALL, 0, 24, kArgumentsOmitted, VM_RET}},
      // An offset past 32 bits is refused rather than wrapped.
      {"register past the operand range", {VM_CL, 100000000 * r, VM_RET}, {}},
  };
  for (const Row &row : rows) EXPECT_EQ(ScaleOperandsToBytes(row.code, 24), row.scaled) << row.name;
}

// Runs may start only where an instruction does.
TEST(RunnableCode, InstructionStarts) {
  const int32_t r = kOperandScale;
  const std::vector<int32_t> code = {VM_CONST, r, 0, VM_CALL, 0, r, 1, 2 * r, VM_RET};
  struct Row {
    int32_t position;
    bool start;
  } rows[] = {{0, true}, {1, false}, {3, true}, {6, false}, {8, true}, {9, false}, {-1, false}, {1000, false}};
  for (const Row &row : rows) EXPECT_EQ(IsInstructionStart(code, row.position), row.start) << row.position;
}

// A plain call leaves the this registers void only for code that can never reach them: by
// naming them, by a run of cleared registers over them, or through an instruction that reads
// the frame's this itself (members, calls, eval, try, global).
TEST(RunnableCode, CodeThatNeverReachesTheThisRegistersIsToldApart) {
  const int32_t r = kOperandScale;
  struct Row {
    const char *name;
    std::vector<int32_t> code;
    bool uses;
  } rows[] = {
      {"arithmetic on an argument", {VM_CP, 1 * r, -3 * r, VM_CONST, 2 * r, 0, VM_ADD, 1 * r, 2 * r, VM_SRV, 1 * r,
                                     VM_RET}, false},
      {"conversions and tests", {VM_STR, 1 * r, VM_TYPEOF, 1 * r, VM_TT, 1 * r, VM_JF, 2 * 4, VM_NUM, 1 * r, VM_RET},
       false},
      {"this read", {VM_CP, 1 * r, -1 * r, VM_RET}, true},
      {"this-proxy written", {VM_CP, -2 * r, 1 * r, VM_RET}, true},
      {"this as a second operand", {VM_ADD, 1 * r, -1 * r, VM_RET}, true},
      {"cleared locals below them", {VM_CCL, -5 * r, 3, VM_RET}, false},
      {"cleared run over the proxy", {VM_CCL, -4 * r, 3, VM_RET}, true},
      {"cleared run across both", {VM_CCL, -6 * r, 100, VM_RET}, true},
      {"cleared temporaries", {VM_CCL, 0, 4, VM_RET}, false},
      {"member read", {VM_GPD, 1 * r, -3 * r, 0, VM_RET}, true},
      {"member form of an operator", {VM_INCPD, 1 * r, -3 * r, 0, VM_RET}, true},
      {"call", {VM_CALL, 1 * r, -3 * r, 0, VM_RET}, true},
      {"global object", {VM_GLOBAL, 1 * r, VM_RET}, true},
      {"eval", {VM_EVAL, 1 * r, VM_RET}, true},
      {"try", {VM_ENTRY, 3 * 4, 0, VM_EXTRY, VM_RET}, true},
  };
  for (const Row &row : rows) EXPECT_EQ(UsesThisRegisters(row.code), row.uses) << row.name;
}

// A caller lends its arguments only where no call of its code puts the result into a register
// one of its arguments stands in, in a plain or an expanded list.
TEST(RunnableCode, CallsWhoseResultGoesIntoAnArgumentAreToldApart) {
  const int32_t r = kOperandScale;
  struct Row {
    const char *name;
    std::vector<int32_t> code;
    bool into;
  } rows[] = {
      {"results apart from the arguments",
       {VM_CALLD, 3 * r, 1 * r, 0, 2, 1 * r, -3 * r, VM_CALL, 0, 2 * r, 1, 0, VM_RET}, false},
      {"a result into the second argument", {VM_CALLD, 2 * r, 1 * r, 0, 2, 1 * r, 2 * r, VM_RET}, true},
      {"a result into an argument of new", {VM_NEW, -3 * r, 1 * r, 1, -3 * r, VM_RET}, true},
      {"an expanded list's register", {VM_CALLI, 4 * r, 1 * r, 2 * r, kArgumentsExpanded, 2, 0, 3 * r, 1, 4 * r, VM_RET},
       true},
      {"an expanded list's kinds and count", {VM_CALL, 2, 1 * r, kArgumentsExpanded, 1, 2, 3 * r, VM_RET}, false},
      {"the caller's own arguments passed on", {VM_CALL, 1 * r, 2 * r, kArgumentsOmitted, VM_RET}, false},
  };
  for (const Row &row : rows) EXPECT_EQ(ResultGoesIntoAnArgument(row.code), row.into) << row.name;
}

// A run keeps what its entry put in the this-proxy register only where no instruction can write
// it: read as the holder of a member by a constant name and nowhere else.
TEST(RunnableCode, CodeThatMayWriteTheThisProxyIsToldApart) {
  const int32_t r = kOperandScale;
  struct Row {
    const char *name;
    std::vector<int32_t> code;
    bool mayWrite;
  } rows[] = {
      {"member read by name", {VM_GPD, 1 * r, -2 * r, 0, VM_SRV, 1 * r, VM_RET}, false},
      {"member store by name", {VM_SPD, -2 * r, 0, 1 * r, VM_SPDS, -2 * r, 0, 1 * r, VM_RET}, false},
      {"operator on a member by name", {VM_ADDPD, 1 * r, -2 * r, 0, 2 * r, VM_INCPD, 0, -2 * r, 0, VM_RET}, false},
      {"call by name", {VM_CALLD, 0, -2 * r, 0, 1, 1 * r, VM_RET}, false},
      {"cleared run below it", {VM_CCL, -5 * r, 3, VM_RET}, false},
      {"copied over", {VM_CP, -2 * r, 1 * r, VM_RET}, true},
      {"a read's result", {VM_GPD, -2 * r, 1 * r, 0, VM_RET}, true},
      {"member by key", {VM_GPI, 1 * r, -2 * r, 2 * r, VM_RET}, true},
      {"operator's operand", {VM_ADDPD, 1 * r, 1 * r, 0, -2 * r, VM_RET}, true},
      {"an argument", {VM_CALL, 0, 1 * r, 1, -2 * r, VM_RET}, true},
      {"cleared run over it", {VM_CCL, -4 * r, 3, VM_RET}, true},
      {"caught into", {VM_ENTRY, 3 * 4, -2 * r, VM_EXTRY, VM_RET}, true},
      {"a constant loaded into it", {VM_CONST, -2 * r, 0, VM_RET}, true},
  };
  for (const Row &row : rows) EXPECT_EQ(MayWriteThisProxy(row.code), row.mayWrite) << row.name;
}

}  // namespace

// An Array element read, changed and stored back (a[k] = a[k] op b) must leave the Array, the
// result and the error as the same steps through locals do, which the loop never fuses: for
// elements and operands of every kind, keys inside, past the end and before the start.
class FusedElementGroups : public FusedGroups {
 protected:
  void SetUp() override {
    InstallClassHooks();
    FusedGroups::SetUp();
  }
};

TEST_F(FusedElementGroups, ReadChangeStoreGivesTheStepsOneByOne) {
  const char *symbols[] = {"+", "-", "*", "&", "|", "^"};
  const int64_t keys[] = {0, 1, -1, -2, 2, -3};
  std::vector<std::pair<tRXSVariant, tRXSVariant>> pairs = OperandPairs();
  tRXSVariant object;
  object.SetObject(engine_->GetGlobal(), engine_->GetGlobal());
  pairs.push_back({tRXSVariant::FromInteger(1), object});
  pairs.push_back({object, tRXSVariant::FromInteger(1)});
  // Both run the change twice: the first time the fused group's register still holds the new
  // Array, so only the second can take the element in place.
  auto call = [&](const tRXSVariant &fn, const tRXSVariant &a, const tRXSVariant &b, int64_t k) {
    Outcome o;
    tRXSVariant x(a), y(b), key = tRXSVariant::FromInteger(k);
    tRXSVariant *args[3] = {&x, &y, &key};
    try {
      fn.Object()->FuncCall(0, nullptr, nullptr, &o.value, 3, args, engine_->GetGlobal());
    } catch (const eRXSError &e) {
      o.error = rxs2test::U8(e.GetMessageText());
    }
    // The Array as it was left, element by element.
    tRXSVariant last, count;
    engine_->GetGlobal()->PropGet(0, u"last", nullptr, &last, engine_->GetGlobal());
    if (last.Type() != tRXSVariant::kObject || !last.Object()) return std::make_pair(o, std::string("no Array"));
    last.Object()->PropGet(0, u"count", nullptr, &count, last.Object());
    std::string elements = std::to_string(count.AsInteger()) + ":";
    for (int32_t i = 0; i < int32_t(count.AsInteger()); ++i) {
      tRXSVariant e;
      last.Object()->PropGetByNum(0, i, &e, last.Object());
      elements += " " + Describe(e);
    }
    return std::make_pair(o, elements);
  };
  for (size_t i = 0; i < std::size(symbols); ++i) {
    const std::string op = symbols[i];
    const tRXSVariant fused = Define("var last; function f(a, b, k) { var x = [a, a]; last = x; x[k] = x[k] " + op +
                                     " b; return (x[k] = x[k] " + op + " b); }");
    const tRXSVariant steps = Define("var last; function f(a, b, k) { var x = [a, a]; last = x; var y = x[k]; y = y " +
                                     op + " b; x[k] = y; y = x[k]; y = y " + op + " b; x[k] = y; return y; }");
    for (const auto &[a, b] : pairs) {
      for (int64_t k : keys) {
        SCOPED_TRACE(Describe(a) + " " + op + " " + Describe(b) + " at " + std::to_string(k));
        const auto want = call(steps, a, b, k);
        const auto got = call(fused, a, b, k);
        ExpectSame(got.first, want.first);
        EXPECT_EQ(got.second, want.second);
      }
    }
    EXPECT_TRUE(RunsFused(fused, kFusedElementOperation + int32_t(i))) << op;
  }
}

// The group is fused only where running it as one step cannot differ: the read register is
// neither the Array's, the key's nor the operand's, and the store writes it back to the same
// element.
TEST(ElementGroupFusion, TakesOnlyGroupsWhoseRegistersStayApart) {
  // Register words as the code holds them; 0 is no register here.
  struct Row {
    const char *what;
    std::vector<int32_t> code;
    bool fused;
  } rows[] = {
      {"the group", {VM_GPI, 1, 2, 3, VM_ADD, 1, 4, VM_SPIE, 2, 3, 1, VM_RET}, true},
      {"spi and spis store too", {VM_GPI, 1, 2, 3, VM_MUL, 1, 4, VM_SPIS, 2, 3, 1, VM_RET}, true},
      {"read into the key", {VM_GPI, 3, 2, 3, VM_ADD, 3, 4, VM_SPIE, 2, 3, 3, VM_RET}, false},
      {"read into the Array", {VM_GPI, 2, 2, 3, VM_ADD, 2, 4, VM_SPIE, 2, 3, 2, VM_RET}, false},
      {"operand is the read", {VM_GPI, 1, 2, 3, VM_ADD, 1, 1, VM_SPIE, 2, 3, 1, VM_RET}, false},
      {"operation on another register", {VM_GPI, 1, 2, 3, VM_ADD, 5, 4, VM_SPIE, 2, 3, 1, VM_RET}, false},
      {"stored from another register", {VM_GPI, 1, 2, 3, VM_ADD, 1, 4, VM_SPIE, 2, 3, 5, VM_RET}, false},
      {"stored at another key", {VM_GPI, 1, 2, 3, VM_ADD, 1, 4, VM_SPIE, 2, 5, 1, VM_RET}, false},
      {"stored into another Array", {VM_GPI, 1, 2, 3, VM_ADD, 1, 4, VM_SPIE, 5, 3, 1, VM_RET}, false},
      {"an operation without an inline form", {VM_GPI, 1, 2, 3, VM_DIV, 1, 4, VM_SPIE, 2, 3, 1, VM_RET}, false},
      {"a member read", {VM_GPIS, 1, 2, 3, VM_ADD, 1, 4, VM_SPIE, 2, 3, 1, VM_RET}, false},
  };
  for (const Row &row : rows) {
    std::vector<int32_t> run = row.code;
    FuseRunWords(row.code, run);
    EXPECT_EQ(run[0], row.fused ? kFusedElementOperation + (row.code[4] == VM_MUL ? 2 : 0) : row.code[0]) << row.what;
    EXPECT_TRUE(std::equal(run.begin() + 1, run.end(), row.code.begin() + 1)) << row.what;
  }
}

// A member read is fused with the constant operation on it that follows only where the
// operation works on the read's register and the read's holder is neither that register nor the
// constant's, so the one step reads the holder before anything is written.
TEST(MemberConstantFusion, TakesOnlyOperationsOnTheReadRegister) {
  struct Row {
    const char *what;
    std::vector<int32_t> code;
    int32_t fused;  // the read's run word
  } rows[] = {
      {"the group", {VM_GPD, 1, 2, 0, VM_CONST, 3, 0, VM_SUB, 1, 3, VM_RET}, kFusedMemberConstantOperation + 1},
      {"its result copied on", {VM_GPD, 1, 2, 0, VM_CONST, 3, 0, VM_MUL, 1, 3, VM_CP, 4, 1, VM_RET},
       kFusedMemberConstantOperationCopy + 2},
      {"a read into its holder", {VM_GPD, 2, 2, 0, VM_CONST, 3, 0, VM_SUB, 2, 3, VM_RET}, VM_GPD},
      {"the constant into the holder", {VM_GPD, 1, 2, 0, VM_CONST, 2, 0, VM_SUB, 1, 2, VM_RET}, VM_GPD},
      {"the operation on another register", {VM_GPD, 1, 2, 0, VM_CONST, 3, 0, VM_SUB, 4, 3, VM_RET}, VM_GPD},
      {"the constant not the operand", {VM_GPD, 1, 2, 0, VM_CONST, 3, 0, VM_SUB, 1, 4, VM_RET}, VM_GPD},
      {"a remainder", {VM_GPD, 1, 2, 0, VM_CONST, 3, 0, VM_MOD, 1, 3, VM_RET}, kFusedMemberConstantIntegerDivision},
      {"an operation without a fused form", {VM_GPD, 1, 2, 0, VM_CONST, 3, 0, VM_SAR, 1, 3, VM_RET}, VM_GPD},
  };
  for (const Row &row : rows) {
    std::vector<int32_t> run = row.code;
    FuseRunWords(row.code, run);
    EXPECT_EQ(run[0], row.fused) << row.what;
  }
}

// A member read is fused with a store into an element of what it read only where the store's
// key and value are other registers than the one the member read writes.
TEST(MemberElementStoreFusion, TakesOnlyStoresThroughTheReadRegister) {
  struct Row {
    const char *what;
    std::vector<int32_t> code;
    bool fused;
  } rows[] = {
      {"the pair", {VM_GPD, 1, 2, 0, VM_SPIE, 1, 3, 4, VM_RET}, true},
      {"spi and spis store too", {VM_GPD, 1, 2, 0, VM_SPIS, 1, 3, 4, VM_RET}, true},
      {"store into another object", {VM_GPD, 1, 2, 0, VM_SPIE, 5, 3, 4, VM_RET}, false},
      {"the read as the key", {VM_GPD, 1, 2, 0, VM_SPIE, 1, 1, 4, VM_RET}, false},
      {"the read as the value", {VM_GPD, 1, 2, 0, VM_SPIE, 1, 3, 1, VM_RET}, false},
      {"a member store", {VM_GPD, 1, 2, 0, VM_SPDE, 1, 0, 4, VM_RET}, false},
  };
  for (const Row &row : rows) {
    std::vector<int32_t> run = row.code;
    FuseRunWords(row.code, run);
    // The code returns at once: the read register is written over by no one, and read by no one.
    EXPECT_EQ(run[0], row.fused ? int32_t(kFusedMemberElementWriteDead) : row.code[0]) << row.what;
    EXPECT_TRUE(std::equal(run.begin() + 1, run.end(), row.code.begin() + 1)) << row.what;
  }
}

// A member read copied on into a variable goes straight there only where the read's register is
// written over before any read, with nothing on the way that may let go of a value.
TEST(MemberReadCopyFusion, GoesStraightIntoTheVariableOnlyWhereNothingElseMoves) {
  // After gpd %1, %2.*0 and cp %6, %1 (words 0 to 6).
  struct Row {
    const char *what;
    std::vector<int32_t> after;
    bool fused;
  } rows[] = {
      {"written by a constant", {VM_CONST, 1, 0, VM_RET}, true},
      {"past a test and its branch", {VM_CLT, 6, 7, VM_JNF, 8, VM_CONST, 1, 0, VM_RET}, true},
      {"a jump back onto the read", {VM_JMP, -28}, true},
      {"read again", {VM_ADD, 6, 1, VM_RET}, false},
      {"a return, which lets go of the frame", {VM_RET}, false},
      {"another register written first", {VM_CONST, 7, 0, VM_CONST, 1, 0, VM_RET}, false},
      {"an element store first", {VM_SPIE, 6, 7, 8, VM_CONST, 1, 0, VM_RET}, false},
  };
  for (const Row &row : rows) {
    std::vector<int32_t> code = {VM_GPD, 1, 2, 0, VM_CP, 6, 1};
    code.insert(code.end(), row.after.begin(), row.after.end());
    std::vector<int32_t> run = code;
    FuseRunWords(code, run);
    EXPECT_EQ(run[0], row.fused ? int32_t(kFusedMemberReadCopyDead) : VM_GPD) << row.what;
  }
  // The copy must be of the read's register into another, from a holder that is not the read's.
  for (const std::vector<int32_t> &code : {std::vector<int32_t>{VM_GPD, 1, 2, 0, VM_CP, 6, 3, VM_CONST, 1, 0, VM_RET},
                                           std::vector<int32_t>{VM_GPD, 1, 1, 0, VM_CP, 6, 1, VM_CONST, 1, 0, VM_RET},
                                           std::vector<int32_t>{VM_GPD, 1, 2, 0, VM_CP, 1, 1, VM_CONST, 1, 0, VM_RET}}) {
    std::vector<int32_t> run = code;
    FuseRunWords(code, run);
    EXPECT_EQ(run[0], VM_GPD);
  }
}

// An element read copied on into a variable goes straight there only where the read's register
// is written over before any read and before the variable is written or the frame left (the
// variable holds the element past anything else on the way), and the copy writes neither the
// Array's register nor the key's (the read may write over its key's, as items[i % 2] reads into
// the key's temporary).
TEST(ElementReadCopyFusion, GoesStraightIntoTheVariableOnlyWhileTheVariableHoldsTheElement) {
  // After gpi %1, %2.%3 and cp %6, %1 (words 0 to 6).
  struct Row {
    const char *what;
    std::vector<int32_t> after;
    bool fused;
  } rows[] = {
      {"written by a constant", {VM_CONST, 1, 0, VM_RET}, true},
      {"written by a member read of the variable", {VM_GPD, 1, 6, 0, VM_RET}, true},
      {"a jump back onto the read", {VM_JMP, -28}, true},
      {"another register written first", {VM_CONST, 7, 0, VM_CONST, 1, 0, VM_RET}, true},
      {"an element store and a member step first", {VM_SPIE, 6, 7, 8, VM_INCPD, 0, 6, 0, VM_CONST, 1, 0, VM_RET}, true},
      {"read again", {VM_ADD, 6, 1, VM_RET}, false},
      {"a return, which lets go of the frame", {VM_RET}, false},
      {"the variable written first", {VM_CONST, 6, 0, VM_CONST, 1, 0, VM_RET}, false},
      {"the variable stepped first", {VM_INC, 6, VM_CONST, 1, 0, VM_RET}, false},
      {"a call first", {VM_CALL, 0, 7, 0, VM_CONST, 1, 0, VM_RET}, false},
  };
  for (const Row &row : rows) {
    std::vector<int32_t> code = {VM_GPI, 1, 2, 3, VM_CP, 6, 1};
    code.insert(code.end(), row.after.begin(), row.after.end());
    std::vector<int32_t> run = code;
    FuseRunWords(code, run);
    EXPECT_EQ(run[0], row.fused ? int32_t(kFusedElementReadCopyDead) : VM_GPI) << row.what;
  }
  struct Shape {
    const char *what;
    std::vector<int32_t> code;
  } shapes[] = {
      {"a copy of another register", {VM_GPI, 1, 2, 3, VM_CP, 6, 5}},
      {"a copy into the Array's register", {VM_GPI, 1, 2, 3, VM_CP, 2, 1}},
      {"a copy into the key's register", {VM_GPI, 1, 2, 3, VM_CP, 3, 1}},
      {"a copy into the read's own register", {VM_GPI, 1, 2, 3, VM_CP, 1, 1}},
      {"a read over its Array's register", {VM_GPI, 2, 2, 3, VM_CP, 6, 2}},
  };
  for (const Shape &shape : shapes) {
    std::vector<int32_t> code = shape.code;
    code.insert(code.end(), {VM_CONST, code[1], 0, VM_RET});
    std::vector<int32_t> run = code;
    FuseRunWords(code, run);
    EXPECT_EQ(run[0], VM_GPI) << shape.what;
  }
  const std::vector<int32_t> overKey = {VM_GPI, 3, 2, 3, VM_CP, 6, 3, VM_CONST, 3, 0, VM_RET};
  std::vector<int32_t> run = overKey;
  FuseRunWords(overKey, run);
  EXPECT_EQ(run[0], kFusedElementReadCopyDead) << "a read over its key's register";
}

// A member read tested at once against another register (loan.member == member) is compared
// where it stands only where the read's register is written over before any read with nothing
// but tests, jumps and arithmetic on the way, and the test reads the member first.
TEST(MemberCompareFusion, ComparesInPlaceOnlyWhereTheTemporaryIsWrittenFirst) {
  // After gpd %1, %2.*0, ceq %1, %6 and jnf onto the next instruction (words 0 to 8).
  struct Row {
    const char *what;
    std::vector<int32_t> after;
    bool fused;
  } rows[] = {
      {"written by a constant", {VM_CONST, 1, 0, VM_RET}, true},
      {"a step, then the way back onto the read", {VM_INC, 7, VM_JMP, -44}, true},
      {"read again", {VM_ADD, 6, 1, VM_RET}, false},
      {"another register written first", {VM_CONST, 7, 0, VM_CONST, 1, 0, VM_RET}, false},
      {"a return, which lets go of the frame", {VM_RET}, false},
      {"a jump back onto the compare", {VM_JMP, -20}, false},
  };
  for (const Row &row : rows) {
    std::vector<int32_t> code = {VM_GPD, 1, 2, 0, VM_CEQ, 1, 6, VM_JNF, 8};
    code.insert(code.end(), row.after.begin(), row.after.end());
    std::vector<int32_t> run = code;
    FuseRunWords(code, run);
    EXPECT_EQ(run[0], row.fused ? int32_t(kFusedMemberCompareJumpDead) : VM_GPD) << row.what;
  }
  struct Shape {
    const char *what;
    std::vector<int32_t> code;
  } shapes[] = {
      {"the member compared second", {VM_GPD, 1, 2, 0, VM_CEQ, 6, 1, VM_JNF, 8}},
      {"the member compared with itself", {VM_GPD, 1, 2, 0, VM_CEQ, 1, 1, VM_JNF, 8}},
      {"a read over its holder's register", {VM_GPD, 2, 2, 0, VM_CEQ, 2, 6, VM_JNF, 8}},
      {"a compare with no jump", {VM_GPD, 1, 2, 0, VM_CEQ, 1, 6, VM_NF}},
  };
  for (const Shape &shape : shapes) {
    std::vector<int32_t> code = shape.code;
    code.insert(code.end(), {VM_CONST, code[1], 0, VM_RET});
    std::vector<int32_t> run = code;
    FuseRunWords(code, run);
    EXPECT_EQ(run[0], VM_GPD) << shape.what;
  }
}

// A member's Array element read copied on into a variable (var loan = loans[i] in a method)
// goes straight there where the element read's register is written over before any read and
// before the variable is written or the frame left; member reads, member steps and stores on
// the way are allowed, as the variable holds the element past them. Nothing on the way may be
// an instruction the test does not know (a call).
TEST(MemberElementReadCopyFusion, GoesStraightIntoTheVariableWhileTheVariableHoldsTheElement) {
  // After gpd %1, %2.*0, gpi %3, %1.%4 and cp %6, %3 (words 0 to 10).
  struct Row {
    const char *what;
    std::vector<int32_t> after;
    bool fused;
  } rows[] = {
      {"written by a constant", {VM_CONST, 3, 0, VM_RET}, true},
      {"a member of the variable read into another register first", {VM_GPD, 1, 6, 0, VM_CONST, 3, 0, VM_RET}, true},
      {"a member step and a member store first",
       {VM_CONST, 1, 0, VM_INCPD, 0, 6, 0, VM_SPD, 6, 0, 5, VM_CONST, 3, 0, VM_RET}, true},
      {"a store into the Array first", {VM_SPI, 2, 4, 5, VM_CONST, 3, 0, VM_RET}, true},
      {"a jump back onto the read", {VM_JMP, -44}, true},
      {"read again", {VM_ADD, 6, 3, VM_RET}, false},
      {"the variable written first", {VM_CONST, 6, 0, VM_CONST, 3, 0, VM_RET}, false},
      {"the variable stepped first", {VM_INC, 6, VM_CONST, 3, 0, VM_RET}, false},
      {"a member step's result into the variable first", {VM_CONST, 1, 0, VM_INCPD, 6, 7, 0, VM_CONST, 3, 0, VM_RET}, false},
      {"a return, which lets go of the frame", {VM_RET}, false},
      {"a call first", {VM_CONST, 1, 0, VM_CALL, 0, 7, 0, VM_CONST, 3, 0, VM_RET}, false},
      {"the member read's register read", {VM_ADD, 5, 1, VM_CONST, 3, 0, VM_RET}, false},
  };
  for (const Row &row : rows) {
    std::vector<int32_t> code = {VM_GPD, 1, 2, 0, VM_GPI, 3, 1, 4, VM_CP, 6, 3};
    code.insert(code.end(), row.after.begin(), row.after.end());
    std::vector<int32_t> run = code;
    FuseRunWords(code, run);
    EXPECT_EQ(run[0] == kFusedMemberElementReadCopyDead, row.fused) << row.what;
  }
  // The copy into a register the group reads or writes (the member read's, its holder's, the
  // key's, the element read's own), or of another register.
  for (const auto &[x, from] : std::vector<std::pair<int32_t, int32_t>>{{1, 3}, {2, 3}, {4, 3}, {3, 3}, {6, 5}}) {
    const std::vector<int32_t> code = {VM_GPD, 1, 2, 0, VM_GPI, 3, 1, 4, VM_CP, x, from, VM_CONST, 3, 0, VM_CONST, 1, 0, VM_RET};
    std::vector<int32_t> run = code;
    FuseRunWords(code, run);
    EXPECT_NE(run[0], kFusedMemberElementReadCopyDead) << "cp %" << x << ", %" << from;
  }
}

// An element read whose register a member read takes as its holder at once is one step, and
// so is a member read whose Array such a pair reads, where that read's register is a
// temporary; an element read into its own Array's or key's register is not.
TEST(MemberElementFusion, JoinsAMemberReadOfTheElementJustRead) {
  struct Row {
    const char *what;
    std::vector<int32_t> code;
    int32_t first, pair;  // the run words at 0 and at the element read (4 where a member read leads)
  } rows[] = {
      {"into another register", {VM_GPI, 5, 1, 3, VM_GPD, 6, 5, 0, VM_RET}, kFusedElementMemberRead, -1},
      {"into the element's register", {VM_GPI, 5, 1, 3, VM_GPD, 5, 5, 0, VM_RET}, kFusedElementMemberRead, -1},
      {"over the Array's register", {VM_GPI, 1, 1, 3, VM_GPD, 6, 1, 0, VM_RET}, VM_GPI, -1},
      {"over the key's register", {VM_GPI, 3, 1, 3, VM_GPD, 6, 3, 0, VM_RET}, VM_GPI, -1},
      {"of another holder", {VM_GPI, 5, 1, 3, VM_GPD, 6, 7, 0, VM_RET}, VM_GPI, -1},
      {"of a member's Array, its register a temporary",
       {VM_GPD, 1, 2, 0, VM_GPI, 5, 1, 3, VM_GPD, 6, 5, 0, VM_RET}, kFusedMemberElementMemberReadDead,
       kFusedElementMemberRead},
      {"of a member's Array, its register read after",
       {VM_GPD, 1, 2, 0, VM_GPI, 5, 1, 3, VM_GPD, 6, 5, 0, VM_ADD, 6, 1, VM_RET}, kFusedMemberElementRead,
       kFusedElementMemberRead},
  };
  for (const Row &row : rows) {
    std::vector<int32_t> run = row.code;
    FuseRunWords(row.code, run);
    EXPECT_EQ(run[0], row.first) << row.what;
    if (row.pair >= 0) {
      EXPECT_EQ(run[4], row.pair) << row.what;
    }
  }
}

// A member read fused with an element read or store leaves the member's object out of the read
// register only where every path on writes that register over before anything reads it; any
// instruction whose registers the fusion does not know counts as a read.
TEST(MemberElementFusion, LeavesTheRegisterOutOnlyWhereEveryPathWritesItFirst) {
  // After the pair: gpd %1, %2.*0 then gpi %5, %1.%3 (words 0 to 7).
  struct Row {
    const char *what;
    std::vector<int32_t> after;
    bool dead;
  } rows[] = {
      {"a return", {VM_RET}, true},
      {"written by a constant", {VM_CONST, 1, 0, VM_ADD, 1, 5, VM_RET}, true},
      {"written by a member read of another register", {VM_GPD, 1, 6, 0, VM_RET}, true},
      {"read by an operation", {VM_ADD, 1, 5, VM_RET}, false},
      {"copied into itself", {VM_CP, 1, 1, VM_RET}, false},
      {"read by a member read of its own", {VM_GPD, 1, 1, 0, VM_RET}, false},
      {"read by a call", {VM_CALL, 6, 1, 0, VM_RET}, false},
      {"past an instruction not followed", {VM_TYPEOF, 6, VM_CONST, 1, 0, VM_RET}, false},
      {"past a store by name", {VM_SPD, 6, 0, 5, VM_CONST, 1, 0, VM_RET}, false},
      // tt %6, jf to the second branch: const %1 then ret; the second branch as given.
      {"read on the branch taken", {VM_TT, 6, VM_JF, 24, VM_CONST, 1, 0, VM_RET, VM_ADD, 1, 5, VM_RET}, false},
      {"read on the branch not taken", {VM_TT, 6, VM_JF, 24, VM_ADD, 1, 5, VM_RET, VM_CONST, 1, 0, VM_RET}, false},
      {"written on both branches", {VM_TT, 6, VM_JF, 24, VM_CONST, 1, 0, VM_RET, VM_CL, 1, VM_RET}, true},
      {"a jump back onto the pair, which writes it", {VM_INC, 6, VM_JMP, -40}, true},
      {"the end of the code", {VM_CONST, 6, 0}, false},
  };
  for (const Row &row : rows) {
    std::vector<int32_t> code = {VM_GPD, 1, 2, 0, VM_GPI, 5, 1, 3};
    code.insert(code.end(), row.after.begin(), row.after.end());
    std::vector<int32_t> run = code;
    FuseRunWords(code, run);
    EXPECT_EQ(run[0], row.dead ? kFusedMemberElementReadDead : kFusedMemberElementRead) << row.what;
    // The same with a store through the read register.
    code[4] = VM_SPIE, code[5] = 1, code[6] = 3, code[7] = 5;
    run = code;
    FuseRunWords(code, run);
    EXPECT_EQ(run[0], row.dead ? kFusedMemberElementWriteDead : kFusedMemberElementWrite) << row.what;
  }
}

// A member read is fused with the key's copy and + or - (of a constant or of another variable)
// and the element access at that key only where the access goes through the read's register at
// the group's key, the read's register is written over before any read, and a store's value is
// none of the registers the steps write or read.
TEST(MemberKeyElementFusion, TakesOnlyAccessesThroughATemporaryReadAtTheMadeKey) {
  // gpd %1, %2.*0; the key's group into %3 (cp %3, %4, then const %5, *0 and the operation on
  // %5, or the operation on %6); the access; then ret.
  const std::vector<int32_t> withConstant = {VM_GPD, 1, 2, 0, VM_CP, 3, 4, VM_CONST, 5, 0, VM_ADD, 3, 5};
  const std::vector<int32_t> withVariable = {VM_GPD, 1, 2, 0, VM_CP, 3, 4, VM_ADD, 3, 6};
  struct Row {
    const char *what;
    bool variable;  // the group with another variable
    int32_t operation;
    std::vector<int32_t> rest;
    int32_t fused;  // the read's run word
  } rows[] = {
      {"a read at k + 1", false, VM_ADD, {VM_GPI, 7, 1, 3, VM_RET}, kFusedMemberKeyElement},
      {"a read at k - 1", false, VM_SUB, {VM_GPI, 7, 1, 3, VM_RET}, kFusedMemberKeyElement + 1},
      {"a store at k + 1", false, VM_ADD, {VM_SPIE, 1, 3, 7, VM_RET}, kFusedMemberKeyElement + 2},
      {"spi and spis store too", false, VM_SUB, {VM_SPIS, 1, 3, 7, VM_RET}, kFusedMemberKeyElement + 3},
      {"a read at r + c", true, VM_ADD, {VM_GPI, 7, 1, 3, VM_RET}, kFusedMemberKeyElement + 4},
      {"a read at r - c", true, VM_SUB, {VM_GPI, 7, 1, 3, VM_RET}, kFusedMemberKeyElement + 5},
      {"a store at r + c", true, VM_ADD, {VM_SPI, 1, 3, 7, VM_RET}, kFusedMemberKeyElement + 6},
      {"a store at r - c", true, VM_SUB, {VM_SPIE, 1, 3, 7, VM_RET}, kFusedMemberKeyElement + 7},
      {"the read register read after", false, VM_ADD, {VM_GPI, 7, 1, 3, VM_ADD, 7, 1, VM_RET}, VM_GPD},
      {"a store the read register outlives", true, VM_ADD, {VM_SPIE, 1, 3, 7, VM_CALL, 0, 1, 0, VM_RET}, VM_GPD},
      {"the key's value stored", false, VM_ADD, {VM_SPIE, 1, 3, 3, VM_RET}, VM_GPD},
      {"the constant stored", false, VM_ADD, {VM_SPIE, 1, 3, 5, VM_RET}, VM_GPD},
      {"the other variable stored", true, VM_ADD, {VM_SPIE, 1, 3, 6, VM_RET}, VM_GPD},
      {"the Array stored", false, VM_ADD, {VM_SPIE, 1, 3, 1, VM_RET}, VM_GPD},
      {"an access of another object", false, VM_ADD, {VM_GPI, 7, 8, 3, VM_RET}, VM_GPD},
      {"an access at another key", true, VM_ADD, {VM_GPI, 7, 1, 4, VM_RET}, VM_GPD},
      {"a product as the key", false, VM_MUL, {VM_GPI, 7, 1, 3, VM_RET}, VM_GPD},
      {"a product of variables as the key", true, VM_MUL, {VM_GPI, 7, 1, 3, VM_RET}, VM_GPD},
      {"a member read at the key", false, VM_ADD, {VM_GPIS, 7, 1, 3, VM_RET}, VM_GPD},
  };
  for (const Row &row : rows) {
    std::vector<int32_t> code = row.variable ? withVariable : withConstant;
    code[row.variable ? 7 : 10] = row.operation;
    code.insert(code.end(), row.rest.begin(), row.rest.end());
    std::vector<int32_t> run = code;
    FuseRunWords(code, run);
    EXPECT_EQ(run[0], row.fused) << row.what;
  }
  // The group's registers kept apart from the read's: the read as the copy's source, as the
  // key, as the constant's register or as the other variable.
  for (const std::vector<int32_t> &code :
       {std::vector<int32_t>{VM_GPD, 1, 2, 0, VM_CP, 3, 1, VM_CONST, 5, 0, VM_ADD, 3, 5, VM_GPI, 7, 1, 3, VM_RET},
        std::vector<int32_t>{VM_GPD, 3, 2, 0, VM_CP, 3, 4, VM_CONST, 5, 0, VM_ADD, 3, 5, VM_GPI, 7, 3, 3, VM_RET},
        std::vector<int32_t>{VM_GPD, 5, 2, 0, VM_CP, 3, 4, VM_CONST, 5, 0, VM_ADD, 3, 5, VM_GPI, 7, 5, 3, VM_RET},
        std::vector<int32_t>{VM_GPD, 6, 2, 0, VM_CP, 3, 4, VM_ADD, 3, 6, VM_GPI, 7, 6, 3, VM_RET}}) {
    std::vector<int32_t> run = code;
    FuseRunWords(code, run);
    EXPECT_EQ(run[0], VM_GPD);
  }
}

// An element at a key made from a variable, of a member's Array (a[k + 1], items[k - 1]), read
// and written by the fused step gives what the same access gives with its key made first: every
// kind of key, keys past either end and past the 64-bit ends, other holders than an Array, and
// the member given another object, deleted or joined by others while the loop runs.
TEST_F(FusedElementGroups, MemberElementsAtAMadeKeyGiveTheAccessWithItsKeyMadeFirst) {
  // Each body uses KEY for the key the step makes and AT for the access, run for four values of
  // k = a + i * b; a program's log is s. The plain form makes the key into a variable first.
  const char *bodies[] = {
      "s += AT(data, k + 1) + ',';",
      "s += AT(data, k - 1) + ',';",
      "s += (AT(data, k + 1) > AT(data, k - 1)) + ',';",
      "AT(data, k + 1) = i * 10; s = data.count + ':' + data[0] + ',' + data[1] + ',' + data[4];",
      "AT(data, k - 1) = 'w' + i; s += data[3] + ',';",
      // The member given another Array, then something other than an Array, then deleted.
      "if (i == 2) data = [7, 8, 9, 10, 11, 12]; s += AT(data, k + 1) + ',';",
      "if (i == 2) data = %[1 => 'one', 2 => 'two', 3 => 'three']; s += AT(data, k + 1) + ',';",
      "if (i == 1) data = 'text'; s += AT(data, k + 1) + ',';",
      "if (i == 2) data = 5; s += AT(data, k + 1) + ',';",
      "if (i == 2) delete global.data; s += AT(data, k + 1) + ',';",
      "if (i == 2) data = [7, 8, 9, 10, 11, 12]; AT(data, k + 1) = i; s = data.count + ':' + data[3];",
      // More top-level variables, so that the global object's table grows and moves.
      "if (i == 1) for (var j = 0; j < 20; j++) global['g' + j] = j; s += AT(data, k + 1) + ',';",
      // Keys made from two variables.
      "s += AT(data, k + i) + ',';",
      "AT(data, i - k) = b; s = data.count + ':' + data[0] + ',' + data[1] + ',' + data[5];",
      "if (i == 2) data = %[3 => 'three']; s += AT(data, k + i) + ',';",
  };
  // Methods of an instance reading their own Array member, its layout changed on the way.
  const char *methodBodies[] = {
      "s += AT(items, k + 1) + ',';",
      "AT(items, k - 1) = i; s += items[0] + ',';",
      "if (i == 2) items = [5, 6, 7, 8, 9, 10]; s += AT(items, k + 1) + ',';",
      "if (i == 1) { this.extra1 = 1; this.extra2 = 2; this.extra3 = 3; } s += AT(items, k + 1) + ',';",
      "if (i == 2) delete this.items; s += AT(items, k + 1) + ',';",
      "if (i == 2) items = 'text'; s += AT(items, k - i) + ',';",
  };
  auto I = tRXSVariant::FromInteger;
  auto R = tRXSVariant::FromReal;
  const int64_t max = std::numeric_limits<int64_t>::max();
  const std::pair<tRXSVariant, tRXSVariant> keys[] = {
      {I(1), I(1)},   {I(0), I(1)},      {I(-6), I(1)},   {I(3), I(1)},        {I(-9), I(2)},
      {R(0.5), I(1)}, {R(1.0), R(0.75)}, {I(max), I(1)},  {I(max - 1), I(-1)}, {I(-max - 1), I(1)},
      {I(4294967297), I(1)}, {tRXSVariant::FromText(u"1"), I(0)}, {tRXSVariant(), I(0)},
  };
  auto fill = [](std::string text, const std::string &body, bool fused) {
    std::string out;
    // AT(holder, key): the access itself, or a key made first in the plain form.
    for (size_t at = 0; at < body.size();) {
      const size_t m = body.find("AT(", at);
      if (m == std::string::npos) {
        out += body.substr(at);
        break;
      }
      const size_t comma = body.find(", ", m), close = body.find(')', comma);
      const std::string holder = body.substr(m + 3, comma - m - 3), key = body.substr(comma + 2, close - comma - 2);
      out += body.substr(at, m - at) + (fused ? holder + "[" + key + "]" : holder + "[(made = " + key + ")]");
      at = close + 1;
    }
    const size_t b = text.find("BODY");
    return text.replace(b, 4, out);
  };
  auto run = [&](const tRXSVariant &f, const tRXSVariant &a, const tRXSVariant &b) {
    Outcome o = Call(f, a, b);
    return o;
  };
  // The function whose loop holds the access: f itself, or the method g f keeps in `loop`.
  auto looping = [&](const tRXSVariant &f, bool inMethod) {
    if (!inMethod) return f;
    tRXSVariant g;
    engine_->GetGlobal()->PropGet(0, u"loop", nullptr, &g, engine_->GetGlobal());
    return g;
  };
  // Each form runs every key before the next is defined: the second takes over the names.
  auto check = [&](const std::string &program, const std::string &body, bool inMethod) {
    std::vector<Outcome> fusedOutcomes;
    const tRXSVariant fused = Define(fill(program, body, true));
    for (const auto &[a, b] : keys) fusedOutcomes.push_back(run(fused, a, b));
    const tRXSVariant fusedLoop = looping(fused, inMethod);
    bool seen = false;
    for (int32_t op = kFusedMemberKeyElement; op < kFusedMemberKeyElementEnd; ++op) seen |= RunsFused(fusedLoop, op);
    EXPECT_TRUE(seen) << body << " runs no fused access";
    const tRXSVariant plain = Define(fill(program, body, false));
    for (size_t i = 0; i < std::size(keys); ++i) {
      SCOPED_TRACE(body + " from " + Describe(keys[i].first) + " by " + Describe(keys[i].second));
      ExpectSame(fusedOutcomes[i], run(plain, keys[i].first, keys[i].second));
    }
  };
  const std::string top =
      "var data, made; function f(a, b) { data = [10, 20, 30, 40, 50, 60]; var s = '';"
      " for (var i = 0; i < 4; i++) { var k = a + i * b; BODY } return s; }";
  for (const char *body : bodies) check(top, body, false);
  const std::string method =
      "var made, loop; class H { var items = [1, 2, 3, 4, 5, 6]; function g(a, b) { var s = '';"
      " for (var i = 0; i < 4; i++) { var k = a + i * b; BODY } return s; } }"
      " function f(a, b) { var h = new H(); loop = h.g; return h.g(a, b); }";
  for (const char *body : methodBodies) check(method, body, true);
}
