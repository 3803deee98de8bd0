// The same expression three ways in one program: a Constant (worked out by the compiler's
// constant evaluator), written with literals in a statement (folded where the expression
// compiler folds), and with every operand arriving through a call (computed when the program
// runs). The three values agree for every operator on awkward values; a few are pinned by hand,
// so that the three agreeing on a wrong answer shows too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

namespace {

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// One row: the constant's declaration, and the statements of main that trace
// "<statement>|<through calls>|<constant>".
struct ThreeWays {
  std::string constants;
  std::string body;
  std::vector<std::string> rows;

  void Add(const std::string& type, const std::string& literal, const std::string& called) {
    const std::string n = std::to_string(rows.size());
    constants += "Constant K" + n + " := " + literal + "\n";
    body += "\t" + type + " r" + n + " := " + literal + "\n";
    body += "\t" + type + " q" + n + " := " + called + "\n";
    body += "\t" + type + " c" + n + " := K" + n + "\n";
    body += "\tTrace( String( r" + n + " ) + \"|\" + String( q" + n + " ) + \"|\" + String( c" + n + " ) )\n";
    rows.push_back(type + " " + literal);
  }

  // Runs the program and checks that each row's three values agree; returns the values.
  std::vector<std::string> Run(const std::string& helpers) const {
    const std::string source =
        constants + helpers + "Function Integer main( )\n" + body + "\tReturn 0\nEndFunc\n";
    const compilertest::ProgramRun run = compilertest::RunProgram(Wide(source));
    EXPECT_TRUE(run.Ok()) << run.Describe();
    EXPECT_EQ(run.trace.size(), rows.size());
    std::vector<std::string> values;
    for (size_t i = 0; i < run.trace.size() && i < rows.size(); ++i) {
      const std::string& line = run.trace[i];
      const size_t first = line.find('|');
      const size_t second = line.find('|', first + 1);
      EXPECT_NE(second, std::string::npos) << line;
      if (second == std::string::npos) continue;
      const std::string statement = line.substr(0, first);
      EXPECT_EQ(statement, line.substr(first + 1, second - first - 1)) << rows[i] << " through calls";
      EXPECT_EQ(statement, line.substr(second + 1)) << rows[i] << " as a Constant";
      values.push_back(statement);
    }
    return values;
  }
};

const char kIntegerHelpers[] = "Function Integer Id( Integer v )\n\tReturn v\nEndFunc\n";
const char kRealHelpers[] = "Function Real RId( Real v )\n\tReturn v\nEndFunc\n";

}  // namespace

// Every integer operator, on values at the edges of 32 and 64 bits and shift counts at, above
// and below the width.
TEST(FoldedConstantPrograms, IntegerOperatorsFoldAsTheyRun) {
  const char* values[] = {"0", "1", "-1", "7", "-7", "-8", "2", "-3", "63", "64", "65",
                          "2147483647", "-2147483648", "4294967296", "9223372036854775807", "( 1 << 63 )"};
  const char* operators[] = {"+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>", "<", "<=", "==", "!=", "&&", "||"};
  ThreeWays table;
  for (const char* op : operators) {
    const std::string o = op;
    for (const char* a : values) {
      for (const char* b : values) {
        if ((o == "/" || o == "%") && std::string(b) == "0") continue;
        table.Add("Integer", std::string(a) + " " + o + " " + b, "Id( " + std::string(a) + " ) " + o + " Id( " + b + " )");
      }
    }
  }
  const std::vector<std::string> got = table.Run(kIntegerHelpers);
  ASSERT_EQ(got.size(), table.rows.size());
  // Pinned: the count is taken modulo 64, the quotient truncates, the remainder keeps the
  // dividend's sign, INT64_MIN / -1 and INT64_MAX + 1 wrap, a logical operator gives -1 or 0.
  const std::pair<const char*, const char*> pinned[] = {
      {"1 << 64", "1"}, {"1 << 65", "2"}, {"1 << -1", "-9223372036854775808"}, {"-8 >> 1", "-4"},
      {"-8 >> 65", "-4"}, {"-7 / 2", "-3"}, {"-7 % 2", "-1"}, {"7 % -3", "1"},
      {"( 1 << 63 ) / -1", "-9223372036854775808"}, {"9223372036854775807 + 1", "-9223372036854775808"},
      {"2147483647 * 2147483647", "4611686014132420609"}, {"-1 && 2", "-1"}, {"0 || 0", "0"}};
  for (const auto& [literal, value] : pinned) {
    size_t at = 0;
    while (at < table.rows.size() && table.rows[at] != std::string("Integer ") + literal) ++at;
    ASSERT_LT(at, table.rows.size()) << literal;
    EXPECT_EQ(got[at], value) << literal;
  }
}

// Real arithmetic with NaN, the infinities, zeros of both signs and values beyond 64 bits, and
// the conversion of the same reals into every integer kind.
TEST(FoldedConstantPrograms, RealsAndTheirConversionsFoldAsTheyRun) {
  const char* values[] = {"0.0", "-0.0", "1.5", "-2.5", "100000000000000000000.0", "0.0000001", "( 0.0 / 0.0 )",
                          "( 1.0 / 0.0 )", "( -1.0 / 0.0 )", "9300000000000000000.0", "-9300000000000000000.0",
                          "4294967296.5"};
  const char* operators[] = {"+", "-", "*", "/", "<", "==", "!=", ">="};
  ThreeWays table;
  for (const char* op : operators) {
    for (const char* a : values) {
      for (const char* b : values) {
        table.Add("Real", std::string(a) + " " + op + " " + b, "RId( " + std::string(a) + " ) " + op + " RId( " + b + " )");
      }
    }
  }
  for (const char* a : values) {
    for (const char* type : {"Integer", "Int32", "Uint32", "Int8", "Uint8", "Int16", "Uint16", "Uint64", "Int64"}) {
      table.Add(type, a, "RId( " + std::string(a) + " )");
    }
  }
  const std::vector<std::string> got = table.Run(kRealHelpers);
  ASSERT_EQ(got.size(), table.rows.size());
  // Pinned: a real becomes an integer rounded to the nearest, halves away from zero.
  const std::pair<const char*, const char*> pinned[] = {
      {"Real 1.5 * -2.5", "-3.75"}, {"Real -2.5 < 1.5", "-1."}, {"Integer 1.5", "2"}, {"Integer -2.5", "-3"},
      {"Uint8 1.5", "2"}, {"Int8 -2.5", "-3"}, {"Integer 4294967296.5", "4294967297"}};
  for (const auto& [row, value] : pinned) {
    size_t at = 0;
    while (at < table.rows.size() && table.rows[at] != row) ++at;
    ASSERT_LT(at, table.rows.size()) << row;
    EXPECT_EQ(got[at], value) << row;
  }
}
