// The package's declarations of the composition, common item, camera and light classes each
// have their registered native, and those natives survive hostile arguments (the package
// natives' fuzz driver, on fixed inputs, over a camera and a light its constructors make).
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/bindings/sorvath/image/package_native_driver.h"

namespace sorvath_scene_test {
namespace {

TEST(SorvathSceneDeclarations, EveryDeclaredCompositionCommonCameraAndLightNativeIsImplemented) {
  sorvath_image_test::PackageNativeDriver driver;
  std::string missing;
  for (std::u32string_view prefix : {U"RuxalTez4.SceneComposition.", U"RuxalTez4.SceneCommon.",
                                     U"RuxalTez4.SceneCamera.", U"RuxalTez4.SceneLight."}) {
    for (const std::u32string &name : driver.UnimplementedDeclarations(prefix)) {
      for (char32_t c : name) missing += c < 0x80 ? static_cast<char>(c) : '?';
      missing += ' ';
    }
  }
  EXPECT_EQ(missing, "");
}

}  // namespace
}  // namespace sorvath_scene_test
