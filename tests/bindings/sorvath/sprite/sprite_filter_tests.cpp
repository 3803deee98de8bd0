// The sprite filters from whole programs: construction, options, whole tone tables or none,
// and filters listed by sprites without being owned by them.
#include <gtest/gtest.h>

#include "sprite_run.h"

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

}  // namespace
}  // namespace sorvath_sprite_test
