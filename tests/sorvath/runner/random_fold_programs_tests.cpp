// Random expressions over constants of every number kind, booleans and texts, written with
// literals (folded by the compiler) and inside a function from typed parameters holding the
// same values (computed when the program runs): both print the same text, or the same fault.
// A batch that does not compile is run one expression at a time. A fold that raises is a
// compile error, where the run raises the same fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sorvath/stdlib/script_run.h"
#include "tests/support/random_expressions.h"

namespace {

using randomexpr::Expression;

enum Type { kBoolean, kByte, kUint8, kShort, kUint16, kInt, kUint, kLong, kUlong, kFloat, kDouble, kString };
const char *const kTypeNames[] = {"boolean", "byte", "uint8",  "short", "uint16", "int",
                                  "uint",    "long", "ulong",  "float", "double", "String"};

bool IsInteger(int t) { return t >= kByte && t <= kUlong; }
bool IsNumber(int t) { return t >= kByte && t <= kDouble; }

std::vector<randomexpr::Leaf> Leaves() {
  const std::vector<std::pair<std::vector<const char *>, Type>> kinds = {
      {{"true", "false"}, kBoolean},
      {{"(byte)-128", "(byte)127", "(byte)-1", "(byte)100"}, kByte},
      {{"(uint8)200", "(uint8)255", "(uint8)1"}, kUint8},
      {{"(short)-32768", "(short)1000", "(short)32767"}, kShort},
      {{"(uint16)65535", "(uint16)40000"}, kUint16},
      // Integers that carry a written kind become parameters of it.
      {{"(uint8)0", "(uint8)1", "(uint8)33", "(uint8)63", "(uint8)64"}, kUint8},
      {{"(uint16)256", "(uint16)1"}, kUint16},
      {{"(short)-129", "(short)7"}, kShort},
      {{"(int)0", "(int)1", "(int)2", "(int)31", "(int)32", "(int)33", "(int)63", "(int)64", "(int)65", "(int)-7",
        "(int)-2147483648", "(int)2147483647", "(int)-1"},
       kInt},
      {{"(uint)4294967295", "(uint)3000000000", "(uint)7"}, kUint},
      {{"(long)2147483648", "(long)4294967296", "(long)9223372036854775807", "(long)-9223372036854775808",
        "(long)-3"},
       kLong},
      {{"(ulong)-1", "(ulong)9223372036854775807", "(ulong)5"}, kUlong},
      {{"1.5F", "0.1F", "-2.5F", "16777217.0F"}, kFloat},
      {{"0.5", "1.5", "-2.5", "0.1", "1.0e20", "-1.0e300", "9.3e18", "-0.0", "4294967296.5", "(0.0 / 0.0)",
        "(1.0 / 0.0)", "(-1.0 / 0.0)"},
       kDouble},
      {{"\"\"", "\"ab\"", "\"7\""}, kString},
  };
  std::vector<randomexpr::Leaf> leaves;
  for (const auto &[literals, type] : kinds)
    for (const char *literal : literals) leaves.push_back({literal, type});
  // A plain integer literal is a number that takes the kind its use needs (-(33) folds to the
  // byte -33; -7 keeps its word where it meets a uint), which no typed parameter can stand for:
  // it stays a literal in the computed form, where it meets run-time operands.
  const std::vector<std::pair<std::vector<const char *>, Type>> plain = {
      {{"0", "1", "2", "3", "7", "31", "32", "33", "63", "64", "65", "255"}, kUint8},
      {{"-1", "-7", "-65", "-128"}, kByte},
      {{"256", "65535"}, kUint16},
      {{"-129", "-32768"}, kShort},
      {{"65536", "2147483647", "4294967295"}, kUint},
      {{"-2147483648"}, kInt},
      {{"4294967296", "-4294967296", "9223372036854775807"}, kLong},
  };
  for (const auto &[literals, type] : plain)
    for (const char *literal : literals) leaves.push_back({literal, type, true});
  return leaves;
}

std::vector<randomexpr::Operator> Operators() {
  std::vector<randomexpr::Operator> ops;
  for (const char *u : {"(-($1))", "(~$1)", "(!$1)"}) ops.push_back({u, 1});
  for (int t = kByte; t <= kDouble; ++t) ops.push_back({std::string("((") + kTypeNames[t] + ")$1)", 1});
  for (const char *b : {"+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>", "==", "!=", "<", ">", "<=", ">=", "&&",
                        "||", "+", "*", "/", "%"})
    ops.push_back({std::string("($1 ") + b + " $2)", 2});
  return ops;
}

// What the operator makes of operands of these types, or -1 for the forms not written. The
// result types are only as fine as the choice of the next operator needs.
int ResultType(const randomexpr::Operator &op, int a, int b) {
  const std::string &p = op.pattern;
  if (op.arity == 1) {
    if (p == "(-($1))") return IsNumber(a) ? a : -1;
    if (p == "(~$1)") return IsInteger(a) ? a : -1;
    if (p == "(!$1)") return a == kBoolean ? kBoolean : -1;
    for (int t = kByte; t <= kDouble; ++t)
      if (p == std::string("((") + kTypeNames[t] + ")$1)") return IsNumber(a) ? t : -1;
    return -1;
  }
  const std::string o = p.substr(4, p.size() - 8);
  if (o == "+" && (a == kString || b == kString)) return a != kBoolean && b != kBoolean ? kString : -1;
  if (o == "&&" || o == "||") return a == kBoolean && b == kBoolean ? kBoolean : -1;
  if (o == "==" || o == "!=")
    return (IsNumber(a) && IsNumber(b)) || (a == b && (a == kBoolean || a == kString)) ? kBoolean : -1;
  if (o == "<" || o == ">" || o == "<=" || o == ">=") return IsNumber(a) && IsNumber(b) ? kBoolean : -1;
  if (o == "&" || o == "|" || o == "^" || o == "<<" || o == ">>") return IsInteger(a) && IsInteger(b) ? kLong : -1;
  if (!IsNumber(a) || !IsNumber(b)) return -1;
  if (o == "%" && !(IsInteger(a) && IsInteger(b))) return -1;
  return a == kDouble || b == kDouble || a == kFloat || b == kFloat ? kDouble : kLong;
}

std::string Shown(size_t index, const std::string &value) {
  const std::string i = std::to_string(index);
  return "try { Console.print(\"" + i + " \" + (" + value + ") + \"\\n\"); } catch (Exception e) { Console.print(\"" + i +
         " fault \" + e.toString() + \"\\n\"); }\n";
}

std::string Program(const std::vector<Expression> &rows, size_t from, size_t to, bool folded) {
  std::string source;
  for (size_t i = from; i < to; ++i) {
    const Expression &e = rows[i];
    if (folded) {
      source += Shown(i, e.folded);
      continue;
    }
    std::string params, args;
    for (size_t k = 0; k < e.leaves.size(); ++k) {
      params += (k ? ", " : "") + std::string(kTypeNames[e.leaves[k]->type]) + " p" + std::to_string(k);
      args += (k ? ", " : "") + e.leaves[k]->literal;
    }
    source += "void f" + std::to_string(i) + "(" + params + ") {\n  " + Shown(i, e.computed) + "}\n";
    source += "f" + std::to_string(i) + "(" + args + ");\n";
  }
  return source;
}

std::vector<std::string> Lines(const std::string &out) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) lines.push_back(out.substr(at, end - at));
  if (at < out.size()) lines.push_back(out.substr(at));
  return lines;
}

// The lines of rows [from, to): the batch, or each row alone when the batch does not compile
// (a row that does not compile shows its errors).
std::vector<std::string> RunRows(const std::vector<Expression> &rows, size_t from, size_t to, bool folded) {
  const SorvathTest::ScriptRun ran = SorvathTest::RunScript(Program(rows, from, to, folded));
  bool failed = ran.exitCode != 0;
  for (const std::string &line : ran.errors)
    if (line.find("):warning:") == std::string::npos) failed = true;
  if (!failed) return Lines(ran.out);
  if (to - from == 1) {
    // The errors without their places: "script.sv(1:32):error: text".
    std::string errors;
    for (const std::string &line : ran.errors) {
      if (line.find("):warning:") != std::string::npos) continue;
      const size_t text = line.find("):error: ");
      errors += text == std::string::npos ? line : line.substr(text + 9);
    }
    return {std::to_string(from) + " error " + errors};
  }
  std::vector<std::string> lines;
  for (size_t i = from; i < to; ++i) {
    const std::vector<std::string> one = RunRows(rows, i, i + 1, folded);
    lines.insert(lines.end(), one.begin(), one.end());
  }
  return lines;
}

TEST(SorvathRandomFolds, FoldedExpressionsPrintWhatTheyComputeAtRunTime) {
  randomexpr::Generator gen(randomexpr::Seed(41), Leaves(), Operators(), ResultType);
  std::vector<Expression> rows;
  for (int i = 0; i < randomexpr::Count(300); ++i) rows.push_back(gen.Make(1 + static_cast<int>(gen.Draw(3))));
  for (size_t from = 0; from < rows.size(); from += 50) {
    const size_t to = std::min(rows.size(), from + 50);
    const std::vector<std::string> folded = RunRows(rows, from, to, true);
    const std::vector<std::string> computed = RunRows(rows, from, to, false);
    ASSERT_EQ(folded.size(), computed.size()) << Program(rows, from, to, true);
    for (size_t i = 0; i < folded.size(); ++i) {
      // A fold that raises is a compile error naming the run's fault in parentheses.
      const std::string index = std::to_string(from + i) + " ";
      const std::string fault = index + "fault ";
      if (computed[i].rfind(fault, 0) == 0 && folded[i].rfind(index + "error ", 0) == 0 &&
          folded[i].find("(" + computed[i].substr(fault.size()) + ")") != std::string::npos)
        continue;
      EXPECT_EQ(folded[i], computed[i]) << rows[from + i].folded << "\n  computed as " << rows[from + i].computed;
    }
  }
}

// Differences the generator found, each folded and computed from a parameter: a negative
// literal met in a narrow unsigned kind by a bit operation takes that kind's value, so the
// result is one of the kind's values wherever it goes (a cast, a wider cast, a real, a text).
TEST(SorvathRandomFolds, WordsPastANarrowKindFoldAsTheyRun) {
  const struct {
    const char *folded;
    const char *parameter;  // "type p0" and its argument
    const char *argument;
    const char *computed;
    const char *printed;
  } rows[] = {
      {"(uint)((uint)3000000000 ^ -32768)", "uint p0", "(uint)3000000000", "(uint)(p0 ^ -32768)", "1294982656"},
      {"(long)(uint)((uint)7 | -8)", "uint p0", "(uint)7", "(long)(uint)(p0 | -8)", "4294967295"},
      {"(double)(((uint8)200 - 2147483647) ^ -7) > 0.0", "uint8 p0", "(uint8)200",
       "(double)((p0 - 2147483647) ^ -7) > 0.0", "1"},
      {"(double)((uint16)5 | -8)", "uint16 p0", "(uint16)5", "(double)(p0 | -8)", "65533."},
      {"(uint)(-65 | (uint16)40000)", "uint16 p0", "(uint16)40000", "(uint)(-65 | p0)", "65535"},
      {"-65 ^ (uint16)40000", "uint16 p0", "(uint16)40000", "-65 ^ p0", "25599"},
      {"(long)(-1 | (uint)5)", "uint p0", "(uint)5", "(long)(-1 | p0)", "4294967295"},
  };
  for (const auto &row : rows) {
    const std::string source = std::string("void f(") + row.parameter + ") { Console.print(\"\" + (" + row.computed +
                               ") + \"\\n\"); }\nConsole.print(\"\" + (" + row.folded + ") + \"\\n\");\nf(" +
                               row.argument + ");\n";
    const SorvathTest::ScriptRun ran = SorvathTest::RunScript(source);
    EXPECT_EQ(ran.exitCode, 0) << row.folded << ran.AllErrors();
    EXPECT_EQ(ran.out, std::string(row.printed) + "\n" + row.printed + "\n") << row.folded;
  }
}

}  // namespace
