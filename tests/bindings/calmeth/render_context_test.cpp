// RenderContext as programs use it: what it inherits, its records, lights, shadow maps,
// projection and the argument checks that guard the engine.
#include "bindings_fixture.h"
#include "calmeth/values/native/cm_native_object.h"

namespace CalmethBindingsTest {
namespace {

// Needs no set-up beyond ProgramTest: no recorder stands in for the engine here, so results are
// read back through the script's own getters.
class RenderContexts : public ProgramTest {};

TEST_F(RenderContexts, RecordsAndInheritance) {
  // 2147483648 is 2 to the power 31 and must stay positive; kept as a signed 32-bit number it
  // would turn negative. A context without extra targets answers with an empty array, not null.
  // The camera matrix has one number off the diagonal, at m[1], which has to come back in the same
  // place.
  const Row rows[] = {
      {"RenderContext c = new RenderContext(); RenderContext.Light l = new RenderContext.Light(); "
       "RenderContext.ShadowMapInfo s = new RenderContext.ShadowMapInfo(); return \"\" + (c instanceof PaintContext) + "
       "(c instanceof RenderBuffer) + \" \" + l.typeLight + s.zPersFar + \" \" + RenderContext.lightShadowMapping + "
       "\" \" + RenderContext.stereoViewAuto;",
       "truetrue 00. 2147483648 -1"},
      {"RenderContext c = new RenderContext(); c.setShadingFlag(Material.shadingMethodPhong); c.pushTransformation(); "
       "c.popTransformation(); return \"\" + c.getShadingFlag() + \" \" + c.getMultiTargetImages().length();",
       "4 0"},
      {"RenderContext c = new RenderContext(); Matrix3D m = new Matrix3D(); m.m[0] = 1; m.m[4] = 1; m.m[8] = 1; "
       "m.m[1] = 0.5; c.setCamera(m, new Vector3D(1, 2, 3)); Matrix3D r = new Matrix3D(); Vector3D v = new Vector3D(0, 0, 0); "
       "c.getCamera(r, v); return \"\" + r.m[1] + \" \" + v.z;",
       "0.5 3."},
  };
  RunRows(rows, std::size(rows));
}

// What a program sets on the context it reads back.
TEST_F(RenderContexts, ProjectionParallaxAndTargetsReadBack) {
  // An expected text that starts with ! is the message of an exception the program must end with.
  // The perspective matrix has its diagonal at m[0], m[5] and m[10], four columns plus one apart.
  // One image placed in two target slots still counts as two targets.
  const Row rows[] = {
      {"RenderContext c = new RenderContext(); c.setProjectionScreen(new Vector3D(320, 240, 300), 2.0, 0.5); "
       "Vector3D v = new Vector3D(0, 0, 0); Float64Pointer z = new Float64Pointer(new ArrayBuffer(8)); Float64Pointer a = "
       "new Float64Pointer(new ArrayBuffer(8)); boolean ok = c.getProjectionScreen(v, z, a); return \"\" + ok + \" \" + "
       "v.x + \",\" + v.z + \" \" + z[0] + \" \" + a[0];",
       "true 320.,300. 2. 0.5"},
      {"RenderContext c = new RenderContext(); c.getProjectionScreen(new Vector3D(0, 0, 0), null, null);",
       "!RenderContext.getProjectionScreen の引数が null です"},
      {"RenderContext c = new RenderContext(); Matrix4D m = new Matrix4D(new Vector3D4(2, 3, 4, 1)); "
       "c.setPerspectiveMatrix(RenderContext.stereoViewAuto, m); Matrix4D r = new Matrix4D(); boolean ok = "
       "c.getPerspectiveMatrix(r); return \"\" + ok + \" \" + r.m[0] + r.m[5] + r.m[10];",
       "true 2.3.4."},
      {"RenderContext c = new RenderContext(); c.setParallax(0.25, 1, 0); boolean sel = c.selectParallaxView(1); "
       "return \"\" + c.getParallax() + \" \" + sel + \" \" + c.currentParallaxView();",
       "0.25 true 1"},
      {"RenderContext c = new RenderContext(); Image a = new Image(); a.createImage(4, 4); Image[] t = new Image[2]; "
       "t[0] = a; t[1] = a; boolean ok = c.attachMultiTargetImages(t); Image[] g = c.getMultiTargetImages(); "
       "return \"\" + ok + \" \" + g.length() + \" \" + g[1].getImageSize().w;",
       "true 2 4"},
      // A temporary object stays usable through the script's value.
      {"RenderContext c = new RenderContext(); Image i = new Image(); i.createImage(3, 3); c.addTemporaryObject(i); "
       "c.addTemporaryObject(i); return i.getImageSize().w;",
       "3"},
  };
  RunRows(rows, std::size(rows));
}

// The context draws on its extra targets until it gets another list or detaches: attaching
// the main target keeps them, and a list that has been replaced is let go.
TEST_F(RenderContexts, ExtraTargetsLiveAsLongAsTheContextDrawsOnThem) {
  // The common start of both programs. It leaves the image held by the script's a and t as well as
  // by the context, so each program sets those two to null before it looks at the image.
  const std::string attached =
      "RenderContext c = new RenderContext(); Image a = new Image(); a.createImage(4, 4); Image[] t = new Image[1]; "
      "t[0] = a; c.attachMultiTargetImages(t); ";
  // With t and a null, only the context can still be keeping the image, so reading its width of 4
  // shows that attaching a main target did not drop the list.
  const std::string kept = attached +
                           "Image main = new Image(); main.createImage(8, 8); c.attachTargetImage(main, null); t = null; "
                           "a = null; return c.getMultiTargetImages()[0].getImageSize().w;";
  // The array g was taken from the context before the list was replaced, and it does not keep the
  // image alive: once the context lets go, using g[0] throws.
  const std::string replaced = attached +
                               "Image[] g = c.getMultiTargetImages(); c.attachMultiTargetImages(new Image[0]); t = null; "
                               "a = null; return g[0].getImageSize().w;";
  // Both programs are named strings, so the pointers from c_str() stay valid until RunRows is done
  // with them.
  const Row rows[] = {{kept.c_str(), "4"}, {replaced.c_str(), "!this が Image ではありません"}};
  RunRows(rows, std::size(rows));
}

TEST_F(RenderContexts, LightsAndShadowMapsNeedTheirBytes) {
  // Two lights take 2 x 64 = 128 bytes, so 127 is refused, and so is a count of -1 over a buffer
  // that is large enough. Null with a count of 0 is accepted. A shadow map may have no image, but
  // a record of 119 bytes is too short. For the camera, nine 4-byte floats make 36 bytes, one more
  // than given. Too few bytes are reported with the same message as a null argument.
  const Row rows[] = {
      {"RenderContext c = new RenderContext(); RenderContext.Light l = new RenderContext.Light(new ArrayBuffer(127)); "
       "c.setLightEntries(l, 2);",
       "!RenderContext.setLightEntries の引数が null です"},
      {"RenderContext c = new RenderContext(); RenderContext.Light l = new RenderContext.Light(new ArrayBuffer(128)); "
       "c.setLightEntries(l, -1);",
       "!RenderContext.setLightEntries の引数が null です"},
      {"RenderContext c = new RenderContext(); RenderContext.Light l = new RenderContext.Light(new ArrayBuffer(128)); "
       "l.typeLight = RenderContext.lightTypeVector; c.setLightEntries(l, 2); c.setLightEntries(null, 0); "
       "return 1;",
       "1"},
      {"RenderContext c = new RenderContext(); c.setShadowMap(0, null, new RenderContext.ShadowMapInfo()); "
       "c.setShadowMap(0, new Image(), new RenderContext.ShadowMapInfo(new ArrayBuffer(119)));",
       "!RenderContext.setShadowMap の引数が null です"},
      {"RenderContext c = new RenderContext(); c.setCamera(new Matrix3D(new ArrayBuffer(35)), new Vector3D(0, 0, 0));",
       "!RenderContext.setCamera の引数が null です"},
      {"RenderContext c = new RenderContext(); c.getProjectedPosition(new Vector2D(0, 0), null);",
       "!RenderContext.getProjectedPosition の引数が null です"},
  };
  RunRows(rows, std::size(rows));
  // Read after all rows have run, so it speaks for the last one, which ends in an exception.
  EXPECT_EQ(exceptionClass_, "IllegalArgumentException");
}

// The context keeps the depth image of a shadow map held by its value; a program that sets
// the shadow map every frame with the same image holds it once.
TEST_F(RenderContexts, AShadowMapSetAgainHoldsItsImageOnce) {
  Calmeth::CMContext *ctx = machine_->GetMainContext();
  Calmeth::CMObject *made = ctx->NewObjectByClassName(L"RenderContext");
  ASSERT_NE(made, nullptr);
  // The held count belongs to the native object behind the script value. This pointer is borrowed
  // from made and must not be used once made is released.
  auto *context = BSLCast<Calmeth::CMNativeObject>(made->Dereference());
  ASSERT_NE(context, nullptr);
  Calmeth::CMObject *image = ctx->NewObjectByClassName(L"Image");
  ASSERT_NE(image, nullptr);
  Calmeth::CMObject *size[2] = {ctx->NewInteger(4, 5), ctx->NewInteger(4, 5)};
  // The result of each call is a value of its own and is released at once, here and in the loop.
  ctx->ReleaseObject(ctx->CallMethodOnValue(image, L"createImage", size, 2));
  Calmeth::CMObject *info = ctx->NewObjectByTypeName(L"RenderContext.ShadowMapInfo");
  ASSERT_NE(info, nullptr);
  Calmeth::CMObject *light = ctx->NewInteger(0, 5);
  // The array only borrows the three values. The same ones are passed in every frame, and they are
  // released once, at the end.
  Calmeth::CMObject *arguments[3] = {light, image, info};
  // One pass could not tell a replaced hold from an added one. If each call added a hold, the
  // count would go 1, 2, 3 instead of staying at 1.
  for (int frame = 0; frame < 3; ++frame) {
    ctx->ReleaseObject(ctx->CallMethodOnValue(made, L"setShadowMap", arguments, 3));
    EXPECT_EQ(context->GetHeldCount(), 1u) << frame;
  }
  EXPECT_EQ(ctx->GetPendingException(), nullptr);
  // Gives back every value made above exactly once, the context last.
  for (Calmeth::CMObject *value : {light, size[0], size[1], info, image, made}) ctx->ReleaseObject(value);
}

TEST_F(RenderContexts, ProjectedPositionsAreWrittenEvenWhenOutside) {
  // The output starts at 7, 7, so 0, 0 shows that it was written even though the answer is false.
  // In the second row 1000 x 320 / 1 = 320000 is over the default limit but under the 400000
  // passed next, and 300 x 320 / 1 = 96000 is within the default.
  const Row rows[] = {
      // Behind the camera: false, and the output is still written.
      {"RenderContext c = new RenderContext(); Vector2D p = new Vector2D(7, 7); boolean in = "
       "c.getProjectedPosition(p, new Vector3D(0, 0, -5)); return \"\" + in + \" \" + p.x + \" \" + p.y;",
       "false 0. 0."},
      {"RenderContext c = new RenderContext(); c.setProjectionScreen(new Vector3D(320, 240, 320)); Vector2D p = new "
       "Vector2D(7, 7); return \"\" + c.getProjectedPosition(p, new Vector3D(1000, 0, 1)) + "
       "c.getProjectedPosition(p, new Vector3D(1000, 0, 1), 400000.0) + c.getProjectedPosition(p, new Vector3D(300, 0, 1));",
       "falsetruetrue"},
  };
  // The default limit is 100000: 1000 sideways at depth 1 on a screen distance of 320 is past it.
  RunRows(rows, std::size(rows));
}

}  // namespace
}  // namespace CalmethBindingsTest
