// RuxalTez4.Collision and RuxalTez4.Collider from whole programs: the set's state words, shapes
// and their refusals, batches, sphere and segment queries with their hit blocks.
#include <gtest/gtest.h>

#include <string>

#include "bindings/sorvath/frame/native_frame.h"
#include "scene3d/composer/parameter/s3d_parameter.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "tests/bindings/sorvath/collision/attempts.h"
#include "tests/bindings/sorvath/image/package_run.h"

namespace sorvath_collision_test {
namespace {

// A scene-composer object a script owns: it dies with the script's last reference.
void MakeParameter(Sorvath::LContext &context) {
  Sorvath::ReturnOwnedObject(context, U"RuxalTez4.SceneParameter", new MovenaGL::S3DSceneComposer::Parameter());
}
Sorvath::LNativeFuncEntry parameterNative = {U"ProbeItems_make", &MakeParameter, nullptr};
const bool parameterRegistered = [] {
  Sorvath::LNativeFuncRegistration link(parameterNative);
  return true;
}();
const char kProbeItems[] = "class ProbeItems { public static native RuxalTez4.SceneParameter make(); }";

using sorvath_image_test::RunWithPackage;

// Script helpers: a hit's block copied out as bytes, seen as floats and 64-bit words.
const char kHitHelpers[] =
    "void* block(RuxalTez4.Collider.Result r) {"
    "  uint8* raw = new uint8[144]; for (int i = 0; i < 144; i++) { raw[i] = r.htinf[i]; } return raw; }"
    "double* at(double x, double y, double z) { double* p = new double[3]; p[0] = x; p[1] = y; p[2] = z; return p; }";

TEST(SorvathCollision, ANewSetAndItsStateWords) {
  const auto ran = RunWithPackage(
      "RuxalTez4.Collision c = new RuxalTez4.Collision();"
      "Console.print(\"\" + c.getUserClassesMask() + \" \" + c.getSceneClassesMask() + \" \" + c.getCurrentThickness() + \"|\");"
      "c.setSceneClassesMask(0x7FFFFF); c.setUserClassesMask(0x5);"
      "Console.print(\"\" + c.getSceneClassesMask() + \" \" + c.getUserClassesMask() + \"|\");"
      "c.setUserClassesMask(-1); Console.print(\"\" + c.getUserClassesMask() + \" \" + c.getSceneClassesMask() + \"|\");"
      "c.setCurrentThickness(0.25); Console.print(\"\" + c.getCurrentThickness() + \" \" + (c.getMeshUserData() == null));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // All 42 user-class bits survive; the 22 above them are lost.
  EXPECT_EQ(ran.out, "1 0 0.|4194303 5|4398046511103 4194303|0.25 1");
}

TEST(SorvathCollision, ShapesRefusedByTheSetAnswerFalse) {
  const auto ran = RunWithPackage(
      std::string(kHitHelpers) +
      "RuxalTez4.Collision c = new RuxalTez4.Collision(); c.setCurrentThickness(0.5);"
      "Console.print(\"\" + c.addSolidSphere(at(0, 0, 0), 0.0, 1) + \" \" + c.addSolidSphere(at(0, 0, 0), -1.0, 1) + \" \""
      "  + c.addSolidCube(at(0, 0, 0), at(1, 0.0, 1), 1) + \" \" + c.addSolidCube(at(0, 0, 0), at(1, 1, 1), 1) + \"|\");"
      "float* pts = new float[9]; pts[3] = 10; pts[6] = 20;"
      "Console.print(\"\" + c.addSolidTubeList(pts, 3, 2.0) + \" \" + c.getCurrentThickness() + \" \""
      "  + c.addSolidTubeList(pts, 3, 0.0) + \"|\");"
      "float* m = new float[16]; m[0] = 1; m[5] = 1; m[10] = 1;"
      "RuxalTez4.Collision d = new RuxalTez4.Collision(); d.addSolidSphere(at(0, 0, 0), 1.0, 1);"
      "Console.print(\"\" + c.addColliderObject(d, m, 1) + \" \" + c.addColliderObject(c, null, 1) + \" \""
      "  + d.addColliderObject(c, null, 1) + \" \");"
      "m[15] = 1; Console.print(\"\" + c.addColliderObject(d, m, 2) + \" \" + c.addColliderObject(d, null, 3) + \" \""
      "  + d.addColliderObject(c, null, 1));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // Nesting refused: a zero last element, the set itself, a set that holds it already.
  EXPECT_EQ(ran.out, "0 0 0 1|1 0.5 0|0 0 1 0 0 1");
}

TEST(SorvathCollision, MissingArgumentsAndCountsThatDoNotFitRaise) {
  const Attempt attempts[] = {
      {"centre", "c.addSolidSphere(new double[2], 1.0, 0);"},
      {"size", "c.addSolidCube(new double[3], null, 0);"},
      {"points", "c.addSolidTubeList(new float[8], 3, 1.0);"},
      {"negative", "c.addSolidTubeList(new float[8], -1, 1.0);"},
      {"user", "c.attachMeshUserData(null);"},
      {"collider", "c.addColliderObject(null, null, 0);"},
      {"results", "c.isHitAgainstSphere(new double[3], 1.0, null, 1, 1, 0);"},
      {"result", "c.isSegmentCrossing(new double[3], new double[3], 1.0, null, 1, 0);"},
      {"scene", "RuxalTez4.Scene s = (RuxalTez4.Scene)(Object) c; s.getShadingMethod();"},
      {"fine", "c.addSolidTubeList(new float[6], 2, 1.0);"},
  };
  const auto ran = RunWithPackage("RuxalTez4.Collision c = new RuxalTez4.Collision();" + Attempts(attempts));
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out,
            "centre:NullPointerException size:NullPointerException points:NullPointerException "
            "negative:NullPointerException user:NullPointerException collider:NullPointerException "
            "results:NullPointerException result:NullPointerException scene:NullPointerException fine:ok ");
}

// Five spheres about the origin: the maximum bounds the results appended, 0 still gives one.
TEST(SorvathCollision, SphereQueriesAppendUpToTheMaximum) {
  const auto ran = RunWithPackage(
      std::string(kHitHelpers) +
      "RuxalTez4.Collision c = new RuxalTez4.Collision();"
      "for (int i = 0; i < 5; i++) { c.addSolidSphere(at(i * 0.1, 0, 0), 1.0, i); }"
      "int count(int maximum, double radius) {"
      "  RuxalTez4.Collider.Result[] hits = new Array<RuxalTez4.Collider.Result>; hits.add(null);"
      "  boolean found = c.isHitAgainstSphere(at(0, 0, 0), radius, hits, maximum, 1, 0);"
      "  return (found ? 100 : 0) + hits.length() - 1; }"
      "Console.print(\"\" + count(3, 0.5) + \" \" + count(0, 0.5) + \" \" + count(-1, 0.5) + \" \" + count(10, 0.5) + \" \");"
      "RuxalTez4.Collider.Result[] none = new Array<RuxalTez4.Collider.Result>;"
      "Console.print(\"\" + c.isHitAgainstSphere(at(50, 0, 0), 0.5, none, 3, 1, 0) + \" \" + none.length());");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // The array's own element counts against the maximum.
  EXPECT_EQ(ran.out, "102 101 105 105 0 0");
}

TEST(SorvathCollision, ClassMasksChooseTheCandidates) {
  const auto ran = RunWithPackage(
      std::string(kHitHelpers) +
      "RuxalTez4.Collision c = new RuxalTez4.Collision();"
      "c.setUserClassesMask(2); c.setSceneClassesMask(4); c.addSolidSphere(at(0, 0, 0), 1.0, 1);"
      "c.setUserClassesMask(0x100000000); c.setSceneClassesMask(0); c.addSolidSphere(at(10, 0, 0), 1.0, 2);"
      "int hits(double x, long user, long scene) {"
      "  RuxalTez4.Collider.Result[] r = new Array<RuxalTez4.Collider.Result>;"
      "  c.isHitAgainstSphere(at(x, 0, 0), 0.5, r, 5, user, scene); return r.length(); }"
      "Console.print(\"\" + hits(0, 2, 0) + hits(0, 1, 0) + hits(0, 0, 4) + hits(0, 0, 0x400004) + \" \""
      "  + hits(10, 0, 0) + hits(10, 1, 0));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // User classes 32-41 always match, whatever the query asks.
  EXPECT_EQ(ran.out, "1011 11");
}

// The block's golden words: local and world position, the query's distance limit, the
// identifier, the classes, and offset 100 left as the script had it.
TEST(SorvathCollision, HitBlocksCarryPositionsIdentifiersAndClasses) {
  const auto ran = RunWithPackage(
      std::string(kHitHelpers) +
      "RuxalTez4.Collision c = new RuxalTez4.Collision(); c.setSceneClassesMask(6); c.setUserClassesMask(3);"
      "c.addSolidSphere(at(5, 0, 0), 1.0, 0xFFFFFFFF);"
      "RuxalTez4.Collider.Result[] hits = new Array<RuxalTez4.Collider.Result>;"
      "RuxalTez4.Collider.Result seed = new RuxalTez4.Collider.Result(); seed.htinf[100] = 77;"
      "Console.print(\"\" + c.isHitAgainstSphere(at(5.5, 0, 0), 1.0, hits, 1, 1, 0) + \" \");"
      "float* f = (float*) block(hits[0]); long* w = (long*) block(hits[0]);"
      "Console.print(\"\" + (f[24] == (float) 1.0e30) + \" \" + w[13] + \" \" + w[16] + \" \" + w[17] + \" \" + (hits[0].item == null) + \"|\");"
      "boolean crossed = c.isSegmentCrossing(at(0, 0, 0), at(10, 0, 0), 0.0, seed, 1, 0);"
      "float* g = (float*) block(seed); long* v = (long*) block(seed);"
      "Console.print(\"\" + crossed + \" \" + g[3] + \" \" + g[24] + \" \" + seed.htinf[100] + \" \" + v[13] + \" \" + v[16] + \" \" + v[17] + \"|\");"
      "RuxalTez4.Collider.Result untouched = new RuxalTez4.Collider.Result(); untouched.htinf[0] = 9;"
      "Console.print(\"\" + c.isSegmentCrossing(at(0, 9, 0), at(10, 9, 0), 0.0, untouched, 1, 0) + \" \""
      "  + c.isSegmentCrossing(at(5, 0, 0), at(5, 0, 0.000000001), 2.0, untouched, 1, 0) + \" \" + untouched.htinf[0]);");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "1 1 4294967295 6 3 1|1 4. 4. 77 4294967295 6 3|0 0 9");
}

// Colliders added inside nested batches are found only once the outermost batch ends.
TEST(SorvathCollision, NestedBatchesBuildAtTheOuterEnd) {
  const auto ran = RunWithPackage(
      std::string(kHitHelpers) +
      "RuxalTez4.Collision c = new RuxalTez4.Collision();"
      "int hits() { RuxalTez4.Collider.Result[] r = new Array<RuxalTez4.Collider.Result>;"
      "  c.isHitAgainstSphere(at(0, 0, 0), 0.5, r, 5, 1, 0); return r.length(); }"
      "c.beginBatchBuild(); c.beginBatchBuild(); c.addSolidSphere(at(0, 0, 0), 1.0, 1);"
      "Console.print(\"\" + hits()); c.endBatchBuild(); Console.print(\"\" + hits()); c.endBatchBuild();"
      "Console.print(\"\" + hits() + \" \");"
      "c.endBatchBuild(); c.addSolidSphere(at(0.1, 0, 0), 1.0, 2); Console.print(\"\" + hits());"
      "c.beginBatchBuild(); c.addSolidSphere(at(0.2, 0, 0), 1.0, 3); Console.print(\"\" + hits());");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // A close without an open batch takes the depth below zero: shapes go into the tree at once,
  // and the next open only brings the depth back to zero, so it opens no batch.
  EXPECT_EQ(ran.out, "001 23");
}

// A nested collision is queried through the outer one (both levels must match the classes),
// and it lives as long as the outer set.
TEST(SorvathCollision, NestedCollidersAreQueriedAndKept) {
  const auto ran = RunWithPackage(
      std::string(kHitHelpers) +
      "RuxalTez4.Collision outer = new RuxalTez4.Collision();"
      "void nest() { RuxalTez4.Collision inner = new RuxalTez4.Collision(); inner.setUserClassesMask(8);"
      "  inner.addSolidSphere(at(0, 0, 0), 1.0, 42);"
      "  float* m = new float[16]; m[0] = 1; m[5] = 1; m[10] = 1; m[15] = 1; m[3] = 20;"
      "  Console.print(\"\" + outer.addColliderObject(inner, m, 9) + \" \"); }"
      "nest();"
      "RuxalTez4.Collider.Result[] r = new Array<RuxalTez4.Collider.Result>;"
      "Console.print(\"\" + outer.isHitAgainstSphere(at(20.5, 0, 0), 0.2, r, 5, 9, 0) + \" \" + r.length() + \" \");"
      "float* f = (float*) block(r[0]); long* w = (long*) block(r[0]);"
      "Console.print(\"\" + f[3] + \" \" + f[21] + \" \" + w[17]);");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "1 1 1 21. 20. 8");
}

// The set follows user data that is a scene-composer object: once it died, the set's current
// user data and the hits on colliders made under it read null instead of a dead address.
TEST(SorvathCollision, UserDataThatDiedReadsNull) {
  const auto ran = RunWithPackage(
      std::string(kHitHelpers) + kProbeItems +
      "RuxalTez4.Collision c = new RuxalTez4.Collision();"
      "boolean hitItem() { RuxalTez4.Collider.Result[] r = new Array<RuxalTez4.Collider.Result>;"
      "  c.isHitAgainstSphere(at(0, 0, 0), 0.5, r, 1, 1, 0); return r[0].item != null; }"
      "void attach() { RuxalTez4.SceneParameter p = ProbeItems.make(); c.attachMeshUserData(p);"
      "  c.addSolidSphere(at(0, 0, 0), 1.0, 1);"
      "  Console.print(\"\" + (c.getMeshUserData() != null) + \" \" + hitItem() + \" \"); }"
      "attach(); Console.print(\"\" + (c.getMeshUserData() == null) + \" \" + hitItem() + \" \");"
      "c.attachMeshUserData(new RuxalTez4.Collision()); Console.print(\"\" + (c.getMeshUserData() == null));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "1 1 1 0 1");
}

}  // namespace
}  // namespace sorvath_collision_test
