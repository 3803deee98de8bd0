// The open locks of images that died locked: none answers for a later image at the same
// address, a game that keeps making and dropping locked images keeps a bounded map, and the
// pointers into an image the engine frees are cut with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "bindings/sorvath/frame/l_array_buf_alias.h"
#include "bindings/sorvath/image/open_image_locks.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_smart_image.h"
#include "system/object/s_object.h"

namespace Sorvath {
namespace {

// Images at addresses the test chooses: one made again in a slot has the address of the one
// that died there, and a slot never used again keeps its address from every later image.
class ImageSlots {
 public:
  explicit ImageSlots(size_t count) : m_slots(count) {}
  SSystem::SObject *Make(size_t i) { return new (m_slots[i].bytes) SSystem::SObject(); }
  static void Kill(SSystem::SObject *image) { image->~SObject(); }

 private:
  struct Slot {
    alignas(SSystem::SObject) unsigned char bytes[sizeof(SSystem::SObject)];
  };
  std::vector<Slot> m_slots;
};

std::shared_ptr<LArrayBufAlias> Pixels(uint8_t *bytes) { return std::make_shared<LArrayBufAlias>(bytes, 4, nullptr); }

TEST(SorvathOpenImageLocks, AnImageAtTheAddressOfOneThatDiedLockedInheritsNoneOfItsLocks) {
  OpenImageLocks &locks = OpenImageLocks::Of();
  ImageSlots slots(1);
  uint8_t bytes[8] = {};
  SSystem::SObject *image = slots.Make(0);
  std::shared_ptr<ScriptLock> stale = locks.Add(image, Pixels(bytes), nullptr);
  ImageSlots::Kill(image);  // dies with its lock open
  SSystem::SObject *born = slots.Make(0);
  ASSERT_EQ(born, image);

  // Ending the dead image's lock unlocks nothing of the image there now.
  EXPECT_FALSE(locks.End(born, stale));
  // Another image dies locked at the address.
  locks.Add(born, Pixels(bytes), nullptr);
  ImageSlots::Kill(born);
  born = slots.Make(0);

  // The new image's unlock ends its own lock, not the one left by the dead image.
  auto own = Pixels(bytes + 4);
  locks.Add(born, own, nullptr);
  locks.EndNewest(born);
  EXPECT_TRUE(own->IsRevoked());
  auto again = Pixels(bytes + 4);
  std::shared_ptr<ScriptLock> live = locks.Add(born, again, nullptr);
  EXPECT_TRUE(locks.End(born, live));
  EXPECT_TRUE(again->IsRevoked());
  ImageSlots::Kill(born);
}

TEST(SorvathOpenImageLocks, ImagesThatDieLockedLeaveABoundedMap) {
  OpenImageLocks &locks = OpenImageLocks::Of();
  const size_t before = locks.CountImages();
  constexpr size_t kLive = 100;
  constexpr size_t kDropped = 4000;
  ImageSlots slots(kLive + kDropped);
  uint8_t bytes[4] = {};
  std::vector<SSystem::SObject *> live;
  std::vector<std::shared_ptr<LArrayBufAlias>> livePixels;
  for (size_t i = 0; i < kLive; ++i) {
    live.push_back(slots.Make(i));
    livePixels.push_back(Pixels(bytes));
    locks.Add(live.back(), livePixels.back(), nullptr);
  }
  size_t most = 0;
  for (size_t i = kLive; i < kLive + kDropped; ++i) {
    SSystem::SObject *image = slots.Make(i);
    locks.Add(image, Pixels(bytes), nullptr);
    ImageSlots::Kill(image);
    most = std::max(most, locks.CountImages());
  }
  EXPECT_LE(most, before + 3 * kLive);
  // The sweeps took only the dead: every live image's lock still ends with its unlock.
  for (size_t i = 0; i < kLive; ++i) {
    EXPECT_FALSE(livePixels[i]->IsRevoked());
    locks.EndNewest(live[i]);
    EXPECT_TRUE(livePixels[i]->IsRevoked());
    ImageSlots::Kill(live[i]);
  }
}

// An image the engine deletes with a script's lock open (a sprite letting go of the image a
// script borrowed): the script's pointer into its pixels is cut before the pixels go, whichever
// kind of image object it locked.
TEST(SorvathOpenImageLocks, AnImageTheEngineFreesLockedCutsThePointersIntoItsPixels) {
  struct Case {
    const char *kind;
    MovenaGL::MGLImageObject *(*make)();
  };
  const Case cases[] = {
      {"smart image", []() -> MovenaGL::MGLImageObject * { return new MovenaGL::MGLSmartImage(); }},
      {"image wrapper", []() -> MovenaGL::MGLImageObject * { return new MovenaGL::MGLImage(); }},
  };
  for (const Case &c : cases) {
    MovenaGL::MGLImageObject *image = c.make();
    MovenaGL::MGLImageBufferInfo info{};
    info.format = MovenaGL::formatARGB;
    info.depth = 32;
    info.width = 4;
    info.height = 4;
    ASSERT_EQ(image->CreateBuffer(&info, 0, 1, 0), 0) << c.kind;
    auto *pixels = static_cast<uint8_t *>(image->LockBuffer(&info, MovenaGL::lockReadWrite, nullptr));
    ASSERT_NE(pixels, nullptr) << c.kind;
    auto view = std::make_shared<LArrayBufAlias>(pixels, 64, nullptr);
    OpenImageLocks::Of().Add(image, view, nullptr);
    delete image;
    EXPECT_TRUE(view->IsRevoked()) << c.kind;
    EXPECT_EQ(view->GetBufferPointer(), nullptr) << c.kind;
  }
}

// A script thread's element loop reads a pointer's address without a lock: it may have taken
// it just before the tick freed the image and cut the view. The view keeps the bytes it was
// given until it goes itself, so that read lands in live memory, whether the lock showed host
// pixels or the memory copy of a buffer kept on the device.
TEST(SorvathOpenImageLocks, AReadThatTookTheAddressBeforeTheCutStillFindsTheBytes) {
  for (const uint64_t flags : {uint64_t{0}, uint64_t{MovenaGL::bufferOnDeviceOnly}}) {
    auto *image = new MovenaGL::MGLImage();
    MovenaGL::MGLImageBufferInfo info{};
    info.format = MovenaGL::formatARGB;
    info.depth = 32;
    info.width = 4;
    info.height = 4;
    ASSERT_EQ(image->CreateBuffer(&info, flags, 1, 0), 0) << flags;
    auto *pixels = static_cast<uint8_t *>(image->LockBuffer(&info, MovenaGL::lockReadWrite, nullptr));
    ASSERT_NE(pixels, nullptr) << flags;
    auto view = std::make_shared<LArrayBufAlias>(pixels, 64, nullptr);
    void *held = image->RetainLockedPixels();
    ASSERT_NE(held, nullptr) << flags;
    view->KeepBytes(std::shared_ptr<void>(held, [](void *bytes) { MovenaGL::MGLImageMemory::ReleasePixelReference(bytes); }));
    OpenImageLocks::Of().Add(OpenImageLocks::KeyOf(image), view, nullptr);
    uint8_t *taken = view->GetBufferPointer();  // the address the loop read before the cut
    delete image;
    EXPECT_TRUE(view->IsRevoked()) << flags;
    taken[63] = 0x5A;  // the store that was in progress
    EXPECT_EQ(taken[63], 0x5A) << flags;
  }
}

}  // namespace
}  // namespace Sorvath
