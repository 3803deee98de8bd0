// Every binary operator of every number type over a table of edge operands (0, 1, -1, the
// type's least and greatest values, a power of two, 63, 64, -64; 0.5, -0.0, NaN and the
// infinities for Reals): the operands as constants of the type (folded) give what parameters
// of the type compute, alone or beside one constant on either side (where a constant operand
// takes an immediate form, a multiply by a power of two a shift, a divide a rounding shift).
// Object code is checked three ways (a Constant, a statement of constants, the parameters),
// naked code two (a function of constants, the parameters). Divisors of 0 and the lowest
// 64-bit value by -1 have no value here: they fail where they are met
// (folded_constant_programs_test); a narrow lowest value by -1 is a number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

namespace {

std::wstring Wide(const std::string &text) { return std::wstring(text.begin(), text.end()); }

struct Type {
  const char *name;
  bool real;
  std::vector<std::string> edges;
  std::string lowest;  // a 64-bit least value, which "/ -1" and "% -1" leave out
};

std::vector<Type> Types() {
  const std::vector<std::string> common = {"0", "1", "-1", "64", "63", "-64"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> all = common;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  return {
      {"Integer", false, with({"( 1 << 63 )", "9223372036854775807", "4294967296"}), "( 1 << 63 )"},
      {"Int8", false, with({"-128", "127"}), ""},
      {"Uint8", false, with({"255", "128"}), ""},
      {"Int16", false, with({"-32768", "32767"}), ""},
      {"Uint16", false, with({"65535", "32768"}), ""},
      {"Int32", false, with({"-2147483648", "2147483647"}), ""},
      {"Uint32", false, with({"4294967295", "2147483648"}), ""},
      {"Int64", false, with({"( 1 << 63 )", "9223372036854775807"}), "( 1 << 63 )"},
      // A Uint64 has 63 value bits: a constant outside them keeps its word, which an object or
      // a parameter would cut, so its table holds only its own values.
      {"Uint64", false, {"0", "1", "64", "63", "9223372036854775807", "4294967296"}, ""},
      {"Real", true, {"0.0", "1.0", "-1.0", "64.0", "63.0", "-64.0", "0.5", "-0.0", "( 0.0 / 0.0 )", "( 1.0 / 0.0 )",
                      "( -1.0 / 0.0 )", "100000000000000000000.0"}, ""},
  };
}

const char *const kIntegerOperators[] = {"+",  "-",  "*",  "/",  "%", "&",  "|", "^",
                                         "<<", ">>", "==", "!=", "<", "<=", ">", ">="};
const char *const kRealOperators[] = {"+", "-", "*", "/", "==", "!=", "<", "<=", ">", ">="};

bool Compares(const std::string &op) {
  return op == "==" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=";
}

struct Row {
  std::string label;
  std::string type;    // of the operands
  std::string result;  // the type the value is traced as
  std::string a, b;    // the operands as constants of the type
  std::string pattern;  // $1 and $2 for the operands
};

std::string Constant(const Type &type, const std::string &edge) {
  if (type.real || std::string(type.name) == "Integer") return edge;
  return "static_cast<" + std::string(type.name) + ">( " + edge + " )";
}

std::vector<Row> Rows(const Type &type) {
  std::vector<Row> rows;
  const std::vector<const char *> ops = type.real ? std::vector<const char *>(std::begin(kRealOperators), std::end(kRealOperators))
                                                  : std::vector<const char *>(std::begin(kIntegerOperators), std::end(kIntegerOperators));
  std::vector<std::string> patterns;
  for (const std::string op : ops) patterns.push_back("( $1 " + op + " $2 )");
  // A remainder tested against 0 or 1, as a parity test is written.
  if (!type.real)
    for (const char *tested : {"( ( $1 % $2 ) == 0 )", "( ( $1 % $2 ) != 0 )", "( ( $1 % $2 ) == 1 )", "( ( $1 % $2 ) != 1 )"})
      patterns.push_back(tested);
  for (const std::string &pattern : patterns)
    for (const std::string &a : type.edges)
      for (const std::string &b : type.edges) {
        const bool divides = !type.real && (pattern.find(" / ") != std::string::npos || pattern.find(" % ") != std::string::npos);
        if (divides && (b == "0" || (b == "-1" && a == type.lowest))) continue;
        // A narrow value is traced as the Integer it holds, its operation's width shown.
        const bool compares = Compares(pattern.substr(5, pattern.find(" $2") - 5)) || pattern.find(" == ") != std::string::npos ||
                              pattern.find(" != ") != std::string::npos;
        const std::string result = compares || !type.real ? "Integer" : "Real";
        rows.push_back({std::string(type.name) + " " + pattern + " of " + a + ", " + b, type.name, result,
                        Constant(type, a), Constant(type, b), pattern});
      }
  return rows;
}

// The negation, the complement and the conversions to every type of each edge operand (the
// second operand takes no part).
std::vector<Row> UnaryRows(const Type &type, const std::vector<Type> &types) {
  std::vector<std::pair<std::string, std::string>> patterns = {{"( -( $1 ) )", type.real ? "Real" : "Integer"}};
  if (!type.real) patterns.push_back({"( ~( $1 ) )", "Integer"});
  for (const Type &to : types)
    patterns.push_back({"static_cast<" + std::string(to.name) + ">( $1 )", to.real ? "Real" : "Integer"});
  std::vector<Row> rows;
  for (const auto &[pattern, result] : patterns)
    for (const std::string &a : type.edges)
      rows.push_back({std::string(type.name) + " " + pattern + " of " + a, type.name, result, Constant(type, a),
                      Constant(type, a), pattern});
  return rows;
}

std::string Of(const Row &row, const std::string &a, const std::string &b) {
  std::string value = row.pattern;
  for (const auto &[mark, operand] : {std::pair{std::string("$1"), a}, std::pair{std::string("$2"), b}})
    for (size_t at; (at = value.find(mark)) != std::string::npos;) value.replace(at, 2, operand);
  return row.result == "Real" ? value : "static_cast<Integer>( " + value + " )";
}

// Each traced line "<a>|<b>|..." whose parts must all agree.
void ExpectAgreeing(const compilertest::ProgramRun &run, const std::vector<Row> &rows, size_t parts, const char *how) {
  ASSERT_TRUE(run.Ok()) << run.Describe();
  ASSERT_EQ(run.trace.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::vector<std::string> got = compilertest::TracedParts(run.trace[i]);
    ASSERT_EQ(got.size(), parts) << run.trace[i];
    EXPECT_EQ(got, std::vector<std::string>(parts, got[1])) << how << ": " << rows[i].label;
  }
}

void ExpectObjectFormsAgree(const char *name, const std::vector<Row> &rows) {
  {
    std::string constants, functions, body;
    for (size_t i = 0; i < rows.size(); ++i) {
      const Row &r = rows[i];
      const std::string n = std::to_string(i), params = r.type + " a, " + r.type + " b";
      constants += "Constant K" + n + " := " + Of(r, r.a, r.b) + "\n";
      functions += "Function " + r.result + " V" + n + "( " + params + " )\n\tReturn " + Of(r, "a", "b") + "\nEndFunc\n";
      functions += "Function " + r.result + " L" + n + "( " + params + " )\n\tReturn " + Of(r, "a", r.b) + "\nEndFunc\n";
      functions += "Function " + r.result + " R" + n + "( " + params + " )\n\tReturn " + Of(r, r.a, "b") + "\nEndFunc\n";
      const std::string args = "( " + r.a + ", " + r.b + " )";
      body += "\t" + r.result + " s" + n + " := " + Of(r, r.a, r.b) + "\n\t" + r.result + " c" + n + " := K" + n + "\n";
      body += "\tTrace( String( c" + n + " ) + \"|\" + String( s" + n + " ) + \"|\" + String( V" + n + args +
              " ) + \"|\" + String( L" + n + args + " ) + \"|\" + String( R" + n + args + " ) )\n";
    }
    const std::string source = constants + functions + "Function Integer main( )\n" + body + "\tReturn 0\nEndFunc\n";
    ExpectAgreeing(compilertest::RunProgram(Wide(source)), rows, 5, name);
  }
}

void ExpectNakedFormsAgree(const char *name, const std::vector<Row> &rows) {
  {
    std::string functions, body;
    for (size_t i = 0; i < rows.size(); ++i) {
      const Row &r = rows[i];
      const std::string n = std::to_string(i), params = r.type + " a, " + r.type + " b";
      const std::string head = "Function " + r.result + " ";
      functions += head + "K" + n + "( ) naked\n\tReturn " + Of(r, r.a, r.b) + "\nEndFunc\n";
      functions += head + "V" + n + "( " + params + " ) naked\n\tReturn " + Of(r, "a", "b") + "\nEndFunc\n";
      functions += head + "L" + n + "( " + params + " ) naked\n\tReturn " + Of(r, "a", r.b) + "\nEndFunc\n";
      functions += head + "R" + n + "( " + params + " ) naked\n\tReturn " + Of(r, r.a, "b") + "\nEndFunc\n";
      const std::string args = "( " + r.a + ", " + r.b + " )";
      body += "\tTrace( String( K" + n + "( ) ) + \"|\" + String( V" + n + args + " ) + \"|\" + String( L" + n + args +
              " ) + \"|\" + String( R" + n + args + " ) )\n";
    }
    const std::string source = functions + "Function Integer main( )\n" + body + "\tReturn 0\nEndFunc\n";
    ExpectAgreeing(compilertest::RunProgram(Wide(source)), rows, 4, name);
  }
}

TEST(EdgeOperandFoldPrograms, ObjectCodeConstantsGiveWhatParametersCompute) {
  const std::vector<Type> types = Types();
  for (const Type &type : types) {
    ExpectObjectFormsAgree(type.name, Rows(type));
    ExpectObjectFormsAgree(type.name, UnaryRows(type, types));
  }
}

TEST(EdgeOperandFoldPrograms, NakedConstantsGiveWhatParametersCompute) {
  const std::vector<Type> types = Types();
  for (const Type &type : types) {
    ExpectNakedFormsAgree(type.name, Rows(type));
    ExpectNakedFormsAgree(type.name, UnaryRows(type, types));
  }
}

// A naked variable given a constant when it is declared, a local or a global, holds what the
// same number assigned or computed in naked code leaves in it: the low bytes of its type, all
// eight for a Uint64 (-1 came back as 9223372036854775807, its object dropping the sign bit),
// and a cast constant as naked code casts it (a global's static_cast<Int8>( 200 ) held 72,
// what an object of the type keeps, where naked code has -56).
TEST(EdgeOperandFoldPrograms, NakedInitialValuesHoldWhatAStoreLeaves) {
  std::string globals, functions, body;
  std::vector<std::string> rows;
  for (const std::string t : {"Int8", "Uint8", "Int16", "Uint16", "Int32", "Uint32", "Int64", "Uint64", "Integer"})
    for (const std::string &v : std::vector<std::string>{"-1", "-129", "256", "70000", "4294967296", "( 1 << 63 )",
                                                        "9223372036854775807", "static_cast<" + t + ">( 200 )",
                                                        "static_cast<" + t + ">( -129 )", "static_cast<" + t + ">( 40000 )"}) {
      const std::string n = std::to_string(rows.size());
      const std::string head = "Function Integer ", back = "\tReturn static_cast<Integer>( x )\nEndFunc\n";
      globals += "Variable naked " + t + " g" + n + " := " + v + "\n";
      functions += head + "G" + n + "( ) naked\n\tReturn static_cast<Integer>( g" + n + " )\nEndFunc\n";
      functions += head + "D" + n + "( ) naked\n\t" + t + " x := " + v + "\n" + back;
      functions += head + "A" + n + "( ) naked\n\t" + t + " x\n\tx := " + v + "\n" + back;
      functions += head + "P" + n + "( Integer i ) naked\n\t" + t + " x := i\n" + back;
      functions += head + "Q" + n + "( ) naked\n\tReturn P" + n + "( " + v + " )\nEndFunc\n";
      body += "\tTrace( String( G" + n + "( ) ) + \"|\" + String( D" + n + "( ) ) + \"|\" + String( A" + n +
              "( ) ) + \"|\" + String( Q" + n + "( ) ) )\n";
      rows.push_back(t + " x := " + v);
    }
  const compilertest::ProgramRun run =
      compilertest::RunProgram(Wide(globals + functions + "Function Integer main( )\n" + body + "\tReturn 0\nEndFunc\n"));
  ASSERT_TRUE(run.Ok()) << run.Describe();
  ASSERT_EQ(run.trace.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string &line = run.trace[i];
    const std::string held = line.substr(line.rfind('|') + 1);
    EXPECT_EQ(line, held + "|" + held + "|" + held + "|" + held) << rows[i];
  }
  // Pinned: a Uint64 keeps the word, a Uint8 its low byte, an Int8 cast its sign.
  EXPECT_EQ(run.trace[7 * 10], "-1|-1|-1|-1");
  EXPECT_EQ(run.trace[10], "255|255|255|255");
  EXPECT_EQ(run.trace[7], "-56|-56|-56|-56");
}

}  // namespace
