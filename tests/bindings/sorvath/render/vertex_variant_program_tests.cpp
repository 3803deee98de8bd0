// Bones, morphing, variants and instancing from whole programs: RuxalTez4.VertexBuffer's pose
// natives and RuxalTez4.VertexVariantBuffer over a variant and over a buffer's own pose.
#include <gtest/gtest.h>

#include <string>

#include "tests/bindings/sorvath/image/package_run.h"

namespace sorvath_render_test {
namespace {

using sorvath_image_test::RunWithPackage;

// A buffer with one triangle mesh of three vertices and two bones.
std::string WithMesh(const std::string &body) {
  // The prelude leaves the buffer in vb, and body runs after it in the same scope. Its last
  // statement prints the results of setting the joint and weight maps, so the output of each
  // program begins with "11 ". out() adds a space after every text, which is why the expected
  // strings end in one. The leading \"\" in the calls makes + join results as text: two successes
  // print as 11, not as a sum.
  return "void out(String s) { Console.print(s + \" \"); }"
         "String name(Exception e) { return e.getClass().toString(); }"
         "RuxalTez4.VertexBuffer vb = new RuxalTez4.VertexBuffer();"
         "RuxalTez4.VertexBuffer.PrimitiveBuffer pb = new RuxalTez4.VertexBuffer.PrimitiveBuffer();"
         "vb.allocatePrimitiveBuffer(pb, RuxalTez4.RenderBuffer.primitiveTriangle, 3, 3);"
         "uint* ix = (uint*) pb.pIndexedList; ix[1] = 1; ix[2] = 2; float* p = (float*) pb.pvVertex; p[4] = 1; p[9] = 1;"
         "vb.addPrimitiveBuffer(null, 0, RuxalTez4.RenderBuffer.primitiveTriangle, pb, 3, 3);"
         "uint* joints = new uint[3]; float* weights = new float[3]; weights[0] = 1; weights[1] = 1; weights[2] = 1;"
         "Array jointMaps = new Array(); jointMaps.add(joints); Array weightMaps = new Array(); weightMaps.add(weights);"
         "out(\"\" + vb.setBoneJointMap(0, 2, 1, jointMaps) + vb.setBoneWeightMap(0, 1, weightMaps));" +
         body;
}

TEST(SorvathVertexVariantProgram, BoneMatricesRoundTripBetweenTheirLayouts) {
  // The matrices hold 1 to 18 and are read back into room for three bones, so the copy has to stop
  // after the second. back[0] is set to -5 before the call with count 0, to show that such a call
  // only answers the bone count. The arrays of 17 and 5 floats are each one element short of what
  // two bones need.
  const auto ran = RunWithPackage(WithMesh(
      "RuxalTez4.VertexVariantBuffer v = vb.createVariantBuffer();"
      "float* m = new float[18]; float* t = new float[6];"
      "for (int i = 0; i < 18; i++) m[i] = i + 1; t[0] = 7; t[5] = 9;"
      "out(\"\" + v.setBoneMatrix(0, 2, m, t) + v.setBoneMatrix(0, 3, new float[27], new float[9])"
      "  + v.setBoneMatrix(5, 2, m, t));"
      "float* back = new float[27]; float* tb = new float[9]; back[0] = -5.0;"
      "out(\"\" + v.getBoneMatrix(0, 0, back, tb) + \" \" + back[0]);"
      "out(\"\" + v.getBoneMatrix(0, 3, back, tb) + \" \" + back[0] + \" \" + back[8] + \" \" + back[17] + \" \" + back[18]"
      "  + \" \" + tb[0] + \" \" + tb[5] + \" \" + v.getBoneMatrix(9, 2, back, tb));"
      "try { v.setBoneMatrix(0, 2, new float[17], t); } catch (Exception e) { out(name(e)); }"
      "try { v.getBoneMatrix(0, 2, m, new float[5]); } catch (Exception e) { out(name(e)); }"
      // The variant goes back to a buffer of as many meshes, not to one of another count.
      "RuxalTez4.VertexBuffer other = new RuxalTez4.VertexBuffer();"
      "out(\"\" + vb.updateVertexVariant(v, 0, -1) + other.updateVertexVariant(v, 0, -1));"
      "try { vb.updateVertexVariant(null); } catch (Exception e) { out(name(e)); }"));
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // After the prelude's 11, "100" is the accepted pose, then three bones for a mesh of two, then a
  // mesh that does not exist. "2 -5." is the count query with back[0] untouched. In the next group
  // 1., 9. and 18. are the first bone's ends and the second bone's end, 0. is the unused third
  // bone, and the closing 0 is mesh 9. Short arrays raise the same exception as null. "10" shows
  // vb taking the variant and the empty buffer refusing it.
  EXPECT_EQ(ran.out, "11 100 2 -5. 2 1. 9. 18. 0. 7. 9. 0 NullPointerException NullPointerException 10 "
                     "NullPointerException ");
}

TEST(SorvathVertexVariantProgram, DrawFlagsMaterialsAndMorphApplication) {
  // The second variant is created only after the morph targets are allocated, and the morph calls
  // go to that one. mat is set to null before the material is read back, so the value has to come
  // through the variant. target and weight start at 77 and 2, so the printed 3 and 0.5 must have
  // been written by the call.
  const auto ran = RunWithPackage(WithMesh(
      "RuxalTez4.VertexVariantBuffer v = vb.createVariantBuffer();"
      "out(\"\" + v.enableToRenderMesh(0, -1, false) + v.isEnabledToRenderMesh(0) + v.enableToRenderMesh(0, -1, true)"
      "  + v.isEnabledToRenderMesh(0) + v.enableToRenderMesh(0, 5, true) + v.enableToRenderMesh(1, 1, false)"
      "  + v.isEnabledToRenderMesh(7));"
      "out(\"\" + (v.getMaterialToRenderMesh(0) == null));"
      "RuxalTez4.Material mat = new RuxalTez4.Material(); uint* a = (uint*) mat.faceAttr(); a[2] = 0x42;"
      "out(\"\" + v.setMaterialToRenderMesh(0, mat) + v.setMaterialToRenderMesh(3, mat)); mat = null;"
      "uint* b = (uint*) v.getMaterialToRenderMesh(0).faceAttr(); out(\"\" + b[2]);"
      "try { v.setMaterialToRenderMesh(0, null); } catch (Exception e) { out(name(e)); }"
      // Morph targets: allocated once, applied by index and weight.
      "out(\"\" + vb.allocateMorphing(0, 0x10000000000) + vb.allocateMorphing(0, 4) + vb.allocateMorphing(0, 2) + vb.allocateMorphing(0, 8) + vb.allocateMorphing(3, 1));"
      "out(\"\" + vb.setMorphingTargetMesh(0, 1, 3, new float[12]) + vb.setMorphingTargetMesh(0, 4, 3, new float[12])"
      "  + vb.setMorphingTargetWeight(0, 1, 3, new float[3]));"
      "try { vb.setMorphingTargetMesh(0, 1, 3, null); } catch (Exception e) { out(name(e)); }"
      "long* targets = new long[2]; targets[0] = 1; targets[1] = 3; float* w = new float[2]; w[0] = 0.25; w[1] = 0.5;"
      "v = vb.createVariantBuffer(); out(\"\" + v.setMorphingApplication(0, targets, w, 2));"
      "long* target = new long[1]; float* weight = new float[1]; target[0] = 77; weight[0] = 2;"
      "out(\"\" + v.getMorphingApplication(0, target, weight, 1) + \" \" + target[0] + \" \" + weight[0]);"
      "out(\"\" + v.getMorphingApplication(0, target, weight, 2) + \" \" + target[0] + \" \" + weight[0]);"
      "targets[1] = 4; out(\"\" + v.setMorphingApplication(0, targets, w, 2));"
      "try { v.setMorphingApplication(0, targets, new float[1], 2); } catch (Exception e) { out(name(e)); }"));
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // In "1011010" the fifth digit is the range up to 5 being refused, the sixth the empty range
  // from 1 to 1 succeeding, and the last a mesh that does not exist reading as disabled. 66 is the
  // 0x42 stored in the material. "01100" is the allocations: the huge count fails, 4 succeeds, 2
  // succeeds after it, 8 is refused, and so is mesh 3. Target 3 still works afterwards, so asking
  // for 2 did not shrink the 4. Entry 2 fails and leaves 3 and 0.5 in place.
  EXPECT_EQ(ran.out, "11 1011010 1 10 66 NullPointerException 01100 101 NullPointerException 1 1 3 0.5 0 3 0.5 0 "
                     "NullPointerException ");
}

TEST(SorvathVertexVariantProgram, ReferenceBuffersKeepInstanceLists) {
  // The loop reuses one matrix and one colour array for three instances, so the values read back
  // later are right only if each add copied them. An entry takes 16 floats and two colour words,
  // which is why the second entry is checked at ms[16] and cs[2].
  const auto ran = RunWithPackage(WithMesh(
      "RuxalTez4.VertexBuffer ref = vb.newReferenceVariantBuffer();"
      "out(ref.getClass().toString() + \" \" + ref.getMeshCount());"
      "out(\"\" + ref.enableMultiInstancingMode(true) + ref.isMultiInstancingMode() + vb.enableMultiInstancingMode(true)"
      "  + vb.isMultiInstancingMode());"
      "float* matrix = new float[16]; uint* colour = new uint[2];"
      "for (int i = 0; i < 3; i++) { matrix[0] = i; colour[0] = 10 + i; ref.addInstanceVariant(vb.createVariantBuffer(), matrix, colour); }"
      "out(\"\" + ref.getInstancingCount() + vb.addInstanceVariant(vb.createVariantBuffer(), matrix, colour));"
      "RuxalTez4.VertexVariantBuffer[] got = new Array<RuxalTez4.VertexVariantBuffer>();"
      "float* ms = new float[32]; uint* cs = new uint[4];"
      "out(\"\" + ref.getInstancingEntries(got, ms, cs, 1, 2) + \" \" + got.length() + \" \" + ms[0] + \" \" + ms[16]"
      "  + \" \" + cs[0] + \" \" + cs[2] + \" \" + got[1].isEnabledToRenderMesh(0));"
      "RuxalTez4.VertexVariantBuffer[] none = new Array<RuxalTez4.VertexVariantBuffer>();"
      "out(\"\" + ref.getInstancingEntries(none, ms, cs, 2, 2) + none.length() + ref.getInstancingEntries(none, ms, cs, 0, 0));"
      "try { ref.getInstancingEntries(none, null, cs, 0, 0); } catch (Exception e) { out(name(e)); }"
      "try { ref.addInstanceVariant(null, matrix, colour); } catch (Exception e) { out(name(e)); }"
      "out(\"\" + ref.clearAllInstance() + ref.getInstancingCount() + vb.clearAllInstance());"
      // The reference buffer keeps drawing its source's meshes after the script drops the source.
      "vb = null; out(\"\" + ref.getMeshCount() + ref.countOfTotalPolygons());"));
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // "1100" and "30" show that only the reference buffer switches to instancing and takes
  // instances; vb answers 0 to both. Two entries from index 1 give 1. and 2. with colours 11 and
  // 12. Two entries from index 2 run past the three instances and give 0 with nothing added, not a
  // partial answer. A null matrix array raises even when no entries are asked for. The final 11 is
  // one mesh and one polygon, read after vb is dropped.
  EXPECT_EQ(ran.out, "11 RuxalTez4.VertexBuffer 1 1100 30 2 2 1. 2. 11 12 1 000 NullPointerException "
                     "NullPointerException 100 11 ");
}

// The engine keeps materials by address: a variant's materials applied to a buffer stay while
// its meshes use them, and a variant taken from a buffer keeps the buffer's, past the script's
// last reference and past a clear of the buffer.
TEST(SorvathVertexVariantProgram, MaterialsLiveAsLongAsTheMeshesAndVariantsUsingThem) {
  // The pointers a and b come from the material's attributes, so they are cleared along with mat,
  // v and info; otherwise a script variable could be what keeps the material alive, and the test
  // would prove nothing. w is taken before clearBuffer, while the mesh still has its material.
  const auto ran = RunWithPackage(WithMesh(
      "RuxalTez4.VertexVariantBuffer v = vb.createVariantBuffer();"
      "RuxalTez4.Material mat = new RuxalTez4.Material(); uint* a = (uint*) mat.faceAttr(); a[2] = 0x42; a = null;"
      "out(\"\" + v.setMaterialToRenderMesh(0, mat) + vb.updateVertexVariant(v, 0, -1)); mat = null; v = null;"
      "RuxalTez4.VertexBuffer.MeshInfo info = new RuxalTez4.VertexBuffer.MeshInfo();"
      "out(\"\" + vb.getMeshInfoAt(info, 0)); uint* b = (uint*) info.pMaterial.faceAttr(); out(\"\" + b[2]);"
      "b = null; info = null;"
      "RuxalTez4.VertexVariantBuffer w = vb.createVariantBuffer(); vb.clearBuffer(); vb = null;"
      "uint* c = (uint*) w.getMaterialToRenderMesh(0).faceAttr(); out(\"\" + c[2]);"));
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // The first 66 is read through the buffer's mesh after the script let go of the material and the
  // variant. The second is read through w after the buffer was cleared and dropped.
  EXPECT_EQ(ran.out, "11 11 1 66 66 ");
}

}  // namespace
}  // namespace sorvath_render_test
