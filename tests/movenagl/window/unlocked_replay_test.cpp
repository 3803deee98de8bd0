// A window's frame is recorded under the window lock and replayed with it released: a script
// thread takes the lock meanwhile, a write of an image the frame drew waits for the replay and
// then lands, and the painter has the lock back only after that script let it go; the time the
// lock was released is what the window's pacing does not charge to the frame.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "common/movenagl/image/mgl_image_replay_guard.h"
#include "common/movenagl/image/mgl_image_types.h"
#include "common/movenagl/image/mgl_smart_image.h"
#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "common/movenagl/window/mgl_abstract_window.h"
#include "common/movenagl/window/mgl_window_view_framework.h"
#include "system/thread/system_locks.h"

namespace {

using namespace MovenaGL;

constexpr uint32_t kWritten = 0xFF00FF00u;
// Long enough never to end a wait that works; a wait that never ends fails instead of hanging.
constexpr int32_t kWaiterLimitMs = 10000;

// Locks through the base: the process's system lock, as a real window does.
class LockingWindow : public MGLAbstractWindow {
 public:
  int32_t CaptureMouse(int32_t) override { return 0; }
  int32_t ReleaseMouse(int32_t) override { return 0; }
  void *GetRenderContext(int32_t) override { return nullptr; }
  void ReleaseRenderContext(void *) override {}
  S3DRenderDevice *GetRenderDevice() override { return nullptr; }
};

// The frame draws the image: its block is marked as the recording marks what it draws.
class DrawingListener : public MGLPaintInterface {
 public:
  explicit DrawingListener(MGLSmartImage *drawnImage) : image(drawnImage) {}
  void OnPaint(MGLAbstractWindow *, void *) override { mglMarkImageMemoryDrawn(image->GetImageMemory()); }
  MGLSmartImage *image;
};

// What the script thread does once the replay let the lock go.
struct Script {
  std::promise<void> go;
  std::atomic<bool> locked{false}, wrote{false};
};

class ReplayingProducer : public MGLWindowViewProducer {
 public:
  ReplayingProducer(Script *s, MGLSmartImage *drawnImage) : script(s), image(drawnImage) {}
  int32_t AttachGLCurrent(SSystem::SObject *) override { return 0; }
  int32_t DetachGLCurrent(SSystem::SObject *) override { return 0; }
  int32_t AttachWindow(SSystem::SObject *) override { return 0; }
  void DetachWindow(SSystem::SObject *) override {}
  bool CanAttachGLCurrent() override { return true; }
  S3DRenderDevice *GetRenderDevice() override { return nullptr; }
  void *GetRenderContext(SSystem::SObject *, bool) override { return static_cast<MGLPaintContextInterface *>(&view); }
  bool CanReplayWithoutLock(void *) override { return true; }
  void ReplayWithoutLock(SSystem::SObject *, void *) override {
    script->go.set_value();
    scriptWaited = mglAwaitUnlockedReplayWaiters(1, kWaiterLimitMs);
    lockedDuringReplay = script->locked.load();
    pixelDuringReplay = FirstPixel();
  }
  void ReleaseRenderContext(SSystem::SObject *, void *, bool) override { wroteWhenRelocked = script->wrote.load(); }

  uint32_t FirstPixel() const {
    uint32_t value;
    std::memcpy(&value, image->GetImageMemory()->pixels, sizeof value);
    return value;
  }

  Script *script;
  MGLSmartImage *image;
  MGLPaintBuffer view;
  bool scriptWaited = false, lockedDuringReplay = false, wroteWhenRelocked = false;
  uint32_t pixelDuringReplay = 0;
};

TEST(UnlockedReplay, AScriptWritingADrawnImageDuringTheReplayWaitsThenLands) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  MGLSmartImage image;
  MGLImageBufferInfo info{};
  info.format = formatARGB;
  info.depth = 32;
  info.width = 8;
  info.height = 8;
  ASSERT_EQ(image.CreateBuffer(&info, 0, 1, 0), 0);
  std::memset(image.GetImageMemory()->pixels, 0, 4);

  LockingWindow window;
  DrawingListener listener(&image);
  Script script;
  auto *producer = new ReplayingProducer(&script, &image);
  MGLWindowViewFramework framework(&window, producer);
  window.SetPaintInterface(&listener);

  std::thread scriptThread([&] {
    script.go.get_future().wait();
    window.Lock(-1);
    script.locked = true;
    MGLImageBufferInfo locked{};
    if (auto *pixels = static_cast<uint32_t *>(image.LockBuffer(&locked, lockWrite, nullptr))) {
      pixels[0] = kWritten;
      image.UnlockBuffer(lockWrite);
    }
    script.wrote = true;
    window.Unlock();
  });
  framework.ProduceFrame(&window, true, nullptr);
  scriptThread.join();
  window.SetPaintInterface(nullptr);

  EXPECT_TRUE(producer->lockedDuringReplay) << "the replay held the window lock";
  EXPECT_TRUE(producer->scriptWaited) << "the write did not wait for the replay";
  EXPECT_NE(producer->pixelDuringReplay, kWritten) << "the image changed under the replay";
  EXPECT_TRUE(producer->wroteWhenRelocked) << "the painter took the lock back before the script let it go";
  EXPECT_EQ(producer->FirstPixel(), kWritten);
  EXPECT_EQ(mglUnlockedReplayWaiterCount(), 0);
  EXPECT_GT(framework.GetUnlockedReplayNs(), 0u) << "the window's pacing charges the unlocked replay as held";
}

}  // namespace
