// The generated arithmetic program (tools/gen_arithmetic_differential.py): each expression
// folded as written and computed from parameters, both against the value the language's rules
// give. The program throws the list of the checks that failed.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

// Runs a generated program: it ends quietly when every check holds. Stores that narrow a
// folded long are warned about, as the language warns; nothing else may be reported.
void RunGeneratedProgram(const std::string &name) {
  const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/sorvath/" + name;
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  std::stringstream text;
  text << in.rdbuf();
  const auto ran = SorvathTest::RunScript(text.str(), name.c_str());
  EXPECT_EQ(ran.exitCode, 0);
  for (const auto &line : ran.errors) {
    if (line.find("):warning:") == std::string::npos) ADD_FAILURE() << line;
  }
  EXPECT_EQ(ran.out, "");
}

TEST(SorvathArithmeticDifferential, FoldedAndRunTimeValuesFollowTheRules) {
  RunGeneratedProgram("arithmetic_differential.sv");
}

// "?:" of mixed kinds, wide integers into reals, NaN comparisons, out-of-range conversions to
// integers, decimal literals and texts: exact values, folded and from parameters.
TEST(SorvathArithmeticDifferential, NumberEdgesKeepTheirValues) { RunGeneratedProgram("number_edges.sv"); }

}  // namespace
