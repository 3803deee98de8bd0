// RuxalTez4.VertexBuffer from whole programs: meshes built through primitive buffers and drawn
// lit through a software render context, mesh information read back, the arrays of a closed
// primitive buffer cut off, and arrays that did not come from the engine refused.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "bindings/sorvath/frame/native_frame.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "lit_triangle_program.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "tests/bindings/sorvath/image/package_run.h"

namespace sorvath_render_test {
namespace {

using sorvath_image_test::RunWithPackage;

// LockTest.otherThreadGetsIn(vb): whether another thread reaches the buffer (its lock free)
// within a generous wait. A thread left waiting on a held lock is let be.
void sorvath_func_LockTest_otherThreadGetsIn(Sorvath::LContext &context) {
  Sorvath::LNativeArgs args(context);
  auto *buffer = args.NeedEngineObject<MovenaGL::S3DVertexBufferInterface>();
  if (buffer == nullptr) return;
  auto reached = std::make_shared<std::promise<void>>();
  std::future<void> done = reached->get_future();
  std::thread([buffer, reached] {
    buffer->GetMeshCount();
    reached->set_value();
  }).detach();
  context.SetResultBoolean(done.wait_for(std::chrono::seconds(20)) == std::future_status::ready);
}

Sorvath::LNativeFuncEntry lockTestNatives[] = {
    {U"LockTest_otherThreadGetsIn", &sorvath_func_LockTest_otherThreadGetsIn, nullptr}};
const bool lockTestNativesRegistered = [] {
  for (Sorvath::LNativeFuncEntry &entry : lockTestNatives) Sorvath::LNativeFuncRegistration link(entry);
  return true;
}();

constexpr const char *kRenderTo = "vb.renderBufferTo(rc)";

Pixels RenderLit(const char *lightZ, const char *draw = kRenderTo) {
  const auto ran = RunWithPackage(Program(LitTriangle(lightZ, draw)));
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  Pixels pixels;
  EXPECT_TRUE(ReadPixels(ran.out, pixels)) << ran.out;
  return pixels;
}

TEST(SorvathVertexBufferProgram, ALitMeshDrawsThroughARenderContext) {
  const Pixels lit = RenderLit("1.0");
  EXPECT_EQ(Channel(lit.inside, 24), 0xFFu);
  EXPECT_NEAR(static_cast<int>(Channel(lit.inside, 8)), 0xFF, 3);
  EXPECT_EQ(Channel(lit.inside, 16), 0u);
  EXPECT_EQ(Channel(lit.inside, 0), 0u);
  EXPECT_EQ(lit.outside, 0xFF000000u);
  // The light from behind leaves the same triangle dark.
  const Pixels dark = RenderLit("-1.0");
  EXPECT_EQ(dark.inside, 0xFF000000u);
  // Recorded as a whole buffer, the same.
  EXPECT_EQ(RenderLit("1.0", "rc.addVertexBuffer(0, vb)").inside, lit.inside);
}

TEST(SorvathVertexBufferProgram, PrimitiveBuffersAreSizedAndEndWhenClosed) {
  const auto ran = RunWithPackage(Program(
      "out(\"\" + vb.getMeshCount() + vb.allocatePrimitiveBuffer(pb, RuxalTez4.RenderBuffer.primitiveTriangle, 6, 4));"
      "uint* ix = (uint*) pb.pIndexedList; float* p = (float*) pb.pvVertex;"
      "try { ix[6] = 0; } catch (Exception e) { out(name(e)); }"
      "try { p[16] = 0; } catch (Exception e) { out(name(e)); }"
      "p[4] = 1; p[9] = 1; p[12] = 1; p[13] = 1; ix[0] = 0; ix[1] = 1; ix[2] = 2; ix[3] = 1; ix[4] = 3; ix[5] = 2;"
      "out(\"\" + vb.addPrimitiveBuffer(null, 0, RuxalTez4.RenderBuffer.primitiveTriangle, pb, 6, 4));"
      "out(\"\" + vb.getMeshCount() + vb.countOfTotalPolygons() + vb.countOfTotalVertices());"
      // The arrays belong to the mesh now.
      "try { p[0] = 5; out(\"wrote\"); } catch (Exception e) { out(name(e)); }"
      // Nothing open: add and free answer false.
      "out(\"\" + vb.addPrimitiveBuffer(null, 0, RuxalTez4.RenderBuffer.primitiveTriangle, pb, 6, 4) + vb.freePrimitiveBuffer(pb));"
      "out(\"\" + vb.allocatePrimitiveBuffer(pb, RuxalTez4.RenderBuffer.primitiveTriangle, 0, 3) + (pb.pIndexedList == null)"
      "  + vb.freePrimitiveBuffer(pb));"
      "try { vb.allocatePrimitiveBuffer(null, 4, 3, 3); } catch (Exception e) { out(name(e)); }"
      // Mesh information: counts, kind, bounds, and the index list when its element holds it.
      "RuxalTez4.VertexBuffer.MeshInfo info = new RuxalTez4.VertexBuffer.MeshInfo();"
      "info.vCenter = new float[3]; info.pIndexedList = new uint[6]; info.pvVertex = new float[16];"
      "out(\"\" + vb.getMeshInfoAt(info, 0, 4) + \" \" + info.typeMesh + \" \" + info.countPrimitive + \" \" + info.countVertex"
      "  + \" \" + (info.pMaterial == null));"
      "float* centre = (float*) info.vCenter; uint* got = (uint*) info.pIndexedList; float* at = (float*) info.pvVertex;"
      "out(\"\" + centre[0] + \",\" + centre[1] + \" \" + got[4] + \" \" + at[13] + \" \" + (info.fpRadius > 0.0));"
      "info.pIndexedList = new uint[3]; info.typeMesh = 9;"
      "out(\"\" + vb.getMeshInfoAt(info, 1) + info.typeMesh + vb.getMeshInfoAt(info, 0, 2, 4));"));
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out,
            "01 PointerOutOfBoundsException PointerOutOfBoundsException 1 124 PointerOutOfBoundsException 00 111 "
            "NullPointerException 1 4 2 4 1 0.5,0.5 3 1. 1 090 ");
}

// Elements too short for what the mesh holds are left as they were (the index list is sized by
// the mesh's primitives, the centre by its three floats) while the values are still set.
TEST(SorvathVertexBufferProgram, MeshInformationLeavesShortElementsAlone) {
  const auto ran = RunWithPackage(Program(
      "vb.allocatePrimitiveBuffer(pb, RuxalTez4.RenderBuffer.primitiveTriangle, 6, 4);"
      "uint* ix = (uint*) pb.pIndexedList; float* p = (float*) pb.pvVertex;"
      "p[4] = 1; p[9] = 1; p[12] = 1; p[13] = 1; ix[0] = 0; ix[1] = 1; ix[2] = 2; ix[3] = 1; ix[4] = 3; ix[5] = 2;"
      "vb.addPrimitiveBuffer(null, 0, RuxalTez4.RenderBuffer.primitiveTriangle, pb, 6, 4);"
      "RuxalTez4.VertexBuffer.MeshInfo info = new RuxalTez4.VertexBuffer.MeshInfo();"
      "uint* five = new uint[5]; five[1] = 7; info.pIndexedList = five; float* two = new float[2]; two[0] = 9;"
      "info.vCenter = two; uint* six = new uint[6]; six[1] = 7;"
      "out(\"\" + vb.getMeshInfoAt(info, 0) + \" \" + five[1] + \" \" + two[0] + \" \" + info.countVertex + \" \""
      "  + (info.fpRadius > 0.0));"
      "info.pIndexedList = six; vb.getMeshInfoAt(info, 0); out(\"\" + six[1]);"));
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "1 7 9. 4 1 1 ");
}

TEST(SorvathVertexBufferProgram, ArraysThatDidNotComeFromTheEngineAreRefused) {
  const auto ran = RunWithPackage(Program(
      "out(\"\" + vb.allocatePrimitiveBuffer(pb, RuxalTez4.RenderBuffer.primitiveTriangle, 3, 3));"
      // Script memory in place of the engine's positions: no mesh, and the buffer is closed.
      "pb.pvVertex = new float[12];"
      "out(\"\" + vb.addPrimitiveBuffer(null, 0, RuxalTez4.RenderBuffer.primitiveTriangle, pb, 3, 3) + vb.getMeshCount());"
      // More vertices than were allocated: refused and closed too.
      "out(\"\" + vb.allocatePrimitiveBuffer(pb, RuxalTez4.RenderBuffer.primitiveTriangle, 3, 3)"
      "  + vb.addPrimitiveBuffer(null, 0, RuxalTez4.RenderBuffer.primitiveTriangle, pb, 3, 4) + vb.freePrimitiveBuffer(pb));"
      "out(\"\" + vb.allocatePrimitiveBuffer(pb, RuxalTez4.RenderBuffer.primitiveTriangle, -1, 3)"
      "  + vb.allocatePrimitiveBuffer(pb, RuxalTez4.RenderBuffer.primitiveTriangle, 3, 0x7FFFFFFFFFFF));"
      // A second buffer opened before the first closed ends the first.
      "RuxalTez4.VertexBuffer.PrimitiveBuffer first = new RuxalTez4.VertexBuffer.PrimitiveBuffer();"
      "vb.allocatePrimitiveBuffer(first, RuxalTez4.RenderBuffer.primitiveTriangle, 3, 3); float* old = (float*) first.pvVertex;"
      "out(\"\" + vb.allocatePrimitiveBuffer(pb, RuxalTez4.RenderBuffer.primitiveTriangle, 3, 3));"
      "try { old[0] = 1; out(\"wrote\"); } catch (Exception e) { out(name(e)); }"
      "out(\"\" + vb.freePrimitiveBuffer(pb));"
      // clearBuffer closes an open buffer before it releases its arrays.
      "vb.allocatePrimitiveBuffer(pb, RuxalTez4.RenderBuffer.primitiveTriangle, 3, 3); float* p = (float*) pb.pvVertex;"
      "vb.clearBuffer(); try { p[0] = 1; } catch (Exception e) { out(name(e)); }"
      "out(\"\" + vb.freePrimitiveBuffer(pb) + vb.getMeshCount());"));
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "1 00 100 00 1 PointerOutOfBoundsException 1 PointerOutOfBoundsException 00 ");
}

// An exception thrown while a primitive buffer is open unwinds the frame that holds its arrays:
// the lock goes with them, another thread gets in, and the buffer takes new meshes.
TEST(SorvathVertexBufferProgram, AnExceptionBetweenAllocateAndAddLetsTheLockGo) {
  const auto ran = RunWithPackage(
      "class LockTest { public static native boolean otherThreadGetsIn(RuxalTez4.VertexBuffer vb); }" +
      Program(
          "void fill(RuxalTez4.VertexBuffer into) {"
          "  RuxalTez4.VertexBuffer.PrimitiveBuffer open = new RuxalTez4.VertexBuffer.PrimitiveBuffer();"
          "  out(\"\" + into.allocatePrimitiveBuffer(open, RuxalTez4.RenderBuffer.primitiveTriangle, 3, 3));"
          "  float* p = (float*) open.pvVertex; p[0] = 1;"
          "  throw new Exception(\"midway\");"
          "}"
          "try { fill(vb); } catch (Exception e) { out(name(e)); }"
          "out(\"\" + LockTest.otherThreadGetsIn(vb));"
          "out(\"\" + vb.allocatePrimitiveBuffer(pb, RuxalTez4.RenderBuffer.primitiveTriangle, 3, 3)"
          "  + vb.addPrimitiveBuffer(null, 0, RuxalTez4.RenderBuffer.primitiveTriangle, pb, 3, 3) + vb.getMeshCount());"));
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "1 Exception 1 111 ");
}

// A script thread that ends with a primitive buffer still open in a variable it shares (an
// exception ended it before the add): the buffer closes on that thread as its run ends, the
// lock with it, and the arrays the variable names are cut off.
TEST(SorvathVertexBufferProgram, AThreadEndingWithABufferLeftOpenLetsTheLockGo) {
  const auto ran = RunWithPackage(
      "class LockTest { public static native boolean otherThreadGetsIn(RuxalTez4.VertexBuffer vb); }" +
      Program(
          "Thread<String> t = Thread<String> [vb, pb] {"
          "  vb.allocatePrimitiveBuffer(pb, RuxalTez4.RenderBuffer.primitiveTriangle, 3, 3);"
          "  throw new Exception(\"midway\"); };"
          "t.join(); out(\"\" + LockTest.otherThreadGetsIn(vb));"
          "try { float* p = (float*) pb.pvVertex; p[0] = 1; out(\"wrote\"); } catch (Exception e) { out(name(e)); }"
          "out(\"\" + vb.allocatePrimitiveBuffer(pb, RuxalTez4.RenderBuffer.primitiveTriangle, 3, 3)"
          "  + vb.addPrimitiveBuffer(null, 0, RuxalTez4.RenderBuffer.primitiveTriangle, pb, 3, 3) + vb.getMeshCount());"));
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "1 PointerOutOfBoundsException 111 ");
}

// A recorded vertex buffer is kept by the buffer recording it: one recorded into itself, or into
// a buffer it keeps (one it records, the source a reference buffer draws), would keep both alive
// for ever, and is refused.
TEST(SorvathVertexBufferProgram, RecordingsThatWouldKeepThemselvesAreRefused) {
  const auto ran = RunWithPackage(Program(
      "RuxalTez4.VertexBuffer other = new RuxalTez4.VertexBuffer();"
      "out(\"\" + vb.addVertexBuffer(0, vb) + other.addVertexBuffer(0, vb) + vb.addVertexBuffer(0, other));"
      "RuxalTez4.VertexBuffer ref = vb.newReferenceVariantBuffer();"
      "out(\"\" + vb.addVertexBuffer(0, ref) + other.addVertexBuffer(0, ref) + other.getMeshCount());"));
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "010 012 ");
}

TEST(SorvathVertexBufferProgram, FlagsMaterialsAndBounds) {
  const auto ran = RunWithPackage(Program(
      "vb.setBufferControlFlags(0x80000001); out(\"\" + vb.getBufferControlFlags());"
      "RuxalTez4.Material m = new RuxalTez4.Material();"
      "out(\"\" + (vb.getDefaultMaterial() == null)); vb.attachDefaultMaterial(m);"
      "uint* a = (uint*) m.faceAttr(); a[2] = 0x123; uint* b = (uint*) vb.getDefaultMaterial().faceAttr();"
      "out(\"\" + b[2]); vb.attachDefaultMaterial(null); out(\"\" + (vb.getDefaultMaterial() == null));"
      "float* lo = new float[3]; float* hi = new float[3];"
      "out(\"\" + vb.getCircumscribedParallelepiped(lo, hi));"
      "try { vb.getCircumscribedSphere(new float[2]); } catch (Exception e) { out(name(e)); }"
      "try { vb.renderBufferTo(null); } catch (Exception e) { out(name(e)); }"
      "try { vb.setExtendVertexAttribute(0, 2, 3, new float[5]); } catch (Exception e) { out(name(e)); }"));
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "2147483649 1 291 1 0 NullPointerException NullPointerException NullPointerException ");
}

}  // namespace
}  // namespace sorvath_render_test
