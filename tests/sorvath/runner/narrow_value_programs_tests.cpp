// Values of the narrow integer kinds (byte to uint) computed at run time hold what their kind
// holds wherever they go: stored, converted to a real, shifted, compared, joined to a text,
// passed to a wider parameter and returned. Each expected value is the kind's own arithmetic:
// the exact result wrapped to the kind's width.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::InAFunctionAndAtTheTopLevel;
using SorvathTest::RunScript;

struct Kind {
  const char *name;
  int bits;
  bool isSigned;

  int64_t Wrap(int64_t v) const {
    const uint64_t mask = (uint64_t{1} << bits) - 1;
    uint64_t word = static_cast<uint64_t>(v) & mask;
    if (isSigned && (word >> (bits - 1)) != 0) word |= ~mask;
    return static_cast<int64_t>(word);
  }
  int64_t Min() const { return isSigned ? -(int64_t{1} << (bits - 1)) : 0; }
  int64_t Max() const { return isSigned ? (int64_t{1} << (bits - 1)) - 1 : (int64_t{1} << bits) - 1; }
};

const Kind kKinds[] = {
    {"byte", 8, true},   {"uint8", 8, false}, {"short", 16, true},
    {"uint16", 16, false}, {"int", 32, true},  {"uint", 32, false},
};

struct Operation {
  const char *text;
  const char *name;  // of the function that returns it
  int64_t (*exact)(int64_t, int64_t);
};

const Operation kOperations[] = {
    {"+", "add", [](int64_t a, int64_t b) { return a + b; }},
    {"-", "sub", [](int64_t a, int64_t b) { return a - b; }},
    {"*", "mul", [](int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b)); }},
    {"<<", "shl", [](int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) << b); }},
    {">>", "shr", [](int64_t a, int64_t b) { return a >> b; }},
    {"/", "div", [](int64_t a, int64_t b) { return a / b; }},
    {"%", "mod", [](int64_t a, int64_t b) { return a % b; }},
};

const Operation &OperationOf(const std::string &text) {
  for (const Operation &op : kOperations) {
    if (text == op.text) return op;
  }
  return kOperations[0];
}

// What one value prints as through each consumer the programs write.
std::string Consumers(int64_t v) {
  const std::string n = std::to_string(v);
  return n + " " + n + ". " + std::to_string(v >> 3) + " " + (v < 1 ? "1" : "0") + " " + n + " " + n;
}

TEST(SorvathNarrowValues, ArithmeticResultsHoldTheirKindsValueInEveryConsumer) {
  for (const Kind &kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const std::string k = kind.name;
    struct Case {
      int64_t a;
      const char *op;
      int64_t b;
    };
    std::vector<Case> cases = {
        {kind.Max(), "+", 1}, {kind.Min(), "-", 1}, {3, "-", 5}, {kind.Max(), "*", 3},
        {3, "<<", kind.bits - 1}, {kind.Max(), ">>", 2}, {kind.Max(), "/", 2}, {kind.Max(), "%", 7},
    };
    if (kind.isSigned) {
      cases.push_back({kind.Min(), "/", -1});
      cases.push_back({kind.Min(), ">>", 3});
      cases.push_back({kind.Min() + 1, "%", 4});
    }
    std::string declarations = "long wide(long x) { return x; }\n";
    for (const Operation &op : kOperations) {
      declarations += k + " " + op.name + "(" + k + " x, " + k + " y) { return x " + op.text + " y; }\n";
    }
    std::string body;
    std::string expected;
    for (const Case &c : cases) {
      const Operation &op = OperationOf(c.op);
      const std::string e = "(a " + std::string(c.op) + " b)";
      body += "{ " + k + " a = " + std::to_string(c.a) + "; " + k + " b = " + std::to_string(c.b) + "; " + k +
              " c = " + e + "; double d = " + e + "; Console.print(\"\" + c + \" \" + d + \" \" + (" + e +
              " >> 3) + \" \" + (" + e + " < 1) + \" \" + " + e + " + \" \" + wide" + e + " + \" \" + " + op.name +
              "(a, b) + \"\\n\"); }\n";
      const int64_t v = kind.Wrap(op.exact(c.a, c.b));
      expected += Consumers(v) + " " + std::to_string(v) + "\n";
    }
    for (const std::string &program : InAFunctionAndAtTheTopLevel(declarations, body)) {
      const auto ran = RunScript(program);
      EXPECT_EQ(ran.exitCode, 0) << program << ran.AllErrors();
      EXPECT_EQ(ran.out, expected) << program;
    }
  }
}

// A negation and a complement keep the operand's kind, and hold its value.
TEST(SorvathNarrowValues, NegationAndComplementHoldTheirKindsValue) {
  for (const Kind &kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const std::string k = kind.name;
    std::string body;
    std::string expected;
    for (const int64_t a : {int64_t{1}, kind.Min(), kind.Max()}) {
      body += "{ " + k + " a = " + std::to_string(a) + "; double d = -a; Console.print(\"\" + -a + \" \" + d + \" \" + ~a + \" \" + (-a < 1) + \"\\n\"); }\n";
      const int64_t negated = kind.Wrap(-a);
      const int64_t complement = kind.Wrap(~a);
      expected += std::to_string(negated) + " " + std::to_string(negated) + ". " + std::to_string(complement) + " " +
                  (negated < 1 ? "1" : "0") + "\n";
    }
    for (const std::string &program : InAFunctionAndAtTheTopLevel("", body)) {
      const auto ran = RunScript(program);
      EXPECT_EQ(ran.exitCode, 0) << program << ran.AllErrors();
      EXPECT_EQ(ran.out, expected) << program;
    }
  }
}

// A signed value met in a narrow unsigned kind (byte with uint16, short with uint) is that
// kind's value before the operator: the unsigned kind's division, shift and comparison see it.
TEST(SorvathNarrowValues, ASignedOperandMetInAnUnsignedKindIsThatKindsValue) {
  const std::string body =
      "{ byte s = -1; uint16 u = 1; uint16 two = 2; short t = -1; uint one = 1; uint seven = 7;\n"
      "  Console.print(\"\" + (s < u) + \" \" + (s / two) + \" \" + ((s | u) >> 1) + \" \" + (t > one) + \" \" +"
      " (t / seven) + \" \" + (t % seven) + \" \" + (s + u) + \"\\n\"); }\n";
  for (const std::string &program : InAFunctionAndAtTheTopLevel("", body)) {
    const auto ran = RunScript(program);
    EXPECT_EQ(ran.exitCode, 0) << program << ran.AllErrors();
    EXPECT_EQ(ran.out, "0 32767 32767 1 613566756 3 0\n") << program;
  }
}

// The branches of "c ? a : b" meet in their common kind as an operator's operands do: a signed
// branch met in a narrow unsigned kind is that kind's value, whichever branch is taken.
TEST(SorvathNarrowValues, ConditionalBranchesMeetInTheirKindsValue) {
  const std::string body =
      "{ boolean yes = true; boolean no = false; byte s = -1; uint16 u = 1; short h = -2; uint w = 3;\n"
      "  Console.print(\"\" + (yes ? s : u) + \" \" + (no ? u : s) + \" \" + (double)(yes ? s : u) + \" \" +"
      " (yes ? h : w) + \" \" + ((yes ? s : u) >> 1) + \" \" + (true ? s : u) + \"\\n\"); }\n";
  for (const std::string &program : InAFunctionAndAtTheTopLevel("", body)) {
    const auto ran = RunScript(program);
    EXPECT_EQ(ran.exitCode, 0) << program << ran.AllErrors();
    EXPECT_EQ(ran.out, "65535 65535 65535. 4294967294 32767 65535\n") << program;
  }
}

// A sum stepped in a loop of a function (the code the machine fuses and runs in its register
// form) and a compound assignment read back: the kind's values, as the first pass gives them.
TEST(SorvathNarrowValues, LoopsAndCompoundAssignmentsKeepTheKindsValues) {
  const auto ran = RunScript(
      "double total() { uint step = 5; uint at = 3; double sum = 0;\n"
      "  for (int i = 0; i < 4; i++) { sum += at - step; at++; } return sum; }\n"
      "int spread() { int x = 2147483647; int y = 0; for (int i = 0; i < 3; i++) { y = (x + i) >> 16; } return y; }\n"
      "uint8 wrapped() { uint8 w = 250; w += 10; return w; }\n"
      "Console.print(\"\" + total() + \" \" + spread() + \" \" + wrapped() + \" \" + (double)wrapped());\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // 4294967294 + 4294967295 + 0 + 1
  EXPECT_EQ(ran.out, "8589934590. -32768 4 4.");
}

// Division, remainder and both shifts of every width give one value however the program
// reaches them: folded from constants, computed, in a function, stepped in a loop of a function
// (the form the machine fuses) and as a compound assignment. 64-bit kinds divide and compare
// signed in both tables; only ">>" of a ulong fills with zeros.
TEST(SorvathNarrowValues, DivisionRemainderAndShiftsOfEveryWidthAgreeInEveryForm) {
  struct Width {
    const char *name;
    int bits;
    bool isSigned;
    int64_t Wrap(int64_t v) const {
      return bits == 64 ? v : Kind{name, bits, isSigned}.Wrap(v);
    }
  };
  const Width widths[] = {
      {"byte", 8, true}, {"uint8", 8, false}, {"short", 16, true}, {"uint16", 16, false},
      {"int", 32, true}, {"uint", 32, false}, {"long", 64, true},  {"ulong", 64, false},
  };
  struct Row {
    const char *op;
    const char *name;
    int64_t (*exact)(int64_t, int64_t, bool isSigned);
  } ops[] = {
      {"/", "div", [](int64_t a, int64_t b, bool) { return a / b; }},
      {"%", "mod", [](int64_t a, int64_t b, bool) { return a % b; }},
      {">>", "shr", [](int64_t a, int64_t b, bool isSigned) {
         return isSigned ? a >> b : static_cast<int64_t>(static_cast<uint64_t>(a) >> b);
       }},
      {"<<", "shl", [](int64_t a, int64_t b, bool) { return static_cast<int64_t>(static_cast<uint64_t>(a) << b); }},
  };
  for (const Width &width : widths) {
    SCOPED_TRACE(width.name);
    const std::string k = width.name;
    // A large value of the width, a small one, and for the signed widths a negative one (for
    // ulong the top bit set: a negative word).
    const int64_t large = width.bits == 64 ? INT64_MAX - 6 : (int64_t{1} << (width.bits - 1)) - 7;
    std::vector<std::pair<int64_t, int64_t>> operands = {{large, 5}, {7, 3}, {large, 1}};
    if (width.isSigned || width.bits == 64) operands.push_back({-large, 3});
    std::string declarations;
    for (const Row &op : ops) {
      declarations += k + " " + op.name + "(" + k + " x, " + k + " y) { return x " + op.op + " y; }\n";
      declarations += k + " " + op.name + "Loop(" + k + " x, " + k + " y) { " + k + " r = 0;"
                      " for (int i = 0; i < 3; i++) r = x " + op.op + " y; return r; }\n";
    }
    std::string body;
    std::string expected;
    for (const auto &[a, b] : operands) {
      for (const Row &op : ops) {
        const std::string e = std::string(" ") + op.op + " ";
        body += "{ const " + k + " ca = " + std::to_string(a) + "; const " + k + " cb = " + std::to_string(b) + "; " +
                k + " a = ca; " + k + " b = cb; " + k + " c = a; c " + op.op + "= b; " + k + " folded = ca" + e +
                "cb; " + k + " run = a" + e + "b;"
                " Console.print(\"\" + folded + \" \" + run + \" \" + " + op.name + "(a, b) + \" \" + " + op.name +
                "Loop(a, b) + \" \" + c + \"\\n\"); }\n";
        const std::string v = std::to_string(width.Wrap(op.exact(a, b, width.isSigned)));
        expected += v + " " + v + " " + v + " " + v + " " + v + "\n";
      }
    }
    for (const std::string &program : InAFunctionAndAtTheTopLevel(declarations, body)) {
      const auto ran = RunScript(program);
      EXPECT_EQ(ran.exitCode, 0) << program << ran.AllErrors();
      EXPECT_EQ(ran.out, expected) << program;
    }
  }
}

}  // namespace
