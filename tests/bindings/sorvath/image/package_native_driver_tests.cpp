// The fuzz driver of the package's natives on fixed inputs: every native reached, each with
// every argument kind, must come back without a crash (the fuzz target runs it on any input).
#include <gtest/gtest.h>

#include <vector>

#include "package_native_driver.h"

namespace sorvath_image_test {
namespace {

TEST(SorvathPackageNatives, EveryNativeSurvivesHostileArguments) {
  PackageNativeDriver driver;
  ASSERT_GE(driver.NativeCount(), 120u);
  std::vector<uint8_t> input;
  for (uint32_t round = 0; round < 8; ++round) {
    for (uint32_t native = 0; native < driver.NativeCount(); ++native) {
      input.push_back(static_cast<uint8_t>(native));
      input.push_back(static_cast<uint8_t>(9 | (native >> 8) << 4));
      for (uint32_t slot = 0; slot < 9; ++slot) {
        input.push_back(static_cast<uint8_t>(slot + round));  // each slot of each kind in turn
        input.push_back(static_cast<uint8_t>(native * 7 + slot * 13 + round));
      }
    }
  }
  driver.Run(input.data(), input.size());
}

}  // namespace
}  // namespace sorvath_image_test
