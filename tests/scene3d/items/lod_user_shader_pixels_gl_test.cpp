// A multi-model item of a composition whose level-of-detail user shader draws its far instance
// as a card in the shader's colour uniform, while the near one keeps the item's green box:
// through OpenGL (Mesa's surfaceless EGL), read back and held to its golden within 2.
// RUXAL_WRITE_SCENE_GOLDEN=1 rewrites the golden after a deliberate change.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/items/models/s3d_lod_model_shader_controller.h"
#include "scene3d/items/models/s3d_multi_model_serializer.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene_pixels_scene.h"
#include "system/file/s_memory_reference_file.h"
#include "system/object/s_smart_object.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/composer/composer_files_support.h"
#include "tests/scene3d/composer/composer_test_support.h"
#include "tests/support/golden_png.h"

namespace {

using MovenaGL::S3DSceneComposer;
using scene_pixels::kSize;

// Packed as alpha, red, green, blue from the top byte down.
constexpr uint32_t kUniformColour = 0xFFFF00FF;  // "255 0 255"

// The name u_colour must agree in three places: the GLSL declaration, the uniforms list, and the
// scene's ufid_u_colour, which sets its value. The fragment shader writes it without lighting, so
// the card's pixels can be compared with an exact colour.
const char kFlatShader[] =
    "<shader><feature language=\"glsl\" base_shader=\"non_shading\"/>"
    "<vertex_shader>void main() {\n vec3 p;\n vec3 n;\n vertex_common(p, n);\n"
    " gl_Position = u_mat4PerspectiveView * vec4(p, 1.0);\n}\n</vertex_shader>"
    "<fragment_shader>uniform mediump vec3 u_colour;\n"
    "void main() { write_frag1(vec4(u_colour, 1.0)); }\n</fragment_shader>"
    "<uniforms><uniform type=\"vec3\" name=\"u_colour\" sub_type=\"color\"/></uniforms></shader>";

// The near instance stands left of the cube near the eye; the far one right of it, beyond.
constexpr const char *kScene =
    "<space id=\"\"><children><multi_model id=\"mm\"><model value=\"box\"/><controllers>"
    "<lod_user_shader><lod_model value=\"card\"/><lod_distance value=\"120\"/><shader_id value=\"flat\"/>"
    "<ufid_u_colour value=\"255 0 255\"/></lod_user_shader></controllers></multi_model></children></space>";

// Compares the four channels one by one, alpha included, so a difference in one cannot carry into
// the next. With a tolerance of 2, FFFD01FF is near FFFF00FF.
bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int c = 0; c < 32; c += 8)
    if (std::abs(int((a >> c) & 0xFF) - int((b >> c) & 0xFF)) > tolerance) return false;
  return true;
}

// Lighting changes the brightness of the box, so this tests proportions, not one colour: 20E020 at
// half strength is (16, 112, 16) and still passes, while the card's magenta has no green at all.
bool IsGreen(uint32_t argb) {
  const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  return g > 60 && g > 2 * r && g > 2 * b;
}

// Both models are made with new and handed over here; the test never deletes them itself.
void StoreModel(S3DSceneComposer &composer, const wchar_t *id, MovenaGL::S3DModelBuffer *model) {
  composer.GetResourceAssets().SetResource(
      id, new S3DSceneComposer::ResourceContainer(
              new SSystem::SSmartObject(static_cast<BSLObject *>(model->DynamicCast(&BSLObject::kClassRecord))),
              L"model", nullptr, nullptr, nullptr));
}

class LODUserShaderPixelsGL : public scene_pixels::PixelScene {
 protected:
  // The rig must exist first, as the renderer is built on its producer.
  MovenaGL::S3DRenderContextInterface *MakeRenderer() override {
    rig = std::make_unique<gltest::Rig>();
    return new MovenaGL::S3DOpenGLBufferedRenderer(rig->producer);
  }
  void SetUp() override {
    PixelScene::SetUp();
    composer.reset(manager.CreateComposer());
    // The file has to be in the folder, and the folder set as file source, before LoadStream meets
    // the src that names it.
    folder.files[L"flat.xml"] = kFlatShader;
    composer->SetCurrentFileSource(&folder);
    std::string assets = "<scene><assets><shader_def id=\"flat\" src=\"flat.xml\"/></assets></scene>";
    SSystem::SMemoryReferenceFile file(assets.data(), assets.size());
    ASSERT_EQ(composer->LoadStream(&file, nullptr), 0u);

    scene_pixels::MakeLitMaterial(green, 0x20E020);
    auto *box = new MovenaGL::S3DModelBuffer;
    // Half the side, so the box is 12 units wide. Only the front, the two sides and the face at -y
    // are built; the back and the face at +y are left out.
    const float s = 6;
    const float p[8][3] = {{-s, -s, -s}, {s, -s, -s}, {s, s, -s}, {-s, s, -s},
                           {-s, -s, s},  {s, -s, s},  {s, s, s},  {-s, s, s}};
    const float nz[3] = {0, 0, -1}, nx[3] = {-1, 0, 0}, px[3] = {1, 0, 0}, ny[3] = {0, -1, 0};
    scene_pixels::AddQuad(*box, &green, p[0], p[1], p[2], p[3], nz);
    scene_pixels::AddQuad(*box, &green, p[4], p[0], p[3], p[7], nx);
    scene_pixels::AddQuad(*box, &green, p[1], p[5], p[6], p[2], px);
    scene_pixels::AddQuad(*box, &green, p[4], p[5], p[1], p[0], ny);
    StoreModel(*composer, L"box", box);
    // The card faces the eye.
    auto *card = new MovenaGL::S3DModelBuffer;
    // At 24 units the card is twice as wide as the box.
    const float c = 12, q[4][3] = {{-c, -c, 0}, {c, -c, 0}, {c, c, 0}, {-c, c, 0}};
    scene_pixels::AddQuad(*card, &grey, q[0], q[1], q[2], q[3], nz);
    StoreModel(*composer, L"card", card);

    SSystem::SXMLDocument document;
    const SSystem::SXMLDocument *space = composer_test::FirstElement(document, kScene);
    ASSERT_NE(space, nullptr);
    // The parsed document is local to SetUp, so the space is copied into the fixture's info, which
    // outlives the composition.
    info.space.CopyFrom(*space);
    composition.reset(composer->CreateComposition(&info, nullptr, 0));
    ASSERT_NE(composition, nullptr);
    item = BSLCast<MovenaGL::S3DMultiModelSerializer>(composition->FindItemByPath(L"mm"));
    ASSERT_NE(item, nullptr);
    // The near instance first, then the far one. The scene's change-over distance of 120 must fall
    // between their distances from the eye.
    const float at[2][3] = {{-30, 0, -30}, {35, -10, 50}};
    // A 20-byte header and then 72 bytes an instance: 20 + 144 = 164 bytes. The header's third
    // field counts 4 more than the records, 148, and its last is the number of instances.
    std::vector<uint8_t> block(20 + 72 * 2);
    const MovenaGL::S3DInstanceBlockHeader header{256, 0, 4 + 72 * 2, 0, 2};
    std::memcpy(block.data(), &header, sizeof header);
    for (int i = 0; i < 2; ++i) {
      MovenaGL::S3DInstanceRecord record{MovenaGL::S3DInstanceIdentity(), MovenaGL::kInstanceDefaultColour};
      // These three are the last column of a matrix stored by rows, the translation; the rest
      // stays identity, so the instances are neither turned nor scaled.
      record.matrix.m[3] = at[i][0], record.matrix.m[7] = at[i][1], record.matrix.m[11] = at[i][2];
      std::memcpy(block.data() + 20 + 72 * i, &record, sizeof record);
    }
    // SetValue returns the bytes it took, so anything short of the whole block stops the set-up.
    ASSERT_EQ(item->SetValue(30, block.data(), static_cast<uint32_t>(block.size())), block.size());
    scene.GetRootSpace().AddChildSpace(composition.get());
  }
  // Also runs when an ASSERT ended SetUp early, hence the null check. The composition leaves the
  // root space before it is destroyed, so the scene keeps no pointer to it, and the composer goes
  // after the composition it made.
  void TearDown() override {
    if (composition != nullptr) scene.GetRootSpace().DetachChildSpace(composition.get());
    composition.reset();
    composer.reset();
    PixelScene::TearDown();
  }

  MovenaGL::S3DMaterial green;
  MovenaGL::S3DCompositionManager manager;
  composer_test::MemoryFolder folder;
  std::unique_ptr<S3DSceneComposer> composer;
  S3DSceneComposer::CompositionInfo info;
  std::unique_ptr<S3DSceneComposer::Composition> composition;
  // Points into the composition and is valid only as long as that lives.
  MovenaGL::S3DMultiModelSerializer *item = nullptr;
};

TEST_F(LODUserShaderPixelsGL, TheFarInstanceIsDrawnWithTheShadersColourAndTheNearOneWithTheModel) {
  ASSERT_TRUE(rig->window->HasContext()) << rig->window->ContextError();
  EXPECT_TRUE(rig->producer->CompileDefaultShader(1));
  EXPECT_TRUE(rig->producer->CompileDefaultShader(2));
  EXPECT_EQ(scene.AttachRenderDevice(rig->producer), 0);
  ASSERT_EQ(scene.Render(&camera, nullptr), 0);
  const std::vector<uint32_t> pixels = target.Pixels();
  // The local green is a pixel count and hides the fixture's material of the same name.
  size_t shaded = 0, shadedRight = 0, green = 0, greenLeft = 0;
  for (uint32_t y = 0; y < kSize; ++y) {
    for (uint32_t x = 0; x < kSize; ++x) {
      const uint32_t p = pixels[y * kSize + x];
      if (Near(p, kUniformColour, 2)) shaded += 1, shadedRight += x >= kSize / 2 ? 1 : 0;
      if (IsGreen(p)) green += 1, greenLeft += x < kSize / 2 ? 1 : 0;
    }
  }
  // The card alone takes the uniform's colour, right of the middle; the box stays green, left.
  EXPECT_GT(shaded, 40u);
  // Equal counts mean that no pixel in the left half has the shader's colour, so the near instance
  // was not drawn with it.
  EXPECT_EQ(shadedRight, shaded);
  EXPECT_GT(green, 40u);
  // Likewise no green in the right half: the card replaces the far box and is not drawn on top of
  // it.
  EXPECT_EQ(greenLeft, green);

  const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/scene3d/lod_user_shader_gl_128.png";
  // A golden that does not exist is written from this frame, and the comparison below then reads
  // that same file.
  if (!std::filesystem::exists(path) || golden_png::RewriteRequested("RUXAL_WRITE_SCENE_GOLDEN")) {
    ASSERT_TRUE(golden_png::WriteARGB(path, kSize, kSize, pixels)) << path;
  }
  const std::vector<uint32_t> golden = golden_png::ReadARGB(path, kSize, kSize);
  // Checked before the pixels are matched, since a golden that could not be read or has another
  // size has nothing to compare.
  ASSERT_EQ(golden.size(), pixels.size()) << path;
  EXPECT_EQ(golden_png::MatchingPixels(pixels, golden, 2), golden.size());

  // Nearer than the change-over distance the far instance is a green box too.
  auto *lod = BSLCast<MovenaGL::S3DLODModelShaderController>(static_cast<BSLObject *>(item->GetControllerAt(0)));
  ASSERT_NE(lod, nullptr);
  // Parameter 2 is the change-over distance; 1000 replaces the scene's 120 and puts both instances
  // on the near side.
  lod->SetRealValue(2, 1000);
  ASSERT_EQ(scene.Render(&camera, nullptr), 0);
  size_t still = 0, greenNow = 0;
  for (uint32_t p : target.Pixels()) still += Near(p, kUniformColour, 2) ? 1 : 0, greenNow += IsGreen(p) ? 1 : 0;
  EXPECT_EQ(still, 0u);
  // The near box has not moved, so the additional green pixels come from the far instance, now
  // drawn as a box.
  EXPECT_GT(greenNow, green);
}

}  // namespace
