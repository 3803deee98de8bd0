// The motion runtime's GL parent captured on a window's rendering thread: nothing without a
// window, an invalid capture logged as a failure, a valid one on the GL rig, and the caller's
// system lock dropped while it waits and restored to the same count.
#include <gtest/gtest.h>

#include <thread>

#include "common/movenagl/window/mgl_abstract_window.h"
#include "bindings/lindrel/objects/sprite/motion_parent_gl.h"
#include "sprite/sprite_method_fixture.h"
#include "system/thread/s_procedure.h"
#include "system/thread/system_locks.h"
#include "tools/gl_rig/gl_rig.h"

namespace {

MovenaGL::MGLAbstractWindow *gMotionTestWindow = nullptr;

MovenaGL::MGLAbstractWindow *MotionTestWindowOf(BVSObject *) { return gMotionTestWindow; }

// A window whose rendering thread is a fresh thread per post, with no GL context; it notes
// whether it could take the system lock while the caller waited.
class MotionThreadWindow : public MovenaGL::MGLAbstractWindow {
 public:
  int32_t PostRenderingThread(SSystem::SProcedure *procedure, int32_t) override {
    std::thread renderer([this, procedure] {
      lockTaken = SSystem::SystemLock->Lock(2000) == 0;
      if (lockTaken) SSystem::SystemLock->Unlock();
      procedure->Execute();
    });
    renderer.join();
    return 0;
  }
  int32_t CaptureMouse(int32_t) override { return 1; }
  int32_t ReleaseMouse(int32_t) override { return 1; }
  void *GetRenderContext(int32_t) override { return nullptr; }
  void ReleaseRenderContext(void *) override {}
  MovenaGL::S3DRenderDevice *GetRenderDevice() override { return nullptr; }

  bool lockTaken = false;
};

class MotionParentGLTest : public spritetest::SpriteMethodFixture {
 protected:
  MotionParentGLTest() { BVSSpriteObjects::InstallMotionParentWindowLookup(&MotionTestWindowOf); }
  ~MotionParentGLTest() override {
    gMotionTestWindow = nullptr;
    BVSSpriteObjects::InstallMotionParentWindowLookup(nullptr);
  }
};

TEST_F(MotionParentGLTest, NoWindowGivesFalseAndNoLog) {
  BVSSpriteObjects::LegacyMotionGLParent parent;
  EXPECT_FALSE(BVSSpriteObjects::CaptureMotionParentGL(Int(1), &parent));
  EXPECT_FALSE(log.Has("Motion parent GL")) << log.All();
}

TEST_F(MotionParentGLTest, AThreadWithoutGLIsLoggedAsInvalidAndTheLockHoldsComeBack) {
  MotionThreadWindow window;
  gMotionTestWindow = &window;
  for (int i = 0; i < 3; ++i) SSystem::SystemLock->Lock(-1);
  BVSSpriteObjects::LegacyMotionGLParent parent;
  EXPECT_FALSE(BVSSpriteObjects::CaptureMotionParentGL(Int(1), &parent));
  EXPECT_EQ(SSystem::SystemLock->GetLockCount(), 3);
  for (int i = 0; i < 3; ++i) SSystem::SystemLock->Unlock();
  EXPECT_TRUE(window.lockTaken) << "the rendering thread could take the lock meanwhile";
  EXPECT_EQ(parent.majorVersion, 0);
  EXPECT_TRUE(log.Has("major=0 valid=0", SDL_LOG_PRIORITY_ERROR)) << log.All();
}

TEST_F(MotionParentGLTest, TheRigsRenderingThreadGivesAValidParent) {
  gltest::Rig rig;
  ASSERT_TRUE(rig.window->HasContext());
  gMotionTestWindow = rig.window;
  BVSSpriteObjects::LegacyMotionGLParent parent;
  ASSERT_TRUE(BVSSpriteObjects::CaptureMotionParentGL(Int(1), &parent)) << log.All();
  EXPECT_GE(parent.majorVersion, 3);
  EXPECT_NE(parent.window, nullptr);
  EXPECT_NE(parent.context, nullptr);
  EXPECT_TRUE(log.Has("valid=1", SDL_LOG_PRIORITY_INFO)) << log.All();
  // On the rendering thread with the engine's context attached the capture runs in place and
  // names that context.
  BVSSpriteObjects::LegacyMotionGLParent inPlace;
  bool valid = false;
  BVSObject *window = Int(1);
  ASSERT_TRUE(rig.RunGL([&] { valid = BVSSpriteObjects::CaptureMotionParentGL(window, &inPlace); }));
  EXPECT_TRUE(valid);
  EXPECT_EQ(inPlace.engineContext, rig.producer);
}

}  // namespace
