// Effect items and shader controllers read from scene text, drawn through OpenGL (Mesa's
// surfaceless EGL) over the pixel scene and read back against golden pictures. A golden that is
// missing is written by the run; RUXAL_WRITE_SCENE_GOLDEN=1 rewrites them after a deliberate
// change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/serializer/s3d_model_serializer.h"
#include "scene_pixels_scene.h"
#include "system/file/s_memory_reference_file.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/composer/composer_files_support.h"
#include "tests/scene3d/composer/composer_test_support.h"
#include "tests/support/golden_png.h"

namespace {

using MovenaGL::S3DScene;
using MovenaGL::S3DSceneComposer;
using scene_pixels::kSize;

std::string GoldenPath(const char *name) { return std::string(RUXAL_FIXTURE_DIR) + "/scene3d/" + name; }

bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int c = 0; c < 32; c += 8) {
    if (std::abs(int((a >> c) & 0xFF) - int((b >> c) & 0xFF)) > tolerance) return false;
  }
  return true;
}

size_t CountWithin(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, int tolerance) {
  size_t near = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) near += Near(a[i], b[i], tolerance) ? 1 : 0;
  return near;
}

size_t CountDiffering(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, int tolerance) {
  return a.size() - CountWithin(a, b, tolerance);
}

// A flat grid of n x n cells in the plane y = height, its normal up (-y).
void AddGrid(MovenaGL::S3DVertexBuffer &model, MovenaGL::S3DMaterial *material, float half, uint32_t n,
             float height) {
  std::vector<float> positions, normals;
  std::vector<uint32_t> indices;
  for (uint32_t j = 0; j <= n; ++j) {
    for (uint32_t i = 0; i <= n; ++i) {
      const float x = -half + 2 * half * i / n, z = -half + 2 * half * j / n;
      positions.insert(positions.end(), {x, height, z, 0});
      normals.insert(normals.end(), {0, -1, 0, 0});
    }
  }
  for (uint32_t j = 0; j < n; ++j) {
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
      indices.insert(indices.end(), {a, b, c, a, c, d});
    }
  }
  model.AddIndexedPrimitiveList(material, 0, 4, indices.size(), positions.size() / 4, positions.data(),
                                normals.data(), nullptr, nullptr, indices.data());
}

class ShaderPixelsGL : public scene_pixels::PixelScene {
 protected:
  MovenaGL::S3DRenderContextInterface *MakeRenderer() override {
    rig = std::make_unique<gltest::Rig>();
    return new MovenaGL::S3DOpenGLBufferedRenderer(rig->producer);
  }
  void TearDown() override {
    if (composition != nullptr) scene.GetRootSpace().DetachChildSpace(composition.get());
    composition.reset();
    composer.reset();
    PixelScene::TearDown();
  }
  // The composer first loads the asset text (shader definitions from the memory folder).
  void Compose(const std::string &children, const std::string &assets = "") {
    if (composition != nullptr) scene.GetRootSpace().DetachChildSpace(composition.get());
    composition.reset();
    composer.reset(manager.CreateComposer());
    if (!assets.empty()) {
      composer->SetCurrentFileSource(&folder);
      std::string text = "<scene><assets>" + assets + "</assets></scene>";
      SSystem::SMemoryReferenceFile file(text.data(), text.size());
      ASSERT_EQ(composer->LoadStream(&file, nullptr), 0u);
    }
    info = std::make_unique<S3DSceneComposer::CompositionInfo>();
    SSystem::SXMLDocument document;
    const SSystem::SXMLDocument *space =
        composer_test::FirstElement(document, "<space id=\"\"><children>" + children + "</children></space>");
    ASSERT_NE(space, nullptr);
    info->space.CopyFrom(*space);
    composition.reset(composer->CreateComposition(info.get(), nullptr, 0));
    ASSERT_NE(composition, nullptr);
    scene.GetRootSpace().AddChildSpace(composition.get());
  }
  // The composed model item "m" drawing the model given, in the floor's class.
  void ShowModel(MovenaGL::S3DVertexBuffer *model) {
    auto *m = BSLCast<S3DSceneComposer::ModelSerializer>(composition->FindItemByPath(L"m"));
    ASSERT_NE(m, nullptr);
    m->SetModel(model);
    m->SetRenderClass(8);
  }
  std::vector<uint32_t> Draw() {
    EXPECT_EQ(scene.Render(&camera, nullptr), 0);
    return target.Pixels();
  }
  // Within 2 of the golden in every channel of every pixel; a missing golden is written first.
  void ExpectGolden(const char *name, const std::vector<uint32_t> &pixels) {
    const std::string path = GoldenPath(name);
    if (!std::filesystem::exists(path) || golden_png::RewriteRequested("RUXAL_WRITE_SCENE_GOLDEN")) {
      ASSERT_TRUE(golden_png::WriteARGB(path, kSize, kSize, pixels)) << path;
    }
    const std::vector<uint32_t> golden = golden_png::ReadARGB(path, kSize, kSize);
    ASSERT_EQ(golden.size(), pixels.size()) << path;
    EXPECT_EQ(CountWithin(pixels, golden, 2), golden.size()) << path;
  }

  MovenaGL::S3DCompositionManager manager;
  composer_test::MemoryFolder folder;
  std::unique_ptr<S3DSceneComposer> composer;
  std::unique_ptr<S3DSceneComposer::CompositionInfo> info;
  std::unique_ptr<S3DSceneComposer::Composition> composition;
};

TEST_F(ShaderPixelsGL, AUserShaderDrawsTheQuadInItsColourUniform) {
  ASSERT_TRUE(rig->window->HasContext()) << rig->window->ContextError();
  folder.files[L"flat.xml"] =
      "<shader><feature language=\"glsl\" base_shader=\"non_shading\"/>"
      "<vertex_shader>void main() {\n vec3 p;\n vec3 n;\n vertex_common(p, n);\n"
      " gl_Position = u_mat4PerspectiveView * vec4(p, 1.0);\n}\n</vertex_shader>"
      "<fragment_shader>uniform mediump vec3 u_colour;\n"
      "void main() { write_frag1(vec4(u_colour, 1.0)); }\n</fragment_shader>"
      "<uniforms><uniform type=\"vec3\" name=\"u_colour\" sub_type=\"color\"/></uniforms></shader>";
  Compose("<model id=\"m\"><controllers><user_shader id=\"u\"><shader_id value=\"flat\"/>"
          "<ufid_u_colour value=\"51 204 102\"/></user_shader></controllers></model>",
          "<shader_def id=\"flat\" src=\"flat.xml\"/>");
  MovenaGL::S3DVertexBuffer quad;
  const float q[4][3] = {{-20, -20, -12}, {20, -20, -12}, {20, 20, -12}, {-20, 20, -12}};
  const float n[3] = {0, 0, -1};
  scene_pixels::AddQuad(quad, &grey, q[0], q[1], q[2], q[3], n);
  ShowModel(&quad);
  const std::vector<uint32_t> pixels = Draw();
  // The middle of the quad is the uniform's colour, unlit.
  EXPECT_TRUE(Near(target.At(64, 64), 0xFF33CC66, 2)) << std::hex << target.At(64, 64);
  size_t coloured = 0;
  for (uint32_t p : pixels) coloured += Near(p, 0xFF33CC66, 2) ? 1 : 0;
  EXPECT_GT(coloured, 1000u);
  ExpectGolden("user_shader_gl_128.png", pixels);
}

TEST_F(ShaderPixelsGL, TheWaterShaderMovesAndShadesAPlaneByItsWaves) {
  ASSERT_TRUE(rig->window->HasContext()) << rig->window->ContextError();
  MovenaGL::S3DVertexBuffer plane;
  AddGrid(plane, &grey, 40, 32, 0);
  // The plane alone under the lights.
  scene.GetRootSpace().UnlinkItems();
  for (S3DScene::Item *item : {static_cast<S3DScene::Item *>(&ambient), static_cast<S3DScene::Item *>(&sun)})
    scene.GetRootSpace().AddItem(item);
  Compose("<model id=\"m\"/>");
  ShowModel(&plane);
  const std::vector<uint32_t> plain = Draw();

  Compose("<model id=\"m\"><controllers><wave8_shader id=\"w\"><simple_param_seed value=\"0\"/>"
          "<master_scale value=\"0.1\"/><master_amplitube value=\"3\"/><time_method value=\"by_parameter\"/>"
          "<time value=\"1.5\"/></wave8_shader></controllers></model>");
  ShowModel(&plane);
  const std::vector<uint32_t> water = Draw();
  EXPECT_GT(CountDiffering(water, plain, 8), 500u);
  ExpectGolden("water_gl_128.png", water);

  // Later, the waves stand elsewhere.
  auto *m = BSLCast<S3DSceneComposer::ItemSerializer>(composition->FindItemByPath(L"m"));
  ASSERT_NE(m, nullptr);
  m->GetControllerAt(0)->SetRealValue(11, 2.5);
  EXPECT_GT(CountDiffering(Draw(), water, 8), 200u);
}

// Water that neither moves nor tilts its normal (no amplitude, no cascade, every pixel beyond
// the far depth, where the bumps fade out) is the plain per-pixel shading of its material: the
// same colour multiplier, lit by the same lights.
TEST_F(ShaderPixelsGL, StillWaterShadesItsSurfaceAsThePhongProgramDoes) {
  ASSERT_TRUE(rig->window->HasContext()) << rig->window->ContextError();
  ASSERT_TRUE(rig->producer->CompileDefaultShader(2));
  MovenaGL::SurfaceAttribute attribute = grey.GetSurfaceAttribute();
  attribute.flagsShading = 4;
  grey.SetSurfaceAttribute(attribute);
  MovenaGL::S3DVertexBuffer plane;
  AddGrid(plane, &grey, 40, 32, 0);
  scene.GetRootSpace().UnlinkItems();
  for (S3DScene::Item *item : {static_cast<S3DScene::Item *>(&ambient), static_cast<S3DScene::Item *>(&sun)})
    scene.GetRootSpace().AddItem(item);
  Compose("<model id=\"m\"/>");
  ShowModel(&plane);
  const std::vector<uint32_t> phong = Draw();

  Compose("<model id=\"m\"><controllers><wave8_shader id=\"w\"><simple_param_seed value=\"0\"/>"
          "<master_amplitube value=\"0\"/><cascade_amp1 value=\"0\"/><cascade_far_z value=\"0.0001\"/>"
          "<time_method value=\"by_parameter\"/><time value=\"1.5\"/></wave8_shader></controllers></model>");
  ShowModel(&plane);
  const std::vector<uint32_t> water = Draw();
  size_t drawn = 0;
  for (uint32_t p : phong) drawn += (p & 0xFFFFFF) != (phong[0] & 0xFFFFFF) ? 1 : 0;
  ASSERT_GT(drawn, 2000u);
  EXPECT_GE(CountWithin(water, phong, 3), phong.size() - phong.size() / 100);
}

TEST_F(ShaderPixelsGL, AGlowOnTheEmissionChannelSpreadsOnlyWhatGlows) {
  ASSERT_TRUE(rig->window->HasContext()) << rig->window->ContextError();
  // Only the Phong program reads the extra targets; a host builds it at start.
  ASSERT_TRUE(rig->producer->CompileDefaultShader(2));
  // The host's second target takes the emission.
  software_test::SoftImage emission(kSize, kSize);
  MovenaGL::MGLImage *const targets[] = {&emission.image};
  scene.SetMultiTargetImages(targets, 1, nullptr);
  const std::vector<uint32_t> plain = Draw();
  Compose("<glow_effector id=\"glow\"><glow_source value=\"emission\"/><glow_gauss value=\"4\"/>"
          "<effect_alpha value=\"1\"/></glow_effector>");
  // Nothing emits yet: nothing glows.
  EXPECT_EQ(CountWithin(Draw(), plain, 2), plain.size());

  // A luminous texture makes the cube emit.
  software_test::SoftImage luminous(4, 4, MovenaGL::formatARGB, 0xFFFF8080);
  MovenaGL::SurfaceAttribute attribute = red.GetSurfaceAttribute();
  attribute.flagsShading = 4 | MovenaGL::shadingLuminousTexture;  // Phong reads the extra targets
  red.SetSurfaceAttribute(attribute);
  red.SetTexture(&luminous.image, 1, MovenaGL::textureLuminous, nullptr, 1.0f, 0);
  const std::vector<uint32_t> lit = Draw();
  scene.GetRootSpace().DetachChildSpace(composition.get());
  const std::vector<uint32_t> unglowing = Draw();
  scene.GetRootSpace().AddChildSpace(composition.get());
  const std::vector<uint32_t> glowing = Draw();
  EXPECT_EQ(CountWithin(glowing, lit, 0), lit.size());
  // Added light only brightens, around the cube.
  size_t brighter = 0, darker = 0;
  for (size_t i = 0; i < glowing.size(); ++i) {
    const int before = (unglowing[i] >> 16) & 0xFF, after = (glowing[i] >> 16) & 0xFF;
    brighter += after > before + 8 ? 1 : 0;
    darker += after + 2 < before ? 1 : 0;
  }
  EXPECT_GT(brighter, 300u);
  EXPECT_EQ(darker, 0u);
  ExpectGolden("glow_emission_gl_128.png", glowing);
}

TEST_F(ShaderPixelsGL, APointDelayLightBrightensThePlaneAroundIt) {
  ASSERT_TRUE(rig->window->HasContext()) << rig->window->ContextError();
  ASSERT_TRUE(rig->producer->CompileDefaultShader(2));
  // The host's five extra targets: emission, normal, diffusion, ambient, specular.
  std::vector<std::unique_ptr<software_test::SoftImage>> extra;
  std::vector<MovenaGL::MGLImage *> targets;
  for (int i = 0; i < 5; ++i) {
    extra.push_back(std::make_unique<software_test::SoftImage>(kSize, kSize));
    targets.push_back(&extra.back()->image);
  }
  scene.SetMultiTargetImages(targets.data(), static_cast<uint32_t>(targets.size()), nullptr);
  // The effects above the frame draw through the host's work picture.
  software_test::SoftImage work(kSize, kSize);
  scene.workColorImage_ = &work.image;
  scene.alternateImage_ = &work.image;
  // The floor alone, in Phong, under a dim sun.
  MovenaGL::SurfaceAttribute attribute = grey.GetSurfaceAttribute();
  attribute.flagsShading = 4;
  grey.SetSurfaceAttribute(attribute);
  sun.entry_.fpBrightness = 0.25f;
  scene.GetRootSpace().UnlinkItems();
  for (S3DScene::Item *item : {static_cast<S3DScene::Item *>(&floorItem), static_cast<S3DScene::Item *>(&ambient),
                               static_cast<S3DScene::Item *>(&sun)})
    scene.GetRootSpace().AddItem(item);
  const std::vector<uint32_t> plain = Draw();

  Compose("<delay_light id=\"l\"><light_type value=\"point\"/><position value=\"0 0 0\"/>"
          "<light_color value=\"255 224 160\"/><light_brightness value=\"1\"/><light_attenuation value=\"1\"/>"
          "</delay_light>");
  const std::vector<uint32_t> lit = Draw();
  size_t brighter = 0, darker = 0;
  for (size_t i = 0; i < lit.size(); ++i) {
    const int before = (plain[i] >> 16) & 0xFF, after = (lit[i] >> 16) & 0xFF;
    brighter += after > before + 8 ? 1 : 0;
    darker += after + 2 < before ? 1 : 0;
  }
  EXPECT_GT(brighter, 300u);
  EXPECT_EQ(darker, 0u);
  // Right under the light the floor gains more than at its far corner.
  const auto gain = [&](uint32_t x, uint32_t y) {
    const size_t i = size_t{y} * kSize + x;
    return int((lit[i] >> 16) & 0xFF) - int((plain[i] >> 16) & 0xFF);
  };
  EXPECT_GT(gain(64, 72), gain(4, 124));
  ExpectGolden("delay_light_gl_128.png", lit);
}

}  // namespace
