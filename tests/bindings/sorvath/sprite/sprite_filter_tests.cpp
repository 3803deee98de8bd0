// The sprite filters from whole programs: construction, options, whole tone tables or none,
// and filters listed by sprites without being owned by them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/movenagl/image/mgl_image.h"
#include "sprite_run.h"
#include "system/file/file_confinement.h"

namespace sorvath_sprite_test {
namespace {

TEST(SorvathSpriteFilters, ToneTablesAreTakenWholeOrNotAtAll) {
  const auto ran = RunSprites(
      "RuxalTez4.SpriteFilterTone tone = new RuxalTez4.SpriteFilterTone();"
      "uint8* red = new uint8[256]; uint8* green = new uint8[256]; uint8* blue = new uint8[256]; uint8* alpha = new uint8[256];"
      "for (int i = 0; i < 256; i++) { red[i] = 255 - i; green[i] = 1; blue[i] = 2; alpha[i] = 3; }"
      "try { tone.setToneFilter(red, green, blue, null); } catch (Exception e) { Console.print(e.getClass().toString() + \" \"); }"
      "try { tone.setToneFilter(red, green, blue, new uint8[255]); } catch (Exception e) { Console.print(e.getClass().toString() + \" \"); }"
      "Console.print(\"\" + RuxalTez4Test.Rig.toneEntry(tone, 2, 10) + \" \");"
      "tone.setToneFilter(red, green, blue, alpha, 8); red[10] = 0;"
      "Console.print(\"\" + RuxalTez4Test.Rig.toneEntry(tone, 2, 10) + \",\" + RuxalTez4Test.Rig.toneEntry(tone, 0, 10)"
      "  + \",\" + RuxalTez4Test.Rig.toneEntry(tone, 3, 10));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "NullPointerException NullPointerException 10 245,2,3");
}

TEST(SorvathSpriteFilters, SpritesReferToFiltersTheScriptOwns) {
  const auto ran = RunSprites(
      "RuxalTez4.Sprite s = new RuxalTez4.Sprite(); RuxalTez4.SpriteFilterBlendAlpha blend = new RuxalTez4.SpriteFilterBlendAlpha();"
      "RuxalTez4.SpriteFilterShadingOff shade = new RuxalTez4.SpriteFilterShadingOff();"
      "blend.setAlphaParameter(512); shade.setTransitionOption(true, 0x80FF0000);"
      "s.addFilter(blend); s.addFilter(blend); s.addFilter(shade); s.removeFilter(blend);"
      "Console.print(\"\" + blend.loadAlphaImage(\"/no/such/file.png\") + \" \");"
      "try { blend.attachAlphaImage(null); } catch (Exception e) { Console.print(e.getClass().toString() + \" \"); }"
      "try { s.addFilter(new RuxalTez4.Sprite()); } catch (Exception e) { Console.print(e.getClass().toString() + \" \"); }"
      // The script lets a listed filter go: the sprite's entries clear and its ticks go on.
      "shade.dispose(); RuxalTez4Test.Rig.tick(s, 10); s.removeAllFilters(); blend.dispose();"
      "try { blend.setAlphaParameter(1); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "0 NullPointerException NullPointerException NullPointerException");
}

// The setters store what they read.
TEST(SorvathSpriteFilters, OptionSettersStoreTheirArguments) {
  const auto ran = RunSprites(
      "RuxalTez4.SpriteFilterBlendAlpha blend = new RuxalTez4.SpriteFilterBlendAlpha();"
      "RuxalTez4.SpriteFilterTone tone = new RuxalTez4.SpriteFilterTone();"
      "RuxalTez4.SpriteFilterShadingOff shade = new RuxalTez4.SpriteFilterShadingOff();"
      "void show(Object f) { Console.print(RuxalTez4Test.Rig.filterOptions(f) + \"|\"); }"
      "show(blend); show(tone); show(shade);"
      "blend.setAlphaParameter(512); tone.enableMorphing(false); shade.setTransitionOption(true, 0x80FF0000);"
      "uint8* t = new uint8[256]; tone.setToneFilter(t, t, t, t, 6);"
      "show(blend); show(tone); show(shade);"
      "tone.enableMorphing(true); shade.setTransitionOption(true, 0); show(tone); show(shade);");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out,
            "alpha 256|morph 1 flags 0|fade 0 wash 0|alpha 512|morph 0 flags 6|fade 1 wash 2164195328|"
            "morph 1 flags 6|fade 1 wash 0|");
}

// A failed load takes the mask loaded before with it, as the filter's own loading does; a mask
// the script attached stays in use.
TEST(SorvathSpriteFilters, AFailedMaskLoadDropsTheLoadedMaskAndKeepsAnAttachedOne) {
  MovenaGL::MGLImage::RegisterStandardDecoders();
  MovenaGL::MGLImage::RegisterStandardEncoders();
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("sorvath_alpha_mask_" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  SSystem::SetConfinementRoots({}, {SSystem::ResolveNativePath(root.string())});
  const std::string mask = (root / "mask.bmp").string();
  const auto ran = RunSprites(
      "RuxalTez4.Image img = new RuxalTez4.Image(); img.createImage(3, 2, RuxalTez4.Image.formatARGB, 32);"
      "Console.print(\"\" + img.saveImage(\"" + mask + "\") + \" \");"
      "RuxalTez4.SpriteFilterBlendAlpha blend = new RuxalTez4.SpriteFilterBlendAlpha();"
      "Console.print(\"\" + blend.loadAlphaImage(\"" + mask + "\") + RuxalTez4Test.Rig.alphaMaskWidth(blend) + \" \");"
      "Console.print(\"\" + blend.loadAlphaImage(\"/no/such/mask.bmp\") + RuxalTez4Test.Rig.alphaMaskWidth(blend) + \" \");"
      "RuxalTez4.Image own = new RuxalTez4.Image(); own.createImage(5, 1, RuxalTez4.Image.formatARGB, 32);"
      "blend.attachAlphaImage(own);"
      "Console.print(\"\" + blend.loadAlphaImage(\"\") + RuxalTez4Test.Rig.alphaMaskWidth(blend));");
  SSystem::ClearConfinementRoots();
  std::filesystem::remove_all(root);
  MovenaGL::MGLImage::ReleaseStandardEncoders();
  MovenaGL::MGLImage::ReleaseStandardDecoders();
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "1 13 0-1 05");
}

}  // namespace
}  // namespace sorvath_sprite_test
