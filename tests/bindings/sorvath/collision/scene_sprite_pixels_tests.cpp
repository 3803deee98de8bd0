// Real pixels of a scene sprite a script made: the script sets the scene's background colour,
// the test draws the sprite's tree through the software renderer and reads the colour back.
#include <gtest/gtest.h>

#include <memory>

#include "bindings/sorvath/frame/native_frame.h"
#include "common/movenagl/render/software/s3d_software_buffered_renderer.h"
#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene3d/sprites/mglx3d_scene_sprite.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "tests/bindings/sorvath/image/package_run.h"
#include "tests/movenagl/render/software_test_support.h"

namespace sorvath_collision_test {
namespace {

// Registers a native that draws a scene sprite off screen and returns one pixel as an integer, so
// that a script can compare it with the colour it has just set. The registration runs during
// static initialization, before a test compiles the script that declares the native. The script
// calls the native twice on one sprite, so each call has to undo the links it made to its own
// camera, root sprite and renderer factory before it returns.
constexpr uint32_t kSize = 32;

// Ignores its argument and gives each caller a renderer of its own; the direct call in DrawSprite
// puts it in a unique_ptr.
MovenaGL::S3DRenderContextInterface *MakeSoftware(int32_t) { return new MovenaGL::S3DSoftwareBufferedRenderer; }

// Draws the sprite argument once, seen by a camera, and answers the pixel at (2, 2).
void DrawSprite(Sorvath::LContext &context) {
  Sorvath::LNativeArgs args(context);
  auto *sprite = args.NeedEngineObject<MovenaGL::S3DSceneSprite>();
  if (sprite == nullptr) return;
  // Set before CreateBuffer and cleared at the end, so the setting does not outlast one call of
  // the native.
  MovenaGL::mglxSetSpriteRenderContextFactory(&MakeSoftware);
  MovenaGL::S3DScene::Camera camera;
  const double eye[3] = {0, 0, -128}, at[3] = {0, 0, 0};
  camera.SetCameraPosition(eye);
  camera.SetCameraTarget(at);
  sprite->GetRootSpace().AddItem(&camera);
  sprite->AttachTargetObject(&camera);
  // Stays 0 if CreateBuffer or AttachTargetImage answers anything but 0. Zero matches neither
  // colour in the script, so a failed set-up prints 0 instead of passing by chance.
  uint32_t pixel = 0;
  if (sprite->CreateBuffer(kSize, kSize, MovenaGL::formatARGB, 32, 0, true, false, 1) == 0) {
    MovenaGL::MGLSprite root;
    root.AddChild(sprite);
    software_test::SoftImage window(kSize, kSize);
    std::unique_ptr<MovenaGL::S3DRenderContextInterface> renderer(MakeSoftware(0));
    if (renderer->AttachTargetImage(&window.image, nullptr, nullptr) == 0) {
      sprite->PrepareFrame();
      sprite->PostUpdate(nullptr);
      root.UpdateBufferImage(0);
      root.Draw(renderer.get(), nullptr, 0);
      renderer->Finish();
      renderer->DetachTargetImage();
      // Read only after Finish and after the target is detached, when the renderer has no more
      // drawing to put into the window.
      pixel = window.At(2, 2);
    }
    // The root lives on this stack and the sprite belongs to the script, so the sprite is taken
    // out before the root is destroyed.
    root.RemoveAllChildren();
  }
  // The camera dies with this function while the sprite lives on, so both links to it, as target
  // and as item, have to go first.
  sprite->DetachTargetObject(&camera);
  sprite->GetRootSpace().DetachItem(&camera);
  MovenaGL::mglxSetSpriteRenderContextFactory(nullptr);
  // The pixel is unsigned and the script declares the result as long, so 0xFF336699 arrives as
  // 4281558681 and not as a negative number.
  context.SetResultInteger(pixel);
}
Sorvath::LNativeFuncEntry drawNative = {U"ProbePixels_draw", &DrawSprite, nullptr};
const bool drawRegistered = [] {
  Sorvath::LNativeFuncRegistration link(drawNative);
  return true;
}();

TEST(SorvathSceneSpritePixels, TheBackgroundAScriptSetsIsWhatTheSpriteDraws) {
  // The second round changes the colour on a sprite that was already drawn, so a picture kept from
  // the first draw would print 0 there.
  const auto ran = sorvath_image_test::RunWithPackage(
      "class ProbePixels { public static native long draw(RuxalTez4.SceneSprite s); }"
      "RuxalTez4.SceneSprite s = new RuxalTez4.SceneSprite(); uint* c = new uint[1]; c[0] = 0xFF336699;"
      "s.setBackColor(c, true); Console.print(\"\" + (ProbePixels.draw(s) == 0xFF336699) + \" \");"
      "c[0] = 0xFF10E020; s.setBackColor(c, true); Console.print(\"\" + (ProbePixels.draw(s) == 0xFF10E020));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "1 1");
}

}  // namespace
}  // namespace sorvath_collision_test
