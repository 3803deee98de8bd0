// The generated arithmetic program (tools/gen_arithmetic_differential.py): each expression
// folded as written and computed from parameters, both against the value the language's rules
// give. The program throws the list of the checks that failed.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

TEST(SorvathArithmeticDifferential, FoldedAndRunTimeValuesFollowTheRules) {
  const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/sorvath/arithmetic_differential.sv";
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  std::stringstream text;
  text << in.rdbuf();
  const auto ran = SorvathTest::RunScript(text.str(), "arithmetic_differential.sv");
  EXPECT_EQ(ran.exitCode, 0);
  // Stores that narrow a folded long are warned about, as the language warns; nothing else
  // may be reported.
  for (const auto &line : ran.errors) {
    if (line.find("):warning:") == std::string::npos) ADD_FAILURE() << line;
  }
  EXPECT_EQ(ran.out, "");
}

}  // namespace
