// A sprite's buffer made anew on the tick keeps its image object: the image a script borrowed
// stays, but the pixels a view locked before go (or are no longer the image's). The view is cut
// then, and reading or writing through it raises the out-of-range exception instead of reaching
// the old pixels; a lock taken afterwards shows the new ones.
#include <gtest/gtest.h>

#include <string>

#include "sprite_run.h"
#include "system/thread/system_locks.h"

namespace sorvath_sprite_test {
namespace {

// The timer on p makes c's buffer anew (host pixels, or a buffer kept on the device whose locks
// show a copy in memory); img borrows c's image, px is a view of its pixels locked before.
constexpr const char *kRemake =
    "class Remake extends RuxalTez4.SpriteTimer { public RuxalTez4.Sprite shown; public long flags;"
    "  public boolean onTimer(RuxalTez4.Sprite s, uint ms) { shown.createBuffer(4, 4, 0, 32, flags); return true; } }"
    "String call(int which, long flags) {"
    "  RuxalTez4.Sprite p = new RuxalTez4.Sprite(); RuxalTez4.Sprite c = new RuxalTez4.Sprite();"
    "  if (!c.createBuffer(4, 4, 0, 32, flags)) return \"no buffer\";"
    "  p.addChild(c); RuxalTez4.Image img = c.getAttachedImage();"
    "  uint* px = (uint*) img.lockBuffer(new int[10]); px[0] = 7;"
    "  Remake r = new Remake(); r.shown = c; r.flags = flags; p.addTimer(r);"
    "  RuxalTez4Test.Rig.tickAfterHolding(p, 100); RuxalTez4Test.Rig.joinTicks();"
    "  String out = \"none\";"
    "  try {"
    "    if (which == 0) out = \"read \" + px[0];"
    "    if (which == 1) { px[1] = 9; out = \"wrote\"; }"
    "  } catch (Exception e) { out = e.getClass().toString(); }"
    "  uint* again = (uint*) img.lockBuffer(new int[10]);"
    "  return out + \"/\" + again[0]; }";

TEST(SorvathSpriteBufferRemadeOnTick, AViewLockedBeforeIsCutAndANewLockShowsTheNewPixels) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  const auto ran = RunSprites(std::string(kRemake) +
      "for (int f = 0; f < 2; f++) { long flags = 0; if (f == 1) flags = RuxalTez4.Image.bufferOnDeviceOnly;"
      "  for (int i = 0; i < 2; i++) Console.print(call(i, flags) + \" \"); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  std::string expected;
  for (int i = 0; i < 4; ++i) expected += "PointerOutOfBoundsException/0 ";
  EXPECT_EQ(ran.out, expected);
}

}  // namespace
}  // namespace sorvath_sprite_test
