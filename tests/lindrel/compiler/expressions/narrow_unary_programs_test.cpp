// The negation and the complement of a narrow integer give what its type holds, wherever the
// value is used, worked out at run time or folded from a literal and stored, in naked code and
// in object code.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;

namespace {

struct Form {
  std::string name;
  std::string body;  // a naked function's body returning an Integer
  std::int64_t expected;
};

}  // namespace

TEST(NarrowUnaryPrograms, NegationAndComplementHoldTheTypesValue) {
  const struct {
    const char* type;
    const char* start;
    const char* op;        // "-" or "~"
    std::int64_t naked;    // op start wrapped to the type, as memory of the type holds it
    std::int64_t objects;  // the same kept by an Integer object of the type (its sign and low bits)
  } rows[] = {
      {"Int8", "-128", "-", -128, 0},
      {"Int8", "127", "-", -127, -127},
      {"Int8", "5", "~", -6, -6},
      {"Uint8", "0", "~", 255, 255},
      {"Uint8", "1", "-", 255, 255},
      {"Uint8", "200", "~", 55, 55},
      {"Int16", "-32768", "-", -32768, 0},
      {"Uint16", "0", "~", 65535, 65535},
      {"Uint16", "1", "-", 65535, 65535},
      {"Int32", "-2147483648", "-", -2147483648LL, 0},
      {"Int32", "0", "~", -1, -1},
      {"Uint32", "0", "~", 4294967295LL, 4294967295LL},
      {"Uint32", "5", "-", 4294967291LL, 4294967291LL},
  };
  for (const auto& row : rows) {
    const std::string t = row.type, op = row.op, start = row.start;
    const std::string a = "\t" + t + " a := " + start + "\n";
    const std::string e = "( " + op + "a )";
    const std::int64_t v = row.naked;
    const std::vector<Form> forms = {
        {"returned", a + "\tReturn " + e + "\n", v},
        {"stored", a + "\t" + t + " r := " + e + "\n\tReturn r\n", v},
        {"folded and stored", "\t" + t + " r := " + op + "( " + start + " )\n\tReturn r\n", v},
        {"stored wide", a + "\tInteger w := " + e + "\n\tReturn w\n", v},
        {"as a real", a + "\tReal r := " + e + "\n\tReturn r\n", v},
        {"shifted right", a + "\tReturn " + e + " >> 4\n", v >> 4},
        {"divided", a + "\t" + t + " d := 3\n\tReturn " + e + " / d\n", v / 3},
        {"compared", a + "\t" + t + " z := 0\n\tIf " + e + " < z\n\t\tReturn 1\n\tEndIf\n\tReturn 0\n", v < 0},
        {"in a sum of its type", a + "\t" + t + " z := 0\n\tReturn " + e + " + z\n", v},
        {"passed", a + "\tReturn Wide( " + e + " )\n", v},
        {"through a pointer", a + "\t" + t + "* p := &a\n\tReturn " + op + "( *p )\n", v},
    };
    std::string source = "Function Integer Wide( Integer p ) naked\n\tReturn p\nEndFunc\n";
    std::string calls;
    for (size_t i = 0; i < forms.size(); ++i) {
      const std::string name = "F" + std::to_string(i);
      source += "Function Integer " + name + "( ) naked\n" + forms[i].body + "EndFunc\n";
      calls += "\tTrace( " + name + "( ).Format( ) )\n";
    }
    // Object code, run time and folded, stored and wide.
    calls += a + "\t" + t + " r := " + e + "\n\t" + t + " k := " + op + "( " + start + " )\n\tInteger w := " + e +
             "\n\tTrace( r.Format( ) + \" \" + k.Format( ) + \" \" + w.Format( ) )\n";
    source += "Function Integer main( String argument )\n" + calls + "\tReturn 0\nEndFunc\n";
    const std::string what = op + t + " " + start;
    const ProgramRun run = RunProgram(std::wstring(source.begin(), source.end()));
    ASSERT_TRUE(run.Ok()) << what << run.Describe();
    ASSERT_EQ(run.trace.size(), forms.size() + 1) << what;
    for (size_t i = 0; i < forms.size(); ++i) {
      EXPECT_EQ(run.trace[i], std::to_string(forms[i].expected)) << what << ", " << forms[i].name;
    }
    const std::string o = std::to_string(row.objects);
    EXPECT_EQ(run.trace.back(), o + " " + o + " " + o) << what << ", object code";
  }
}
