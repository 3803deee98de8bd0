// Natives called from hot loops, where the machine runs them from its register form: raises,
// receivers replaced and dropped, and the receiver's count left as it was.
#include <gtest/gtest.h>

#include "package_run.h"

namespace sorvath_image_test {
namespace {

TEST(SorvathNativeCallLoops, ARaiseInsideTheLoopReachesItsHandler) {
  const auto ran = RunWithPackage(
      "long Count(RuxalTez4.Image img, long n) { long s = 0;"
      "  for (long i = 0; i < n; i++) { try { s += img.getFrameCount(); } catch (Exception e) { s += 10; } }"
      "  return s; }"
      "long Unguarded(RuxalTez4.Image img, long n) { long s = 0;"
      "  for (long i = 0; i < n; i++) s += img.getFrameCount(); return s; }"
      "RuxalTez4.Image img = new RuxalTez4.Image(); img.createImage(2, 2, RuxalTez4.Image.formatARGB, 32);"
      "Console.print(\"\" + Count(img, 3000) + \" \"); img.dispose(); Console.print(\"\" + Count(img, 3000) + \" \");"
      "try { Unguarded(img, 3000); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "3000 30000 NullPointerException");
}

// The composition's last reference goes with the variable: its layers die with it, which the
// layer object taken before shows. A count left over by the loop would keep it alive.
TEST(SorvathNativeCallLoops, TheReceiverIsReleasedOnceTheLoopIsOver) {
  const auto ran = RunWithPackage(
      "long Loops(RuxalTez4.ImageComposition c) { long s = 0; for (long i = 0; i < 5000; i++) s += c.getLayerCount();"
      "  for (long i = 0; i < 5000; i++) { RuxalTez4.ImageComposition t = c; s += t.getTreeLayerCount(); }"
      "  return s; }"
      "RuxalTez4.ImageComposition c = new RuxalTez4.ImageComposition();"
      "RuxalTez4.ImageComposition.Layer l = new RuxalTez4.ImageComposition.Layer(); c.appendLayer(l);"
      "Console.print(\"\" + Loops(c) + \" \"); c = null;"
      "try { l.getLayerName(); Console.print(\"alive\"); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "5000 NullPointerException");
}

TEST(SorvathNativeCallLoops, AReceiverReplacedAfterEachCallIsLetGo) {
  const auto ran = RunWithPackage(
      "String Replaced() { RuxalTez4.Image img = new RuxalTez4.Image(); long s = 0;"
      "  for (long i = 0; i < 2000; i++) {"
      "    s += img.getImageWidth(); img = new RuxalTez4.Image();"
      "    img.createImage((int) (1 + (i & 3)), 1, RuxalTez4.Image.formatARGB, 32);"
      "  }"
      "  return \"\" + s + \" \" + img.getImageWidth(); }"
      "Console.print(Replaced());");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // Widths 1..4 repeating, the first call on an image without buffer: 0 + 1999 entries of the cycle.
  long expected = 0;
  for (long i = 0; i < 1999; ++i) expected += 1 + (i & 3);
  EXPECT_EQ(ran.out, std::to_string(expected) + " " + std::to_string(1 + (1999 & 3)));
}

}  // namespace
}  // namespace sorvath_image_test
