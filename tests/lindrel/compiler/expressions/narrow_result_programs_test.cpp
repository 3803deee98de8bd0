// A naked sum, difference or left shift of two narrow integers has the narrow type, so every use
// of it sees the type's value, not the whole register the arithmetic ran on: converted to a
// Real, shifted right, divided, compared, passed, returned or stored into a wider variable.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/naked_program_rows.h"
#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::CountOf;
using compilertest::FunctionListing;
using compilertest::ProgramRun;
using compilertest::RunProgram;

namespace {

struct Form {
  std::string name;
  std::string body;      // a naked function's body returning an Integer
  std::int64_t expected;
};

ProgramRun RunForms(const std::string& helpers, const std::vector<Form>& forms) {
  std::string source = helpers;
  std::string calls;
  for (size_t i = 0; i < forms.size(); ++i) {
    const std::string name = "F" + std::to_string(i);
    source += "Function Integer " + name + "( ) naked\n" + forms[i].body + "EndFunc\n";
    calls += "\tTrace( " + name + "( ).Format( ) )\n";
  }
  source += "Function Integer main( String argument )\n" + calls + "\tReturn 0\nEndFunc\n";
  return RunProgram(std::wstring(source.begin(), source.end()));
}

}  // namespace

TEST(NarrowResultPrograms, EveryUseSeesTheNarrowTypesValue) {
  const struct {
    const char* type;
    const char* a;
    const char* op;
    const char* b;
    std::int64_t value;  // a op b in the type, worked out by hand
  } rows[] = {
      {"Uint32", "3", "-", "5", 4294967294},
      {"Uint32", "4000000000", "+", "1000000000", 705032704},
      {"Uint32", "3000000000", "<<", "1", 1705032704},
      {"Int32", "2147483647", "+", "1", -2147483648LL},
      {"Int32", "-2147483647", "-", "2", 2147483647},
      {"Int32", "1610612736", "<<", "1", -1073741824},
      {"Uint16", "3", "-", "5", 65534},
      {"Int16", "32767", "+", "1", -32768},
      {"Uint8", "3", "-", "5", 254},
      {"Uint8", "200", "<<", "1", 144},
      {"Int8", "127", "+", "1", -128},
  };
  for (const auto& row : rows) {
    const std::string t = row.type, op = row.op;
    const std::string ab = "\t" + t + " a := " + row.a + "\n\t" + t + " b := " + row.b + "\n";
    const std::string e = "( a " + op + " b )";
    const std::int64_t v = row.value;
    const std::string helpers = "Function Integer Wide( Integer p ) naked\n\tReturn p\nEndFunc\n";
    const std::vector<Form> forms = {
        {"returned", ab + "\tReturn " + e + "\n", v},
        {"as a real", ab + "\tReal r := " + e + "\n\tReturn r\n", v},
        {"with a constant, as a real", "\t" + t + " a := " + row.a + "\n\tReal r := ( a " + op + " " + row.b +
                                           " )\n\tReturn r\n", v},
        {"shifted right", ab + "\tReturn " + e + " >> 4\n", v >> 4},
        {"shifted right by a variable", ab + "\t" + t + " s := 4\n\tReturn " + e + " >> s\n", v >> 4},
        {"divided", ab + "\t" + t + " d := 3\n\tReturn " + e + " / d\n", v / 3},
        {"compared", ab + "\t" + t + " z := 0\n\tIf " + e + " < z\n\t\tReturn 1\n\tEndIf\n\tReturn 0\n", v < 0},
        {"compared with a constant", ab + "\tIf " + e + " > 0\n\t\tReturn 1\n\tEndIf\n\tReturn 0\n", v > 0},
        {"passed", ab + "\tReturn Wide( " + e + " )\n", v},
        {"stored wide", ab + "\tInteger w := " + e + "\n\tReturn w\n", v},
        {"in a wider sum", ab + "\tInteger w := 0\n\tw := w + " + e + "\n\tReturn w\n", v},
    };
    const std::string what = t + " " + row.a + " " + op + " " + row.b;
    const ProgramRun run = RunForms(helpers, forms);
    ASSERT_TRUE(run.Ok()) << what << run.Describe();
    ASSERT_EQ(run.trace.size(), forms.size()) << what;
    for (size_t i = 0; i < forms.size(); ++i) {
      EXPECT_EQ(run.trace[i], std::to_string(forms[i].expected)) << what << ", " << forms[i].name;
    }
  }
}

// Where the result takes the wider operand's type, the narrow one meets it as its own value.
// A product doubles its operands' width, so it holds every product of them whole.
TEST(NarrowResultPrograms, MixedWidthsAndProducts) {
  const struct {
    const char* body;
    const char* value;
  } rows[] = {
      {"\tUint8 a := 3\n\tUint8 b := 5\n\tUint16 c := 1\n\tReturn ( a - b ) + c\n", "255"},
      {"\tUint8 a := 3\n\tUint8 b := 5\n\tReturn ( a - b ) >> 4\n", "15"},
      {"\tInt8 a := 127\n\tInt8 b := 1\n\tInt32 c := 0\n\tReturn c - ( a + b )\n", "128"},
      {"\tUint8 a := 200\n\tUint8 b := 200\n\tReturn a * b\n", "40000"},
      {"\tInt32 a := 100000\n\tInt32 b := 100000\n\tReal r := a * b\n\tReturn r\n", "10000000000"},
      // A literal's own narrow range types nothing: the variable's type does, either side,
      // unless the literal is the wider.
      {"\tInt8 a := 100\n\tReturn 200 + a\n", "44"},
      {"\tInt8 a := 100\n\tReturn a + 200\n", "44"},
      {"\tInt8 a := 100\n\tReturn a + 300\n", "400"},
      {"\tInteger n := 8\n\tReturn ( 1 << n ) - 1\n", "255"},
      {"\tInteger n := 8\n\tReal r := 1 << n\n\tReturn r\n", "256"},
      // A literal shifted right by a variable is a whole Integer, as the same folded is.
      {"\tInteger n := 3\n\tReturn ~( 200 >> n )\n", "-26"},
      {"\tInteger n := 3\n\tReturn -( 200 >> n )\n", "-25"},
      {"\tInteger n := 7\n\tReturn ~( 2147483648 >> n )\n", "-16777217"},
  };
  std::vector<Form> forms;
  for (const auto& row : rows) forms.push_back({row.body, row.body, 0});
  const ProgramRun run = RunForms("", forms);
  ASSERT_TRUE(run.Ok()) << run.Describe();
  ASSERT_EQ(run.trace.size(), forms.size());
  for (size_t i = 0; i < forms.size(); ++i) EXPECT_EQ(run.trace[i], rows[i].value) << rows[i].body;
}

// The sum is cut where it is worked out; storing it into a variable of its type right after
// cuts no second time, so a narrow loop costs no more than before.
TEST(NarrowResultPrograms, AStoredSumIsCutOnce) {
  const std::string source =
      "Function Integer Sum( Int32 n ) naked\n\tInt32 s := 0\n\tInt32 i := 0\n\tWhile i < n\n"
      "\t\ts := s + i\n\t\ti += 1\n\tEndWhile\n\tReturn s\nEndFunc\n";
  const std::string code = FunctionListing(source, "Sum");
  EXPECT_EQ(CountOf(code, "mov.sx.dq"), 2u) << code;  // the sum and the increment
}

// Under the C-like options a product keeps its operands' width, so it too holds its type's value.
TEST(NarrowResultPrograms, ACLikeProductHoldsItsTypesValue) {
  const ProgramRun run = RunProgram(
      L"Option c style cast\nOption c style basic type\nOption compatible int32\nOption default naked\n"
      L"Function int64 P( ) naked\n\tint8 a := 100\n\tint8 b := 2\n\tint64 w := a * b\n\tReturn w\nEndFunc\n"
      L"Function int64 Q( ) naked\n\tuint16 a := 300\n\tuint16 b := 300\n\tReturn ( a * b ) >> 4\nEndFunc\n"
      // A literal operand types the product as the variable does, and a wider literal leaves it whole.
      L"Function int64 L( ) naked\n\tint8 a := 100\n\tint64 w := a * 2\n\tReturn w\nEndFunc\n"
      L"Function int64 R( ) naked\n\tint8 a := 100\n\tIf 2 * a > 100\n\t\tReturn 1\n\tEndIf\n\tReturn 0\nEndFunc\n"
      L"Function int64 W( ) naked\n\tint8 a := 100\n\tint64 w := a * 1000\n\tReturn w\nEndFunc\n"
      L"Function Integer main( String argument ) objected\n\tTrace( P( ).Format( ) )\n\tTrace( Q( ).Format( ) )\n"
      L"\tTrace( L( ).Format( ) )\n\tTrace( R( ).Format( ) )\n\tTrace( W( ).Format( ) )\n"
      L"\tint64 z := 5\n\tReturn z - 5\nEndFunc\n");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace,
            (std::vector<std::string>{"-56", std::to_string((90000 % 65536) >> 4), "-56", "0", "100000"}));
}
