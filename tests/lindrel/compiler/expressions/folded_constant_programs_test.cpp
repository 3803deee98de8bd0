// The same expression three ways in one program: a Constant (worked out by the compiler's
// constant evaluator), written with literals in a statement (folded where the expression
// compiler folds), and with every operand arriving through a call (computed when the program
// runs). The three values agree for every operator on awkward values; a few are pinned by hand,
// so that the three agreeing on a wrong answer shows too. Naked code the same two ways: a naked
// function returning the expression as written (folded by the naked arithmetic) beside one
// computing it from its arguments on the machine.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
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

// One row: a naked K<n>( ) returning the expression with literals, a naked V<n> computing it from
// its parameters, and main tracing "<folded>|<computed>".
struct NakedTwoWays {
  std::string functions;
  std::string body;
  std::vector<std::string> rows;

  void Add(const std::string& type, const std::string& literal, const std::string& parameters,
           const std::string& computed, const std::string& arguments) {
    const std::string n = std::to_string(rows.size());
    functions += "Function " + type + " K" + n + "( ) naked\n\tReturn " + literal + "\nEndFunc\n";
    functions += "Function " + type + " V" + n + "( " + parameters + " ) naked\n\tReturn " + computed + "\nEndFunc\n";
    body += "\tTrace( String( K" + n + "( ) ) + \"|\" + String( V" + n + "( " + arguments + " ) ) )\n";
    rows.push_back(type + " " + literal);
  }

  // Runs the program and checks that each row's two values agree; returns the values.
  std::vector<std::string> Run() const {
    const std::string source = functions + "Function Integer main( )\n" + body + "\tReturn 0\nEndFunc\n";
    const compilertest::ProgramRun run = compilertest::RunProgram(Wide(source));
    EXPECT_TRUE(run.Ok()) << run.Describe();
    EXPECT_EQ(run.trace.size(), rows.size());
    std::vector<std::string> values;
    for (size_t i = 0; i < run.trace.size() && i < rows.size(); ++i) {
      const std::string& line = run.trace[i];
      const size_t bar = line.find('|');
      EXPECT_NE(bar, std::string::npos) << line;
      if (bar == std::string::npos) continue;
      EXPECT_EQ(line.substr(0, bar), line.substr(bar + 1)) << rows[i] << ": folded, then computed";
      values.push_back(line.substr(0, bar));
    }
    return values;
  }
};

// The value of the row named `row` among `rows`, checked against `value`.
void ExpectPinned(const std::vector<std::string>& rows, const std::vector<std::string>& got, const std::string& row,
                  const std::string& value) {
  size_t at = 0;
  while (at < rows.size() && rows[at] != row) ++at;
  ASSERT_LT(at, rows.size()) << row;
  ASSERT_LT(at, got.size()) << row;
  EXPECT_EQ(got[at], value) << row;
}

const char* const kIntegerValues[] = {"0",  "1",  "-1", "7",          "-7",          "-8",         "2",
                                      "-3", "63", "64", "65",         "2147483647",  "-2147483648", "4294967296",
                                      "9223372036854775807", "( 1 << 63 )"};
const char* const kIntegerOperators[] = {"+", "-", "*", "/", "%", "&", "|", "^",
                                         "<<", ">>", "<", "<=", "==", "!=", "&&", "||"};
const char* const kRealValues[] = {"0.0",           "-0.0",          "1.5",           "-2.5",
                                   "100000000000000000000.0", "0.0000001", "( 0.0 / 0.0 )", "( 1.0 / 0.0 )",
                                   "( -1.0 / 0.0 )", "9300000000000000000.0", "-9300000000000000000.0", "4294967296.5"};
const char* const kIntegerKinds[] = {"Integer", "Int32", "Uint32", "Int8", "Uint8", "Int16", "Uint16", "Uint64", "Int64"};

const char kIntegerHelpers[] = "Function Integer Id( Integer v )\n\tReturn v\nEndFunc\n";
const char kRealHelpers[] = "Function Real RId( Real v )\n\tReturn v\nEndFunc\n";

}  // namespace

// Every integer operator, on values at the edges of 32 and 64 bits and shift counts at, above
// and below the width.
TEST(FoldedConstantPrograms, IntegerOperatorsFoldAsTheyRun) {
  ThreeWays table;
  for (const char* op : kIntegerOperators) {
    const std::string o = op;
    for (const char* a : kIntegerValues) {
      for (const char* b : kIntegerValues) {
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
  const char* operators[] = {"+", "-", "*", "/", "<", "==", "!=", ">="};
  ThreeWays table;
  for (const char* op : operators) {
    for (const char* a : kRealValues) {
      for (const char* b : kRealValues) {
        table.Add("Real", std::string(a) + " " + op + " " + b, "RId( " + std::string(a) + " ) " + op + " RId( " + b + " )");
      }
    }
  }
  for (const char* a : kRealValues) {
    for (const char* type : kIntegerKinds) {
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

// A String joined with a Real, the Real written, computed and then written, or with a
// product of an Integer and a Real: the text is the Real's text whichever way it came.
TEST(FoldedConstantPrograms, TextsJoinedWithRealsFoldAsTheyRun) {
  ThreeWays table;
  for (const char* a : kRealValues) {
    const std::string r = a;
    const std::string called = "RId( " + r + " )";
    table.Add("String", "\"a\" + " + r, "\"a\" + " + called);
    table.Add("String", "\"c\" + " + r + " + \"d\"", "\"c\" + " + called + " + \"d\"");
    table.Add("String", "\"e\" + ( " + r + " + 1 )", "\"e\" + ( " + called + " + 1 )");
    table.Add("String", "\"f\" + 7 * " + r, "\"f\" + 7 * " + called);
  }
  const std::vector<std::string> got = table.Run(kRealHelpers);
  ASSERT_EQ(got.size(), table.rows.size());
  // Pinned: a NaN and the infinities write as zero after their sign.
  for (const auto& [row, value] : std::initializer_list<std::pair<const char*, const char*>>{
           {"String \"a\" + 1.5", "a1.5"},
           {"String \"f\" + 7 * -2.5", "f-17.5"},
           {"String \"a\" + ( 0.0 / 0.0 )", "a0.0"},
           {"String \"a\" + ( -1.0 / 0.0 )", "a-0.0"},
           {"String \"e\" + ( 4294967296.5 + 1 )", "e4294967297.5"}}) {
    ExpectPinned(table.rows, got, row, value);
  }
}

// Naked integer arithmetic folded when both operands are literals gives what the machine
// computes from the same values in Integer parameters. (A zero divisor and the lowest value
// divided by -1 are below: they stop the machine.)
TEST(FoldedConstantPrograms, NakedIntegerOperatorsFoldAsTheyRun) {
  NakedTwoWays table;
  for (const char* op : kIntegerOperators) {
    const std::string o = op;
    for (const char* a : kIntegerValues) {
      for (const char* b : kIntegerValues) {
        const std::string x = a;
        const std::string y = b;
        if ((o == "/" || o == "%") && (y == "0" || (y == "-1" && x == "( 1 << 63 )"))) continue;
        table.Add("Integer", x + " " + o + " " + y, "Integer a, Integer b", "a " + o + " b", x + ", " + y);
      }
    }
  }
  const std::vector<std::string> got = table.Run();
  ASSERT_EQ(got.size(), table.rows.size());
  for (const auto& [literal, value] : std::initializer_list<std::pair<const char*, const char*>>{
           {"1 << 64", "1"},
           {"1 << 65", "2"},
           {"1 << -1", "-9223372036854775808"},
           {"1 << 0", "1"},
           {"-8 >> 1", "-4"},
           {"-8 >> 65", "-4"},
           {"( 1 << 63 ) >> 63", "-1"},
           {"-7 / 2", "-3"},
           {"-7 % 2", "-1"},
           {"7 % -3", "1"},
           {"9223372036854775807 + 1", "-9223372036854775808"},
           {"2147483647 * 2147483647", "4611686014132420609"},
           {"4294967296 * 4294967296", "0"},
           {"-2147483648 * -1", "2147483648"},
           {"-1 < 0", "-1"},
           {"-1 && 2", "-1"},
           {"0 || 0", "0"}}) {
    ExpectPinned(table.rows, got, std::string("Integer ") + literal, value);
  }
}

// Naked real arithmetic and comparisons on NaN, the infinities and zeros of both signs, and the
// conversion of the same reals into every integer kind, folded and computed.
TEST(FoldedConstantPrograms, NakedRealsAndTheirConversionsFoldAsTheyRun) {
  NakedTwoWays table;
  for (const char* op : {"+", "-", "*", "/", "<", "<=", ">", ">=", "==", "!="}) {
    const std::string o = op;
    const std::string type = o.size() == 1 && o != "<" && o != ">" ? "Real" : "Integer";
    for (const char* a : kRealValues) {
      for (const char* b : kRealValues) {
        table.Add(type, std::string(a) + " " + o + " " + b, "Real a, Real b", "a " + o + " b",
                  std::string(a) + ", " + b);
      }
    }
  }
  for (const char* a : kRealValues) {
    for (const char* type : kIntegerKinds) table.Add(type, a, "Real a", "a", a);
  }
  const std::vector<std::string> got = table.Run();
  ASSERT_EQ(got.size(), table.rows.size());
  // Pinned: a NaN is unequal to everything and less than nothing; a real becomes an integer
  // rounded to the nearest, halves away from zero.
  for (const auto& [row, value] : std::initializer_list<std::pair<const char*, const char*>>{
           {"Integer ( 0.0 / 0.0 ) != ( 0.0 / 0.0 )", "-1"},
           {"Integer ( 0.0 / 0.0 ) == ( 0.0 / 0.0 )", "0"},
           {"Integer ( 0.0 / 0.0 ) < 1.5", "0"},
           {"Integer ( 0.0 / 0.0 ) >= 1.5", "0"},
           {"Integer -0.0 == 0.0", "-1"},
           {"Integer ( -1.0 / 0.0 ) < -9300000000000000000.0", "-1"},
           {"Real 1.5 * -2.5", "-3.75"},
           {"Integer 1.5", "2"},
           {"Integer -2.5", "-3"},
           {"Int8 -2.5", "-3"},
           {"Integer 4294967296.5", "4294967297"}}) {
    ExpectPinned(table.rows, got, row, value);
  }
}

// A zero divisor, and in naked code the lowest value divided by -1, have no value: a fold says
// so where the compiler meets it (at the statement's line), the same operation on values read
// at run time stops the program. Object code folds no statement: both forms stop at run time.
TEST(FoldedConstantPrograms, DivisorsWithoutAValueFailWhereTheyAreMet) {
  const struct {
    const char* name;
    const char* source;
    int errorLine;        // the compiler's error, or 0
    const char* message;  // the error's text, or the run's failure
  } rows[] = {
      {"object Constant", "Constant K := 7 / 0\nFunction Integer main( )\n\tTrace( String( K ) )\n\tReturn 0\nEndFunc\n",
       1, "零除算エラー。"},
      {"object statement", "Function Integer main( )\n\tInteger q := 7 / 0\n\tTrace( String( q ) )\n\tReturn 0\nEndFunc\n",
       0, "零除算エラー。"},
      {"object remainder through calls",
       "Function Integer Id( Integer v )\n\tReturn v\nEndFunc\nFunction Integer main( )\n"
       "\tTrace( String( Id( -1 ) % Id( 0 ) ) )\n\tReturn 0\nEndFunc\n",
       0, "零除算エラー。"},
      {"naked literal", "Function Integer F( ) naked\n\tReturn -7 / 0\nEndFunc\nFunction Integer main( )\n"
                        "\tTrace( String( F( ) ) )\n\tReturn 0\nEndFunc\n",
       2, "零除算エラー。"},
      {"naked lowest by -1", "Function Integer F( ) naked\n\tReturn ( 1 << 63 ) % -1\nEndFunc\nFunction Integer main( )\n"
                             "\tTrace( String( F( ) ) )\n\tReturn 0\nEndFunc\n",
       2, "零除算エラー。"},
      {"naked parameters", "Function Integer F( Integer a, Integer b ) naked\n\tReturn a % b\nEndFunc\nFunction Integer main( )\n"
                           "\tTrace( String( F( 7, 0 ) ) )\n\tReturn 0\nEndFunc\n",
       0, "ゼロ除算例外が発生しました"},
      {"naked lowest by -1 in parameters",
       "Function Integer F( Integer a, Integer b ) naked\n\tReturn a / b\nEndFunc\nFunction Integer main( )\n"
       "\tTrace( String( F( 1 << 63, -1 ) ) )\n\tReturn 0\nEndFunc\n",
       0, "ゼロ除算例外が発生しました"},
  };
  for (const auto& row : rows) {
    const compilertest::ProgramRun run = compilertest::RunProgram(Wide(row.source));
    EXPECT_TRUE(run.trace.empty()) << row.name << "\n" << run.Describe();
    if (row.errorLine != 0) {
      ASSERT_FALSE(run.errors.empty()) << row.name << "\n" << run.Describe();
      EXPECT_EQ(run.errors[0].line, row.errorLine) << row.name;
      EXPECT_NE(run.errors[0].message.find(row.message), std::string::npos) << row.name << "\n" << run.Describe();
    } else {
      EXPECT_TRUE(run.errors.empty()) << row.name << "\n" << run.Describe();
      EXPECT_NE(run.failure.find(row.message), std::string::npos) << row.name << "\n" << run.Describe();
    }
  }
}

// An Integer meeting a Real on either side becomes a Real, folded or computed, in object code
// (the three ways) and in naked code (the two).
TEST(FoldedConstantPrograms, IntegersMeetingRealsFoldAsTheyRun) {
  const char* integers[] = {"0", "1", "-1", "7", "-8", "2147483647", "9223372036854775807", "( 1 << 63 )"};
  const char* reals[] = {"0.0", "-0.0", "1.5", "-2.5", "( 0.0 / 0.0 )", "( 1.0 / 0.0 )", "9300000000000000000.0",
                         "4294967296.5"};
  ThreeWays object;
  NakedTwoWays naked;
  for (const std::string op : {"+", "-", "*", "/", "<", "==", "!=", ">="}) {
    const std::string type = op.size() == 1 && op != "<" ? "Real" : "Integer";
    for (const std::string i : integers) {
      for (const std::string r : reals) {
        object.Add(type, i + " " + op + " " + r, "Id( " + i + " ) " + op + " RId( " + r + " )");
        object.Add(type, r + " " + op + " " + i, "RId( " + r + " ) " + op + " Id( " + i + " )");
        naked.Add(type, i + " " + op + " " + r, "Integer a, Real b", "a " + op + " b", i + ", " + r);
        naked.Add(type, r + " " + op + " " + i, "Real a, Integer b", "a " + op + " b", r + ", " + i);
      }
    }
  }
  const std::vector<std::string> got = object.Run(std::string(kIntegerHelpers) + kRealHelpers);
  ASSERT_EQ(got.size(), object.rows.size());
  const std::vector<std::string> gotNaked = naked.Run();
  ASSERT_EQ(gotNaked.size(), naked.rows.size());
  for (const auto& [row, value] : std::initializer_list<std::pair<const char*, const char*>>{
           {"Real 1 + 1.5", "2.5"},
           {"Real 1.5 - 7", "-5.5"},
           {"Real -8 * -2.5", "20."},
           {"Real 9223372036854775807 + 1.5", "9223372036854775808."},
           {"Integer 7 < ( 1.0 / 0.0 )", "-1"},
           {"Integer ( 0.0 / 0.0 ) != 0", "-1"},
           {"Integer ( 0.0 / 0.0 ) == 0", "0"}}) {
    ExpectPinned(object.rows, got, row, value);
    ExpectPinned(naked.rows, gotNaked, row, value);
  }
}
