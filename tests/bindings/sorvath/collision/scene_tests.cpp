// RuxalTez4.Scene and RuxalTez4.SceneSprite from whole programs: a new sprite's scene settings,
// the setters read back through their getters, pointers too short, and the engine class rule.
#include <gtest/gtest.h>

#include "bindings/sorvath/frame/native_frame.h"
#include "scene3d/composer/serializer/s3d_camera_serializer.h"
#include "scene3d/sprites/mglx3d_scene_sprite.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "tests/bindings/sorvath/collision/attempts.h"
#include "tests/bindings/sorvath/image/package_run.h"

namespace sorvath_collision_test {
namespace {

using sorvath_image_test::RunWithPackage;

// A composer camera that the script object owns: it dies with the script's last reference.
void MakeCamera(Sorvath::LContext &context) {
  auto *camera = new MovenaGL::S3DSceneComposer::CameraSerializer();
  // The camera is handed over as its ItemCommonSerializer base. The address of a base can differ
  // from that of the whole object, so the conversion is made here, where the full type is known.
  Sorvath::ReturnOwnedObject(context, U"RuxalTez4.SceneItem",
                             static_cast<MovenaGL::S3DSceneComposer::ItemCommonSerializer *>(camera));
}
Sorvath::LNativeFuncEntry cameraNative = {U"ProbeScene_camera", &MakeCamera, nullptr};
// Whether a scene sprite has a scene update pending, to be consumed by its next draw.
void SceneUpdatePending(Sorvath::LContext &context) {
  Sorvath::LNativeArgs args(context);
  // A null sprite is answered with false, so a printed 0 can also mean that the argument did not
  // arrive as a scene sprite.
  auto *sprite = args.NextEngineObject<MovenaGL::S3DSceneSprite>();
  context.SetResultBoolean(sprite != nullptr && sprite->IsLayoutDirty());
}
Sorvath::LNativeFuncEntry pendingNative = {U"ProbeScene_pending", &SceneUpdatePending, nullptr};
// Links both natives during static initialization, before a test compiles a script that declares
// them. An entry's name joins class and method with an underscore: ProbeScene.camera is found as
// ProbeScene_camera.
const bool cameraRegistered = [] {
  Sorvath::LNativeFuncRegistration link(cameraNative);
  Sorvath::LNativeFuncRegistration pending(pendingNative);
  return true;
}();

TEST(SorvathScene, ANewSceneSpriteShowsTheSceneDefaults) {
  // The buffers are filled with 7, 9 and 5.0 before the getters run, so the zeros in the output
  // prove that the getters wrote them. The fog getter writes its values even though it answers 0
  // for disabled fog. Its block has 24 bytes: integers in the first eight, then doubles at bytes 8
  // and 16, which the script reads as fog[1] and fog[2].
  const auto ran = RunWithPackage(
      "RuxalTez4.SceneSprite s = new RuxalTez4.SceneSprite(); float* p = (float*) s.getProjection();"
      "Console.print(\"\" + p[0] + \" \" + p[1] + \" \" + p[2] + \" \" + p[3] + \" \" + p[4] + \" \" + p[5] + \" \" + p[6] + \"|\");"
      "Console.print(\"\" + s.getVisibleNearDistance() + \" \" + s.getVisibleFarDistance() + \" \" + s.getShadingMethod() + \"|\");"
      "uint* c = new uint[1]; c[0] = 7; Console.print(\"\" + s.getBackColor(c) + \" \" + c[0] + \"|\");"
      "void* fogBytes = new uint8[24]; double* fog = (double*) fogBytes; uint* fogWords = (uint*) fogBytes; fogWords[0] = 9;"
      "Console.print(\"\" + s.getGlobalFog(fog) + \" \" + fogWords[0] + \" \" + fog[1] + \" \" + fog[2] + \"|\");"
      "double* a = new double[1]; double* b = new double[1]; double* d = new double[1]; a[0] = 5.0;"
      "Console.print(\"\" + s.getParallax(a, b, d) + \" \" + a[0] + \" \" + d[0] + \"|\" + s.getCurrentRenderingStage());");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // Whole floating-point numbers print with a bare point, as in "320.", and booleans as 1 or 0.
  // This is how the projection and the distances differ from the shading method 4 in the text.
  EXPECT_EQ(ran.out, "320. 240. 1000. 1. 1. 10. 10000.|300. 5000. 4|1 0|0 0 0. 10000.|1 0. 0.|0");
}

TEST(SorvathScene, SettersAreReadBackAndTheParallaxModeFollowsTheLastSetter) {
  // Each source buffer is changed after its setter ran, so a setter that kept the pointer would
  // read back wrong values. The projection is filled with 2 to 8 and p[0] then becomes 99, yet the
  // getter still shows 2 and 8. The same holds for the colour, the fog and l[9], which is the
  // double at byte 72 of the 112-byte left block.
  const auto ran = RunWithPackage(
      "RuxalTez4.SceneSprite s = new RuxalTez4.SceneSprite(); float* p = new float[7];"
      "for (int i = 0; i < 7; i++) { p[i] = i + 2; } s.setProjection(p); p[0] = 99;"
      "float* q = (float*) s.getProjection(); Console.print(\"\" + q[0] + \" \" + q[6] + \"|\");"
      "s.setShadingMethod(-1); s.setVisibleDistance(-3.5, 2.0);"
      "Console.print(\"\" + s.getShadingMethod() + \" \" + s.getVisibleNearDistance() + \" \" + s.getVisibleFarDistance() + \"|\");"
      "uint* c = new uint[1]; c[0] = 0x123456; s.setBackColor(c, false); c[0] = 0;"
      "Console.print(\"\" + s.getBackColor(c) + \" \" + c[0] + \"|\");"
      "void* fogBytes = new uint8[24]; double* fog = (double*) fogBytes; uint* w = (uint*) fogBytes;"
      "w[0] = 0xFF00; w[1] = 7; fog[1] = 12.5; fog[2] = 80.0; s.setGlobalFog(fogBytes, false); s.enableGlobalFog(true);"
      "fog[1] = 0.0; w[1] = 0;"
      "Console.print(\"\" + s.getGlobalFog(fogBytes) + \" \" + w[0] + \" \" + w[1] + \" \" + fog[1] + \" \" + fog[2] + \"|\");"
      "void* left = new uint8[112]; void* right = new uint8[112]; double* l = (double*) left; l[9] = 4.0;"
      "double* a = new double[1]; double* b = new double[1]; double* d = new double[1];"
      "s.setParallax(1.0, 2.0, 3.0); s.setParallaxParam(left, right); l[9] = 0.0;"
      "Console.print(\"\" + s.getParallax(a, b, d) + \" \" + s.getParallaxParam(left, right) + \" \" + l[9] + \" \" + b[0] + \"|\");"
      "s.setParallax(1.0, 2.0, 3.0); Console.print(\"\" + s.getParallax(a, b, d) + \" \" + s.getParallaxParam(left, right));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // Shading method -1 reads back unsigned, as 4294967295, and a far distance below zero-based
  // expectations is not adjusted: -3.5 and 2 come back as set. A colour set with false is stored
  // but reported as off: 0, then 1193046, which is 0x123456. After setParallaxParam the plain
  // parallax getter answers 0 but still fills in 2 for b; calling setParallax again swaps the two
  // answers to 1 and 0.
  EXPECT_EQ(ran.out, "2. 8.|4294967295 -3.5 2.|0 1193046|1 65280 7 12.5 80.|0 1 4. 2.|1 0");
}

// Too-short pointers, missing arguments and objects of another engine class raise the null
// exception and change nothing.
TEST(SorvathScene, MissingObjectsAndShortPointersRaiseAndChangeNothing) {
  // Each row is a label and the statement to try. The sizes sit just under the limit: six floats
  // where a projection has seven, and 23 bytes where the fog block has 24. Detaching an image is
  // no error, unlike adding null. The last row casts through Object, so the wrong class shows only
  // when the program runs.
  const Attempt attempts[] = {
      {"proj", "s.setProjection(new float[6]);"},
      {"fog", "s.getGlobalFog(new uint8[23]);"},
      {"back", "s.setBackColor(null, false);"},
      {"para", "s.getParallax(new double[1], new double[1], null);"},
      {"add", "s.addSceneItem(null);"},
      {"detach", "s.detachSceneItem(new RuxalTez4.Image());"},
      {"image", "RuxalTez4.Scene x = (RuxalTez4.Scene)(Object) new RuxalTez4.Image(); x.getShadingMethod();"},
  };
  // All the attempts share one sprite, so the values printed at the end cover them together: the
  // projection still starts with 320 and the background is still enabled. The call
  // setMainCamera(null) stands outside the attempts because null is a legal argument there and
  // clears the camera.
  const auto ran = RunWithPackage(
      "RuxalTez4.SceneSprite s = new RuxalTez4.SceneSprite();" + Attempts(attempts) +
      "s.setMainCamera(null); Console.print(\"\" + (s.getMainCamera() == null) + \" \");"
      "float* q = (float*) s.getProjection(); uint* c = new uint[1]; Console.print(\"\" + q[0] + \" \" + s.getBackColor(c));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out,
            "proj:NullPointerException fog:NullPointerException back:NullPointerException para:NullPointerException "
            "add:NullPointerException detach:ok image:NullPointerException 1 320. 1");
}

// A space added to the scene's root space belongs to the scene until it is detached; detaching
// what is not there changes nothing.
TEST(SorvathScene, SpacesJoinAndLeaveTheRootSpace) {
  // The first detach runs before the space was ever added, and the space still has no scene after
  // it. Adding gives it one and the second detach takes it away, hence 0, 1, 0.
  const auto ran = RunWithPackage(
      "RuxalTez4.SceneSprite s = new RuxalTez4.SceneSprite(); RuxalTez4.SceneSpace n = new RuxalTez4.SceneSpace();"
      "s.detachSceneItem(n); Console.print(\"\" + (n.getScene() != null));"
      "s.addSceneItem(n); Console.print(\"\" + (n.getScene() != null));"
      "s.detachSceneItem(n); Console.print(\"\" + (n.getScene() != null));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "010");
}

// The main camera is a reference: it reads null once the camera died; anything that is no
// camera clears it.
TEST(SorvathScene, TheMainCameraFollowsItsCamera) {
  // Two calls of the getter give two different script objects for the one camera, so scripts can't
  // compare cameras by identity. Both are set to null early, which leaves cam as the script's last
  // reference. Dropping cam then kills the camera although the sprite still has it set, and the
  // getter reads null.
  const auto ran = RunWithPackage(
      "class ProbeScene { public static native RuxalTez4.SceneItem camera(); }"
      "RuxalTez4.SceneSprite s = new RuxalTez4.SceneSprite(); RuxalTez4.SceneItem cam = ProbeScene.camera();"
      "s.setMainCamera(cam); Object a = s.getMainCamera(), b = s.getMainCamera();"
      "Console.print(\"\" + (a != null) + (a != b) + \" \"); a = null; b = null;"
      "s.setMainCamera(new RuxalTez4.Image()); Console.print(\"\" + (s.getMainCamera() == null) + \" \");"
      "s.setMainCamera(cam); cam = null; Console.print(\"\" + (s.getMainCamera() == null));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "11 1 1");
}

// A scene update posted on a scene sprite is pending until the sprite next draws its scene.
TEST(SorvathScene, APostedSceneUpdateIsPendingOnTheSceneSprite) {
  // The script never draws the sprite, so nothing consumes the posted update before the second
  // query. The leading 0 shows that a new sprite starts with none pending.
  const auto ran = RunWithPackage(
      "class ProbeScene { public static native boolean pending(RuxalTez4.SceneSprite s); }"
      "RuxalTez4.SceneSprite s = new RuxalTez4.SceneSprite(); Console.print(\"\" + ProbeScene.pending(s) + \" \");"
      "s.postSceneUpdate(); Console.print(\"\" + ProbeScene.pending(s));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "0 1");
}

// A scene sprite is a collider through its scene: queries reach the scene's sets.
TEST(SorvathScene, ColliderQueriesOnASceneSpriteTestItsScene) {
  // No item was added to the scene, so the sphere query finds nothing, the result array stays
  // empty and the segment crosses nothing. What is proved is that both calls go through on a
  // sprite without raising, and that an empty scene is a valid one to query.
  const auto ran = RunWithPackage(
      "RuxalTez4.SceneSprite s = new RuxalTez4.SceneSprite(); double* p = new double[3];"
      "RuxalTez4.Collider.Result[] r = new Array<RuxalTez4.Collider.Result>;"
      "RuxalTez4.Collider.Result one = new RuxalTez4.Collider.Result(); double* q = new double[3]; q[0] = 100;"
      "Console.print(\"\" + s.isHitAgainstSphere(p, 10.0, r, 4, -1, -1) + \" \" + r.length() + \" \""
      "  + s.isSegmentCrossing(p, q, 1.0, one, -1, -1));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "0 0 0");
}

}  // namespace
}  // namespace sorvath_collision_test
