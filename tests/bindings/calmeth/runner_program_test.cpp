// A whole program through the runner's own code, with every library registered as the tool
// registers them.
#include <gtest/gtest.h>

#include <string>

#include "bindings_fixture.h"
#include "tools/calmeth_runner/calmeth_runner.h"

namespace CalmethBindingsTest {
namespace {

TEST(RunnerPrograms, APaintingProgramChecksItsOwnPixels) {
  CalmethRunner::Options options;
  options.file = std::string(RUXAL_FIXTURE_DIR) + "/calmeth_bindings/paint_program.cm";
  std::string errors;
  EXPECT_EQ(CalmethRunner::RunFile(options, errors), 0) << errors;
  EXPECT_EQ(errors, "");
}

TEST(RunnerPrograms, ASceneProgramChecksWhatItBuilt) {
  CalmethRunner::Options options;
  options.file = std::string(RUXAL_FIXTURE_DIR) + "/calmeth_bindings/scene_program.cm";
  std::string errors;
  EXPECT_EQ(CalmethRunner::RunFile(options, errors), 0) << errors;
  EXPECT_EQ(errors, "");
}

}  // namespace
}  // namespace CalmethBindingsTest
