// The package-natives driver over the sound, model, instancing and mesh classes: every native
// they declare has its registration, and each survives hostile arguments (the fuzz target runs
// the same driver on any input).
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/bindings/sorvath/image/package_native_driver.h"

namespace sorvath_scene_test {
namespace {

TEST(SorvathSceneNatives, EveryDeclaredSoundModelAndInstancingNativeIsImplemented) {
  sorvath_image_test::PackageNativeDriver driver;
  std::string missing;
  for (std::u32string_view prefix :
       {U"RuxalTez4.SceneSoundItem.", U"RuxalTez4.SceneDynamicModel.", U"RuxalTez4.SceneInstancingItem.",
        U"RuxalTez4.SceneItemInstanceRef.", U"RuxalTez4.SceneMultiModel.", U"RuxalTez4.SceneMeshBuffer.",
        U"RuxalTez4.SceneSubComposition."}) {
    for (const std::u32string &name : driver.UnimplementedDeclarations(prefix)) {
      for (char32_t c : name) missing += c < 0x80 ? static_cast<char>(c) : '?';
      missing += ' ';
    }
  }
  EXPECT_EQ(missing, "");
}

}  // namespace
}  // namespace sorvath_scene_test
