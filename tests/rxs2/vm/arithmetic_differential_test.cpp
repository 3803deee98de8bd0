// The generated arithmetic program (tools/gen_arithmetic_differential.py): each expression
// folded as written and computed from parameters, both against the value and the type the
// language's rules give. The program throws the list of the checks that failed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/rxs2_runner/rxs2_runner.h"

namespace {

TEST(RxsArithmeticDifferential, FoldedAndRunTimeValuesFollowTheRules) {
  std::vector<std::string> err;
  RXS::tRxs2RunOptions options;
  options.Err = [&](const std::string &s) { err.push_back(s); };
  options.Out = [](const std::string &) {};
  const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/rxs2/arithmetic_differential.rxs";
  EXPECT_EQ(RXS::RunRxs2Program({"--time-ms", "10000", path}, options), 0);
  for (const std::string &line : err) ADD_FAILURE() << line;
}

}  // namespace
