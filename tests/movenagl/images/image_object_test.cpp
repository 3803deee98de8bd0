/*
 * Exercises the image classes from the handle down to the pixel blocks, comparing result codes,
 * flags, rectangles and pixels with values worked out by hand. A test usually calls CreateBuffer
 * first, then locks, refers to, normalises or reselects the buffer and looks at what changed. In
 * the checks here 0 means done, 1 that there was nothing to act on, and 3 that a size or budget
 * was refused. Views and sheets obtained as new references are deleted by the test, while attached
 * listeners pass to the image. The image memory budget and the device sides outlive a single test,
 * so the tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/movenagl/image/mgl_device_image_sides.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_image_list.h"
#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/image/mgl_multi_image.h"
#include "common/movenagl/image/mgl_smart_image.h"
#include "images/image_info.h"

namespace {

using namespace MovenaGL;

using movenagl_test::Info;

// Records what the image tells a GL-texture-like listener.
struct RecordingListener : MGLImageBufferInterface {
  // The kind is the key that FindDeviceBuffer, PrepareDeviceBuffer and DetachDeviceBuffer are
  // later called with, so the default lets the tests look this listener up as a texture.
  explicit RecordingListener(uint32_t kind = kindTexture) : MGLImageBufferInterface(kind) {}
  int32_t OnBufferEvent(MGLImageMemory *, int32_t *code) override {
    events.push_back(*code);
    return 0;
  }
  int32_t OnBufferUpdate(MGLImageMemory *, const MGLRect *rect) override {
    // A null rectangle is stored as four -1 values, so an update that arrives without an area can
    // be told from one that covers real pixels.
    updates.push_back(rect != nullptr ? *rect : MGLRect{-1, -1, -1, -1});
    return 0;
  }
  int32_t SynchronizeBuffer(MGLImageMemory *) override {
    ++synchronized;
    return 0;
  }
  int32_t RebuildBuffer(MGLImageMemory *, int32_t) override {
    ++rebuilt;
    return 0;
  }
  int32_t InvalidateBuffer() override { return 0; }
  bool IsDeviceBuffer() override { return true; }
  bool IsBoundTo(MGLImageObject *) override { return false; }
  // Updates and events are kept in order of arrival, so a test can check the sequence as well as
  // the number of calls.
  std::vector<MGLRect> updates;
  std::vector<int32_t> events;
  int synchronized = 0;
  int rebuilt = 0;
};

TEST(ImageHandle, FreshHandleAnswersDefaults) {
  MGLImage image;
  // Starts at a value the call must not leave behind, so the check for -1 below proves that the
  // output was written even though there is no image.
  int32_t side = 7;
  MGLImageBufferInfo info{};
  EXPECT_EQ(image.GetFrameCount(), 0u);
  EXPECT_EQ(image.LockBuffer(&info, lockRead, nullptr), nullptr);
  EXPECT_EQ(image.GetSelectedFrame(&side), -1);
  EXPECT_EQ(side, -1);
  EXPECT_EQ(image.GetImageObject(), nullptr);
  EXPECT_EQ(image.GetImageInfo(&info), 1);
  const MGLImageBufferInfo one = Info(formatARGB, 32, 4, 4);
  EXPECT_EQ(image.CreateBuffer(&one, 0, 1, 0), 0);
  // The handle starts with no image object. CreateBuffer is what gives it one, and even for a
  // single frame that object is a MGLMultiImage.
  EXPECT_TRUE(BSLIsKindOf<MGLMultiImage>(image.GetImageObject()));
  EXPECT_TRUE(image.IsKindOf(&MGLImageObject::kClassRecord));
  // One row would take 0x20000000 * 4 = 2^31 bytes, one more than a signed 32-bit pitch can hold.
  const MGLImageBufferInfo huge = Info(formatARGB, 32, 0x20000000, 1);
  EXPECT_EQ(image.CreateBuffer(&huge, 0, 1, 0), 3);
  // The frames are tiny here, 4 * 4 * 4 = 64 bytes each, so it is the count that is put to the
  // test and not the size of a frame.
  EXPECT_EQ(image.CreateBuffer(&one, 0, 0x7FFFFFFF, 0), 3) << "frame count capped";
  const MGLImageBufferInfo large = Info(formatARGB, 32, 8192, 8192);  // 256 MiB a frame
  EXPECT_EQ(image.CreateBuffer(&large, 0, 17, 0), 3) << "17 x 256 MiB passes the cap";
  // The handle held a good one-frame buffer before the refused calls. A refused CreateBuffer
  // therefore leaves it empty and does not fall back to the earlier buffer.
  EXPECT_EQ(image.GetFrameCount(), 0u);
}

// Without a buffer there is no frame to place: the reference rectangle is all zeros, as for a
// frame past the last.
TEST(ImageHandle, AnImageWithoutABufferGivesAZeroReferenceRectangle) {
  MGLImage image;
  // The nines show that the rectangle is cleared even when the call returns 1, so a caller that
  // ignores the result still reads an empty area.
  MGLRect where{9, 9, 9, 9};
  EXPECT_EQ(image.GetReferenceRectOfAtlas(&where, -1), 1);
  EXPECT_EQ(where.x, 0);
  EXPECT_EQ(where.y, 0);
  EXPECT_EQ(where.width, 0);
  EXPECT_EQ(where.height, 0);
  const MGLImageBufferInfo one = Info(formatARGB, 32, 4, 4);
  ASSERT_EQ(image.CreateBuffer(&one, 0, 1, 0), 0);
  where = MGLRect{9, 9, 9, 9};
  // The image has one frame, index 0, so index 1 is the first one past the end.
  EXPECT_EQ(image.GetReferenceRectOfAtlas(&where, 1), 1);
  EXPECT_EQ(where.width, 0);
}

// A buffer on the device only is held to the sizes host pixels are (its storage is made later,
// on the device, from the same sizes): what passes them or the image memory budget is refused
// when it is asked for, and what fits is made without taking any of the budget yet.
TEST(ImageHandle, DeviceOnlyBuffersMeetTheHostSizesAndTheBudget) {
  const uint64_t device = bufferOnDeviceOnly;
  // The frames column counts layers for a volume or layered texture and samples for a multisampled
  // buffer. At 4 bytes a pixel the refused cube needs 8192 * 8192 * 4 = 256 MiB a face, times 6
  // faces = 1.5 GiB, although only one frame is asked for. The 64 layers of 4096 come to 64 * 64
  // MiB = 4 GiB.
  const struct Row {
    const char *name;
    uint32_t width, height, frames;
    uint64_t flags;
    int32_t result;
  } rows[] = {
      {"window-sized target", 1920, 1080, 1, device | bufferForRenderTarget, 0},
      {"ordinary cube", 512, 512, 1, device | bufferCubeMapTexture, 0},
      {"volume of 256 layers", 256, 256, 256, device | bufferTexture3D, 0},
      {"window multisampled 4 times", 1920, 1080, 4, device | bufferMultisample, 0},
      {"100000 x 100000 target", 100000, 100000, 1, device | bufferForRenderTarget, 3},
      {"cube of 8192: 1.5 GiB over the budget", 8192, 8192, 1, device | bufferCubeMapTexture, 3},
      {"64 layers of 4096: one 4 GiB stack", 4096, 4096, 64, device | bufferLayeredTexture, 3},
      {"64 samples of 4096", 4096, 4096, 64, device | bufferMultisample, 3},
      {"17 frames of 256 MiB", 8192, 8192, 17, device, 3},
  };
  // Other images may already be counted in the process, so the checks compare with this starting
  // value and not with zero.
  const int64_t before = mglGetImageMemoryStatistics().bytes;
  for (const Row &row : rows) {
    MGLImage image;
    const MGLImageBufferInfo info = Info(formatARGB, 32, row.width, row.height);
    EXPECT_EQ(image.CreateBuffer(&info, row.flags, row.frames, 0), row.result) << row.name;
    EXPECT_EQ(image.GetFrameCount() == 0, row.result != 0) << row.name;
    EXPECT_EQ(mglGetImageMemoryStatistics().bytes, before) << row.name << ": nothing counted before the device";
  }
  // With the budget all but spent, a 4 MiB device buffer could not be held either.
  mglSetImageMemoryBudget(static_cast<uint64_t>(before) + (1u << 20));
  MGLImage image;
  const MGLImageBufferInfo info = Info(formatARGB, 32, 1024, 1024);
  EXPECT_EQ(image.CreateBuffer(&info, device, 1, 0), 3);
  // The budget is shared by the whole process. The check before this line is an EXPECT, which
  // carries on after a failure, so the default is restored either way; an ASSERT there could leave
  // later tests with the small budget.
  mglSetImageMemoryBudget(kDefaultImageMemoryBudget);
  EXPECT_EQ(image.CreateBuffer(&info, device, 1, 0), 0);
}

// Each kind of device-only buffer meets its own side of the device: given sides that all
// differ, a buffer at its side is made and one past it refused, whichever other side it passes.
TEST(ImageHandle, DeviceOnlyBuffersMeetTheSideOfTheirKind) {
  // Keeps the sides known so far, which are shared with other tests, so that they can be told
  // again at the end.
  const MGLDeviceImageSides told = mglDeviceImageSides();
  mglForgetDeviceImageSides();
  MGLDeviceImageSides sides;
  // The four sides differ from each other, so a buffer checked against the wrong one gives a wrong
  // result in some row: 33 fits a texture (64) but not a cube (32), and 49 fits a texture but not
  // a render buffer (48).
  sides.texture = 64;
  sides.cubeMap = 32;
  sides.volume = 16;
  sides.renderBuffer = 48;
  sides.samples = 4;
  mglTellDeviceImageSides(sides);
  const uint64_t device = bufferOnDeviceOnly;
  // Several refused rows are one pixel high, which shows that a single side past its limit is
  // enough. The volume limit covers depth too: 16 layers pass and 17 do not, while 20 layers of a
  // layered texture pass. Multisampled buffers are held to the render buffer side of 48 and to 4
  // samples. The last row has no device flag, so a width of 65 is accepted.
  const struct Row {
    const char *name;
    uint32_t width, height, frames;
    uint64_t flags;
    int32_t result;
  } rows[] = {
      {"texture at its side", 64, 64, 1, device, 0},
      {"texture past it", 65, 1, 1, device, 3},
      {"cube at its side", 32, 32, 1, device | bufferCubeMapTexture, 0},
      {"cube past it, within a texture", 33, 33, 1, device | bufferCubeMapTexture, 3},
      {"volume at its side and depth", 16, 16, 16, device | bufferTexture3D, 0},
      {"volume one layer deeper", 16, 16, 17, device | bufferTexture3D, 3},
      {"layers as wide as a texture, deeper than a volume", 64, 1, 20, device | bufferLayeredTexture, 0},
      {"render buffer at its side", 48, 48, 1, device | bufferDeviceRenderBuffer, 0},
      {"render buffer past it, within a texture", 49, 1, 1, device | bufferDeviceRenderBuffer, 3},
      {"samples as many as the device takes", 8, 8, 4, device | bufferMultisample, 0},
      {"one sample more", 8, 8, 5, device | bufferMultisample, 3},
      {"multisampled past the render buffer side", 49, 1, 1, device | bufferMultisample, 3},
      {"host pixels are not the device's", 65, 1, 1, 0, 0},
  };
  for (const Row &row : rows) {
    MGLImage image;
    const MGLImageBufferInfo info = Info(formatARGB, 32, row.width, row.height);
    EXPECT_EQ(image.CreateBuffer(&info, row.flags, row.frames, 0), row.result) << row.name;
  }
  // The test's own sides are forgotten before the saved ones are told, the same order as at the
  // start. The loop above uses EXPECT, so a failing row does not skip this step.
  mglForgetDeviceImageSides();
  mglTellDeviceImageSides(told);
}

TEST(SmartImage, LockRectangles) {
  MGLSmartImage image;
  const MGLImageBufferInfo info = Info(formatARGB, 32, 100, 100);
  ASSERT_EQ(image.CreateBuffer(&info, 0, 1, 0), 0);
  MGLImageBufferInfo out{};
  // Sticks out past the top left corner. Clipped to the image it becomes 0, 0, 5, 5, so the lock
  // starts at the first pixel and reports 5 by 5.
  const MGLRect partly{-5, -5, 10, 10};
  auto *p = static_cast<uint8_t *>(image.LockBuffer(&out, lockRead, &partly));
  EXPECT_EQ(p, image.GetImageMemory()->pixels);
  EXPECT_EQ(out.width, 5u);
  EXPECT_EQ(out.height, 5u);
  EXPECT_EQ(image.UnlockBuffer(lockRead), 0);
  // None of these touches the 100 by 100 image: the first starts right at the exclusive edge, the
  // second ends at -20 + 10 = -10, and the third ends at INT32_MIN + INT32_MAX = -1. The last one
  // also has sides at the limits of 32 bits, where careless clipping arithmetic would overflow.
  for (const MGLRect &outside : {MGLRect{100, 0, 1, 1}, MGLRect{-20, 0, 10, 10},
                                 MGLRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}}) {
    EXPECT_EQ(image.LockBuffer(&out, lockRead, &outside), nullptr) << outside.x;
  }
  // The refused locks returned null and must not be counted, otherwise the count would never get
  // back to zero. With no lock open, a further unlock answers 1.
  EXPECT_EQ(image.GetLockCount(), 0);
  EXPECT_EQ(image.UnlockBuffer(lockRead), 1);
}

TEST(SmartImage, OpenLocksKeepTheirPixelsWhenTheBufferIsReplaced) {
  MGLSmartImage image;
  const MGLImageBufferInfo info = Info(formatARGB, 32, 64, 64);
  ASSERT_EQ(image.CreateBuffer(&info, 0, 1, 0), 0);
  MGLImageBufferInfo out{};
  auto *first = static_cast<uint8_t *>(image.LockBuffer(&out, lockReadWrite, nullptr));
  ASSERT_EQ(image.CreateBuffer(&info, 0, 1, 0), 0);  // replaces the block
  auto *second = static_cast<uint8_t *>(image.LockBuffer(&out, lockReadWrite, nullptr));
  // Closes the newer lock. The older one stays open and is now what keeps the replaced block
  // alive, so both pointers can still be written: the first through its lock, the second because
  // the image holds that block.
  EXPECT_EQ(image.UnlockBuffer(lockRead), 0);
  EXPECT_EQ(image.GetLockCount(), 1);
  std::memset(first, 0x11, 64 * 64 * 4);  // still valid: the first lock holds its memory
  std::memset(second, 0x22, 64 * 64 * 4);
  EXPECT_EQ(image.UnlockBuffer(lockRead), 0);
}

TEST(SmartImage, WriteUnlockNotifiesAndFlushesReadDoesNot) {
  MGLSmartImage image;
  const MGLImageBufferInfo info = Info(formatARGB, 32, 16, 16);
  ASSERT_EQ(image.CreateBuffer(&info, 0, 1, 0), 0);
  // The test never deletes the listener, because attaching it hands it to the image.
  auto *listener = new RecordingListener();
  ASSERT_TRUE(image.AttachBufferListener(listener, false));
  MGLImageBufferInfo out{};
  const MGLRect area{2, 3, 4, 5};
  image.LockBuffer(&out, lockRead, &area);
  image.UnlockBuffer(lockRead);
  // A read lock changes no pixels, so closing it must not make the listener upload anything.
  EXPECT_TRUE(listener->updates.empty());
  EXPECT_EQ(listener->synchronized, 0);
  image.LockBuffer(&out, lockWrite, &area);
  image.UnlockBuffer(lockWrite);
  // Closing the write lock reports the locked area once and then flushes once. The listener gets
  // the rectangle given to LockBuffer, not the whole image.
  ASSERT_EQ(listener->updates.size(), 1u);
  EXPECT_EQ(listener->updates[0].x, 2);
  EXPECT_EQ(listener->updates[0].height, 5);
  EXPECT_EQ(listener->synchronized, 1);
  const int32_t code = 9;
  EXPECT_EQ(image.NotifyBufferEvent(&code), 0);
  EXPECT_EQ(listener->events, std::vector<int32_t>{9});
  // Preparing the device buffer of a kind reaches the RebuildBuffer of the attached listener of
  // that kind.
  EXPECT_EQ(image.PrepareDeviceBuffer(MGLImageBufferInterface::kindTexture), 0);
  EXPECT_EQ(listener->rebuilt, 1);
  // A view finds the listener of its root, with its own place there.
  MGLImageObject *view = image.NewReference(&area, 0, 0);
  MGLRect place{};
  // With false as the last argument the search goes on from the view to its root, and the
  // rectangle receives the view's place in the root. With true it stays with the object asked, and
  // the view has no listener of its own.
  EXPECT_EQ(view->FindDeviceBuffer(MGLImageBufferInterface::kindTexture, &place, false), listener);
  EXPECT_EQ(place.x, 2);
  EXPECT_EQ(place.y, 3);
  EXPECT_EQ(view->FindDeviceBuffer(MGLImageBufferInterface::kindTexture, &place, true), nullptr);
  // The call answers 0 although the view had nothing to detach. The search on the root that
  // follows proves that the shared listener is still attached there.
  EXPECT_EQ(view->DetachDeviceBuffer(MGLImageBufferInterface::kindTexture), 0);
  EXPECT_EQ(image.FindDeviceBuffer(MGLImageBufferInterface::kindTexture, &place, true), listener)
      << "a view never detaches its parent's listener";
  delete view;
}

// A change written through a view reaches the root's listeners in the root's coordinates; a
// change of the whole view arrives as the view's place in the root.
TEST(SmartImage, ChangesThroughAViewReachTheRootInItsCoordinates) {
  MGLSmartImage image;
  const MGLImageBufferInfo info = Info(formatARGB, 32, 16, 16);
  ASSERT_EQ(image.CreateBuffer(&info, 0, 1, 0), 0);
  auto *listener = new RecordingListener();
  ASSERT_TRUE(image.AttachBufferListener(listener, false));
  const MGLRect area{2, 3, 8, 6};
  MGLImageObject *view = image.NewReference(&area, 0, 0);
  ASSERT_NE(view, nullptr);
  MGLImageBufferInfo out{};
  // Given in the view's coordinates. The view begins at 2, 3 in the root, so this area has to
  // arrive as 2 + 1, 3 + 1, which is 3, 4, with its size of 2 by 2 unchanged.
  const MGLRect part{1, 1, 2, 2};
  ASSERT_NE(view->LockBuffer(&out, lockWrite, &part), nullptr);
  view->UnlockBuffer(lockWrite);
  // A null area stands for the whole view. This call reports a change but does not flush, which is
  // why two updates go with one synchronisation below.
  EXPECT_EQ(view->NotifyBufferUpdate(nullptr), 0);
  ASSERT_EQ(listener->updates.size(), 2u);
  const auto same = [](const MGLRect &a, const MGLRect &b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
  };
  EXPECT_TRUE(same(listener->updates[0], MGLRect{3, 4, 2, 2}));
  EXPECT_TRUE(same(listener->updates[1], MGLRect{2, 3, 8, 6}));
  EXPECT_EQ(listener->synchronized, 1) << "the write unlock flushes the chain";
  delete view;
}

TEST(SmartImage, DeviceOnlyMemory) {
  MGLSmartImage image;
  const MGLImageBufferInfo info = Info(formatARGB, 32, 8, 8);
  ASSERT_EQ(image.CreateBuffer(&info, bufferOnDeviceOnly, 1, 0), 0);
  // The image adds the two flags for no reading and no writing by itself when the buffer is on the
  // device only, so the answer holds more than was asked for.
  EXPECT_EQ(image.GetBufferFlags(), uint64_t{bufferOnDeviceOnly | bufferNoReadable | bufferNoWritable});
  MGLImageBufferInfo out{};
  EXPECT_EQ(image.LockBuffer(&out, lockRead, nullptr), nullptr);
  // Reading is refused since there are no host pixels to show, but a write lock still gives memory
  // to fill: 8 pixels * 4 bytes = 32 bytes a line, over 8 lines.
  auto *p = static_cast<uint8_t *>(image.LockBuffer(&out, lockWrite, nullptr));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(out.pitchLine, 32);
  std::memset(p, 0xFF, 8 * 32);
  image.UnlockBuffer(lockWrite);
  MGLRect rects[2];
  EXPECT_EQ(image.NewAnimationReference(rects, 2), nullptr);
}

TEST(SmartImage, BufferFlagsAndPalette) {
  // The flags read back are not always the ones passed in: a render target answers as a texture
  // that may have sides that are not powers of two.
  struct Row {
    uint64_t asked, answered;
  } rows[] = {
      {bufferForTexture, bufferForTexture},
      {bufferForTexture | bufferNonPowerOf2, bufferForTexture | bufferNonPowerOf2},
      {bufferForRenderTarget, bufferForTexture | bufferNonPowerOf2},
  };
  for (const Row &row : rows) {
    MGLSmartImage image;
    const MGLImageBufferInfo info = Info(formatARGB, 32, 8, 8);
    image.CreateBuffer(&info, row.asked, 1, 0);
    EXPECT_EQ(image.GetBufferFlags(), row.answered) << row.asked;
  }
  MGLSmartImage grey;
  const MGLImageBufferInfo info = Info(formatGray, 8, 4, 4);
  grey.CreateBuffer(&info, 0, 1, 0);
  // Larger than the palette and filled with 1. The call reports 256 entries, entry 255 is opaque
  // white, and entry 256 still holds 1, so nothing is written past the palette's own length.
  std::vector<uint32_t> palette(300, 1);
  EXPECT_EQ(grey.GetPaletteTable(palette.data(), 300), 256u);
  EXPECT_EQ(palette[255], 0xFFFFFFFFu);
  EXPECT_EQ(palette[256], 1u);
}

// A format change converts the pixels into a new block, a relabel keeps the block and its bytes,
// and a cast size keeps the top rows, or the bottom ones when asked.
TEST(SmartImage, FormatNormalisationConvertsRelabelsAndCuts) {
  // Zero for format and depth keeps the present ones. Turning ARGB into ABGR swaps red and blue,
  // so 0xFF112233 becomes 0xFF332211, while the relabel leaves the stored value as it was. A cast
  // size larger than the image cuts nothing and keeps the block.
  struct Row {
    const char *name;
    uint32_t format, depth, flags, width, height;
    bool sameBlock;
    uint32_t wantFormat, wantWidth, wantHeight, firstPixel;
  } rows[] = {
      {"same format", 0, 0, 0, 0, 0, true, formatARGB, 4, 4, 0xFF112233u},
      {"to ABGR", formatABGR, 32, 0, 0, 0, false, formatABGR, 4, 4, 0xFF332211u},
      {"relabel", formatABGR, 32, normalizeFormatRelabel, 0, 0, true, formatABGR, 4, 4, 0xFF112233u},
      {"cast top", 0, 0, normalizeFormatCastSize, 4, 2, false, formatARGB, 4, 2, 0xFF112233u},
      {"cast bottom", 0, 0, normalizeFormatCastSize | normalizeFormatCastSizeBottom, 3, 1, false, formatARGB, 3, 1,
       0xFF445566u},
      {"cast larger", 0, 0, normalizeFormatCastSize, 8, 8, true, formatARGB, 4, 4, 0xFF112233u},
  };
  for (const Row &row : rows) {
    MGLSmartImage image;
    const MGLImageBufferInfo info = Info(formatARGB, 32, 4, 4);
    ASSERT_EQ(image.CreateBuffer(&info, 0, 1, 0), 0);
    MGLImageBufferInfo out{};
    auto *pixels = static_cast<uint8_t *>(image.LockBuffer(&out, lockWrite, nullptr));
    ASSERT_NE(pixels, nullptr);
    for (uint32_t y = 0; y < 4; ++y) {
      for (uint32_t x = 0; x < 4; ++x) {
        // The last row has its own colour, so the first pixel after a cut tells which end was
        // kept: 0xFF112233 comes from the top and 0xFF445566 from row 3 at the bottom.
        const uint32_t value = y == 3 ? 0xFF445566u : 0xFF112233u;
        std::memcpy(pixels + y * out.pitchLine + x * 4, &value, 4);
      }
    }
    image.UnlockBuffer(lockWrite);
    // Used for comparing addresses only. After a conversion the image may have let this block go,
    // so it must not be read through this pointer.
    MGLImageMemory *before = image.GetImageMemory();
    EXPECT_EQ(image.NormalizeFormat(row.format, row.depth, row.flags, row.width, row.height), 0) << row.name;
    EXPECT_EQ(image.GetImageMemory() == before, row.sameBlock) << row.name;
    ASSERT_EQ(image.GetImageInfo(&out), 0) << row.name;
    EXPECT_EQ(out.format, row.wantFormat) << row.name;
    EXPECT_EQ(out.width, row.wantWidth) << row.name;
    EXPECT_EQ(out.height, row.wantHeight) << row.name;
    auto *read = static_cast<uint8_t *>(image.LockBuffer(&out, lockRead, nullptr));
    ASSERT_NE(read, nullptr) << row.name;
    uint32_t first = 0;
    std::memcpy(&first, read, 4);
    EXPECT_EQ(first, row.firstPixel) << row.name;
    image.UnlockBuffer(lockRead);
  }
}

// Dropping texture properties clears them on a view and on its root and lets every device buffer
// of both go; properties the memory does not have change nothing.
TEST(SmartImage, DenormalisingAViewDropsTheRootsPropertiesAndDeviceBuffers) {
  // Adds to the counter when destroyed, which makes it visible that the image deletes the
  // listeners it was given.
  struct CountedListener : RecordingListener {
    explicit CountedListener(int *deleted) : deleted_(deleted) {}
    ~CountedListener() override { ++*deleted_; }
    int *deleted_;
  };
  MGLSmartImage image;
  const MGLImageBufferInfo info = Info(formatARGB, 32, 16, 16);
  ASSERT_EQ(image.CreateBuffer(&info, bufferForTexture | bufferForMipmapTexture | bufferSampleTiling, 1, 0), 0);
  int deleted = 0;
  ASSERT_TRUE(image.AttachBufferListener(new CountedListener(&deleted), false));
  const MGLRect area{4, 4, 8, 8};
  MGLImageObject *view = image.NewReference(&area, 0, 0);
  ASSERT_NE(view, nullptr);
  // The view gets a listener of its own besides the one on the root, so a full drop has to bring
  // the count to 2; a count of 1 would mean that one of the two was missed.
  ASSERT_TRUE(view->AttachBufferListener(new CountedListener(&deleted), false));

  EXPECT_EQ(view->DenormalizeForTexture(bufferCubeMapTexture), 0);
  EXPECT_EQ(deleted, 0) << "a property the memory lacks changes nothing";
  EXPECT_EQ(view->DenormalizeForTexture(bufferForMipmapTexture), 0);
  EXPECT_EQ(deleted, 2) << "the view's and the root's device buffers";
  EXPECT_EQ(image.GetBufferFlags() & bufferForMipmapTexture, 0u);
  EXPECT_EQ(view->GetBufferFlags() & bufferForMipmapTexture, 0u);
  EXPECT_NE(image.GetBufferFlags() & bufferSampleTiling, 0u) << "only the property asked for goes";
  delete view;
}

TEST(SmartImage, ReferenceSourceIsTheRootsImageObject) {
  MGLImage atlas;
  const MGLImageBufferInfo info = Info(formatARGB, 32, 64, 64);
  atlas.CreateBuffer(&info, 0, 1, 0);
  const MGLRect part{8, 16, 10, 12};
  MGLImageObject *piece = atlas.NewReference(&part, 0, 0);
  MGLRect where{};
  // The source returned here is not deleted by the test: it is a wrapper kept by the piece, and a
  // second call gives the same pointer. It shares the memory of the atlas, so no pixels are
  // copied.
  MGLImageObject *source = piece->GetReferenceSource(&where, -1);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->GetImageMemory(), atlas.GetImageMemory());
  EXPECT_EQ(where.x, 8);
  EXPECT_EQ(where.width, 10);
  EXPECT_EQ(piece->GetReferenceSource(&where, -1), source) << "the holder keeps one wrapper";
  EXPECT_EQ(piece->GetReferenceRectOfAtlas(&where, -1), 0);
  EXPECT_EQ(where.y, 16);
  // The name belongs to the shared memory and not to the piece, so setting it here changes what
  // the atlas reports as well.
  piece->SetImageName(U"atlas piece");
  EXPECT_EQ(std::u32string(atlas.GetImageName()), U"atlas piece") << "shared with the parent";
  delete piece;
}

TEST(MultiImage, FrameFromMilliSec) {
  MGLMultiImage image;
  const MGLImageBufferInfo info = Info(formatARGB, 32, 2, 2);
  image.CreateBuffer(&info, 0, 10, 1000);
  // Ten frames over 1000 ms give each 100 ms: 99 * 10 / 1000 rounds down to 0 and 100 gives 1. At
  // 1000 the quotient would be 10, so it is held to the last frame, 9. A negative time shows the
  // last frame too.
  struct Row {
    int64_t ms, frame;
  } rows[] = {{0, 0}, {99, 0}, {100, 1}, {999, 9}, {1000, 9}, {5000, 9}, {-1, 9}};
  for (const Row &row : rows) EXPECT_EQ(image.FrameFromMilliSec(row.ms), row.frame) << row.ms;
  // With a table, time picks one of the five steps and the step names the frame, so a step lasts
  // 200 ms: 600 ms falls in step 600 * 5 / 1000 = 3, which is frame 1.
  const int32_t sequence[] = {0, 1, 2, 1, 0};
  image.SetSequenceTable(sequence, 5);
  for (const Row &row : {Row{0, 0}, Row{250, 1}, Row{400, 2}, Row{600, 1}, Row{999, 0}}) {
    EXPECT_EQ(image.FrameFromMilliSec(row.ms), row.frame) << row.ms;
  }
  // INT64_MAX * 5 does not fit in 64 bits. The exact quotient is just under 2.5, so step 2 is
  // right and the table turns it into frame 2; a wrapped product would land elsewhere.
  image.SetAnimationDuration(UINT64_MAX);  // products past 64 bits
  EXPECT_EQ(image.FrameFromMilliSec(INT64_MAX), 2);
  // A duration of zero must not be divided by, and gives the first step, frame 0 in the table.
  image.SetAnimationDuration(0);
  EXPECT_EQ(image.FrameFromMilliSec(12345), 0);
}

TEST(MultiImage, SelectionAndLayouts) {
  MGLMultiImage image;
  const MGLImageBufferInfo info = Info(formatARGB, 32, 8, 8);
  image.CreateBuffer(&info, 0, 3, 0);
  // Selecting a frame past the three that exist succeeds and is remembered: there is then no image
  // memory to show, yet the selected index reads back as 5. Callers need to check the memory and
  // not the result of SelectFrame.
  EXPECT_EQ(image.SelectFrame(5, 0), 0);
  EXPECT_EQ(image.GetImageMemory(), nullptr);
  EXPECT_EQ(image.GetSelectedFrame(nullptr), 5);

  MGLMultiImage cube;
  cube.CreateBuffer(&info, bufferCubeMapTexture, 1, 0);
  // A cube needs six faces, so one requested frame is raised to six. The eight asked for next are
  // more than that and stay eight.
  EXPECT_EQ(cube.GetFrameCount(), 6u);
  MGLMultiImage cube8;
  cube8.CreateBuffer(&info, bufferCubeMapTexture, 8, 0);
  ASSERT_EQ(cube8.GetFrameCount(), 8u);
  for (uint32_t i = 0; i < 6; ++i) {
    // The face number sits in three bits of the memory flags, from bit 12 up. The faces lie one
    // after another in one block, each 8 lines * 32 bytes = 256 bytes after the one before.
    EXPECT_EQ((cube8.GetFrameMemory(i)->memoryFlags >> 12) & 7, i);
    EXPECT_EQ(cube8.GetFrameMemory(i)->pixels, cube8.GetFrameMemory(0)->pixels + i * 8 * 32);
  }
  MGLMultiImage samples;
  samples.CreateBuffer(&info, bufferMultisample, 4, 0);
  // Samples are not frames: the four asked for become the layer count of a single frame.
  EXPECT_EQ(samples.GetFrameCount(), 1u);
  EXPECT_EQ(samples.GetFrameMemory(0)->layerCount, 4u);
}

// Frames made apart are merged into one block when a stacked texture is asked for: each
// keeps its pixels and gets its face or layer index; frames already stacked stay as they are.
TEST(MultiImage, TextureNormalisationMergesFramesIntoOneStack) {
  const MGLImageBufferInfo info = Info(formatRGB, 32, 4, 4);
  // Starting from two frames, the cube row has to end with six, since missing faces are added; the
  // other two rows keep their two.
  struct Row {
    const char *name;
    uint64_t flags;
    uint32_t frames;
    uint64_t layerFlag;
  } rows[] = {
      {"cube", bufferCubeMapTexture | bufferNonPowerOf2, 6, memoryCubeMap},
      {"3D", bufferTexture3D | bufferNonPowerOf2, 2, memoryTexture3D},
      {"layered", bufferLayeredTexture | bufferNonPowerOf2, 2, memoryLayered},
  };
  for (const Row &row : rows) {
    MGLMultiImage image;
    ASSERT_EQ(image.CreateBuffer(&info, 0, 2, 0), 0) << row.name;
    for (uint32_t i = 0; i < 2; ++i) {
      // Each frame gets its own first pixel, 0xFF000001 and 0xFF000002, so a swap or loss of
      // frames in the merge would show.
      const uint32_t v = 0xFF000000u | (i + 1);
      std::memcpy(image.GetFrameMemory(i)->pixels, &v, 4);
    }
    // The name is put on the first separate block and has to be found on the root of the stack,
    // although that is a newly made block.
    MGLImageMemory::SetName(image.GetFrameMemory(0), U"first");
    ASSERT_EQ(image.NormalizeToTexture(row.flags), 0) << row.name;
    ASSERT_EQ(image.GetFrameCount(), row.frames) << row.name;
    MGLImageMemory *root = MGLImageMemory::ChainRoot(image.GetFrameMemory(0));
    EXPECT_NE(root->memoryFlags & row.layerFlag, 0u) << row.name;
    ASSERT_NE(root->name, nullptr) << row.name;
    EXPECT_EQ(std::u32string(root->name), U"first") << row.name;
    for (uint32_t i = 0; i < row.frames; ++i) {
      MGLImageMemory *frame = image.GetFrameMemory(i);
      EXPECT_EQ(MGLImageMemory::ChainRoot(frame), root) << row.name << " frame " << i;
      // A cube face index takes three bits and must be masked. A layer index is read from its
      // shift upwards without a mask.
      const uint64_t index = row.layerFlag == memoryCubeMap ? (frame->memoryFlags >> memoryCubeFaceShift) & 7
                                                            : frame->memoryFlags >> memoryLayerIndexShift;
      EXPECT_EQ(index, i) << row.name << " frame " << i;
      uint32_t first;
      std::memcpy(&first, frame->pixels, 4);
      // Faces added to fill the cube begin with zeroed pixels; the first two keep what was written
      // to them.
      EXPECT_EQ(first, i < 2 ? 0xFF000000u | (i + 1) : 0u) << row.name << " frame " << i;
    }
    // The frames were given new memory by the merge, so the image must select its current frame
    // again; otherwise it would go on showing the old separate block.
    EXPECT_EQ(image.GetImageMemory(), image.GetFrameMemory(0)) << row.name << ": reselected";
    // Asked again: the frames are stacked already.
    MGLImageMemory *before = image.GetFrameMemory(1);
    ASSERT_EQ(image.NormalizeToTexture(row.flags), 0) << row.name;
    EXPECT_EQ(image.GetFrameMemory(1), before) << row.name;
  }
}

// Reading a frame into another layout converts it; a copy of the image shows the frames it
// shares at the frame the source shows; references into one block give their places in it.
TEST(MultiImage, FramesAreReadCopiedAndReferredToWhereTheyLie) {
  MGLMultiImage image;
  const MGLImageBufferInfo info = Info(formatRGB, 32, 4, 2);
  ASSERT_EQ(image.CreateBuffer(&info, 0, 2, 0), 0);
  for (uint32_t i = 0; i < 2; ++i) {
    // Frame 0 starts with 0xFF100203 and frame 1 with 0xFF200203, so the byte 0x20 in the result
    // below shows that frame 1 was read.
    const uint32_t v = 0xFF000000u | (0x10u * (i + 1)) << 16 | 0x0203u;
    std::memcpy(image.GetFrameMemory(i)->pixels, &v, 4);
  }
  // A 24-bit reader: converted, not copied byte for byte.
  MGLImageBufferInfo narrow = Info(formatRGB, 24, 4, 2);
  // Rows are packed without padding: 4 pixels * 3 bytes = 12 bytes a line, and two lines fill the
  // 24 bytes of the read buffer exactly.
  narrow.pitchPixel = 3;
  narrow.pitchLine = 12;
  uint8_t read[24] = {};
  ASSERT_EQ(image.ReadFrameBuffer(&narrow, read, 1, -1), 0);
  // The bytes of 0xFF200203 from the lowest up are 03, 02, 20; the top byte has no room in 24 bits
  // and is dropped.
  EXPECT_EQ(std::vector<uint8_t>(read, read + 3), (std::vector<uint8_t>{0x03, 0x02, 0x20}));
  EXPECT_EQ(image.ReadFrameBuffer(&narrow, read, 2, -1), 1);

  // The copy shares the blocks and shows the frame the source shows.
  ASSERT_EQ(image.SelectFrame(1, 0), 0);
  MGLImageObject *copy = image.NewReference(nullptr, -1, -1);
  ASSERT_NE(copy, nullptr);
  int32_t side = 5;
  EXPECT_EQ(copy->GetSelectedFrame(&side), 1);
  EXPECT_EQ(copy->GetImageMemory(), image.GetFrameMemory(1));
  delete copy;

  // Frames of different blocks give no animation reference; none asked gives an empty one.
  MGLRect rects[2];
  EXPECT_EQ(image.NewAnimationReference(rects, 2), nullptr);
  MGLImageObject *empty = image.NewAnimationReference(rects, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetImageMemory(), nullptr);
  delete empty;

  // A frame referring into another image: its place and view there, and that image as source.
  MGLMultiImage atlas;
  const MGLImageBufferInfo big = Info(formatRGB, 32, 16, 16);
  ASSERT_EQ(atlas.CreateBuffer(&big, 0, 1, 0), 0);
  const MGLRect part{4, 6, 3, 2};
  // Frame 0 becomes a view of the given part of the atlas. Frame 1 is still the selected one, so
  // the query below names frame 0 by its index.
  EXPECT_EQ(image.ReferImageMemory(0, &atlas, &part), 0);
  MGLRect where{};
  MGLImageObject *source = image.GetReferenceSource(&where, 0);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->GetImageMemory(), atlas.GetImageMemory());
  EXPECT_EQ(where.x, 4);
  EXPECT_EQ(where.y, 6);
  EXPECT_EQ(where.width, 3);
  EXPECT_EQ(where.height, 2);
  // A block never refers to itself.
  EXPECT_EQ(image.ReferImageMemory(1, &image, nullptr), 1);
}

TEST(MultiImage, PacksAnimationFramesIntoOneSheet) {
  MGLMultiImage image;
  const MGLImageBufferInfo info = Info(formatRGB, 32, 30, 30);
  image.CreateBuffer(&info, 0, 16, 0);
  for (uint32_t i = 0; i < 16; ++i) {
    MGLImageMemory *frame = image.GetFrameMemory(i);
    for (uint32_t y = 0; y < 30; ++y)
      for (uint32_t x = 0; x < 30; ++x) {
        // Puts the frame number, row and column into each pixel, so any pixel found in the sheet
        // can be traced to where it came from.
        const uint32_t v = 0xFF000000u | (i << 16) | (y << 8) | x;
        std::memcpy(frame->pixels + y * frame->info.pitchLine + 4 * x, &v, 4);
      }
  }
  // Before this call the frames lie in separate blocks, which NewAnimationReference refuses;
  // merging them into one sheet is what makes the reference below possible.
  EXPECT_EQ(image.NormalizeFormat(0, 0, normalizeFormatMergeAnimation, 0, 0), 0);
  std::vector<MGLRect> rects(16);
  MGLImageObject *sheet = image.NewAnimationReference(rects.data(), 16);
  ASSERT_NE(sheet, nullptr);
  MGLImageBufferInfo sheetInfo{};
  sheet->GetImageInfo(&sheetInfo);
  EXPECT_EQ(sheetInfo.width, 128u);
  EXPECT_EQ(sheetInfo.height, 128u);
  // Four frames of 30 pixels go in a row. Across, the step is 31, so neighbours have one pixel
  // between them, and the row ends at 94 + 30 + 1 = 125, within the width of 128. Down, the step
  // is 32, so each row has its own line above and below, and the last ends at 97 + 30 + 1 = 128.
  const int32_t xs[] = {1, 32, 63, 94}, ys[] = {1, 33, 65, 97};
  for (uint32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(rects[i].x, xs[i % 4]) << i;
    EXPECT_EQ(rects[i].y, ys[i / 4]) << i;
    uint32_t corner;
    std::memcpy(&corner, image.GetFrameMemory(i)->pixels, 4);
    EXPECT_EQ(corner, 0xFF000000u | (i << 16)) << "frame " << i << " kept its pixels";
  }
  // The ring left of frame 0 repeats its left column (no alpha).
  MGLImageMemory *root = sheet->GetImageMemory();
  uint32_t ring;
  std::memcpy(&ring, root->pixels + 5 * root->info.pitchLine, 4);
  EXPECT_EQ(ring, 0xFF000400u);
  delete sheet;
}

}  // namespace

namespace {

// Counts its own destruction, so the list's ownership can be seen.
struct ImageListCountedImage : MovenaGL::MGLSmartImage {
  explicit ImageListCountedImage(int *deaths) : deaths_(deaths) {}
  ~ImageListCountedImage() override { ++*deaths_; }
  int *deaths_;
};

}  // namespace

TEST(ImageList, SetAtGrowsReplacesAndOwns) {
  int deaths = 0;
  {
    MovenaGL::MGLImageList list;
    auto *first = new ImageListCountedImage(&deaths);
    list.SetAt(5, first);
    // Setting index 5 in an empty list makes it six long. The slots before it are null, and
    // reading one past the end gives null as well.
    EXPECT_EQ(list.GetCount(), 6u);
    EXPECT_EQ(list.GetAt(0), nullptr);
    EXPECT_EQ(list.GetAt(5), first);
    EXPECT_EQ(list.GetAt(6), nullptr);
    // The list deletes what it replaces, so it has to notice that the new pointer is the one it
    // already holds; otherwise it would keep a pointer to a deleted image.
    list.SetAt(5, first);  // the same image again stays alive
    EXPECT_EQ(deaths, 0);
    list.SetAt(5, new ImageListCountedImage(&deaths));
    EXPECT_EQ(deaths, 1);
    // Slots 0 to 4 are null and slots from 6 on are new, so only the image in slot 5 is replaced
    // and the count of deaths goes from 1 to 2.
    for (uint32_t i = 0; i < 40; ++i) list.SetAt(i, new ImageListCountedImage(&deaths));
    EXPECT_EQ(list.GetCount(), 40u);
    EXPECT_EQ(deaths, 2);
  }
  // Leaving the scope destroys the list and the 40 images it still holds. With the 2 replaced
  // earlier that makes 42, the number of images created, so each was deleted exactly once.
  EXPECT_EQ(deaths, 42);
}
