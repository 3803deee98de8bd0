// The fuzz driver of the package's natives on fixed inputs: every native reached, each with
// every argument kind, must come back without a crash (the fuzz target runs it on any input).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package_native_driver.h"

namespace sorvath_image_test {
namespace {

TEST(SorvathPackageNatives, EveryNativeSurvivesHostileArguments) {
  PackageNativeDriver driver;
  ASSERT_GE(driver.NativeCount(), 120u);
  ASSERT_LE(driver.NativeCount(), 4096u);  // what a native byte and four bits reach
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

// Every native the image and rendering classes declare has its registration.
TEST(SorvathPackageNatives, EveryDeclaredImageAndRenderNativeIsImplemented) {
  PackageNativeDriver driver;
  std::string missing;
  for (std::u32string_view prefix :
       {U"RuxalTez4.Environment.", U"RuxalTez4.Image.", U"RuxalTez4.PaintContext.", U"RuxalTez4.ImageComposition.",
        U"RuxalTez4.Material.", U"RuxalTez4.RenderDevice.", U"RuxalTez4.SoftwareRenderDevice.",
        U"RuxalTez4.RenderBuffer.", U"RuxalTez4.VertexVariantBuffer.", U"RuxalTez4.VertexBuffer.",
        U"RuxalTez4.RenderContext.", U"RuxalTez4.ShadowMapInfo."}) {
    for (const std::u32string &name : driver.UnimplementedDeclarations(prefix)) {
      for (char32_t c : name) missing += c < 0x80 ? static_cast<char>(c) : '?';
      missing += ' ';
    }
  }
  EXPECT_EQ(missing, "");
}

}  // namespace
}  // namespace sorvath_image_test
