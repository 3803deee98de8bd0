// The generated arithmetic program (tools/gen_arithmetic_differential.py): each expression
// folded as written and computed from parameters, both against the value and the type the
// language's rules give. The program throws the list of the checks that failed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/rxs2_runner/rxs2_runner.h"

namespace {

// Runs a generated program: it ends quietly when every check holds.
void RunGeneratedProgram(const std::string &name) {
  std::vector<std::string> err;
  RXS::tRxs2RunOptions options;
  options.Err = [&](const std::string &s) { err.push_back(s); };
  options.Out = [](const std::string &) {};
  const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/rxs2/" + name;
  EXPECT_EQ(RXS::RunRxs2Program({"--time-ms", "10000", path}, options), 0);
  for (const std::string &line : err) ADD_FAILURE() << line;
}

TEST(RxsArithmeticDifferential, FoldedAndRunTimeValuesFollowTheRules) {
  RunGeneratedProgram("arithmetic_differential.rxs");
}

// "?:" of mixed kinds, wide integers into reals, NaN in every comparison (as a value, negated
// and as a condition), out-of-range conversions to integers, decimal literals and texts.
TEST(RxsArithmeticDifferential, NumberEdgesKeepTheirValues) { RunGeneratedProgram("number_edges.rxs"); }

}  // namespace
