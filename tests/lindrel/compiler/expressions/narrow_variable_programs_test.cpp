// A naked variable of a narrow integer type holds only what its type holds: whatever width the
// arithmetic has, storing into the variable wraps the value as two's complement, whether the
// variable lives in a register or in memory, and whichever way the value gets there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;

namespace {

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

struct Form {
  const char* name;
  std::string body;  // a naked function's body returning the narrow value as an Integer
};

// Naked functions F0, F1, ... with the forms' bodies after `helpers`, and main tracing each
// result on a line of its own.
ProgramRun RunForms(const std::string& helpers, const std::vector<Form>& forms) {
  std::string source = helpers;
  std::string calls;
  for (size_t i = 0; i < forms.size(); ++i) {
    const std::string name = "F" + std::to_string(i);
    source += "Function Integer " + name + "( ) naked\n" + forms[i].body + "EndFunc\n";
    calls += "\tTrace( " + name + "( ).Format( ) )\n";
  }
  source += "Function Integer main( String argument )\n" + calls + "\tReturn 0\nEndFunc\n";
  return RunProgram(Wide(source));
}

void ExpectEveryForm(const ProgramRun& run, const std::vector<Form>& forms, const std::string& value,
                     const std::string& row) {
  ASSERT_TRUE(run.Ok()) << row << run.Describe();
  ASSERT_EQ(run.trace.size(), forms.size()) << row;
  for (size_t i = 0; i < forms.size(); ++i) EXPECT_EQ(run.trace[i], value) << row << ", " << forms[i].name;
}

}  // namespace

// a op b out of the type's range, brought into a variable of the type every way: declared,
// assigned, folded, compound-assigned with a constant and with a variable, in memory, passed
// to a parameter and returned from a function of the type.
TEST(NarrowVariablePrograms, AStoreWrapsTheValueToTheVariablesType) {
  const struct {
    const char* type;
    const char* a;
    const char* op;
    const char* b;
    const char* value;  // a op b wrapped to the type, worked out by hand
  } rows[] = {
      {"Int8", "100", "+", "100", "-56"},
      {"Int8", "-100", "-", "100", "56"},
      {"Int8", "100", "*", "2", "-56"},
      {"Int8", "127", "+", "1", "-128"},
      {"Uint8", "200", "+", "100", "44"},
      {"Uint8", "5", "-", "10", "251"},
      {"Uint8", "200", "*", "2", "144"},
      {"Int16", "30000", "+", "30000", "-5536"},
      {"Int16", "-30000", "-", "30000", "5536"},
      {"Int16", "300", "*", "200", "-5536"},
      {"Uint16", "60000", "+", "10000", "4464"},
      {"Uint16", "5", "-", "10", "65531"},
      {"Int32", "2000000000", "+", "2000000000", "-294967296"},
      {"Int32", "100000", "*", "100000", "1410065408"},
      {"Uint32", "4000000000", "+", "1000000000", "705032704"},
      {"Uint32", "5", "-", "10", "4294967291"},
  };
  for (const auto& row : rows) {
    const std::string t = row.type, a = row.a, op = row.op, b = row.b;
    const std::string ab = "\t" + t + " a := " + a + "\n\t" + t + " b := " + b + "\n";
    const std::string helpers =
        "Variable naked " + t + " g\n"
        "Function Integer Pass( " + t + " p ) naked\n\tReturn p\nEndFunc\n"
        "Function " + t + " Give( " + t + " a, " + t + " b ) naked\n\tReturn a " + op + " b\nEndFunc\n";
    const std::vector<Form> forms = {
        {"declared", ab + "\t" + t + " r := a " + op + " b\n\tReturn r\n"},
        {"assigned", ab + "\t" + t + " r := 0\n\tr := a " + op + " b\n\tReturn r\n"},
        {"folded", "\t" + t + " r := 0\n\tr := " + a + " " + op + " " + b + "\n\tReturn r\n"},
        {"compound constant", "\t" + t + " r := " + a + "\n\tr " + op + "= " + b + "\n\tReturn r\n"},
        {"compound variable", ab + "\ta " + op + "= b\n\tReturn a\n"},
        {"assignment's value", ab + "\t" + t + " r := 0\n\tInteger w := ( r := a " + op + " b )\n\tReturn w\n"},
        {"in memory", ab + "\t" + t + " r[2]\n\tr[1] := a " + op + " b\n\tReturn r[1]\n"},
        {"global", ab + "\tg := a " + op + " b\n\tReturn g\n"},
        {"through a reference", ab + "\t" + t + " r := 0\n\t" + t + "& q := r\n\tq := a " + op + " b\n\tReturn r\n"},
        {"through a pointer", ab + "\t" + t + " r := 0\n\t" + t + "* p := &r\n\t*p := a " + op + " b\n\tReturn *p\n"},
        {"parameter", ab + "\tReturn Pass( a " + op + " b )\n"},
        {"returned", "\tReturn Give( " + a + ", " + b + " )\n"},
    };
    ExpectEveryForm(RunForms(helpers, forms), forms, row.value, t + " " + a + " " + op + " " + b);
  }
}

// ++ and -- across the ends of the type's range, written before and after the variable, as a
// statement and with the value used.
TEST(NarrowVariablePrograms, IncrementAndDecrementWrapAtTheEnds) {
  const struct {
    const char* type;
    const char* start;
    const char* op;
    const char* value;
  } rows[] = {
      {"Int8", "127", "++", "-128"},          {"Int8", "-128", "--", "127"},
      {"Uint8", "255", "++", "0"},            {"Uint8", "0", "--", "255"},
      {"Int16", "32767", "++", "-32768"},     {"Int16", "-32768", "--", "32767"},
      {"Uint16", "65535", "++", "0"},         {"Uint16", "0", "--", "65535"},
      {"Int32", "2147483647", "++", "-2147483648"}, {"Int32", "-2147483648", "--", "2147483647"},
      {"Uint32", "4294967295", "++", "0"},    {"Uint32", "0", "--", "4294967295"},
  };
  for (const auto& row : rows) {
    const std::string t = row.type, op = row.op;
    const std::string decl = "\t" + t + " r := " + row.start + "\n";
    const std::vector<Form> forms = {
        {"postfix", decl + "\tr" + op + "\n\tReturn r\n"},
        {"prefix", decl + "\t" + op + "r\n\tReturn r\n"},
        {"prefix's value", decl + "\tReturn " + op + "r\n"},
        {"in memory", "\t" + t + " m[1]\n\tm[0] := " + row.start + "\n\tm[0]" + op + "\n\tReturn m[0]\n"},
    };
    ExpectEveryForm(RunForms("", forms), forms, row.value, t + " " + row.start + op);
  }
}

// A constant initial value out of the type's range is cut as an assigned constant is.
TEST(NarrowVariablePrograms, ADeclaredConstantIsCutAsAnAssignedOne) {
  const struct {
    const char* type;
    const char* constant;
    const char* value;
  } rows[] = {
      {"Int8", "200", "-56"},       {"Int8", "128", "-128"},     {"Int8", "-129", "127"},
      {"Int8", "-200", "56"},       {"Uint8", "300", "44"},      {"Uint8", "-1", "255"},
      {"Int16", "40000", "-25536"}, {"Uint16", "70000", "4464"}, {"Uint16", "-1", "65535"},
      {"Int32", "3000000000", "-1294967296"}, {"Uint32", "-1", "4294967295"},
      {"Int8", "100 + 100", "-56"},
  };
  for (const auto& row : rows) {
    const std::string t = row.type, k = row.constant;
    const std::string globals = "Variable naked " + t + " g := " + k + "\nVariable naked " + t + " h[2] := { 0, " + k + " }\n";
    const std::vector<Form> forms = {
        {"declared", "\t" + t + " r := " + k + "\n\tReturn r\n"},
        {"assigned", "\t" + t + " r := 0\n\tr := " + k + "\n\tReturn r\n"},
        {"declared array", "\t" + t + " r[1] := { " + k + " }\n\tReturn r[0]\n"},
        {"global", "\tReturn g\n"},
        {"global array", "\tReturn h[1]\n"},
    };
    ExpectEveryForm(RunForms(globals, forms), forms, row.value, t + " := " + k);
  }

  // Object code's variables are Integer objects of the range, which keep the sign and the low
  // bits, declared or assigned alike: naked memory's rule stays out of them.
  const ProgramRun run = RunProgram(
      L"Function Integer main( String argument )\n\tInt8 d := 200\n\tInt8 a := 0\n\ta := 200\n"
      L"\tTrace( d.Format( ) + \" \" + a.Format( ) )\n\tReturn 0\nEndFunc\n");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (std::vector<std::string>{"72 72"}));
}

// The narrowing works on the value stored, never on the variable it was read from.
TEST(NarrowVariablePrograms, TheVariableReadFromKeepsItsWholeValue) {
  const std::vector<Form> forms = {
      {"declared", "\tInteger x := 200\n\tInt8 r := x\n\tReturn x * 1000 + r\n"},
      {"assigned", "\tInteger x := 200\n\tInt8 r := 0\n\tr := x\n\tReturn x * 1000 + r\n"},
      {"worked out", "\tInteger x := 199\n\tInt8 r := 0\n\tx += 1\n\tr := x\n\tReturn x * 1000 + r\n"},
      {"narrow source", "\tInt16 x := 200\n\tInt8 r := x\n\tReturn x * 1000 + r\n"},
      {"compound", "\tInteger x := 100\n\tInt8 r := 100\n\tr += x\n\tReturn ( x + 100 ) * 1000 + r\n"},
      {"in a loop", "\tInteger x := 200\n\tInt8 r := 0\n\tInteger i := 0\n\tWhile i < 3\n\t\tr := x\n\t\ti += 1\n"
                    "\tEndWhile\n\tReturn x * 1000 + r\n"},
  };
  ExpectEveryForm(RunForms("", forms), forms, "199944", "Integer 200 into Int8");
}
