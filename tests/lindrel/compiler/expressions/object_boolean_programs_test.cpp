// An object-mode Boolean given a number. A declaration converts the number to Boolean (true
// unless it is 0; a Real rounds first), whether the number is a literal or worked out at run
// time; an assignment stores it into the Boolean's Integer object, which keeps the sign bit
// alone, literal or run time alike; a condition tests it against 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;

TEST(ObjectBooleanPrograms, ALiteralGivesTheTruthTheSameValueGivesAtRunTime) {
  const struct {
    const char* type;  // the number's type when a variable holds it
    const char* value;
    bool declared;     // Boolean b := value, literal or run time
    bool assigned;     // b := value, literal or run time
  } rows[] = {
      {"Integer", "1", true, false},  {"Integer", "2", true, false},   {"Integer", "-1", true, true},
      {"Integer", "0", false, false}, {"Real", "1.5", true, false},    {"Real", "1.0", true, false},
      {"Real", "0.4", false, false},  {"Real", "0.0", false, false},   {"Real", "-2.0", true, true},
  };
  for (const auto& row : rows) {
    const std::string t = row.type, v = row.value;
    const bool integer = t == "Integer";
    const std::string truth = row.declared ? "true" : "false", stored = row.assigned ? "true" : "false";
    struct Form {
      const char* name;
      std::string body;
      std::string expected;
    };
    std::vector<Form> forms = {
        {"declared literal", "\tBoolean b := " + v + "\n", truth},
        {"declared at run time", "\t" + t + " x := " + v + "\n\tBoolean b := x\n", truth},
        {"assigned literal", "\tBoolean b := false\n\tb := " + v + "\n", stored},
        {"assigned at run time", "\t" + t + " x := " + v + "\n\tBoolean b := false\n\tb := x\n", stored},
    };
    std::string source;
    if (integer) {
      // A top-level Boolean takes only a literal of its own kind.
      source += "Variable Boolean g := " + v + "\n";
      forms.push_back({"global literal", "\tBoolean b := g\n", truth});
      forms.push_back({"condition", "\t" + t + " x := " + v + "\n\tBoolean b := false\n\tIf x\n\t\tb := true\n\tEndIf\n",
                       row.declared ? "true" : "false"});
    }
    std::string calls;
    for (size_t i = 0; i < forms.size(); ++i) {
      source += "Function String F" + std::to_string(i) + "( )\n" + forms[i].body +
                "\tIf b\n\t\tReturn \"true\"\n\tEndIf\n\tReturn \"false\"\nEndFunc\n";
      calls += "\tTrace( F" + std::to_string(i) + "( ) )\n";
    }
    source += "Function Integer main( String argument )\n" + calls + "\tReturn 0\nEndFunc\n";
    const ProgramRun run = RunProgram(std::wstring(source.begin(), source.end()));
    ASSERT_TRUE(run.Ok()) << t << " " << v << run.Describe();
    ASSERT_EQ(run.trace.size(), forms.size()) << t << " " << v;
    for (size_t i = 0; i < forms.size(); ++i) {
      EXPECT_EQ(run.trace[i], forms[i].expected) << t << " " << v << ", " << forms[i].name;
    }
  }
}
