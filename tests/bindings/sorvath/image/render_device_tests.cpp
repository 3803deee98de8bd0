// RuxalTez4.RenderDevice on a software device, from whole programs: procedures, renderers and
// the features record.
#include <gtest/gtest.h>

#include "package_run.h"

namespace sorvath_image_test {
namespace {

// The function must have finished by the time procedure returns, because the script reads seen[0]
// straight afterwards and would print 0 for a function still waiting. The function also runs under
// a task of its own, which it proves by comparing the current task with the captured caller.
TEST(SorvathRenderDevice, ASoftwareDeviceRunsProceduresBeforeReturning) {
  const auto ran = RunWithPackage(
      "RuxalTez4.SoftwareRenderDevice dev = new RuxalTez4.SoftwareRenderDevice(); Task caller = Task.getCurrent();"
      "int* seen = new int[1];"
      "Console.print(\"\" + dev.procedure(function[seen, caller]() { seen[0] = 1 + (Task.getCurrent() != caller ? 1 : 0); }, 0) + \" \");"
      // The caller's task is current again once the procedure has run.
      "Console.print(\"\" + seen[0] + (Task.getCurrent() == caller ? 1 : 0) + \" \");"
      // A throw inside ends only the function.
      "Console.print(\"\" + dev.procedure(function() { throw \"inside\"; }, 1) + \" \");"
      "Console.print(\"\" + dev.isOnRenderThread() + dev.waitUntilAsyncAllProcedures(0) + \" \");"
      "try { dev.procedure(null, 1); } catch (Exception e) { Console.print(e.getClass().toString() + \" \"); }"
      "try { dev.procedure(\"text\", 1); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // In "21" the 2 is seen[0], 1 plus 1 for the different task. A string in place of a function
  // raises the same exception as null.
  EXPECT_EQ(ran.out, "1 21 1 11 NullPointerException NullPointerException");
}

// The array is filled with -1 first, so an entry the call leaves untouched counts in others just
// as a wrong value does. The record is 34 ints, 136 bytes, so an array of 135 bytes is one short
// and raises.
TEST(SorvathRenderDevice, FeaturesFillTheWholeRecordAndNeedAllOfIt) {
  const auto ran = RunWithPackage(
      "RuxalTez4.SoftwareRenderDevice dev = new RuxalTez4.SoftwareRenderDevice(); int* f = new int[34];"
      "for (int i = 0; i < 34; i++) f[i] = -1;"
      "Console.print(\"\" + dev.getDeviceFeatures(f) + \" \" + f[0] + \" \" + f[4] + \" \" + f[7] + \" \");"
      "int others = 0; for (int i = 1; i < 34; i++) if (i != 4 && i != 7 && f[i] != 0) others++;"
      "Console.print(\"\" + others + \" \");"
      "try { dev.getDeviceFeatures(new uint8[135]); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // Entries 0, 4 and 7 hold 3, 32767 and 1; the 0 after them says the other 31 were all written as
  // zero.
  EXPECT_EQ(ran.out, "1 3 32767 1 0 NullPointerException");
}

// An image passed where a vertex buffer is expected raises just as null does, and so does a call
// on the device after dispose.
TEST(SorvathRenderDevice, RenderersAreNewOwnedObjectsAndResourcesMustResolve) {
  const auto ran = RunWithPackage(
      "RuxalTez4.SoftwareRenderDevice dev = new RuxalTez4.SoftwareRenderDevice();"
      "RuxalTez4.RenderContext a = dev.newRenderer(); RuxalTez4.RenderContext b = dev.newRenderer();"
      "Console.print(\"\" + (a != null) + (a != b) + \" \");"
      "RuxalTez4.Image img = new RuxalTez4.Image(); img.createImage(2, 2, RuxalTez4.Image.formatARGB, 32);"
      "Console.print(\"\" + dev.commitImage(img) + dev.releaseImage(img, 5) + \" \");"
      "try { dev.commitImage(null, 0); } catch (Exception e) { Console.print(e.getClass().toString() + \" \"); }"
      "try { dev.commitVertexBuffer(img, 0); } catch (Exception e) { Console.print(e.getClass().toString() + \" \"); }"
      "dev.dispose(); try { dev.isOnRenderThread(); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "11 11 NullPointerException NullPointerException NullPointerException");
}

}  // namespace
}  // namespace sorvath_image_test
