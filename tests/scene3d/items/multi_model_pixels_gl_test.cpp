// A multi-model item of a composition drawing a green box model at three
// instances, the third outside the view and culled by the frustum: through
// OpenGL (Mesa's surfaceless EGL) within 2 of its golden, and within 8 of the
// software renderer's picture in 98% of the pixels.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/items/models/s3d_multi_model_serializer.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene_pixels_scene.h"
#include "system/object/s_smart_object.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/composer/composer_test_support.h"
#include "tests/support/golden_png.h"

namespace {

using MovenaGL::S3DSceneComposer;
using scene_pixels::kSize;

// The item names its model "box" by id, so the model must be among the composer's assets before
// this text is turned into a composition. The instances are not part of the text; SetUp hands them
// over as a binary block.
constexpr const char *kMultiModelPixelScene =
    "<space id=\"\"><children>"
    "<multi_model id=\"mm\"><model value=\"box\"/><culling_method "
    "value=\"by_frustum\"/></multi_model>"
    "</children></space>";

// Compares the channels with each other and not with a fixed colour, as lighting darkens the
// faces. 0x20E020 at half brightness is 0x107010, and 112 is still above 60 and above twice 16.
// The red cube fails, since its green does not exceed twice its red.
bool IsBoxGreen(uint32_t argb) {
  const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  return g > 60 && g > 2 * r && g > 2 * b;
}

class MultiModelPixelsGL : public scene_pixels::PixelScene {
 protected:
  MovenaGL::S3DRenderContextInterface *MakeRenderer() override {
    // The rig is kept in the fixture because the renderer draws through its producer and the test
    // needs its window and producer later.
    rig = std::make_unique<gltest::Rig>();
    return new MovenaGL::S3DOpenGLBufferedRenderer(rig->producer);
  }
  void SetUp() override {
    PixelScene::SetUp();
    composer.reset(manager.CreateComposer());
    scene_pixels::MakeLitMaterial(green, 0x20E020);
    auto *box = new MovenaGL::S3DModelBuffer;
    // Half the side, so the box is 12 wide. Corners 0 to 3 lie on the -z side and 4 to 7 behind
    // them on the +z side, in the same order.
    const float s = 6;
    const float p[8][3] = {{-s, -s, -s}, {s, -s, -s}, {s, s, -s}, {-s, s, -s},
                           {-s, -s, s},  {s, -s, s},  {s, s, s},  {-s, s, s}};
    const float nz[3] = {0, 0, -1}, nx[3] = {-1, 0, 0}, px[3] = {1, 0, 0}, ny[3] = {0, -1, 0};
    // Four faces are built: -z, -x, +x and -y. Each has one normal for all its corners, which
    // gives it an even shade.
    scene_pixels::AddQuad(*box, &green, p[0], p[1], p[2], p[3], nz);
    scene_pixels::AddQuad(*box, &green, p[4], p[0], p[3], p[7], nx);
    scene_pixels::AddQuad(*box, &green, p[1], p[5], p[6], p[2], px);
    scene_pixels::AddQuad(*box, &green, p[4], p[5], p[1], p[0], ny);
    composer->GetResourceAssets().SetResource(
        L"box", new S3DSceneComposer::ResourceContainer(
                    new SSystem::SSmartObject(static_cast<BSLObject *>(box->DynamicCast(&BSLObject::kClassRecord))),
                    L"model", nullptr, nullptr, nullptr));
    SSystem::SXMLDocument document;
    const SSystem::SXMLDocument *space = composer_test::FirstElement(document, kMultiModelPixelScene);
    ASSERT_NE(space, nullptr);
    // The element is copied into the info, so the description no longer depends on the local
    // document when SetUp returns.
    info.space.CopyFrom(*space);
    composition.reset(composer->CreateComposition(&info, nullptr, 0));
    ASSERT_NE(composition, nullptr);
    item = BSLCast<MovenaGL::S3DMultiModelSerializer>(composition->FindItemByPath(L"mm"));
    ASSERT_NE(item, nullptr);
    // Left and right of the red cube, nearer the eye, and one far off to the
    // side.
    const float at[3][3] = {{-30, 0, -30}, {30, 0, -30}, {600, 0, 0}};
    // A 20-byte header and three records of 72 bytes, 236 bytes in all.
    std::vector<uint8_t> block(20 + 72 * 3);
    const MovenaGL::S3DInstanceBlockHeader header{256, 0, 4 + 72 * 3, 0, 3};
    std::memcpy(block.data(), &header, sizeof header);
    for (int i = 0; i < 3; ++i) {
      // Starts from an identity matrix and the default colour, so the instances differ in nothing
      // but their place.
      MovenaGL::S3DInstanceRecord record{MovenaGL::S3DInstanceIdentity(), MovenaGL::kInstanceDefaultColour};
      record.matrix.m[3] = at[i][0], record.matrix.m[7] = at[i][1], record.matrix.m[11] = at[i][2];
      std::memcpy(block.data() + 20 + 72 * i, &record, sizeof record);
    }
    // The setter returns the number of bytes it accepted, so equality with the block's size shows
    // that all three instances were taken.
    ASSERT_EQ(item->SetValue(30, block.data(), static_cast<uint32_t>(block.size())), block.size());
    scene.GetRootSpace().AddChildSpace(composition.get());
  }
  void TearDown() override {
    // The composition is detached before it is freed, or the scene's root space would keep a
    // pointer to a deleted child. The composer that made it goes after it, and the base fixture's
    // scene last.
    scene.GetRootSpace().DetachChildSpace(composition.get());
    composition.reset();
    composer.reset();
    PixelScene::TearDown();
  }

  MovenaGL::S3DMaterial green;
  MovenaGL::S3DCompositionManager manager;
  std::unique_ptr<S3DSceneComposer> composer;
  S3DSceneComposer::CompositionInfo info;
  std::unique_ptr<S3DSceneComposer::Composition> composition;
  MovenaGL::S3DMultiModelSerializer *item = nullptr;
};

TEST_F(MultiModelPixelsGL, TwoOfThreeInstancesDrawAsTheGoldenShowsAndTheSoftwareRendererAgrees) {
  ASSERT_TRUE(rig->window->HasContext()) << rig->window->ContextError();
  EXPECT_TRUE(rig->producer->CompileDefaultShader(1));
  EXPECT_TRUE(rig->producer->CompileDefaultShader(2));
  EXPECT_EQ(scene.AttachRenderDevice(rig->producer), 0);
  ASSERT_EQ(scene.Render(&camera, nullptr), 0);
  // The pixels are copied out here, because the software renderer later draws into the same
  // target.
  const std::vector<uint32_t> gl = target.Pixels();
  // The instance at x = 600 is dropped by the frustum test, leaving two of the three. The picture
  // could not show this, as that box lies outside the view anyway.
  EXPECT_EQ(item->GetInstancingRecord()->visibleMatrices.count, 2u) << "the far one is culled";
  int left = 0, right = 0;
  for (uint32_t y = 0; y < kSize; ++y)
    for (uint32_t x = 0; x < kSize; ++x)
      if (IsBoxGreen(gl[y * kSize + x])) (x < kSize / 2 ? left : right) += 1;
  // Counting each half on its own makes sure that both boxes are there; one large box could not
  // make up for a missing one.
  EXPECT_GT(left, 40);
  EXPECT_GT(right, 40);

  const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/scene3d/multi_model_gl_128.png";
  FILE *existing = std::fopen(path.c_str(), "rb");
  if (existing != nullptr) std::fclose(existing);
  // The golden is written from the current picture when the file does not exist or a rewrite is
  // asked for. It is then read back like any other, so such a run also checks the writing and
  // reading.
  if (existing == nullptr || golden_png::RewriteRequested("RUXAL_WRITE_SCENE_GOLDEN")) {
    ASSERT_TRUE(golden_png::WriteARGB(path, kSize, kSize, gl));
  }
  const std::vector<uint32_t> golden = golden_png::ReadARGB(path, kSize, kSize);
  ASSERT_EQ(golden.size(), gl.size()) << path;
  EXPECT_EQ(golden_png::MatchingPixels(gl, golden, 2), golden.size());

  // The render device is detached before the software renderer takes over the main context, so the
  // second picture is drawn without OpenGL.
  scene.AttachRenderDevice(nullptr);
  scene.GetMainContext().AttachContext(new MovenaGL::S3DSoftwareBufferedRenderer);
  ASSERT_EQ(scene.Render(&camera, nullptr), 0);
  const size_t near = golden_png::MatchingPixels(gl, target.Pixels(), 8);
  // Both sides are multiplied out to stay in whole numbers: 98 of 100 matching pixels pass and 97
  // fail.
  EXPECT_GE(near * 100, gl.size() * 98) << near << " of " << gl.size();
}

}  // namespace
