// Real pixels of a scene sprite a script made, drawn through OpenGL on the GL rig's off-screen
// window: the script sets the scene's background colour, the sprite renders its scene with an
// OpenGL context into its buffer, the tree is drawn through OpenGL and the colour read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

#include "bindings/sorvath/frame/native_frame.h"
#include "common/movenagl/render/context/mgl_render_context_factory.h"
#include "common/movenagl/render/context/mgl_render_mode.h"
#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene3d/sprites/mglx3d_scene_sprite.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "tests/bindings/sorvath/image/package_run.h"
#include "tests/movenagl/render/software_test_support.h"
#include "tools/gl_rig/gl_rig.h"

namespace sorvath_collision_test {
namespace {

// Used for both the sprite's buffer and the window image, so the sprite covers the window and
// pixel (2, 2) shows its background.
constexpr uint32_t kSize = 32;

// The native function receives only the script context, so the fixture passes its rig through this
// pointer. It does not own the rig and is null outside a running test.
gltest::Rig *g_pRig = nullptr;

// Has the signature the sprite's context factory needs and ignores the argument. The caller owns
// the new context.
MovenaGL::S3DRenderContextInterface *MakeOpenGL(int32_t) {
  return MovenaGL::mglCreateRenderContext(MovenaGL::renderModeOpenGL);
}

// Draws the sprite argument once through OpenGL, seen by a camera, and answers the pixel at
// (2, 2); 0 when anything on the way failed.
void DrawSpriteGL(Sorvath::LContext &context) {
  Sorvath::LNativeArgs args(context);
  auto *sprite = args.NeedEngineObject<MovenaGL::S3DSceneSprite>();
  if (sprite == nullptr || g_pRig == nullptr) return;
  // Set before CreateBuffer so that the sprite renders its scene with OpenGL, and put back at the
  // end because the factory is process-wide.
  MovenaGL::mglxSetSpriteRenderContextFactory(&MakeOpenGL);
  // The camera lives on this stack frame while the sprite belongs to the script, so both links
  // made below must be undone before returning.
  MovenaGL::S3DScene::Camera camera;
  const double eye[3] = {0, 0, -128}, at[3] = {0, 0, 0};
  camera.SetCameraPosition(eye);
  camera.SetCameraTarget(at);
  sprite->GetRootSpace().AddItem(&camera);
  sprite->AttachTargetObject(&camera);
  uint32_t pixel = 0;
  if (sprite->CreateBuffer(kSize, kSize, MovenaGL::formatARGB, 32, 0, true, false, 1) == 0 &&
      sprite->AttachRenderDevice(g_pRig->producer) == 0) {
    MovenaGL::MGLSprite root;
    root.AddChild(sprite);
    software_test::SoftImage window(kSize, kSize);
    std::unique_ptr<MovenaGL::S3DRenderContextInterface> renderer(MakeOpenGL(0));
    if (renderer != nullptr && renderer->AttachTargetImage(&window.image, nullptr, nullptr) == 0) {
      // The order matters: the sprite first renders its scene into its own buffer, then the tree
      // is drawn into the window. Finish and the detach come before the pixel is read, so the
      // drawing is complete by then.
      sprite->PrepareFrame();
      sprite->PostUpdate(nullptr);
      root.UpdateBufferImage(0);
      root.Draw(renderer.get(), nullptr, 0);
      renderer->Finish();
      renderer->DetachTargetImage();
      pixel = window.At(2, 2);
    }
    // The root is local and the script still owns the sprite, so the child is taken out before the
    // root is destroyed.
    root.RemoveAllChildren();
  }
  // The sprite's GL resources go while the rig lives.
  sprite->ReleaseBuffer();
  sprite->AttachRenderDevice(nullptr);
  sprite->DetachTargetObject(&camera);
  sprite->GetRootSpace().DetachItem(&camera);
  MovenaGL::mglxSetSpriteRenderContextFactory(nullptr);
  // The unsigned pixel widens without a sign: 0xFF336699 reaches the script as 4281558681, which
  // the test narrows back to 32 bits.
  context.SetResultInteger(pixel);
}
Sorvath::LNativeFuncEntry drawNative = {U"ProbeGLPixels_draw", &DrawSpriteGL, nullptr};
const bool drawRegistered = [] {
  Sorvath::LNativeFuncRegistration link(drawNative);
  return true;
}();

// Compares the four bytes one by one, since a difference of 1 in red would be 65536 in the whole
// word. With tolerance 2, 0x66 matches 0x68 but not 0x69.
bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance) {
      return false;
    }
  }
  return true;
}

class SorvathSceneSpriteGL : public ::testing::Test {
 protected:
  void SetUp() override {
    rig = std::make_unique<gltest::Rig>();
    // A failed assertion here leaves SetUp and skips the test body, but TearDown still runs;
    // g_pRig is set last, so it never points to a rig without a context.
    ASSERT_TRUE(rig->window->HasContext()) << rig->window->ContextError();
    EXPECT_TRUE(rig->producer->CompileDefaultShader(1));
    EXPECT_TRUE(rig->producer->CompileDefaultShader(2));
    g_pRig = rig.get();
  }
  void TearDown() override {
    // Cleared before the rig is destroyed, so the pointer never dangles.
    g_pRig = nullptr;
    rig.reset();
  }
  std::unique_ptr<gltest::Rig> rig;
};

// Draws the same sprite twice, so the second colour also shows that a sprite can be drawn again
// after its buffer was released.
TEST_F(SorvathSceneSpriteGL, TheBackgroundAScriptSetsIsWhatOpenGLDraws) {
  const auto ran = sorvath_image_test::RunWithPackage(
      "class ProbeGLPixels { public static native long draw(RuxalTez4.SceneSprite s); }"
      "RuxalTez4.SceneSprite s = new RuxalTez4.SceneSprite(); uint* c = new uint[1]; c[0] = 0xFF336699;"
      "s.setBackColor(c, true); Console.print(\"\" + ProbeGLPixels.draw(s) + \" \");"
      "c[0] = 0xFF10E020; s.setBackColor(c, true); Console.print(\"\" + ProbeGLPixels.draw(s));");
  ASSERT_EQ(ran.exitCode, 0) << ran.AllErrors();
  std::istringstream read(ran.out);
  std::vector<uint32_t> pixels;
  for (int64_t value = 0; read >> value;) pixels.push_back(static_cast<uint32_t>(value));
  // Stops here if a value is missing, because the checks below index both pixels.
  ASSERT_EQ(pixels.size(), 2u) << ran.out;
  EXPECT_TRUE(Near(pixels[0], 0xFF336699u, 2)) << std::hex << pixels[0];
  EXPECT_TRUE(Near(pixels[1], 0xFF10E020u, 2)) << std::hex << pixels[1];
}

}  // namespace
}  // namespace sorvath_collision_test
