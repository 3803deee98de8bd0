// The generated arithmetic program (tools/gen_arithmetic_differential.py): each expression
// evaluated as written, with literals, and from typed parameters, both against the value the
// language's rules give. The program throws the list of the checks that failed.
#include <gtest/gtest.h>

#include <string>

#include "runner_program.h"
#include "tools/calmeth_runner/calmeth_runner.h"

namespace {

// Runs a generated program: it ends quietly when every check holds.
void RunGeneratedProgram(const std::string &name) {
  CalmethRunner::Options options;
  options.file = std::string(RUXAL_FIXTURE_DIR) + "/calmeth/" + name;
  std::string errors;
  EXPECT_EQ(CalmethRunner::RunFile(options, errors), 0);
  EXPECT_EQ(errors, "");
}

TEST(CalmethArithmeticDifferential, LiteralAndVariableValuesFollowTheRules) {
  RunGeneratedProgram("arithmetic_differential.cm");
}

// "?:" of mixed kinds, wide integers into reals (stores, arguments, returns, +=), NaN
// comparisons, out-of-range conversions to integers, decimal literals and texts.
TEST(CalmethArithmeticDifferential, NumberEdgesKeepTheirValues) { RunGeneratedProgram("number_edges.cm"); }

}  // namespace

namespace {

// The differential program found this: a Boolean read as an integer is -1 while its own word
// is 1, so two true values compared unequal.
TEST(CalmethArithmeticDifferential, TwoBooleansCompareTheirTruth) {
  const auto ran = CalmethTest::RunProgramText(
      "boolean a = true; boolean b = 1 < 2; boolean f = false;\n"
      "if (a != b) return 1;\n"
      "if (!(a == b)) return 2;\n"
      "if (a == f || !(f != a)) return 3;\n"
      "if (true != true || false != false) return 4;\n"
      "return 0;\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.errors;
}

}  // namespace
