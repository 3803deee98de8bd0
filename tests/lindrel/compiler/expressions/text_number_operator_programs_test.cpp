// A number meeting a String in an arithmetic operator, a comparison or a compound assignment:
// the value the compiler folds from two constants (a declaration's initial value) is the value
// the program computes from variables, from references, from one constant and one variable,
// and by the compound operator. Each row's value was worked out by hand from the number's own
// rules: the text is read as the number it starts with (0 when none), a Real reading a real,
// an Integer an integer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;

namespace {

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

struct Row {
  const char* leftType;  // "Real" or "Integer"
  const char* left;
  const char* op;
  const char* text;  // the String's text
  const char* value;  // the result as the program writes it
};

// The result type the row's value takes, and how a variable of it becomes text.
bool IsComparison(const std::string& op) {
  return op == "<" || op == "<=" || op == ">" || op == ">=" || op == "==" || op == "!=";
}

std::string ResultType(const Row& row) {
  if (IsComparison(row.op)) return "Integer";
  return row.leftType;
}

// The compound assignment of a binary operator.
std::string Compound(const std::string& op) {
  if (op == "mod") return "%=";
  if (op == "and") return "&=";
  if (op == "or") return "|=";
  if (op == "xor") return "^=";
  if (op == "shift_left") return "<<=";
  if (op == "shift_right") return ">>=";
  return op + "=";
}

std::string AsText(const std::string& type, const std::string& name) {
  return type == "Real" ? "\"\" + " + name : name + ".Format( )";
}

// The forms of one row: folded, assigned, both in variables, one constant each side, behind
// references, and (for arithmetic) the compound operator with a constant and with a variable.
std::vector<std::string> Forms(const Row& row, std::string* body) {
  const std::string lt = row.leftType, l = row.left, op = row.op, t = "\"" + std::string(row.text) + "\"";
  const std::string rt = ResultType(row);
  *body = "\t" + lt + " l := " + l + "\n\tString s := " + t + "\n\t" + lt + "& p := l\n\tString& q := s\n";
  std::vector<std::string> names;
  auto form = [&](const std::string& name, const std::string& lines) {
    *body += lines;
    names.push_back(name);
  };
  form("a", "\t" + rt + " a := " + l + " " + op + " " + t + "\n");
  form("b", "\t" + rt + " b := 0\n\tb := " + l + " " + op + " " + t + "\n");
  form("c", "\t" + rt + " c := l " + op + " s\n");
  form("d", "\t" + rt + " d := l " + op + " " + t + "\n");
  form("e", "\t" + rt + " e := " + l + " " + op + " s\n");
  form("f", "\t" + rt + " f := p " + op + " q\n");
  if (!IsComparison(op)) {
    form("g", "\t" + lt + " g := " + l + "\n\tg " + Compound(op) + " " + t + "\n");
    form("h", "\t" + lt + " h := " + l + "\n\th " + Compound(op) + " s\n");
    form("k", "\t" + lt + " k := " + l + "\n\t" + lt + " j := ( k " + Compound(op) + " q )\n");
    names.back() = "j";
  }
  return names;
}

std::string Joined(const std::string& value, size_t times) {
  std::string line;
  for (size_t i = 0; i < times; ++i) line += (i == 0 ? "" : "|") + value;
  return line;
}

void ExpectEveryFormAgrees(const Row& row) {
  std::string body;
  const std::vector<std::string> names = Forms(row, &body);
  const std::string rt = ResultType(row);
  std::string line;
  for (size_t i = 0; i < names.size(); ++i) {
    line += (i == 0 ? "" : " + \"|\" + ") + AsText(i >= 6 ? std::string(row.leftType) : rt, names[i]);
  }
  body += "\tTrace( " + line + " )\n";
  const std::string what = std::string(row.leftType) + " " + row.left + " " + row.op + " \"" + row.text + "\"";
  const ProgramRun run = RunProgram(Wide("Function Integer main( String argument )\n" + body + "\tReturn 0\nEndFunc\n"));
  ASSERT_TRUE(run.Ok()) << what << run.Describe();
  ASSERT_EQ(run.trace.size(), 1u) << what;
  EXPECT_EQ(run.trace[0], Joined(row.value, names.size()))
      << what << " (forms: folded, assigned, variables, text constant, number constant, references, "
      << "compound constant, compound variable, compound through a reference as a value)";
}

}  // namespace

// A Real's four arithmetic operators and its comparisons take the number a String's text
// reads as, whichever side the compiler sees as a constant.
TEST(TextNumberOperatorPrograms, RealMeetingAStringTakesTheTextsNumberInEveryForm) {
  const Row rows[] = {
      {"Real", "0.5", "+", "2", "2.5"},
      {"Real", "0.5", "-", "2", "-1.5"},
      {"Real", "0.5", "*", "3", "1.5"},
      {"Real", "0.5", "/", "4", "0.125"},
      {"Real", "1.5", "-", "x", "1.5"},
      {"Real", "3.0", "*", "-0.25", "-0.75"},
      {"Real", "1.0", "/", "8 apples", "0.125"},
      {"Real", "0.5", "+", "0.8h", "1."},
      {"Real", "0.5", "<", "2", "-1"},
      {"Real", "2.0", "==", "2", "-1"},
      {"Real", "2.5", ">=", "3", "0"},
      {"Real", "2.5", ">", "2.25", "-1"},
      {"Real", "0.5", "!=", "x", "-1"},
      {"Real", "0.0", "<=", "x", "-1"},
  };
  for (const Row& row : rows) ExpectEveryFormAgrees(row);
}
