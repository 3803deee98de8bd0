// A frame replayed without the tree's lock reads the image blocks it recorded: a thread that
// would free, re-point or write one of them waits until that replay ends, while blocks the frame
// did not draw (or an earlier frame drew), readers and the replaying thread never wait.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/image/mgl_image_replay_guard.h"
#include "common/movenagl/image/mgl_image_types.h"
#include "common/movenagl/image/mgl_smart_image.h"
#include "images/image_info.h"

namespace {

using namespace MovenaGL;

using movenagl_test::Info;

// What one row does to its image from another thread; drawn is the block the frame marks;
// landed, where the row can look, tells whether the change shows once the thread is done.
struct Subject {
  MGLImageMemory *drawn = nullptr;
  std::function<void()> act;
  std::shared_ptr<void> keep;  // what the row made, released after the row
  std::function<bool()> landed;
};

constexpr uint32_t kWritten = 0xFF00FF00u;
// Long enough never to end a wait that works; a wait that never ends fails instead of hanging.
constexpr int32_t kWaiterLimitMs = 10000;

std::shared_ptr<MGLSmartImage> NewImage() {
  auto image = std::make_shared<MGLSmartImage>();
  const MGLImageBufferInfo info = Info(formatARGB, 32, 8, 8);
  EXPECT_EQ(image->CreateBuffer(&info, 0, 1, 0), 0);
  return image;
}

void Write(MGLImageObject *image) {
  MGLImageBufferInfo info{};
  if (auto *pixels = static_cast<uint32_t *>(image->LockBuffer(&info, lockWrite, nullptr))) {
    pixels[0] = kWritten;
    image->UnlockBuffer(lockWrite);
  }
}

// The first pixel of block's root, read under no lock (the writer has ended).
uint32_t RootPixelAt(MGLImageMemory *block, int32_t x, int32_t y) {
  MGLImageMemory *root = MGLImageMemory::ChainRoot(block);
  uint32_t value = 0;
  std::memcpy(&value, root->pixels + y * root->info.pitchLine + 4 * x, sizeof value);
  return value;
}

Subject ReleaseLastReference() {
  MGLImageMemory *block = MGLImageMemory::Create(Info(formatARGB, 32, 8, 8), 0);
  return {block, [block] { MGLImageMemory::Release(block); }, nullptr, {}};
}

Subject WritePixels() {
  auto image = NewImage();
  return {image->GetImageMemory(), [image] { Write(image.get()); }, image,
          [image] { return RootPixelAt(image->GetImageMemory(), 0, 0) == kWritten; }};
}

Subject ReadPixels() {
  auto image = NewImage();
  return {image->GetImageMemory(),
          [image] {
            MGLImageBufferInfo info{};
            if (image->LockBuffer(&info, lockRead, nullptr) != nullptr) image->UnlockBuffer(lockRead);
          },
          image, {}};
}

Subject DeleteImage() {
  auto *image = new MGLSmartImage;
  const MGLImageBufferInfo info = Info(formatARGB, 32, 8, 8);
  EXPECT_EQ(image->CreateBuffer(&info, 0, 1, 0), 0);
  return {image->GetImageMemory(), [image] { delete image; }, nullptr, {}};
}

Subject RecreateBuffer() {
  auto image = NewImage();
  return {image->GetImageMemory(),
          [image] {
            const MGLImageBufferInfo info = Info(formatARGB, 32, 16, 16);
            image->CreateBuffer(&info, 0, 1, 0);
          },
          image, [image] { return image->GetImageMemory()->info.width == 16; }};
}

// The frame drew the root; the script writes it through a view of a part of it.
Subject WriteThroughAView() {
  auto root = NewImage();
  const MGLRect part{2, 2, 4, 4};
  std::shared_ptr<MGLImageObject> view(root->NewReference(&part, 0, -1));
  EXPECT_NE(view, nullptr);
  MGLImageMemory *drawn = root->GetImageMemory();
  return {drawn, [view] { Write(view.get()); }, std::make_shared<std::pair<decltype(root), decltype(view)>>(root, view),
          [drawn] { return RootPixelAt(drawn, 2, 2) == kWritten; }};
}

TEST(ImageReplayGuard, WhatTheFrameDrewWaitsForItsReplay) {
  enum class Marked { byThisFrame, byAnEarlierFrame, no };
  struct Row {
    const char *name;
    Subject (*make)();
    Marked marked;
    bool waits;
  } rows[] = {
      {"the last reference released", ReleaseLastReference, Marked::byThisFrame, true},
      {"pixels written", WritePixels, Marked::byThisFrame, true},
      {"the image deleted", DeleteImage, Marked::byThisFrame, true},
      {"the image given a new buffer", RecreateBuffer, Marked::byThisFrame, true},
      {"the drawn root written through a view", WriteThroughAView, Marked::byThisFrame, true},
      {"pixels read", ReadPixels, Marked::byThisFrame, false},
      {"an image the frame did not draw deleted", DeleteImage, Marked::no, false},
      {"an image the frame did not draw written", WritePixels, Marked::no, false},
      {"an image an earlier frame drew deleted", DeleteImage, Marked::byAnEarlierFrame, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Subject subject = row.make();
    ASSERT_NE(subject.drawn, nullptr);
    if (row.marked == Marked::byAnEarlierFrame) {
      mglMarkImageMemoryDrawn(subject.drawn);
      MGLUnlockedReplayScope earlier;
      ASSERT_TRUE(earlier.IsOpen());
    }
    if (row.marked == Marked::byThisFrame) mglMarkImageMemoryDrawn(subject.drawn);
    MGLUnlockedReplayScope replay;
    ASSERT_TRUE(replay.IsOpen());
    std::atomic<bool> closed{false}, done{false}, doneBeforeClose{false};
    std::thread script([&] {
      subject.act();
      doneBeforeClose = !closed.load();
      done = true;
    });
    if (row.waits) {
      EXPECT_TRUE(mglAwaitUnlockedReplayWaiters(1, kWaiterLimitMs)) << "the script thread never waited";
      EXPECT_FALSE(done.load());
      if (subject.landed) {
        EXPECT_FALSE(subject.landed()) << "changed while the replay reads it";
      }
      closed = true;
      replay.Close();
      script.join();
      EXPECT_FALSE(doneBeforeClose.load());
    } else {
      script.join();
      EXPECT_TRUE(doneBeforeClose.load());
    }
    if (subject.landed) {
      EXPECT_TRUE(subject.landed()) << "the change did not land";
    }
    EXPECT_EQ(mglUnlockedReplayWaiterCount(), 0);
  }
}

// The replaying thread frees what its own frame drew without waiting for itself, and a second
// replay cannot open while one runs.
TEST(ImageReplayGuard, TheReplayingThreadNeverWaitsAndReplaysDoNotNest) {
  MGLImageMemory *block = MGLImageMemory::Create(Info(formatARGB, 32, 4, 4), 0);
  ASSERT_NE(block, nullptr);
  mglMarkImageMemoryDrawn(block);
  MGLUnlockedReplayScope replay;
  ASSERT_TRUE(replay.IsOpen());
  for (int i = 0; i < 2; ++i) {
    MGLUnlockedReplayScope nested;
    EXPECT_FALSE(nested.IsOpen()) << "an unopened scope closes nothing";
  }
  MGLImageMemory::Release(block);
  mglWaitForUnlockedReplay();
  replay.Close();
  MGLUnlockedReplayScope next;
  EXPECT_TRUE(next.IsOpen());
}

}  // namespace
