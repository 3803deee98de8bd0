// Constants of a kind the program wrote (a cast, a const variable of the kind) fold to what the
// same operator gives the same values held in variables of that kind: a narrow sum wraps, a
// product of two ints of 65536 is 0. A literal's own kind only holds its number, so a fold of
// literals past that kind keeps the number (200 + 100 is 300).
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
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

  int64_t Max() const {
    if (bits == 64) return INT64_MAX;
    return isSigned ? (int64_t{1} << (bits - 1)) - 1 : (int64_t{1} << bits) - 1;
  }
  int64_t Min() const { return isSigned && bits < 64 ? -(int64_t{1} << (bits - 1)) : 0; }
};

const Kind kKinds[] = {
    {"byte", 8, true},    {"uint8", 8, false}, {"short", 16, true}, {"uint16", 16, false},
    {"int", 32, true},    {"uint", 32, false}, {"long", 64, true},  {"ulong", 64, false},
};

// Sorvath has no ">>>": ">>" of an unsigned kind is the shift that fills with zeros.
const char *const kBinary[] = {"+", "-", "*", "/", "%", "<<", ">>", "&", "|", "^",
                               "==", "!=", "<", "<=", ">", ">="};

bool IsComparison(const std::string &op) {
  return op == "==" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=";
}

// Operands that carry out of the kind, change its sign, or stay inside it.
std::vector<std::pair<int64_t, int64_t>> OperandsOf(const Kind &kind) {
  std::vector<std::pair<int64_t, int64_t>> operands = {
      {kind.Max(), 1}, {3, 5}, {kind.Max(), kind.Max()}, {1, kind.bits - 1}, {100, 7}};
  if (kind.isSigned && kind.bits < 64) operands.push_back({kind.Min(), -1});
  if (kind.isSigned) operands.push_back({-7, 2});
  return operands;
}

std::string N(int64_t v) { return std::to_string(v); }

// One block of the program: the operands as constants and as variables, then one line of
// "label: form | form ..." whose forms must all print the same.
struct Program {
  std::string body;
  size_t lines = 0;
  void Line(const std::string &label, const std::string &declarations, const std::vector<std::string> &forms) {
    body += "{ " + declarations + " Console.print(\"" + label + ": \"";
    for (size_t i = 0; i < forms.size(); ++i) body += std::string(i > 0 ? " + \" | \"" : "") + " + (" + forms[i] + ")";
    body += " + \"\\n\"); }\n";
    ++lines;
  }
};

TEST(SorvathWrittenKindFolds, FoldsOfWrittenKindsGiveWhatVariablesOfThoseKindsGive) {
  Program program;
  for (const Kind &kind : kKinds) {
    const std::string k = kind.name;
    for (const auto &[a, b] : OperandsOf(kind)) {
      const std::string ca = "(" + k + ")" + N(a);
      const std::string cb = "(" + k + ")" + N(b);
      const std::string declarations = "const " + k + " ka = " + N(a) + "; const " + k + " kb = " + N(b) + "; " + k +
                                       " va = " + N(a) + "; " + k + " vb = " + N(b) + ";";
      for (const std::string op : kBinary) {
        if ((op == "/" || op == "%") && b == 0) continue;
        const std::string label = k + " " + N(a) + " " + op + " " + N(b);
        // Folded from casts, from const variables, and computed.
        program.Line(label, declarations, {ca + " " + op + " " + cb, "ka " + op + " kb", "va " + op + " vb"});
        // A literal keeps its word where it meets the kind, the negative one too.
        for (const int64_t literal : {b < 0 ? -b : b, b < 0 ? b : -b}) {
          program.Line(label + " beside the literal " + N(literal), declarations,
                       {ca + " " + op + " " + N(literal), "va " + op + " " + N(literal)});
        }
        // The result where a word past its kind would show: as a real, compared, shifted.
        if (!IsComparison(op)) {
          program.Line(label + " consumed", declarations,
                       {"(double)(" + ca + " " + op + " " + cb + ") + \" \" + ((" + ca + " " + op + " " + cb +
                            ") < 1) + \" \" + ((" + ca + " " + op + " " + cb + ") >> 1)",
                        "(double)(va " + op + " vb) + \" \" + ((va " + op + " vb) < 1) + \" \" + ((va " + op +
                            " vb) >> 1)"});
        }
      }
    }
    // Unary operators, of the kind's edges.
    for (const int64_t a : {int64_t{1}, kind.Max(), kind.Min(), int64_t{0}}) {
      const std::string declarations = "const " + k + " ka = " + N(a) + "; " + k + " va = " + N(a) + ";";
      for (const std::string op : {"-", "~", "+", "!"}) {
        program.Line("unary " + op + " " + k + " " + N(a), declarations,
                     {op + "(" + k + ")" + N(a), op + "ka", op + "va"});
      }
    }
    // Casts to every other kind and to the reals.
    for (const int64_t a : {kind.Max(), kind.Min(), int64_t{kind.isSigned ? -1 : 1}, int64_t{300}}) {
      if (a > kind.Max()) continue;
      const std::string declarations = "const " + k + " ka = " + N(a) + "; " + k + " va = " + N(a) + ";";
      for (const char *target : {"byte", "uint8", "short", "uint16", "int", "uint", "long", "ulong", "float",
                                 "double"}) {
        const std::string t = std::string("(") + target + ")";
        program.Line("cast " + k + " " + N(a) + " to " + target, declarations,
                     {t + "(" + k + ")" + N(a), t + "ka", t + "va"});
      }
    }
  }
  // Reals to every integer kind.
  for (const char *real : {"3.75", "-3.75", "300.5", "-129.5", "70000.25", "3000000000.5", "1.0e20"}) {
    for (const char *source : {"float", "double"}) {
      const std::string declarations = std::string(source) + " va = " + real + ";";
      for (const Kind &kind : kKinds) {
        const std::string t = std::string("(") + kind.name + ")";
        program.Line(std::string("cast ") + source + " " + real + " to " + kind.name, declarations,
                     {t + "(" + source + ")" + real, t + "va"});
      }
    }
  }

  for (const std::string &text : InAFunctionAndAtTheTopLevel("", program.body)) {
    const auto ran = RunScript(text);
    ASSERT_EQ(ran.exitCode, 0) << ran.AllErrors();
    std::istringstream lines(ran.out);
    std::string line;
    size_t printed = 0;
    while (std::getline(lines, line)) {
      ++printed;
      const size_t colon = line.find(": ");
      ASSERT_NE(colon, std::string::npos) << line;
      const std::string values = line.substr(colon + 2);
      const size_t bar = values.find(" | ");
      ASSERT_NE(bar, std::string::npos) << line;
      const std::string first = values.substr(0, bar);
      for (size_t at = bar; at != std::string::npos;) {
        const size_t next = values.find(" | ", at + 3);
        EXPECT_EQ(values.substr(at + 3, next == std::string::npos ? std::string::npos : next - at - 3), first) << line;
        at = next;
      }
    }
    EXPECT_EQ(printed, program.lines);
  }
}

// The values authors meet: a narrow sum, an int product, an unsigned difference; beside them
// the literal rule, where two literals fold to their number past the literal's kind.
TEST(SorvathWrittenKindFolds, WrittenKindsWrapAndLiteralsKeepTheirNumber) {
  struct Row {
    const char *declarations;
    const char *expression;
    const char *printed;
  } rows[] = {
      {"", "(byte)100 + (byte)100", "-56"},
      {"", "(int)65536 * (int)65536", "0"},
      {"", "(uint)3 - (uint)5", "4294967294"},
      {"", "-(uint8)7", "249"},
      {"", "~(uint16)0", "65535"},
      {"", "(uint8)200 + 100", "44"},
      {"", "((uint8)200 + (uint8)1) + 100", "45"},
      {"", "(double)((byte)100 + (byte)100)", "-56."},
      {"", "(byte)-1 < (uint16)1", "0"},
      {"", "(true ? (uint8)200 : (uint16)1) + 65535", "199"},
      {"const uint8 c = 200;", "(true ? c : (uint16)1) + 65535", "199"},
      {"const byte c = 100;", "-(c + c)", "56"},
      // The literal rule.
      {"", "200 + 100", "300"},
      {"", "3 - 5", "-2"},
      {"", "-5", "-5"},
      {"", "~0", "-1"},
      {"", "65536 * 65536", "4294967296"},
  };
  for (const Row &row : rows) {
    const std::string body = std::string(row.declarations) + " Console.print(\"\" + (" + row.expression + "));";
    for (const std::string &program : InAFunctionAndAtTheTopLevel("", body)) {
      const auto ran = RunScript(program);
      EXPECT_EQ(ran.exitCode, 0) << program << ran.AllErrors();
      EXPECT_EQ(ran.out, row.printed) << program;
    }
  }
}

// Named constants of a scope are of their declared kind too: a const global, a class's static
// const member and an enumerator of a byte enumeration.
TEST(SorvathWrittenKindFolds, NamedConstantsOfScopesFoldInTheirKind) {
  const auto ran = RunScript(
      "const byte G = 100;\n"
      "class K { public static const byte S = 100; }\n"
      "enum E<byte> { A = 100 }\n"
      "byte v = 100;\n"
      "Console.print(\"\" + (G + G) + \" \" + (K.S + K.S) + \" \" + (E.A + E.A) + \" \" + -(G + G) + \" \" + (v + v));\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "-56 -56 -56 56 -56");
}

}  // namespace
