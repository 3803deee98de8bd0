// A mesh buffer read from scene-file text, with a plane made by its simple mesh builder, drawn
// through OpenGL (Mesa's surfaceless EGL) and read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "system/file/s_memory_reference_file.h"
#include "tests/scene3d/scene_pixels_scene.h"
#include "tests/support/golden_png.h"

namespace {

using MovenaGL::S3DScene;
using MovenaGL::S3DSceneComposer;

// A camera above the origin looking down on a 40 x 40 plane in slot 0, which "visible_mask"
// may hide; slot 1 names no material the composer has.
const char kPlane[] = R"(<mesh_buffer id="ground">
   <dynamic_mesh value="static"/><material_count value="2"/><material value="green"/><material1 value="red"/>
   <visible_mask value="%MASK%"/>
   <controllers>
    <simple_mesh_builder id="plane"><shape_type value="plane"/><horz_div value="4"/><vert_div value="4"/>
     <zoom value="40 1 40"/><position value="-10 0 0"/></simple_mesh_builder>
   </controllers>
  </mesh_buffer>)";

// A sphere, a truncated icosahedron and a cascade plane below them, in one buffer.
const char kShapes[] = R"(<mesh_buffer id="shapes">
   <dynamic_mesh value="static"/><material value="green"/>
   <controllers>
    <simple_mesh_builder id="ball"><shape_type value="sphere"/><zoom value="12 12 12"/><position value="-22 0 0"/>
    </simple_mesh_builder>
    <polyhedron id="gem"><shape_type value="truncated_icosahedron"/><zoom value="12 12 12"/><position value="22 0 0"/>
    </polyhedron>
    <cascade_plane_mesh id="ground"><unit_scale value="6"/><division value="4"/><cascade value="2"/></cascade_plane_mesh>
   </controllers>
   <position value="0 12 0"/>
  </mesh_buffer>)";

const char kScene[] = R"(<scene><compositions>
<composition back_color="FF102030" default_camera="eye" fill_back_color="true" frames_per_sec="60" id="main"
 pars_center_x="64." pars_center_y="64." perspective_far="1000." perspective_near="10."
 projection_pixel_aspect="1." projection_zoom="1." screen_height="128" screen_width="128" screen_z="128."
 total_frames="0" visible_far_distance="100000." visible_near_distance="0.">
 <space id=""><children>
  <camera id="eye"><position value="0 -50 -100"/><camera_target value="0 0 0"/></camera>
  <light id="ambient"><light_type value="ambient"/><light_brightness value="1"/><light_color value="255 255 255"/></light>
  <light id="sun"><light_type value="vector"/><light_brightness value="1"/><light_color value="255 255 255"/>
   <light_direction value="0 1 0"/></light>
  %MESH%
 </children></space>
</composition></compositions></scene>)";

bool IsGreen(uint32_t argb) {
  const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  return g > 100 && g > 3 * r && g > 3 * b;
}

class MeshBufferPixelsGL : public scene_pixels::PixelScene {
 protected:
  MovenaGL::S3DRenderContextInterface *MakeRenderer() override {
    rig = std::make_unique<gltest::Rig>();
    return new MovenaGL::S3DOpenGLBufferedRenderer(rig->producer);
  }
  void TearDown() override {
    Release(scene);
    composer.reset();
    PixelScene::TearDown();
  }
  // Reads the scene with the mesh buffer's text, applies it to the scene and draws it.
  void Draw(const std::string &mesh, S3DScene &into, bool device) {
    std::string text = kScene;
    text.replace(text.find("%MESH%"), 6, mesh);
    Release(into);
    composer.reset(manager.CreateComposer());
    SSystem::SMemoryReferenceFile file(text.data(), text.size());
    ASSERT_EQ(composer->LoadStream(&file, nullptr), 0u);
    // After the load, which empties the composer's assets first.
    auto *green = new MovenaGL::S3DMaterial;
    scene_pixels::MakeLitMaterial(*green, 0x20E020);
    composer->GetResourceAssets().materialLibrary.AddMaterial(L"green", green);
    S3DSceneComposer::CompositionInfo *info = composer->FindCompositionInfo(L"main", false);
    ASSERT_NE(info, nullptr);
    composition.reset(composer->CreateComposition(info, nullptr, 0));
    ASSERT_NE(composition, nullptr);
    composition->ApplyToScene(&into, scene_pixels::kSize, scene_pixels::kSize);
    into.GetRootSpace().UnlinkItems();
    into.GetRootSpace().AddChildSpace(composition.get());
    holder = &into;
    if (device) {
      ASSERT_EQ(into.AttachRenderDevice(rig->producer), 0);
    }
    auto *eye = BSLCast<S3DScene::Camera>(composition->FindItemByPath(L"eye"));
    ASSERT_NE(eye, nullptr);
    ASSERT_EQ(into.Render(eye, nullptr), 0);
  }
  void Draw(const char *mask) {
    std::string mesh = kPlane;
    mesh.replace(mesh.find("%MASK%"), 6, mask);
    Draw(mesh, scene, true);
  }
  void Release(S3DScene &) {
    if (composition != nullptr && holder != nullptr) holder->GetRootSpace().DetachChildSpace(composition.get());
    composition.reset();
    holder = nullptr;
  }

  MovenaGL::S3DCompositionManager manager;
  std::unique_ptr<S3DSceneComposer> composer;
  std::unique_ptr<S3DSceneComposer::Composition> composition;
  S3DScene *holder = nullptr;  // the scene the composition is applied to
};

TEST_F(MeshBufferPixelsGL, ThePlaneOfTheBuilderIsDrawnInItsMaterialAndAHiddenSlotIsNot) {
  ASSERT_TRUE(rig->window->HasContext()) << rig->window->ContextError();
  EXPECT_TRUE(rig->producer->CompileDefaultShader(1));
  EXPECT_TRUE(rig->producer->CompileDefaultShader(2));
  Draw("3");
  // The plane's middle lies under the view's centre, left of it the plane goes on.
  EXPECT_TRUE(IsGreen(target.At(64, 64))) << std::hex << target.At(64, 64);
  EXPECT_TRUE(IsGreen(target.At(40, 64))) << std::hex << target.At(40, 64);
  // Above the horizon of the plane only the background shows.
  EXPECT_EQ(target.At(64, 4) & 0xFFFFFF, scene_pixels::kBackground & 0xFFFFFF) << std::hex << target.At(64, 4);

  Draw("0");
  EXPECT_EQ(target.At(64, 64) & 0xFFFFFF, scene_pixels::kBackground & 0xFFFFFF) << std::hex << target.At(64, 64);
}

// RUXAL_WRITE_MESH_GOLDEN=1 rewrites the golden picture after a deliberate change.
TEST_F(MeshBufferPixelsGL, GeneratedShapesDrawAsTheirGoldenShowsAndAsTheSoftwareRendererDrawsThem) {
  ASSERT_TRUE(rig->window->HasContext()) << rig->window->ContextError();
  EXPECT_TRUE(rig->producer->CompileDefaultShader(1));
  EXPECT_TRUE(rig->producer->CompileDefaultShader(2));
  // The software picture first: once drawn through OpenGL the meshes live on the device.
  software_test::SoftImage soft(scene_pixels::kSize, scene_pixels::kSize);
  software_test::SoftImage softDepth(scene_pixels::kSize, scene_pixels::kSize, MovenaGL::formatZ);
  S3DScene other;
  other.GetMainContext().AttachContext(new MovenaGL::S3DSoftwareBufferedRenderer);
  other.SetProjectionScreen({64, 64, 128, 1, 1, 10, 1000});
  other.targetImage_ = &soft.image;
  other.zBuffer_ = &softDepth.image;
  other.viewPort_ = scene.viewPort_;
  other.clearWithBackground_ = true;
  other.backgroundColor_ = scene.backgroundColor_;
  Draw(kShapes, other, false);
  Release(other);
  Draw(kShapes, scene, true);
  const std::vector<uint32_t> gl = target.Pixels();
  const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/scene3d/mesh_buffer_gl_128.png";
  if (golden_png::RewriteRequested("RUXAL_WRITE_MESH_GOLDEN")) {
    ASSERT_TRUE(golden_png::WriteARGB(path, scene_pixels::kSize, scene_pixels::kSize, gl)) << path;
  }
  // The sphere left, the polyhedron right, the plane's near edge below them.
  EXPECT_TRUE(IsGreen(target.At(36, 72))) << std::hex << target.At(36, 72);
  EXPECT_TRUE(IsGreen(target.At(92, 76))) << std::hex << target.At(92, 76);
  EXPECT_TRUE(IsGreen(target.At(64, 90))) << std::hex << target.At(64, 90);
  EXPECT_EQ(target.At(64, 50) & 0xFFFFFF, scene_pixels::kBackground & 0xFFFFFF);
  EXPECT_EQ(target.At(64, 100) & 0xFFFFFF, scene_pixels::kBackground & 0xFFFFFF);
  const std::vector<uint32_t> golden = golden_png::ReadARGB(path, scene_pixels::kSize, scene_pixels::kSize);
  ASSERT_EQ(golden.size(), gl.size()) << path;
  EXPECT_EQ(golden_png::MatchingPixels(gl, golden, 2), golden.size());
  const size_t near = golden_png::MatchingPixels(gl, soft.Pixels(), 8);
  EXPECT_GE(near * 100, gl.size() * 98) << near << " of " << gl.size();
}

}  // namespace
