// A whole scene through OpenGL: a scene file names a script item class and script
// controllers; one controller moves a landed model item every frame, and the pixels read back
// show the item where the script put it through the item class's own natives; another throws every frame, is reported each time,
// and the scene keeps drawing.
#include <memory>
#include <string>

#include "bindings/sorvath/hosting/l_reference.h"
#include "bindings/sorvath/hosting/scene/l_scene_item_creator.h"
#include "bindings/sorvath/hosting/scene/s3d_scene_custom_item.h"
#include "bindings/sorvath/hosting/scene/scene_custom_controller.h"
#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene_host.h"
#include "sorvath/vm/l_argument_reader.h"
#include "system/object/s_smart_object.h"
#include "tests/scene3d/scene_pixels_scene.h"

namespace sorvath_hosting_test {
namespace {

using Composer = MovenaGL::S3DSceneComposer;
using MovenaGL::S3DScene;
using scene_pixels::kSize;

// Builds a scene from XML text and script classes, renders it through OpenGL, and judges it by the
// pixels, the reported errors and a script field. SetUp compiles the scripts, registers creators
// under the names the XML uses as tags, and hands the composer the cube model, all before the test
// builds the composition. Each frame is then a ProgressFrame followed by a Render. TearDown
// detaches the composition from the scene's root before the host is torn down.
constexpr char32_t kScripts[] =
    U"class Mover extends RuxalTez4.SceneCustomController {\n"
    U"  /** <name>Target</name> */ public double target = 30;\n"
    U"  public Mover() : SceneCustomController(\"mover\") { }\n"
    U"  public void onUpdateFrame(Object item, double position, int mode) {\n"
    U"    double* p = new double[3]; p[0] = target; ((RuxalTez4.SceneItem) item).setItemPositioin(p);\n"
    U"  }\n"
    U"  public void onExtendNotify(String a, String b, Object data, ulong n) { }\n"
    U"  public void onPrepareToRender(Object device, uint value) { }\n"
    U"}\n"
    U"class Thrower extends RuxalTez4.SceneCustomController {\n"
    U"  public Thrower() : SceneCustomController(\"thrower\") { }\n"
    U"  public void onUpdateFrame(Object item, double position, int mode) { throw new Exception(\"every frame\"); }\n"
    U"  public void onExtendNotify(String a, String b, Object data, ulong n) { }\n"
    U"  public void onPrepareToRender(Object device, uint value) { }\n"
    U"}\n"
    U"class Marker extends RuxalTez4.SceneCustomItem {\n"
    U"  /** <name>Frames</name> */ public int frames = 0;\n"
    U"  public Marker() : SceneCustomItem(\"marker\") { }\n"
    U"  public void onUpdateFrame(double position, int mode) { frames = frames + 1; }\n"
    U"  public void onTimer(Object scene, uint ms) { }\n"
    U"  public void onExtendNotify(String a, String b, Object data, ulong n) { }\n"
    U"  public void onPrepareToRender(Object device, uint value) { }\n"
    U"  public void onItemRenderEvent(Object scene, uint phase) { }\n"
    U"  public void onItemRenderCollision(Object scene, Object collision) { }\n"
    U"  public void beforeItemRenderModel(Object scene, Object context, ulong pass) { }\n"
    U"  public void onItemRenderModel(Object scene, Object context, ulong pass) { }\n"
    U"  public void afterItemRenderModel(Object scene, Object context, ulong pass) { }\n"
    U"}\n";

// The tags Mover, Thrower and Marker must match the names registered in SetUp, and the model value
// "cube" must match the resource key set there. The ids are what the test passes to
// FindItemByPath.
constexpr char kChildren[] =
    "<camera id=\"eye\"><position value=\"0 -50 -100\"/><camera_target value=\"0 0 0\"/></camera>"
    "<light id=\"ambient\"><light_type value=\"ambient\"/><light_brightness value=\"1\"/>"
    "<light_color value=\"255 255 255\"/></light>"
    "<light id=\"sun\"><light_type value=\"vector\"/><light_brightness value=\"1\"/>"
    "<light_color value=\"255 255 255\"/><light_direction value=\"0.3 1 0.4\"/></light>"
    "<model id=\"cube\"><item_class value=\"dynamic_item1\"/><model value=\"cube\"/>"
    "<controllers><Mover/><Thrower/></controllers></model>"
    "<Marker id=\"marker\"/>";

class WholeScene : public scene_pixels::PixelScene {
 protected:
  // The rig comes first because the renderer is built over its producer. The test reaches the
  // window and the shader compiler through the same rig.
  MovenaGL::S3DRenderContextInterface *MakeRenderer() override {
    rig = std::make_unique<gltest::Rig>();
    return new MovenaGL::S3DOpenGLBufferedRenderer(rig->producer);
  }
  void SetUp() override {
    PixelScene::SetUp();
    // Unlinks what the base set-up placed at the root, so that the red pixels measured later come
    // from the composition.
    scene.GetRootSpace().UnlinkItems();
    host.SetUp();
    // The classes must be compiled before the registrations below, which look them up by name.
    host.Compile(kScripts);
    for (const char32_t *name : {U"Mover", U"Thrower"}) {
      // The names are plain ASCII, so each char32_t fits one wchar_t and the range copy is exact:
      // "Mover" gives a key of five characters.
      std::wstring key(name, name + std::char_traits<char32_t>::length(name));
      host.manager->RegisterControllerCreator(key.c_str(), new Sorvath::LSceneItemCreator(host.vm->GetClassPathAs(name)));
    }
    // Marker stands in the XML as an item of its own, beside the camera and the model, so it needs
    // an item creator; the other two stand inside a controllers element.
    host.manager->RegisterItemCreator(L"Marker", new Sorvath::LSceneItemCreator(host.vm->GetClassPathAs(U"Marker")));
    // The cube as the composer's model asset, as a scene's resources give it.
    const float s = 10;
    // Corners 0 to 3 lie at z = -10 and 4 to 7 at z = 10 in the same order, so corner k + 4 is
    // directly behind corner k.
    const float p[8][3] = {{-s, -s, -s}, {s, -s, -s}, {s, s, -s}, {-s, s, -s},
                           {-s, -s, s},  {s, -s, s},  {s, s, s},  {-s, s, s}};
    const float nz[3] = {0, 0, -1}, pz[3] = {0, 0, 1}, nx[3] = {-1, 0, 0}, px[3] = {1, 0, 0}, ny[3] = {0, -1, 0};
    auto *cube = new MovenaGL::S3DModelBuffer;
    // Five faces are enough: the camera stands at y = -50 and z = -100, so the face at y = 10,
    // which is left out, points away from it.
    scene_pixels::AddQuad(*cube, &red, p[0], p[1], p[2], p[3], nz);
    scene_pixels::AddQuad(*cube, &red, p[5], p[4], p[7], p[6], pz);
    scene_pixels::AddQuad(*cube, &red, p[4], p[0], p[3], p[7], nx);
    scene_pixels::AddQuad(*cube, &red, p[1], p[5], p[6], p[2], px);
    scene_pixels::AddQuad(*cube, &red, p[4], p[5], p[1], p[0], ny);
    // The class named in the static_cast has to be the one whose record is asked for, since the
    // cast itself checks nothing.
    BSLObject *object = static_cast<BSLObject *>(cube->DynamicCast(&BSLObject::kClassRecord));
    host.composer->GetResourceAssets().SetResource(
        L"cube", new Composer::ResourceContainer(new SSystem::SSmartObject(object), L"model", nullptr, nullptr, nullptr));
  }
  void TearDown() override {
    // A test that stopped before a successful build has no composition to detach. Otherwise this
    // must come before the host's TearDown, while the composition still exists.
    if (host.composition) scene.GetRootSpace().DetachChildSpace(host.composition.get());
    host.TearDown();
    PixelScene::TearDown();
  }

  // A second fixture held as a member, because WholeScene already derives from PixelScene. The
  // empty TestBody makes it a concrete class, and the using lines open its members to the test.
  // The framework does not run this one's SetUp and TearDown; the outer fixture calls them by
  // hand.
  struct Host : SceneHost {
    void TestBody() override {}
    using SceneHost::AddNative;
    using SceneHost::Build;
    using SceneHost::Compile;
    using SceneHost::SetUp;
    using SceneHost::TearDown;
    using SceneHost::composer;
    using SceneHost::composition;
    using SceneHost::manager;
    using SceneHost::vm;
  } host;
};

TEST_F(WholeScene, AScriptControllerMovesALandedItemAndAThrowingOneDoesNotStopTheScene) {
  ASSERT_TRUE(rig->window->HasContext()) << rig->window->ContextError();
  EXPECT_TRUE(rig->producer->CompileDefaultShader(1));
  EXPECT_TRUE(rig->producer->CompileDefaultShader(2));
  ASSERT_EQ(scene.AttachRenderDevice(rig->producer), 0);
  Composer::Composition *made = host.Build(kChildren);
  ASSERT_NE(made, nullptr);
  auto *cube = made->FindItemByPath(L"cube");
  ASSERT_NE(cube, nullptr);
  auto *serializer = static_cast<Composer::ItemSerializer *>(cube->DynamicCast(BSL_RUNTIME_CLASS(Composer::ItemSerializer)));
  // Both controllers must have landed, or the later checks on movement and on the reports would
  // have nothing behind them.
  ASSERT_EQ(serializer->GetControllerCount(), 2u);
  ASSERT_NE(made->FindItemByPath(L"marker"), nullptr);
  scene.GetRootSpace().AddChildSpace(made);
  auto *eye = BSLCast<S3DScene::Camera>(made->FindItemByPath(L"eye"));
  ASSERT_NE(eye, nullptr);

  // Where the cube stands before the script has moved it.
  serializer->SetVectorValue(serializer->FindParameter(L"position"), Composer::Vector3{{0, 0, 0}});
  // The baseline is drawn before the first ProgressFrame, with the cube put at the origin by hand.
  ASSERT_EQ(scene.Render(eye, nullptr), 0);
  const double before = RedCentroid(target);
  // Drops what was reported so far, so the count below covers just the three frames of the loop.
  host.composer->reports.clear();
  for (int frame = 1; frame <= 3; ++frame) {
    // Progressing comes before drawing, so each picture shows the state the scripts left in that
    // same frame.
    made->ProgressFrame(0, frame);
    ASSERT_EQ(scene.Render(eye, nullptr), 0);
  }
  // Mover assigns its target and does not add to it, so after three frames the cube stands at x =
  // 30, not 90.
  const double after = RedCentroid(target);
  // Right of where it stood: the script moved it 30 units along x.
  EXPECT_GT(after, before + 8) << before << " " << after;
  // One report for each of the three frames: the exception is neither dropped after the first time
  // nor able to end the loop.
  EXPECT_EQ(host.composer->CountOf("every frame"), 3);
  auto *marker = static_cast<Sorvath::S3DSceneCustomItem *>(
      made->FindItemByPath(L"marker")->DynamicCast(BSL_RUNTIME_CLASS(Sorvath::S3DSceneCustomItem)));
  ASSERT_NE(marker, nullptr);
  // Read back from the script's own field. It is a lower bound, so further updates would not fail
  // the test.
  EXPECT_GE(marker->GetIntegerValue(marker->FindParameter(L"frames")), 3);
}

}  // namespace
}  // namespace sorvath_hosting_test
