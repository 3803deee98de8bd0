// One operation written with a constant operand, with a variable operand and with two
// constants: the compiler takes an immediate instruction, two registers or a fold, and the
// program sees the same value every way. Each row's value was worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;

namespace {

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Naked functions F0, F1, ... with the given bodies, and main tracing their results on one
// line, separated by spaces.
ProgramRun RunNakedForms(const std::vector<std::string>& bodies) {
  std::string source;
  std::string line;
  for (size_t i = 0; i < bodies.size(); ++i) {
    const std::string name = "F" + std::to_string(i);
    source += "Function Integer " + name + "( ) naked\n" + bodies[i] + "EndFunc\n";
    line += (i == 0 ? "" : " + \" \" + ") + name + "( ).Format( )";
  }
  source += "Function Integer main( String argument )\n\tTrace( " + line + " )\n\tReturn 0\nEndFunc\n";
  return RunProgram(Wide(source));
}

std::string Repeated(const std::string& value, size_t times, const char* separator = " ") {
  std::string line;
  for (size_t i = 0; i < times; ++i) line += (i == 0 ? "" : separator) + value;
  return line;
}

}  // namespace

// A naked product (and sum) is typed by the operands' widths whether the other operand is a
// constant or a variable: a byte times a byte is a 16-bit value, so a byte target cuts it.
TEST(OperandPathPrograms, NakedProductsAndSumsAreCutAlikeByTheirTarget) {
  const struct {
    const char* type;      // a's type
    const char* a;
    const char* op;
    const char* kType;     // the type the constant has as a variable
    const char* k;
    const char* target;
    const char* value;
  } rows[] = {
      {"Int8", "100", "*", "Int8", "2", "Int8", "-56"},
      {"Int8", "100", "*", "Int8", "2", "Int16", "200"},
      {"Int8", "-100", "*", "Int8", "2", "Int8", "56"},
      {"Uint8", "200", "*", "Int8", "2", "Uint8", "144"},
      {"Int16", "300", "*", "Uint8", "200", "Int16", "-5536"},
      {"Int16", "300", "*", "Uint8", "200", "Int32", "60000"},
      {"Uint16", "65535", "*", "Int8", "3", "Uint16", "65533"},
      {"Int32", "100000", "*", "Int32", "100000", "Int32", "1410065408"},
      {"Int32", "100000", "*", "Int32", "100000", "Integer", "10000000000"},
      // a sum takes the wider operand's width
      {"Int8", "100", "+", "Int16", "1000", "Int8", "76"},
      {"Int8", "100", "+", "Int16", "1000", "Integer", "1100"},
      {"Uint8", "255", "+", "Uint16", "65281", "Uint8", "0"},
  };
  for (const auto& row : rows) {
    const std::string t = row.type, a = row.a, op = row.op, k = row.k, target = row.target;
    const std::string decl = "\t" + t + " a := " + a + "\n";
    const std::vector<std::string> bodies = {
        decl + "\t" + target + " r := a " + op + " " + k + "\n\tReturn r\n",
        decl + "\t" + target + " r := " + k + " " + op + " a\n\tReturn r\n",
        decl + "\t" + row.kType + " b := " + k + "\n\t" + target + " r := a " + op + " b\n\tReturn r\n",
        decl + "\t" + row.kType + " b := " + k + "\n\t" + target + " r := b " + op + " a\n\tReturn r\n",
        // assigned, not declared
        decl + "\t" + target + " r := 0\n\tr := a " + op + " " + k + "\n\tReturn r\n",
        // folded (assigned: a declaration's constant initial value takes another road)
        "\t" + target + " r := 0\n\tr := " + a + " " + op + " " + k + "\n\tReturn r\n",
    };
    const ProgramRun run = RunNakedForms(bodies);
    ASSERT_TRUE(run.Ok()) << run.Describe();
    EXPECT_EQ(run.trace, (std::vector<std::string>{Repeated(row.value, bodies.size())}))
        << t << " " << a << " " << op << " " << k << " into " << target
        << " (forms: constant right, constant left, variable right, variable left, assigned, folded)";
  }
}

// A naked shift takes its count modulo 64 whether the count is a constant, a variable or
// folded with the shifted value: a count below 0 shifts too (x << -1 is x << 63).
TEST(OperandPathPrograms, NakedShiftCountsAreTakenModulo64) {
  const struct {
    const char* type;
    const char* x;
    const char* op;
    const char* count;
    const char* value;
  } rows[] = {
      {"Integer", "5", "<<", "-1", "-9223372036854775808"},
      {"Integer", "5", "<<", "-63", "10"},
      {"Integer", "5", "<<", "-64", "5"},
      {"Integer", "5", "<<", "-128", "5"},
      {"Integer", "5", "<<", "0", "5"},
      {"Integer", "5", "<<", "65", "10"},
      {"Integer", "5", "<<", "127", "-9223372036854775808"},
      {"Integer", "-5", ">>", "-1", "-1"},
      {"Integer", "-5", ">>", "-63", "-3"},
      {"Integer", "-5", ">>", "-64", "-5"},
      {"Integer", "-5", ">>", "0", "-5"},
      {"Integer", "-5", ">>", "65", "-3"},
      {"Uint32", "4294967295", ">>", "-1", "0"},
      {"Uint32", "4294967295", ">>", "-33", "1"},
      {"Uint32", "4294967295", ">>", "-63", "2147483647"},
  };
  for (const auto& row : rows) {
    const std::string t = row.type, x = row.x, op = row.op, n = row.count;
    const std::string decl = "\t" + t + " x := " + x + "\n";
    const std::vector<std::string> bodies = {
        decl + "\tReturn x " + op + " " + n + "\n",
        decl + "\tInteger n := " + n + "\n\tReturn x " + op + " n\n",
        decl + "\tx := x " + op + " " + n + "\n\tReturn x\n",
        "\tReturn " + t + "( " + x + " ) " + op + " " + n + "\n",
        "\tReturn " + x + " " + op + " " + n + "\n",
    };
    const ProgramRun run = RunNakedForms(bodies);
    ASSERT_TRUE(run.Ok()) << run.Describe();
    EXPECT_EQ(run.trace, (std::vector<std::string>{Repeated(row.value, bodies.size())}))
        << t << " " << x << " " << op << " " << n << " (forms: constant, variable, assigned, cast constant, folded)";
  }
}

// A String plus a Real appends the Real's text in a declaration, an assignment, with the Real
// in a variable or behind a reference and with the String in a variable; a String plus an
// Integer is refused in every form.
TEST(OperandPathPrograms, StringPlusRealJoinsTheTextInEveryForm) {
  const struct {
    const char* real;
    const char* text;  // null: only that the forms agree
  } rows[] = {
      {"0.5", "x0.5"}, {"-2.5", "x-2.5"}, {"1.0", nullptr}, {"100000000000000000000.0", nullptr},
      {"0.0000001", nullptr},
  };
  for (const auto& row : rows) {
    const std::string v = row.real;
    const std::string body =
        "\tString a := \"x\" + " + v + "\n"
        "\tString b := \"\"\n\tb := \"x\" + " + v + "\n"
        "\tReal r := " + v + "\n\tString c := \"x\" + r\n"
        "\tString d := \"\"\n\td := \"x\" + r\n"
        "\tString t := \"x\"\n\tString e := t + " + v + "\n"
        "\tReal& q := r\n\tString f := \"x\" + q\n"
        "\tTrace( a + \"|\" + b + \"|\" + c + \"|\" + d + \"|\" + e + \"|\" + f + \"|\" + ( \"x\" + " + v + " ) )\n";
    const ProgramRun run =
        RunProgram(Wide("Function Integer main( String argument )\n" + body + "\tReturn 0\nEndFunc\n"));
    ASSERT_TRUE(run.Ok()) << run.Describe();
    ASSERT_EQ(run.trace.size(), 1u);
    const std::string& line = run.trace[0];
    const std::string first = line.substr(0, line.find('|'));
    EXPECT_EQ(line, Repeated(first, 7, "|")) << v;
    if (row.text != nullptr) {
      EXPECT_EQ(first, row.text) << v;
    }
  }

  const char* refused[] = {
      "\tString s := \"x\" + 7\n",
      "\tString s := \"\"\n\ts := \"x\" + 7\n",
      "\tInteger i := 7\n\tString s := \"x\" + i\n",
  };
  for (const char* body : refused) {
    const ProgramRun run = RunProgram(
        Wide(std::string("Function Integer main( String argument )\n") + body + "\tReturn 0\nEndFunc\n"));
    ASSERT_EQ(run.errors.size(), 1u) << body << run.Describe();
    EXPECT_EQ(run.errors[0].message, "適合する演算子オーバーロードが見つかりませんでした。") << body;
  }
}

// A String "+=" a Real appends the Real's text as "s := s + r" does, with the Real written as
// a constant, in a variable or behind a reference, and as the value of the expression itself;
// "+=" of an Integer and the other compound operators stay refused.
TEST(OperandPathPrograms, StringPlusAssignRealAppendsAsTheSumDoes) {
  const struct {
    const char* real;
    const char* text;  // null: only that the forms agree
  } rows[] = {
      {"0.5", "x0.5"}, {"-2.5", "x-2.5"}, {"2.0", "x2."}, {"100000000000000000000.0", nullptr},
  };
  for (const auto& row : rows) {
    const std::string v = row.real;
    const std::string body =
        "\tString a := \"x\"\n\ta := a + " + v + "\n"
        "\tString b := \"x\"\n\tb += " + v + "\n"
        "\tReal r := " + v + "\n\tString c := \"x\"\n\tc += r\n"
        "\tReal& q := r\n\tString d := \"x\"\n\td += q\n"
        "\tString e := \"x\"\n\tString f := ( e += " + v + " )\n"
        "\tTrace( a + \"|\" + b + \"|\" + c + \"|\" + d + \"|\" + e + \"|\" + f )\n";
    const ProgramRun run =
        RunProgram(Wide("Function Integer main( String argument )\n" + body + "\tReturn 0\nEndFunc\n"));
    ASSERT_TRUE(run.Ok()) << v << run.Describe();
    ASSERT_EQ(run.trace.size(), 1u);
    const std::string& line = run.trace[0];
    const std::string first = line.substr(0, line.find('|'));
    EXPECT_EQ(line, Repeated(first, 6, "|")) << v;
    if (row.text != nullptr) {
      EXPECT_EQ(first, row.text) << v;
    }
  }

  const char* refused[] = {
      "\ts += 7\n",
      "\tInteger i := 7\n\ts += i\n",
      "\ts -= 0.5\n",
  };
  for (const char* body : refused) {
    const ProgramRun run = RunProgram(Wide(std::string("Function Integer main( String argument )\n\tString s := \"x\"\n") +
                                           body + "\tReturn 0\nEndFunc\n"));
    ASSERT_EQ(run.errors.size(), 1u) << body << run.Describe();
    EXPECT_EQ(run.errors[0].message, "不正な代入演算子です。") << body;
  }
}

// A Real plus a String is the Real's own "+": it adds the number the text reads as (0 when it
// holds none), as a declaration's folded initial value already did; every other form agrees.
TEST(OperandPathPrograms, RealPlusStringAddsTheTextsNumberInEveryForm) {
  const struct {
    const char* text;
    const char* sum;
  } rows[] = {
      {"2.25", "2.75"}, {"x", "0.5"}, {"1", "1.5"}, {"-3.5", "-3."},
  };
  for (const auto& row : rows) {
    const std::string t = std::string("\"") + row.text + "\"";
    const std::string body =
        "\tReal a := 0.5 + " + t + "\n"
        "\tReal b := 0.0\n\tb := 0.5 + " + t + "\n"
        "\tReal r := 0.5\n\tReal c := r + " + t + "\n"
        "\tString s := " + t + "\n\tReal d := 0.5 + s\n"
        "\tReal& q := r\n\tString& p := s\n\tReal e := q + p\n"
        "\tTrace( \"\" + a + \"|\" + b + \"|\" + c + \"|\" + d + \"|\" + e + \"|\" + ( 0.5 + " + t + " ) )\n";
    const ProgramRun run =
        RunProgram(Wide("Function Integer main( String argument )\n" + body + "\tReturn 0\nEndFunc\n"));
    ASSERT_TRUE(run.Ok()) << row.text << run.Describe();
    ASSERT_EQ(run.trace.size(), 1u);
    EXPECT_EQ(run.trace[0], Repeated(row.sum, 6, "|")) << row.text;
  }
}
