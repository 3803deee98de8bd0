// The depth drawer draws against a bound sprite's buffer depth where it has one, plainly
// otherwise.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenagl/opengl/effect/s3d_effect_shader_interfaces.h"
#include "scene3d/sprites/mglx3d_sprite_depth_drawer.h"
#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "tests/scene3d/scene_frame_support.h"

namespace {

using MovenaGL::MGLSprite;
using MovenaGL::MGLSpriteDepthDrawer;

// Records what the drawer hands over, so a test can read back the depth image, the matrix and the
// number of applications. It takes both roles a depth effect needs: the custom shader that a
// context attaches, and the interface that receives depth and perspective.
class DepthShader : public MovenaGL::S3DCustomShader, public MovenaGL::S3DDrawWithDepthShaderInterface {
  BSL_DECLARE_RUNTIME_CLASS(DepthShader)

 public:
  MovenaGL::MGLImageObject *depth = nullptr;
  float matrix[16] = {};
  int applied = 0;
  const SSystem::SString &GetInfoLog() const override { return empty_; }
  const SSystem::SString &GetFailedSource() const override { return empty_; }
  void DeclareUniform(const wchar_t *, uint32_t, uint64_t) override {}
  // Reports every uniform as not found, so depth and perspective can arrive only through the two
  // setters below.
  int64_t FindUniform(const wchar_t *) const override { return -1; }
  int32_t SetUniform(int64_t, uint32_t, const void *, uint64_t) override { return 1; }
  void SetDepthTexture(MovenaGL::MGLImageObject *image) override { depth = image; }
  // Copies the sixteen values, so the test can still read them once the drawer's own matrix is
  // gone.
  void SetSamplePerspective(const float *m) override { std::copy(m, m + 16, matrix); }
  void ApplyToRenderBuffer(MovenaGL::S3DRenderBufferInterface *) override { ++applied; }
  void WriteParameters(MovenaGL::S3DShaderParameterTable *) override {}

 private:
  SSystem::SString empty_;
};

// Naming the depth interface as a second base lets a runtime cast reach it from the plain
// S3DCustomShader pointer that CreateEffectShader returns.
BSL_IMPLEMENT_RUNTIME_CLASS(DepthShader, "DepthDrawerTest::DepthShader", MovenaGL::S3DCustomShader,
                            MovenaGL::S3DDrawWithDepthShaderInterface)

class DepthDevice : public scene_test::FrameDevice {
 public:
  // Held by value, so each device has its own shader and counter; the counters show which device's
  // shader a draw used.
  DepthShader shader;
  std::vector<std::wstring> asked;
  MovenaGL::S3DCustomShader *CreateEffectShader(const wchar_t *name) override {
    asked.emplace_back(name);
    // Any other name yields null, so a drawer asking for a different effect would fail the
    // attachment check.
    return std::wstring(name) == L"DRAW_WITH_DEPTH" ? &shader : nullptr;
  }
};

class DrawingContext : public scene_test::FrameContext {
 public:
  // Nothing resets this between draws: non-null means a shader was attached at some point in the
  // test, not in the latest draw.
  MovenaGL::S3DCustomShader *attached = nullptr;
  int32_t AttachCustomShader(MovenaGL::S3DCustomShader *shader) override {
    attached = shader;
    return 0;
  }
};

// The buffers' contexts report a stored perspective whose first entry is 7.
class PerspectiveContext : public scene_test::FrameContext {
 public:
  int32_t GetPerspectiveMatrix(MovenaGL::S3DMatrix *matrix) override {
    *matrix = {};
    // The 7 marks the matrix: finding it in the shader shows that the perspective came from the
    // buffer's context and not from the one being drawn to.
    matrix->m[0] = 7;
    return 1;
  }
};

MovenaGL::S3DRenderContextInterface *MakePerspectiveContext(int32_t) { return new PerspectiveContext; }

class DepthDrawer : public ::testing::Test {
 protected:
  void SetUp() override {
    image.reset(new MovenaGL::MGLImage);
    scene_test::MakeImage(*image, 4, 4);
    context.device = &device;
  }
  // The factory setting outlives a single test, so it is cleared here even after a failed
  // assertion; otherwise later sprites would get PerspectiveContexts.
  void TearDown() override { MovenaGL::mglxSetSpriteRenderContextFactory(nullptr); }
  void Draw(MGLSpriteDepthDrawer &drawer) {
    MovenaGL::MGLPaintParam param{};
    drawer.DrawImage(&context, param, image.get());
  }

  // Declared before the context that points to it, so it is destroyed after it.
  DepthDevice device;
  DrawingContext context;
  std::unique_ptr<MovenaGL::MGLImage> image;
};

TEST_F(DepthDrawer, WithoutABufferWithDepthTheImageIsDrawnPlainly) {
  MGLSprite plain, noDepth;
  // The sixth argument decides about depth: false here, true in the next test.
  ASSERT_EQ(noDepth.CreateBuffer(8, 8, MovenaGL::formatARGB, 32, 0, false, false, 1), 0);
  struct Row {
    const char *name;
    MGLSprite *bound;
  } rows[] = {{"unbound", nullptr}, {"no buffer", &plain}, {"buffer without depth", &noDepth}};
  for (const Row &row : rows) {
    // A fresh drawer for each row keeps a binding from carrying over. The attached shader and the
    // counter are not reset, so they must stay untouched through all three rows.
    MGLSpriteDepthDrawer drawer;
    if (row.bound != nullptr) drawer.BindSprite(row.bound);
    context.drawn.clear();
    Draw(drawer);
    ASSERT_EQ(context.drawn.size(), 1u) << row.name;
    EXPECT_EQ(context.drawn[0].image, image.get()) << row.name;
    EXPECT_EQ(context.attached, nullptr) << row.name;
    EXPECT_EQ(device.shader.applied, 0) << row.name;
  }
}

TEST_F(DepthDrawer, ABoundBufferWithDepthFeedsTheEffect) {
  MovenaGL::mglxSetSpriteRenderContextFactory(&MakePerspectiveContext);
  // On the heap, so that it can end in the middle of the test while the drawer lives on.
  auto sprite = std::make_unique<MGLSprite>();
  ASSERT_EQ(sprite->CreateBuffer(8, 8, MovenaGL::formatARGB, 32, 0, true, false, 1), 0);
  ASSERT_TRUE(sprite->GetBuffer()->depth);
  MGLSpriteDepthDrawer drawer;
  drawer.BindSprite(sprite.get());
  Draw(drawer);
  EXPECT_EQ(context.attached, &device.shader);
  EXPECT_EQ(device.shader.depth, &sprite->GetBuffer()->depthImage);
  EXPECT_EQ(device.shader.matrix[0], 7);
  EXPECT_EQ(device.shader.applied, 1);
  ASSERT_EQ(context.drawn.size(), 1u);
  EXPECT_EQ(device.asked, std::vector<std::wstring>{L"DRAW_WITH_DEPTH"});

  // The shader is asked for once per device, again after the device let go of its shaders
  // (which may have deleted it), and again for a new device.
  Draw(drawer);
  EXPECT_EQ(device.asked.size(), 1u);
  device.NotifyReleaseDevice();
  Draw(drawer);
  EXPECT_EQ(device.asked.size(), 2u);
  Draw(drawer);
  EXPECT_EQ(device.asked.size(), 2u);
  DepthDevice other;
  context.device = &other;
  Draw(drawer);
  EXPECT_EQ(other.asked.size(), 1u);
  // This counter started at 0, so 1 means the draw used the new device's shader and not the one
  // remembered from the first device.
  EXPECT_EQ(other.shader.applied, 1);

  // A sprite that ends unbinds itself: the next draw is plain.
  sprite.reset();
  EXPECT_EQ(drawer.GetBoundSprite(), nullptr);
  context.drawn.clear();
  Draw(drawer);
  EXPECT_EQ(context.drawn.size(), 1u);
  // Still 1: the plain draw left the effect out.
  EXPECT_EQ(other.shader.applied, 1);
}

TEST_F(DepthDrawer, ADuplicateIsUnboundAndTheClassIsMadeByName) {
  MGLSprite sprite;
  MGLSpriteDepthDrawer drawer;
  // The original is bound first; otherwise the null sprite in the duplicate would prove nothing.
  drawer.BindSprite(&sprite);
  std::unique_ptr<MovenaGL::MGLObject> copy(drawer.Duplicate());
  auto *duplicate = BSLCast<MGLSpriteDepthDrawer>(copy.get());
  ASSERT_NE(duplicate, nullptr);
  EXPECT_EQ(duplicate->GetBoundSprite(), nullptr);
  MovenaGL::MGLClassFactory factory = MovenaGL::FindClassFactory(L"MovenaGL::MGLSpriteDepthDrawer");
  ASSERT_NE(factory, nullptr);
  std::unique_ptr<BSLObject> made(factory());
  EXPECT_NE(BSLCast<MGLSpriteDepthDrawer>(made.get()), nullptr);
}

}  // namespace
