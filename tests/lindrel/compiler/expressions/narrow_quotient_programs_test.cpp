// A naked quotient or remainder of integers of different widths has a type that holds it: a
// quotient is no wider in magnitude than its dividend, so it keeps the dividend's width when
// the divisor is narrower; a remainder is smaller than its divisor. Every use sees the value,
// whether the divisor is a variable or a constant and whether the whole is folded.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;

TEST(NarrowQuotientPrograms, MixedWidthsHoldTheQuotientAndRemainder) {
  const struct {
    const char* left;
    const char* a;
    const char* op;  // "/" or "%"
    const char* right;
    const char* b;
    std::int64_t value;  // a op b, worked out by hand
  } rows[] = {
      {"Int32", "1000", "/", "Int8", "2", 500},
      {"Int32", "1000", "/", "Int8", "3", 333},
      {"Int32", "-100000", "/", "Int16", "3", -33333},
      {"Int16", "-30000", "/", "Int8", "-7", 4285},
      {"Integer", "5000000000", "/", "Int8", "3", 1666666666},
      {"Integer", "5000000000", "/", "Int32", "2", 2500000000LL},
      {"Uint16", "60000", "/", "Uint8", "7", 8571},
      {"Uint32", "4000000000", "/", "Uint16", "3", 1333333333},
      {"Uint16", "60000", "/", "Int8", "-1", -60000},
      {"Uint8", "200", "/", "Int8", "-1", -200},
      {"Int8", "100", "/", "Int32", "-3", -33},
      // The lowest value by -1 wraps in its type, as a sum past its end does.
      {"Int8", "-128", "/", "Int8", "-1", -128},
      {"Int16", "-32768", "/", "Int16", "-1", -32768},
      {"Int32", "1000", "%", "Int8", "7", 6},
      {"Int32", "-1000", "%", "Uint8", "7", -6},
      {"Uint16", "60000", "%", "Int8", "-7", 3},
      {"Int32", "-100000", "%", "Int16", "300", -100},
  };
  // One program for every row: F<row>_<form>.
  struct Form {
    std::string name;
    std::string body;
  };
  std::string source;
  std::string calls;
  std::vector<std::string> names;
  std::vector<std::string> expected;
  for (size_t n = 0; n < sizeof rows / sizeof rows[0]; ++n) {
    const auto& row = rows[n];
    const std::string l = row.left, r = row.right, op = row.op, a = row.a, b = row.b;
    const std::string ab = "\t" + l + " a := " + a + "\n\t" + r + " b := " + b + "\n";
    // Zeros of the divisor's and of the dividend's type, which cut a sum of their type to it.
    const std::string zeros = "\t" + r + " y := 0\n\t" + l + " x := 0\n";
    const std::vector<Form> forms = {
        {"returned", ab + "\tReturn a " + op + " b\n"},
        {"plus the divisor's type", ab + zeros + "\tReturn ( a " + op + " b ) + y\n"},
        {"plus the dividend's type", ab + zeros + "\tReturn ( a " + op + " b ) + x\n"},
        {"as a real", ab + "\tReal f := a " + op + " b\n\tReturn f\n"},
        {"compared", ab + zeros + "\tIf ( a " + op + " b ) < y\n\t\tReturn -1\n\tEndIf\n\tReturn 1\n"},
        {"by a constant", "\t" + l + " a := " + a + "\n" + zeros + "\tReturn ( a " + op + " " + b + " ) + y\n"},
        {"by a constant, returned", "\t" + l + " a := " + a + "\n\tReturn a " + op + " " + b + "\n"},
        {"folded", zeros + "\tReturn ( " + a + " " + op + " " + b + " ) + x\n"},
    };
    for (size_t i = 0; i < forms.size(); ++i) {
      const std::string name = "F" + std::to_string(n) + "_" + std::to_string(i);
      source += "Function Integer " + name + "( ) naked\n" + forms[i].body + "EndFunc\n";
      calls += "\tTrace( " + name + "( ).Format( ) )\n";
      names.push_back(l + " " + a + " " + op + " " + r + " " + b + ", " + forms[i].name);
      expected.push_back(forms[i].name == "compared" ? (row.value < 0 ? "-1" : "1") : std::to_string(row.value));
    }
  }
  source += "Function Integer main( String argument )\n" + calls + "\tReturn 0\nEndFunc\n";
  const ProgramRun run = RunProgram(std::wstring(source.begin(), source.end()));
  ASSERT_TRUE(run.Ok()) << run.Describe();
  ASSERT_EQ(run.trace.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(run.trace[i], expected[i]) << names[i];
}
