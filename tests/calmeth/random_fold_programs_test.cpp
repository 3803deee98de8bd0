// Random expressions over constants of every number kind, booleans and texts, written with
// literals and inside a function from typed parameters holding the same values: the program
// compares the two texts (or the two faults) itself and throws the rows that differ.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner_program.h"
#include "tests/support/random_expressions.h"

namespace {

using randomexpr::Expression;

enum Type { kBoolean, kByte, kShort, kChar, kInt, kLong, kFloat, kDouble, kString };
const char *const kTypeNames[] = {"boolean", "byte", "short", "char", "int", "long", "float", "double", "String"};

bool IsInteger(int t) { return t >= kByte && t <= kLong; }
bool IsNumber(int t) { return t >= kByte && t <= kDouble; }

std::vector<randomexpr::Leaf> Leaves() {
  const std::vector<std::pair<std::vector<const char *>, Type>> kinds = {
      {{"true", "false"}, kBoolean},
      {{"(byte)-128", "(byte)127", "(byte)-1", "(byte)100"}, kByte},
      {{"(short)-32768", "(short)1000", "(short)32767"}, kShort},
      {{"(char)65", "(char)65535", "(char)0"}, kChar},
      {{"(int)7", "(int)-1", "(int)2147483647", "(int)-2147483648", "(int)0"}, kInt},
      // An integer literal is a long, whatever its size.
      {{"0", "1", "2", "3", "7", "31", "32", "33", "63", "64", "65", "255", "2147483647", "-1", "-7", "-2147483648",
        "2147483648", "4294967296", "9223372036854775807", "-9223372036854775807", "-3000000000"},
       kLong},
      {{"(float)1.5", "(float)0.1", "(float)16777217.0"}, kFloat},
      {{"0.5", "1.5", "-2.5", "0.1", "1.0e20", "9.3e18", "-0.0", "4294967296.5"}, kDouble},
      {{"\"\"", "\"ab\"", "\"7\""}, kString},
  };
  std::vector<randomexpr::Leaf> leaves;
  for (const auto &[literals, type] : kinds)
    for (const char *literal : literals) leaves.push_back({literal, type});
  return leaves;
}

std::vector<randomexpr::Operator> Operators() {
  std::vector<randomexpr::Operator> ops;
  for (const char *u : {"(-($1))", "(~($1))", "(!$1)"}) ops.push_back({u, 1});
  for (int t = kByte; t <= kDouble; ++t) ops.push_back({std::string("((") + kTypeNames[t] + ")$1)", 1});
  for (const char *b : {"+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>", "==", "!=", "<", ">", "<=", ">=", "&&",
                        "||", "+", "*", "/", "%"})
    ops.push_back({std::string("($1 ") + b + " $2)", 2});
  return ops;
}

int ResultType(const randomexpr::Operator &op, int a, int b) {
  const std::string &p = op.pattern;
  if (op.arity == 1) {
    if (p == "(-($1))") return IsNumber(a) ? a : -1;
    if (p == "(~($1))") return IsInteger(a) ? a : -1;
    if (p == "(!$1)") return a == kBoolean ? kBoolean : -1;
    for (int t = kByte; t <= kDouble; ++t)
      if (p == std::string("((") + kTypeNames[t] + ")$1)") return IsNumber(a) ? t : -1;
    return -1;
  }
  const std::string o = p.substr(4, p.size() - 8);
  if (o == "+" && (a == kString || b == kString)) return a != kBoolean && b != kBoolean ? kString : -1;
  if (o == "&&" || o == "||") return a == kBoolean && b == kBoolean ? kBoolean : -1;
  if (o == "==" || o == "!=") return (IsNumber(a) && IsNumber(b)) || (a == kBoolean && b == kBoolean) ? kBoolean : -1;
  if (o == "<" || o == ">" || o == "<=" || o == ">=") return IsNumber(a) && IsNumber(b) ? kBoolean : -1;
  if (o == "&" || o == "|" || o == "^" || o == "<<" || o == ">>") return IsInteger(a) && IsInteger(b) ? kLong : -1;
  if (!IsNumber(a) || !IsNumber(b)) return -1;
  if (o == "%" && !(IsInteger(a) && IsInteger(b))) return -1;
  return a == kDouble || b == kDouble || a == kFloat || b == kFloat ? kDouble : kLong;
}

std::string Shown(const std::string &value) {
  return "{ try { return \"\" + (" + value + "); } catch (e) { return \"fault \" + e; } }\n";
}

std::string Program(const std::vector<Expression> &rows, size_t from, size_t to) {
  std::string source;
  std::string checks = "String failed = \"\";\n";
  for (size_t i = from; i < to; ++i) {
    const Expression &e = rows[i];
    const std::string n = std::to_string(i);
    std::string params, args;
    for (size_t k = 0; k < e.leaves.size(); ++k) {
      params += (k ? ", " : "") + std::string(kTypeNames[e.leaves[k]->type]) + " p" + std::to_string(k);
      args += (k ? ", " : "") + e.leaves[k]->literal;
    }
    source += "String g" + n + "() " + Shown(e.folded);
    source += "String f" + n + "(" + params + ") " + Shown(e.computed);
    // A brace at a statement's start would open a hash literal: the names are the row's own.
    checks += "String a" + n + " = g" + n + "(); String b" + n + " = f" + n + "(" + args + ");\nif (a" + n + " != b" + n +
              ") failed = failed + \"" + n + ": \" + a" + n + " + \" | \" + b" + n + " + \"\\n\";\n";
  }
  return source + checks + "if (failed != \"\") throw failed;\n";
}

TEST(CalmethRandomFolds, LiteralExpressionsGiveWhatParametersComputeAtRunTime) {
  randomexpr::Generator gen(randomexpr::Seed(41), Leaves(), Operators(), ResultType);
  std::vector<Expression> rows;
  for (int i = 0; i < randomexpr::Count(300); ++i) rows.push_back(gen.Make(1 + static_cast<int>(gen.Draw(3))));
  for (size_t from = 0; from < rows.size(); from += 100) {
    const size_t to = std::min(rows.size(), from + 100);
    const auto ran = CalmethTest::RunProgramText(Program(rows, from, to));
    EXPECT_EQ(ran.exitCode, 0) << ran.errors;
    // Name the expressions of the rows that differ.
    for (size_t i = from; i < to; ++i) {
      if (ran.errors.find("\n" + std::to_string(i) + ": ") != std::string::npos ||
          ran.errors.find(" " + std::to_string(i) + ": ") != std::string::npos)
        ADD_FAILURE() << i << ": " << rows[i].folded << "\n  computed as " << rows[i].computed;
    }
  }
}

}  // namespace
