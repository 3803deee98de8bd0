// A sprite whose owner a timer lets go of is deleted on the tick thread, under the system lock
// the tick holds. A native the script calls meanwhile, on a wrapper that only borrows that
// sprite, waits for the lock before it looks the sprite up: it finds the sprite gone (the null
// exception) instead of using it after the tick freed it.
#include <gtest/gtest.h>

#include <string>

#include "sprite_run.h"
#include "system/thread/system_locks.h"

namespace sorvath_sprite_test {
namespace {

// The timer on p disposes of the only owner of p's child; b borrows the child.
constexpr const char *kDrop =
    "class Drop extends RuxalTez4.SpriteTimer { public RuxalTez4.Sprite owned;"
    "  public boolean onTimer(RuxalTez4.Sprite s, uint ms) { owned.dispose(); owned = null; return true; } }"
    "String call(RuxalTez4.Sprite child, int which) {"
    "  RuxalTez4.Sprite p = new RuxalTez4.Sprite(); Drop d = new Drop(); d.owned = child;"
    "  p.addChild(child); child = null; RuxalTez4.Sprite b = p.getChildAt(0); p.addTimer(d);"
    "  RuxalTez4Test.Rig.tickAfterHolding(p, 100);"
    "  String out = \"none\";"
    "  try {"
    "    if (which == 0) b.getChildCount();"
    "    if (which == 1) b.getParent();"
    "    if (which == 2) b.getID();"
    "    if (which == 3) b.isVisible();"
    "    if (which == 4) b.modifyUIFlag(1);"
    "    if (which == 5) b.isAction();"
    "    if (which == 6) b.hasKeyFocus();"
    "    if (which == 7) b.getAttachedImage();"
    "    if (which == 8) b.setVisible(false);"
    "    if (which == 9) b.setTransparency(10);"
    "    if (which == 10) b.setRotation(1.5);"
    "    if (which == 11) b.addChild(new RuxalTez4.Sprite());"
    "    if (which == 12) b.removeAllTimers();"
    "    if (which == 13) b.flushAction();"
    "    if (which == 14) b.setEnable(false);"
    "    if (which == 15) b.removeAllFilters();"
    "    if (which == 16) b.setText(\"a\");"
    "    if (which == 17) b.invokeCommands(\"<commands/>\");"
    "    if (which == 18) ((RuxalTez4.EditSprite) b).getLineCount();"
    "    if (which == 19) ((RuxalTez4.EditSprite) b).getCursorIndex();"
    "    if (which == 20) ((RuxalTez4.MessageSprite) b).setMessageSpeedRatio(256);"
    "    if (which == 21) ((RuxalTez4.MessageSprite) b).isMessagePending();"
    "    if (which == 22) ((RuxalTez4.MovieSprite) b).isMovieLoop();"
    "    if (which == 23) b.postCommand(\"go\");"
    "    if (which == 24) b.duplicate();"
    "    if (which == 25) b.getParameter();"
    "    if (which == 26) b.getZoom();"
    "    if (which == 27) ((RuxalTez4.WindowSprite) b).enableSpriteTimer(true);"
    "  } catch (Exception e) { out = e.getClass().toString(); }"
    "  RuxalTez4Test.Rig.joinTicks(); return out; }";

TEST(SorvathSpriteLetGoOnTick, ANativeWaitingForTheTickFindsTheSpriteItsOwnerLetGo) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  const auto ran = RunSprites(std::string(kDrop) +
      "for (int i = 0; i < 18; i++) Console.print(call(new RuxalTez4.Sprite(), i) + \" \");"
      "for (int i = 18; i < 20; i++) Console.print(call(new RuxalTez4.EditSprite(), i) + \" \");"
      "for (int i = 20; i < 22; i++) Console.print(call(new RuxalTez4.MessageSprite(), i) + \" \");"
      "Console.print(call(new RuxalTez4.MovieSprite(), 22) + \" \");"
      "for (int i = 23; i < 27; i++) Console.print(call(new RuxalTez4.Sprite(), i) + \" \");"
      "Console.print(call(new RuxalTez4.WindowSprite(), 27));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  std::string expected;
  for (int i = 0; i < 27; ++i) expected += "NullPointerException ";
  EXPECT_EQ(ran.out, expected + "NullPointerException");
}

// The timer on p lets go of the buffer its child c shows; img borrows that buffer's image, an
// owned image is the other side of a transfer, and px is a view of img's pixels locked before.
constexpr const char *kRelease =
    "class Release extends RuxalTez4.SpriteTimer { public RuxalTez4.Sprite shown;"
    "  public boolean onTimer(RuxalTez4.Sprite s, uint ms) { shown.releaseBuffer(); return true; } }"
    "String call(int which) {"
    "  RuxalTez4.Sprite p = new RuxalTez4.Sprite(); RuxalTez4.Sprite c = new RuxalTez4.Sprite();"
    "  c.createBuffer(4, 4); p.addChild(c); RuxalTez4.Image img = c.getAttachedImage();"
    "  RuxalTez4.Image own = new RuxalTez4.Image(); own.createImage(4, 4);"
    "  uint* px = (uint*) img.lockBuffer(new int[10]); px[0] = 7;"
    "  Release r = new Release(); r.shown = c; p.addTimer(r);"
    "  RuxalTez4Test.Rig.tickAfterHolding(p, 100);"
    "  String out = \"none\";"
    "  try {"
    "    if (which == 0) img.getImageWidth();"
    "    if (which == 1) img.getFrameCount();"
    "    if (which == 2) img.fillImage(0);"
    "    if (which == 3) img.copyImage(own);"
    "    if (which == 4) { if (!own.copyImage(img)) out = \"refused\"; }"
    "    if (which == 5) { if (!own.putImageChannelTo(0, img, 0)) out = \"refused\"; }"
    "    if (which == 6) { RuxalTez4Test.Rig.joinTicks(); out = \"read \" + px[0]; }"
    "    if (which == 7) { RuxalTez4Test.Rig.joinTicks(); px[1] = 9; out = \"wrote\"; }"
    "  } catch (Exception e) { out = e.getClass().toString(); }"
    "  RuxalTez4Test.Rig.joinTicks(); return out; }";

// An image native waiting for the tick finds the image the sprite let go of gone: as this, the
// null exception; as the source of an owned image's transfer, the null exception as well. A view
// of its pixels locked before is cut with the image: reading or writing through it raises the
// out-of-range exception instead of reaching the freed pixels.
TEST(SorvathSpriteLetGoOnTick, AnImageNativeWaitingForTheTickFindsTheImageItsSpriteLetGo) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  const auto ran = RunSprites(std::string(kRelease) +
      "for (int i = 0; i < 8; i++) Console.print(call(i) + \" \");");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  std::string expected;
  for (int i = 0; i < 6; ++i) expected += "NullPointerException ";
  EXPECT_EQ(ran.out, expected + "PointerOutOfBoundsException PointerOutOfBoundsException ");
}

// The same release, with the borrowed image passed to natives of other objects: an owned
// painter's source or target, an atlas's list, a texture library, a material, a renderer's
// shadow map, further targets, copy source (it draws into the image), shader image or
// environment map, a render device, a window's exterior frame and an alpha filter's mask.
constexpr const char *kReleaseArgument =
    "class Release extends RuxalTez4.SpriteTimer { public RuxalTez4.Sprite shown;"
    "  public boolean onTimer(RuxalTez4.Sprite s, uint ms) { shown.releaseBuffer(); return true; } }"
    "String call(int which) {"
    "  RuxalTez4.Sprite p = new RuxalTez4.Sprite(); RuxalTez4.Sprite c = new RuxalTez4.Sprite();"
    "  c.createBuffer(4, 4); p.addChild(c); RuxalTez4.Image img = c.getAttachedImage();"
    "  RuxalTez4.Image own = new RuxalTez4.Image(); own.createImage(4, 4);"
    "  RuxalTez4.PaintContext pc = new RuxalTez4.PaintContext(); pc.attachTargetImage(own);"
    "  RuxalTez4.Image[] list = new Array<RuxalTez4.Image>[]; list.add(img);"
    "  int* param = new int[6]; param[2] = 8; param[3] = 8; param[4] = 64; param[5] = 64;"
    "  RuxalTez4.RenderDevice dev = new RuxalTez4.SoftwareRenderDevice();"
    "  RuxalTez4.RenderContext rc = dev.newRenderer(); RuxalTez4.RenderContext src = dev.newRenderer();"
    "  if (which == 12) { rc.attachTargetImage(own); src.attachTargetImage(img); }"
    "  Release r = new Release(); r.shown = c; p.addTimer(r);"
    "  RuxalTez4Test.Rig.tickAfterHolding(p, 100);"
    "  String out = \"none\";"
    "  try {"
    "    if (which == 0) out = \"\" + pc.drawImage(new RuxalTez4.PaintContext.PaintParam(), img);"
    "    if (which == 1) out = \"\" + pc.drawMesh(new float[24], new float[24], 2, 3, new RuxalTez4.PaintContext.PaintParam(), img);"
    "    if (which == 2) out = \"\" + pc.attachTargetImage(img);"
    "    if (which == 3) out = \"\" + pc.attachTargetImage(own, img) + (pc.getTargetZBuffer() == null);"
    "    if (which == 4) { RuxalTez4.Image atlas = RuxalTez4.Image.buildAtlas(list, param);"
    "      out = atlas == null ? \"no atlas\" : \"atlas of \" + atlas.getImageWidth(); }"
    "    if (which == 5) out = \"\" + img.newReference().getImageWidth();"
    "    if (which == 6) out = \"\" + new RuxalTez4.TextureLibrary().addTextureAs(\"t\", img);"
    "    if (which == 7) { RuxalTez4.Material m = new RuxalTez4.Material(); m.setTexture(img, 0);"
    "      out = \"\" + (m.getTexture(0) == null); }"
    "    if (which == 8) { RuxalTez4.Material m = new RuxalTez4.Material(); m.setBackTexture(img, 0);"
    "      out = \"\" + (m.getBackTexture(0) == null); }"
    "    if (which == 9) { rc.setShadowMap(0, img, new long[64]); out = \"set\"; }"
    "    if (which == 10) out = \"\" + rc.attachMultiTargetImages(list) + (rc.getMultiTargetImages()[0] == null);"
    "    if (which == 11) { RuxalTez4.Image[] two = new Array<RuxalTez4.Image>[]; two.add(own); two.add(img);"
    "      out = \"\" + rc.attachMultiTargetImages(two) + (rc.getMultiTargetImages()[1] == null); }"
    "    if (which == 12) { int* rect = new int[4]; rect[2] = 4; rect[3] = 4; out = \"\" + rc.copyBufferFrom(src, 1, 0, 0, rect); }"
    "    if (which == 13) out = \"\" + dev.commitImage(img);"
    "    if (which == 14) out = \"\" + dev.releaseImage(img);"
    "    if (which == 15) out = \"\" + new RuxalTez4.TextureLibrary().findTexture(img);"
    "    if (which == 16) out = \"\" + (new RuxalTez4.TextureLibrary().getTextureIdentityOf(img) == null);"
    "    if (which == 17) { RuxalTez4Test.ExteriorFrameWindow w = new RuxalTez4Test.ExteriorFrameWindow();"
    "      out = \"\" + w.setExteriorBackgroundFrame(0, 0, own, null, null, null, img) + w.exteriorImages(); }"
    "    if (which == 18) { rc.setShadowMap(0, own, new long[64], img); out = \"\" + RuxalTez4Test.Rig.shadowMapSeconds(rc); }"
    "    if (which == 19) out = \"\" + rc.setCustomShaderUniformImage(\"u\", 8, img);"
    "    if (which == 20) { RuxalTez4.SpriteFilterBlendAlpha f = new RuxalTez4.SpriteFilterBlendAlpha();"
    "      f.attachAlphaImage(img); out = \"\" + RuxalTez4Test.Rig.alphaMaskWidth(f); }"
    "    if (which == 21) { RuxalTez4.RenderBuffer.EnvMapping env = new RuxalTez4.RenderBuffer.EnvMapping(); env.image = img;"
    "      out = \"\" + rc.setOptionalFeature(RuxalTez4.RenderBuffer.featureEnvMap, 0, null, 0, env);"
    "      rc.getOptionalFeature(RuxalTez4.RenderBuffer.featureEnvMap, 0, null, 0, env); out = out + (env.image == null); }"
    "  } catch (Exception e) { out = e.getClass().toString(); }"
    "  RuxalTez4Test.Rig.joinTicks(); return out; }";

// A native given the borrowed image as an argument waits for the tick too, and finds it gone:
// the null exception where the image is required, none where it is optional (the z-buffer, a
// material's layer, a further target, a shadow map's second image, an environment map, an
// exterior frame's piece), an atlas that places nothing (a live image would make it 8 wide), a
// copy from a renderer that let go of it: nothing copied.
TEST(SorvathSpriteLetGoOnTick, ANativeGivenTheBorrowedImageWaitsForTheTickAndFindsItGone) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  const auto ran = RunSprites(std::string(kReleaseArgument) +
      "for (int i = 0; i < 22; i++) Console.print(call(i) + \";\");");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "NullPointerException;NullPointerException;NullPointerException;11;atlas of 1;NullPointerException;"
                     "NullPointerException;1;1;"
                     "NullPointerException;11;11;0;NullPointerException;NullPointerException;NullPointerException;"
                     "NullPointerException;11;0;NullPointerException;NullPointerException;11;");
}

// The same release, with the borrowed image attached as a painter's target before: the painter's
// drawings and queries wait for the tick too, and find the target gone (the painter let go of
// it as it ended), instead of drawing into the image while the tick frees it.
constexpr const char *kReleaseTarget =
    "class Release extends RuxalTez4.SpriteTimer { public RuxalTez4.Sprite shown;"
    "  public boolean onTimer(RuxalTez4.Sprite s, uint ms) { shown.releaseBuffer(); return true; } }"
    "String call(int which) {"
    "  RuxalTez4.Sprite p = new RuxalTez4.Sprite(); RuxalTez4.Sprite c = new RuxalTez4.Sprite();"
    "  c.createBuffer(4, 4); p.addChild(c); RuxalTez4.Image img = c.getAttachedImage();"
    "  RuxalTez4.Image own = new RuxalTez4.Image(); own.createImage(4, 4);"
    "  RuxalTez4.PaintContext pc = new RuxalTez4.PaintContext();"
    "  if (which == 3) pc.attachTargetImage(own, img); else pc.attachTargetImage(img);"
    "  Release r = new Release(); r.shown = c; p.addTimer(r);"
    "  RuxalTez4Test.Rig.tickAfterHolding(p, 100);"
    "  String out = \"none\";"
    "  try {"
    "    if (which == 0) out = \"\" + pc.fillRectangle(0, 0, 4, 4, 0xFF00FF00);"
    "    if (which == 1) out = \"\" + (pc.getTargetImage() == null);"
    "    if (which == 2) out = \"\" + pc.drawImage(new RuxalTez4.PaintContext.PaintParam(), own);"
    "    if (which == 3) out = \"\" + (pc.getTargetZBuffer() == null);"
    "  } catch (Exception e) { out = e.getClass().toString(); }"
    "  RuxalTez4Test.Rig.joinTicks(); return out; }";

TEST(SorvathSpriteLetGoOnTick, APainterDrawingIntoABorrowedTargetWaitsForTheTickAndFindsItGone) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  const auto ran = RunSprites(std::string(kReleaseTarget) + "for (int i = 0; i < 4; i++) Console.print(call(i) + \";\");");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "0;1;0;1;");
}

// A live borrowed image's commit is handed over under the lock and not waited for (the render
// thread that runs it takes that lock for its frames); an owned image's waits as asked.
TEST(SorvathSpriteLetGoOnTick, ABorrowedImagesCommitIsNotWaitedForUnderTheLock) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  const auto ran = RunSprites(
      "RuxalTez4.Sprite c = new RuxalTez4.Sprite(); c.createBuffer(4, 4); RuxalTez4.Image img = c.getAttachedImage();"
      "RuxalTez4.Image own = new RuxalTez4.Image(); own.createImage(4, 4);"
      "RuxalTez4Test.CommitRecordingDevice dev = new RuxalTez4Test.CommitRecordingDevice();"
      "Console.print(\"\" + dev.commitImage(img, 500) + \" \" + dev.lastCommitTimeout());"
      "Console.print(\" \" + dev.commitImage(own, 500) + \" \" + dev.lastCommitTimeout());");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "1 0 1 500");
}

// The tick on its own thread lets go of the buffer while the script reads the borrowed image's
// pixels in a loop, without the system lock: the loop ends with the out-of-range exception once
// the view is cut, and a read that took the address just before the cut still finds the bytes
// the view keeps (a host buffer and one kept on the device, read through its memory copy). The
// loop is bounded: a cut that never comes shows as "none", not as a hang.
constexpr const char *kReadWhileReleased =
    "class Release extends RuxalTez4.SpriteTimer { public RuxalTez4.Sprite shown;"
    "  public boolean onTimer(RuxalTez4.Sprite s, uint ms) { shown.releaseBuffer(); return true; } }"
    "String race(long flags) {"
    "  RuxalTez4.Sprite p = new RuxalTez4.Sprite(); RuxalTez4.Sprite c = new RuxalTez4.Sprite();"
    "  c.createBuffer(64, 64, 0, 32, flags); p.addChild(c); RuxalTez4.Image img = c.getAttachedImage();"
    "  uint* px = (uint*) img.lockBuffer(new int[10]); img = null;"
    "  Release r = new Release(); r.shown = c; p.addTimer(r);"
    "  RuxalTez4Test.Rig.tickOnThread(p, 1);"
    "  String out = \"none\";"
    "  try { for (int n = 0; n < 20000; n++) { uint sum = 0; for (int i = 0; i < 4096; i++) { px[i] = sum; sum += px[i] + 1; } } }"
    "  catch (Exception e) { out = e.getClass().toString(); }"
    "  RuxalTez4Test.Rig.joinTicks(); return out; }";

TEST(SorvathSpriteLetGoOnTick, AScriptReadingPixelsWhileTheTickLetsGoOfThemEndsWithTheException) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  const auto ran = RunSprites(std::string(kReadWhileReleased) +
      "for (int k = 0; k < 20; k++) Console.print(race(k % 2 == 0 ? 0 : RuxalTez4.Image.bufferOnDeviceOnly) + \" \");");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  std::string expected;
  for (int k = 0; k < 20; ++k) expected += "PointerOutOfBoundsException ";
  EXPECT_EQ(ran.out, expected);
}

}  // namespace
}  // namespace sorvath_sprite_test
