// Image and vertex-buffer commits against the system lock: a commit touches its object only
// under the lock, a waited one answers done only once it ran, and commits waiting for a lock
// held elsewhere do not hold the render thread up one by one.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/movenagl/image/mgl_smart_image.h"
#include "common/movenagl/opengl/texture/mgl_opengl_texture_buffer.h"
#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "system/thread/system_locks.h"
#include "tools/gl_rig/gl_rig.h"

namespace {

// The system lock held by a thread of its own (a script, a scene's draw) until released.
class LockHeldElsewhere {
 public:
  LockHeldElsewhere() {
    std::future<void> taken = taken_.get_future();
    thread_ = std::thread([this, released = released_.get_future()] {
      SSystem::SystemLock->Lock(-1);
      taken_.set_value();
      released.wait();
      SSystem::SystemLock->Unlock();
    });
    taken.wait();
  }
  ~LockHeldElsewhere() { Release(); }
  LockHeldElsewhere(const LockHeldElsewhere &) = delete;
  LockHeldElsewhere &operator=(const LockHeldElsewhere &) = delete;
  void Release() {
    if (!thread_.joinable()) return;
    released_.set_value();
    thread_.join();
  }

 private:
  std::promise<void> taken_;
  std::promise<void> released_;
  std::thread thread_;
};

struct CommitObjects {
  explicit CommitObjects(gltest::Rig &rig) : rig_(rig) {
    MovenaGL::MGLImageBufferInfo info{};
    info.format = MovenaGL::formatARGB;
    info.depth = 32;
    info.width = info.height = 8;
    EXPECT_EQ(image.CreateBuffer(&info, 0, 1, 0), 0);
    const float positions[12] = {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1};
    const uint32_t indices[3] = {0, 1, 2};
    EXPECT_EQ(buffer.AddIndexedPrimitiveList(nullptr, 0, MovenaGL::primitiveTriangle, 3, 3, positions, nullptr,
                                             nullptr, nullptr, indices),
              0);
    bytesBefore_ = BufferBytes();
  }
  ~CommitObjects() {
    rig_.producer->ReleaseVertexBuffer(&buffer);
    rig_.window->Drain();
  }
  bool Textured() {
    MovenaGL::MGLRect rect{};
    return image.FindDeviceBuffer(MovenaGL::MGLImageBufferInterface::kindTexture, &rect, false) != nullptr;
  }
  bool BufferMade() { return BufferBytes() > bytesBefore_; }
  // Read on the render thread without a synchronous procedure, whose wait would let a lock go.
  uint64_t BufferBytes() {
    MovenaGL::FrameLogRecord record{};
    rig_.window->RunOnRenderThread([&] { rig_.producer->ReportFrameLog(&record); });
    return record.bufferMemory;
  }

  MovenaGL::MGLSmartImage image;
  MovenaGL::S3DRenderBuffer buffer;

 private:
  gltest::Rig &rig_;
  uint64_t bytesBefore_ = 0;
};

struct CommitKind {
  const char *name;
  int32_t (*commit)(gltest::Rig &, CommitObjects &, int64_t timeoutMs);
  bool (*done)(CommitObjects &);
};
const CommitKind kCommitKinds[] = {
    {"image", [](gltest::Rig &rig, CommitObjects &o, int64_t t) { return rig.producer->CommitImage(&o.image, t); },
     [](CommitObjects &o) { return o.Textured(); }},
    {"vertex buffer",
     [](gltest::Rig &rig, CommitObjects &o, int64_t t) { return rig.producer->CommitVertexBuffer(&o.buffer, t); },
     [](CommitObjects &o) { return o.BufferMade(); }},
};

// While the lock is held elsewhere a commit leaves its object alone, and a caller waiting for
// it hears of the time-out; once the lock is free the commit goes on by itself.
TEST(CommitLock, CommitsTouchTheirObjectsOnlyUnderTheSystemLock) {
  gltest::Rig rig;
  for (const CommitKind &kind : kCommitKinds) {
    SCOPED_TRACE(kind.name);
    CommitObjects objects(rig);
    LockHeldElsewhere held;
    EXPECT_EQ(kind.commit(rig, objects, 20), 4);
    rig.window->Drain();  // the render thread has been given the commit
    EXPECT_FALSE(kind.done(objects));
    held.Release();
    ASSERT_EQ(rig.producer->WaitUntilAsyncAllProcedures(-1), 0);
    EXPECT_TRUE(kind.done(objects));
  }
}

// A caller that holds the lock itself (a script) and waits hears "done" only with the object
// committed: it lets the lock go while it waits, and has it back afterwards.
TEST(CommitLock, AWaitedCommitAnswersDoneOnlyOnceItRan) {
  gltest::Rig rig;
  for (const CommitKind &kind : kCommitKinds) {
    SCOPED_TRACE(kind.name);
    CommitObjects objects(rig);
    ASSERT_EQ(SSystem::SystemLock->Lock(-1), 0);
    ASSERT_EQ(SSystem::SystemLock->Lock(-1), 0);
    EXPECT_EQ(kind.commit(rig, objects, 10000), 0);
    EXPECT_TRUE(kind.done(objects));
    // Still held at both levels: another thread cannot have it until both are given back.
    bool otherTook = true;
    std::thread([&] { otherTook = SSystem::SystemLock->Lock(0) == 0; }).join();
    EXPECT_FALSE(otherTook);
    SSystem::SystemLock->Unlock();
    SSystem::SystemLock->Unlock();
  }
}

// Commits waiting for a lock held elsewhere come back together: each turn of the render thread
// tries the lock once for all of them, not once for each.
TEST(CommitLock, CommitsWaitingForTheLockRetryTogether) {
  gltest::Rig rig;
  constexpr int kImages = 16;
  std::vector<std::unique_ptr<MovenaGL::MGLSmartImage>> images;
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = info.height = 4;
  LockHeldElsewhere held;
  for (int i = 0; i < kImages; ++i) {
    images.push_back(std::make_unique<MovenaGL::MGLSmartImage>());
    ASSERT_EQ(images.back()->CreateBuffer(&info, 0, 1, 0), 0);
    ASSERT_EQ(rig.producer->CommitImage(images.back().get(), 0), 0);
  }
  rig.window->Drain();
  const int postsBefore = rig.window->posts;
  rig.window->Drain();
  EXPECT_LE(rig.window->posts - postsBefore, 1);
  held.Release();
  ASSERT_EQ(rig.producer->WaitUntilAsyncAllProcedures(-1), 0);
  MovenaGL::MGLRect rect{};
  for (const auto &image : images) {
    EXPECT_NE(image->FindDeviceBuffer(MovenaGL::MGLImageBufferInterface::kindTexture, &rect, false), nullptr);
  }
}

}  // namespace
