/*
 * Implements an image object over one memory block: it lends out the block's pixels, changes their
 * format or layout, makes views of parts of it and passes changes on to the listeners attached to
 * it. A write goes through LockBuffer, which takes a reference on the bytes it shows, and
 * UnlockBuffer, which drops it, tells the listeners the changed area and then has them
 * synchronize. Blocks form a chain through parent, and notifications climb it from the held block
 * to the root. A new block is taken over through HoldBlock, which first waits for a replaying
 * frame to finish drawing from the old one.
 */
#include "common/movenagl/image/mgl_smart_image.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/movenagl/image/mgl_image_replay_guard.h"
#include "common/movenagl/image/mgl_multi_image.h"
#include "common/movenagl/image/mgl_image_system_memory.h"
#include "common/movenagl/pixel/mgl_block_compress.h"
#include "common/movenagl/pixel/mgl_pixel_convert.h"
#include "common/movenagl/pixel/mgl_pixel_kernels.h"
#include "system/object/s_smart_object.h"
#include "system/platform/memory_hooks.h"
#include "system/platform/system_lock_word.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLSmartImage, "MovenaGL::MGLSmartImage", MGLImageObject)
BSL_IMPLEMENT_RUNTIME_CLASS(MGLImageObjectBufferInterface,
                            "MovenaGL::MGLImageObjectBufferInterface", MGLImageBufferInterface)

namespace {

using Lock = SSystem::SCriticalSection::ScopedLock;

// The next listener after current (the head when current is null), read under the lock.
MGLImageBufferInterface *NextListener(MGLImageMemory *block, MGLImageBufferInterface *current) {
  // The lock covers this one step, so the caller runs the listener's callback without holding it.
  // A listener must therefore stay in the list until its callback has returned, because its next
  // pointer is read afterwards.
  Lock hold(SSystem::ReferenceLock);
  return current == nullptr ? block->listeners : current->next;
}

// Answers the first match from the head of the list. AttachBufferListener inserts at the head, so
// of two listeners of one kind the later one is found.
MGLImageBufferInterface *FindOfKind(MGLImageMemory *block, uint32_t kind) {
  Lock hold(SSystem::ReferenceLock);
  for (MGLImageBufferInterface *l = block->listeners; l != nullptr; l = l->next) {
    if (l->kind == kind) return l;
  }
  return nullptr;
}

}  // namespace

MGLSmartImage::~MGLSmartImage() {
  // Comes first, while the block and its listeners are still there.
  NotifyDestruction();
  // A frame replaying from the block may still reach this object through its materials.
  mglWaitUntilImageMemoryUndrawn(block_);
  if (block_ != nullptr) {
    DeleteBoundListeners(block_);
    if (ownsBlock_) MGLImageMemory::Release(block_);
  }
  // Locks still open at this point give back their pixel references here, since no UnlockBuffer
  // can follow.
  for (int32_t i = 0; i < lockCount_ && lockPixelReferences_ != nullptr; ++i) {
    MGLImageMemory::ReleasePixelReference(lockPixelReferences_[i]);
  }
  SSystem::FreeMemory(lockPixelReferences_);
}

// Takes over one reference from the caller and adds none, so a caller without a reference to give
// must call AddReference first, as NewAnimationReference does. Null leaves the object empty. The
// wait must precede the release, because a replaying frame may still read the old block.
void MGLSmartImage::HoldBlock(MGLImageMemory *block) {
  mglWaitUntilImageMemoryUndrawn(block_);
  if (ownsBlock_ && block_ != nullptr) MGLImageMemory::Release(block_);
  block_ = block;
  ownsBlock_ = block != nullptr;
}

// Does not synchronize the copy or create one; null means that there is no block, or neither host
// pixels nor a memory copy with data.
uint8_t *MGLSmartImage::ShownPixels() {
  if (block_ == nullptr) return nullptr;
  if (block_->pixels != nullptr) return block_->pixels;
  Lock hold(SSystem::ReferenceLock);
  for (MGLImageBufferInterface *l = block_->listeners; l != nullptr; l = l->next) {
    if (l->kind == MGLImageBufferInterface::kindSystemMemory) return BSLCast<MGLImageSystemMemory>(l)->data;
  }
  return nullptr;
}

// Pixels laid out again are made while the old ones still live, so a move never finds the
// same address.
void MGLSmartImage::NotifyIfPixelsMoved(const uint8_t *before) {
  // A null before means that no pixels were shown, so no view of them needs to be cut.
  if (before != nullptr && ShownPixels() != before) NotifyPixelsGo();
}

void MGLSmartImage::NotifyIfCopyShown() {
  if (block_ != nullptr && block_->pixels == nullptr) NotifyPixelsGo();
}

void MGLSmartImage::DeleteBoundListeners(MGLImageMemory *block) {
  if (block == nullptr || block->listeners == nullptr) return;
  // Removes just the listeners that report being bound to this object; the others stay, since the
  // block may outlive this object.
  block->DeleteListenersIf(
      [](MGLImageBufferInterface *listener, void *self) {
        return listener->IsBoundTo(static_cast<MGLImageObject *>(self));
      },
      static_cast<MGLImageObject *>(this));
}

int32_t MGLSmartImage::SelectFrame(int64_t, int32_t side) {
  if (block_ == nullptr) return 1;
  // The frame number is ignored, as there is one block. The view is made over the block held now
  // and before HoldBlock lets go of that block; on failure the old selection stays.
  MGLImageMemory *view = MGLImageMemory::NewReference(block_, nullptr, 0, side);
  if (view == nullptr) return 1;
  HoldBlock(view);
  return 0;
}

int64_t MGLSmartImage::GetSelectedFrame(int32_t *side) {
  if (side != nullptr) *side = 0;
  return 0;
}

int32_t MGLSmartImage::GetImageInfo(MGLImageBufferInfo *info) {
  if (block_ == nullptr || info == nullptr) return 1;
  *info = block_->info;
  return 0;
}

uint32_t MGLSmartImage::GetPaletteTable(uint32_t *palette, uint32_t count) {
  if (block_ == nullptr || palette == nullptr) return 0;
  // A palette has at most 256 entries, so a larger count is cut and the return value tells how
  // many were written.
  const uint32_t n = std::min<uint32_t>(count, 256);
  if (block_->palette != nullptr) {
    std::memcpy(palette, block_->palette, n * sizeof(uint32_t));
    return n;
  }
  if ((block_->info.format & formatTypeMask) == formatGray) {
    // A gray image without a palette gets a ramp with the index repeated in all four bytes: entry
    // 0x80 becomes 0x80808080 and entry 255 becomes 0xFFFFFFFF.
    for (uint32_t i = 0; i < n; ++i) palette[i] = i * 0x01010101u;
    return n;
  }
  return 0;
}

uint32_t MGLSmartImage::SetPaletteTable(const uint32_t *palette, uint32_t count) {
  // Overwrites an existing palette but never adds one: a block without a palette answers 0.
  if (block_ == nullptr || block_->palette == nullptr || palette == nullptr) return 0;
  mglWaitUntilImageMemoryUndrawn(block_);
  const uint32_t n = std::min<uint32_t>(count, 256);
  std::memcpy(block_->palette, palette, n * sizeof(uint32_t));
  return n;
}

void MGLSmartImage::SetImageOrigin(int32_t x, int32_t y) {
  if (block_ == nullptr) return;
  mglWaitUntilImageMemoryUndrawn(block_);
  block_->info.ptOriginX = x;
  block_->info.ptOriginY = y;
}

// Answers the address of the first pixel of rect after clipping it to the image, and fills info
// with the clipped size and the pitches to step by. For a 100 x 50 image and a rect at (-10, 5) of
// 30 x 10, left is 0, right 19, top 5 and bottom 14, so info says 20 x 10. A rect wholly outside
// the image answers null. Each successful call needs one UnlockBuffer.
void *MGLSmartImage::LockBuffer(MGLImageBufferInfo *info, uint32_t lockFlags, const MGLRect *rect) {
  if (block_ == nullptr || info == nullptr) return nullptr;
  // Pixels written while a frame replays from them could reach its textures half written.
  if ((lockFlags & lockWrite) != 0) mglWaitUntilImageMemoryUndrawn(block_);
  const int64_t w = block_->info.width, h = block_->info.height;
  int64_t left = 0, top = 0, right = w - 1, bottom = h - 1;
  MGLRect lockRect{0, 0, static_cast<int32_t>(std::min<int64_t>(w, INT32_MAX)),
                   static_cast<int32_t>(std::min<int64_t>(h, INT32_MAX))};
  if (rect != nullptr) {
    if (rect->y > h - 1 || rect->x > w - 1) return nullptr;
    // Worked out in 64 bits, because x plus width may exceed the 32-bit range. Right and bottom
    // are inclusive, hence the minus one here and the plus one when info is filled.
    right = int64_t{rect->x} + rect->width - 1;
    bottom = int64_t{rect->y} + rect->height - 1;
    if (right < 0 || bottom < 0) return nullptr;
    left = std::max<int64_t>(rect->x, 0);
    top = std::max<int64_t>(rect->y, 0);
    right = std::min(right, w - 1);
    bottom = std::min(bottom, h - 1);
    if (right < left || bottom < top) return nullptr;
    // Keeps the rect as the caller gave it, not the clipped one; this is the area the listeners
    // are told about later.
    lockRect = *rect;
  }
  uint8_t *pixels = block_->pixels;
  int32_t pitchPixel = block_->info.pitchPixel;
  int32_t pitchLine = block_->info.pitchLine;
  // A block without host pixels is locked through its memory copy.
  const bool throughCopy = pixels == nullptr;
  if (pixels == nullptr) {
    auto *copy = static_cast<MGLImageSystemMemory *>(nullptr);
    {
      Lock hold(SSystem::ReferenceLock);
      for (MGLImageBufferInterface *l = block_->listeners; l != nullptr; l = l->next) {
        if (l->kind == MGLImageBufferInterface::kindSystemMemory) {
          copy = BSLCast<MGLImageSystemMemory>(l);
          break;
        }
      }
    }
    if (copy != nullptr) {
      // The copy is synchronized before its data pointer and pitches are read. Those pitches are
      // used from here on, as they may differ from the block's own.
      copy->SynchronizeBuffer(block_);
      if (copy->data != nullptr) {
        pixels = copy->data;
        pitchPixel = copy->info.pitchPixel;
        pitchLine = copy->info.pitchLine;
      }
    }
  }
  // Format, depth and size are written before the pixels are certain, so info may be partly filled
  // even when the lock then fails.
  info->format = block_->info.format;
  info->depth = block_->info.depth;
  info->width = static_cast<uint32_t>(right - left + 1);
  info->height = static_cast<uint32_t>(bottom - top + 1);
  if (pixels == nullptr) {
    // With neither host pixels nor a copy, a read lock has nothing to show and fails, while a
    // write lock has a memory copy prepared to write into.
    if ((lockFlags & lockWrite) == 0) return nullptr;
    MGLImageBufferInfo copyInfo{};
    pixels = MGLImageMemory::PrepareSystemMemory(block_, &copyInfo);
    if (pixels == nullptr) return nullptr;
    pitchPixel = copyInfo.pitchPixel;
    pitchLine = copyInfo.pitchLine;
  }
  // Every open lock holds its own reference on the memory it locked, pixels or copy: the
  // bytes it shows stay while the block's pixels are replaced or its copy dropped.
  void *reference = pixels;
  // The bytes of a copy are counted directly, while the block's own pixels are counted through the
  // block. UnlockBuffer and the destructor release both kinds with the same call.
  if (throughCopy) {
    mglAddCountedBufferReference(pixels);
  } else {
    reference = MGLImageMemory::AddPixelReference(block_);
  }
  {
    Lock hold(SSystem::ReferenceLock);
    if (static_cast<uint32_t>(lockCount_) >= lockPixelCapacity_) {
      // The table grows to 8 slots, then 16, then 32. When growing fails the old table stays
      // valid, and the reference just taken is dropped because no slot would remember it.
      const uint32_t grown = std::max<uint32_t>(8, lockPixelCapacity_ * 2);
      void *moved = SSystem::ReallocateMemory(lockPixelReferences_, grown * sizeof(void *));
      if (moved == nullptr) {
        MGLImageMemory::ReleasePixelReference(reference);
        return nullptr;
      }
      lockPixelReferences_ = static_cast<void **>(moved);
      lockPixelCapacity_ = grown;
    }
    // The slot is filled before the count goes up, so the count never covers an empty slot;
    // RetainLockedPixels reads slot lockCount_ - 1 under the same lock.
    lockPixelReferences_[lockCount_] = reference;
    SSystem::SystemLockWordHold counter;
    ++lockCount_;
  }
  lockRect_ = lockRect;
  info->ptOriginX = block_->info.ptOriginX;
  info->ptOriginY = block_->info.ptOriginY;
  info->pitchPixel = pitchPixel;
  info->pitchLine = pitchLine;
  // With pitchLine 400 and pitchPixel 4, a lock starting at left 10 and top 5 begins 5 * 400 + 10
  // * 4 = 2040 bytes into the pixels.
  return pixels + top * pitchLine + left * pitchPixel;
}

// Closes the most recent lock: references are taken off the end of the table. Pass lockWrite here
// as well after writing, because without it the method returns before any listener hears of the
// change.
int32_t MGLSmartImage::UnlockBuffer(uint32_t lockFlags) {
  if (block_ == nullptr || lockCount_ <= 0) return 1;
  void *reference;
  {
    Lock hold(SSystem::ReferenceLock);
    {
      SSystem::SystemLockWordHold counter;
      --lockCount_;
    }
    reference = lockPixelReferences_[lockCount_];
    lockPixelReferences_[lockCount_] = nullptr;
  }
  // Released after the lock scope ends, from the local pointer, since the slot is already cleared.
  MGLImageMemory::ReleasePixelReference(reference);
  if ((lockFlags & lockWrite) == 0) return 0;
  // The update comes first, so listeners know the changed area before FlushImageObject asks them
  // to synchronize. The answer is that of the flush.
  NotifyBufferUpdate(&lockRect_);
  return FlushImageObject();
}

// Gives the caller a counted reference of its own on the bytes of the latest open lock. It is
// separate from the lock's reference, so the bytes outlast UnlockBuffer until the caller releases
// them.
void *MGLSmartImage::RetainLockedPixels() {
  Lock hold(SSystem::ReferenceLock);
  if (lockCount_ <= 0) return nullptr;
  void *reference = lockPixelReferences_[lockCount_ - 1];
  mglAddCountedBufferReference(reference);
  return reference;
}

// Reports the locked area as changed while the lock stays open. Unlike UnlockBuffer it does not go
// on to FlushImageObject.
int32_t MGLSmartImage::FlushBuffer(uint32_t lockFlags) {
  if (block_ == nullptr) return 1;
  return (lockFlags & lockWrite) != 0 ? NotifyBufferUpdate(&lockRect_) : 0;
}

int32_t MGLSmartImage::ReadFrameBuffer(const MGLImageBufferInfo *info, void *pixels, int64_t,
                                       int32_t side) {
  if (block_ == nullptr) return 1;
  if (info == nullptr || pixels == nullptr) return 3;
  // Wraps the caller's memory as a block, so that the copy writes straight into it.
  MGLImageMemory target = mglMakeImageBuffer(*info, pixels);
  // The side matters only for a side-by-side image, where a temporary view picks out one eye;
  // other images are copied whole.
  if ((block_->info.format & formatFlagSideBySide) == 0) {
    return mglCopyImageBuffer(&target, block_, 0, 0, nullptr);
  }
  MGLImageMemory *eye = MGLImageMemory::NewReference(block_, nullptr, 0, side);
  if (eye == nullptr) return 1;
  const int32_t result = mglCopyImageBuffer(&target, eye, 0, 0, nullptr);
  MGLImageMemory::Release(eye);
  return result;
}

MGLImageObject *MGLSmartImage::NewReference(const MGLRect *rect, int64_t, int32_t side) {
  if (block_ == nullptr) return nullptr;
  MGLImageMemory *view = MGLImageMemory::NewReference(block_, rect, 0, side);
  if (view == nullptr) return nullptr;
  // The new object owns the one reference that came with the view.
  return new MGLSmartImage(view, true);
}

int32_t MGLSmartImage::NormalizeToTexture(uint64_t flags) {
  if (block_ == nullptr) return 1;
  // The two usage flags are masked out below, so the base bits chosen here decide the texture
  // layout and the caller's other flags are added to them.
  const uint64_t base = (flags & bufferNonPowerOf2) != 0 ? 0x5 : 0x3;
  // Taken before Normalize, which may lay the pixels out anew inside the same block; comparing
  // addresses afterwards is how a move is noticed.
  const uint8_t *before = ShownPixels();
  const int32_t result = MGLImageMemory::Normalize(
      block_, mglMemoryFlagsFromBufferFlags(flags & ~uint64_t{bufferForTexture | bufferForRenderTarget}) | base);
  NotifyIfPixelsMoved(before);
  return result;
}

int32_t MGLSmartImage::NormalizeToMipmapTexture(uint64_t flags) {
  if (block_ == nullptr) return 1;
  const uint64_t base = (flags & bufferNonPowerOf2) != 0 ? 0x105 : 0x103;
  const uint8_t *before = ShownPixels();
  const int32_t result = MGLImageMemory::Normalize(
      block_, mglMemoryFlagsFromBufferFlags(flags & ~uint64_t{bufferForTexture | bufferForRenderTarget}) | base);
  NotifyIfPixelsMoved(before);
  return result;
}

int32_t MGLSmartImage::NormalizeToRenderTarget(uint64_t) {
  if (block_ == nullptr) return 1;
  const uint8_t *before = ShownPixels();
  const int32_t result = MGLImageMemory::Normalize(block_, 0x3);
  NotifyIfPixelsMoved(before);
  return result;
}

int32_t MGLSmartImage::DenormalizeForTexture(uint64_t flags) {
  if (block_ == nullptr) return 1;
  // Flags the buffer does not have now are masked out. If nothing is left, the call succeeds
  // without touching listeners or pixels.
  const uint64_t memory = mglDenormalizeMemoryFlags(flags & GetBufferFlags());
  if (memory == 0) return 0;
  // Must come before the listeners are deleted, since the memory copy being shown may be one of
  // them.
  NotifyIfCopyShown();
  mglWaitUntilImageMemoryUndrawn(block_);
  // Clears the flags on the held block and on the root of its chain. The second entry is null for
  // a block without a parent, so the same block is not handled twice.
  for (MGLImageMemory *b : {block_, block_->parent != nullptr ? MGLImageMemory::ChainRoot(block_) : nullptr}) {
    if (b == nullptr) continue;
    b->memoryFlags &= ~memory;
    b->DeleteAllListeners();
  }
  return 0;
}

int32_t MGLSmartImage::CreateBuffer(const MGLImageBufferInfo *info, uint64_t flags, uint32_t,
                                    uint64_t) {
  // The old buffer goes first, even if the checks below then refuse the new one, so a failed call
  // leaves the image empty.
  ReleaseBuffer();
  if (info == nullptr) return 3;
  const uint64_t memory = mglMemoryFlagsFromBufferFlags(flags);
  // A block on the device only (a reference given a buffer of its own) meets the sizes a
  // multi-frame image's does: the host holds no pixels to refuse.
  if ((memory & memoryNoPixels) != 0 && !MGLMultiImage::DeviceBufferFits(*info, flags, 1)) return 3;
  MGLImageMemory *block = MGLImageMemory::Create(*info, memory);
  if (block == nullptr) return 3;  // a size the block cannot describe
  // Pixels the image memory budget refused: the image is not made.
  if ((memory & memoryNoPixels) == 0 && MGLImageMemory::ChainRoot(block)->pixels == nullptr) {
    MGLImageMemory::Release(block);
    return 3;
  }
  HoldBlock(block);
  return 0;
}

void MGLSmartImage::ReleaseBuffer() {
  // Sent while the block is still held, so that views of its pixels are cut before the memory can
  // go.
  if (block_ != nullptr) NotifyPixelsGo();
  HoldBlock(nullptr);
}

uint64_t MGLSmartImage::GetBufferFlags() {
  if (block_ == nullptr) return 0;
  return mglBufferFlagsFromMemoryFlags(block_->memoryFlags, block_->pixels != nullptr);
}

// Goes one of four ways: compress into a new block, keep the block, relabel it in place, or
// convert into a new block. A size limit may then put a view over the result. A format or depth of
// 0 keeps the block's own. When the result is not the block passed in, the caller owns one
// reference to it.
MGLImageMemory *MGLSmartImage::NormalizeBlockFormat(MGLImageMemory *block, uint32_t format,
                                                    uint32_t depth, uint32_t flags,
                                                    uint32_t width, uint32_t height) {
  if (block == nullptr) return nullptr;
  if (format == 0) format = block->info.format;
  if (depth == 0) depth = block->info.depth;
  const MGLImageBufferInfo &bi = block->info;
  MGLImageMemory *result = block;
  // Compression works on tiles of 4 x 4 pixels, so both sides must divide by four. A 64 x 30 image
  // fails this test, as 30 leaves 2, and goes on to the branches below.
  if ((format & kFormatBlockCompressed) != 0 && (bi.format & kFormatBlockCompressed) == 0 &&
      bi.width % 4 == 0 && bi.height % 4 == 0) {
    MGLImageMemory *source = block;
    MGLImageMemory *temporary = nullptr;
    // The compressor is fed 32-bit pixels; another depth is first widened into a temporary block,
    // which is released after packing.
    if (bi.depth != 32) {
      MGLImageBufferInfo wide = bi;
      wide.depth = 32;
      wide.pitchPixel = 4;
      wide.pitchLine = 0;
      temporary = MGLImageMemory::Create(wide, block->memoryFlags & ~uint64_t{0x7});
      if (temporary == nullptr) return nullptr;
      mglConvertImageBuffer(temporary, block, 0, 0, nullptr);
      source = temporary;
    }
    MGLImageBufferInfo packed{};
    packed.format = format;
    packed.depth = 4;
    packed.width = bi.width;
    packed.height = bi.height;
    packed.ptOriginX = bi.ptOriginX;
    packed.ptOriginY = bi.ptOriginY;
    packed.pitchPixel = 1;
    // At 4 bits per pixel a line takes half a byte per pixel: 64 pixels make 32 bytes, and four
    // lines make 128 bytes, which is one row of 16 tiles at 8 bytes each.
    packed.pitchLine = static_cast<int32_t>(bi.width / 2);
    result = MGLImageMemory::Create(packed, block->memoryFlags & ~uint64_t{0xF});
    if (result != nullptr) {
      // Set again after Create, so that the compressor surely finds the packed pitch.
      result->info.pitchLine = static_cast<int32_t>(bi.width / 2);
      if (block->name != nullptr) MGLImageMemory::SetName(result, block->name);
      mglCompressImageBuffer(result, source, (flags & 0x10000) != 0 ? 0 : 1);
    }
    MGLImageMemory::Release(temporary);
    if (result == nullptr) return nullptr;
  } else if (format == bi.format && depth == bi.depth) {
    result = block;
  } else if ((flags & normalizeFormatRelabel) != 0 && depth == bi.depth) {
    // Changes the label alone and leaves the pixel bytes as they are, which is why the depth must
    // match. It alters the caller's block directly, so NormalizeFormat waits for replaying frames
    // beforehand.
    block->info.format = format;
    result = block;
  } else {
    MGLImageBufferInfo info = bi;
    info.format = format;
    info.depth = depth;
    result = MGLImageMemory::Create(info, block->memoryFlags);
    if (result == nullptr) return nullptr;
    if (block->name != nullptr) MGLImageMemory::SetName(result, block->name);
    mglConvertImageBuffer(result, block, 0, 0, nullptr);
  }
  if ((flags & normalizeFormatCastSize) != 0 &&
      !(width >= result->info.width && height >= result->info.height)) {
    const uint32_t w = std::min(result->info.width, width);
    const uint32_t h = std::min(result->info.height, height);
    const int32_t y = (flags & normalizeFormatCastSizeBottom) != 0
                          ? static_cast<int32_t>(result->info.height - h)
                          : 0;
    const MGLRect part{0, y, static_cast<int32_t>(w), static_cast<int32_t>(h)};
    MGLImageMemory *view = MGLImageMemory::NewReference(result, &part, 0, stereoRight);
    // A block made above gives up its creating reference once the view stands over it. The
    // caller's own block is left alone, since that reference is not ours to drop.
    if (result != block) MGLImageMemory::Release(result);
    result = view;
  }
  return result;
}

int32_t MGLSmartImage::NormalizeFormat(uint32_t format, uint32_t depth, uint32_t flags,
                                       uint32_t width, uint32_t height) {
  mglWaitUntilImageMemoryUndrawn(block_);
  MGLImageMemory *result = NormalizeBlockFormat(block_, format, depth, flags, width, height);
  // The same block comes back when nothing changed or it was relabelled, and it must not go to
  // HoldBlock without a new reference. A null result keeps the present block.
  if (result != nullptr && result != block_) {
    NotifyPixelsGo();
    HoldBlock(result);
  }
  return 0;
}

MGLImageObject *MGLSmartImage::NewAnimationReference(MGLRect *rects, uint32_t count) {
  if (count != 1 || block_ == nullptr || rects == nullptr) return nullptr;
  // Tells the caller where this block lies in its root, then answers an object over the whole
  // root, so the rect serves as a place in the atlas.
  MGLImageMemory::OffsetInRoot(block_, &rects[0].x, &rects[0].y);
  rects[0].width = static_cast<int32_t>(block_->info.width);
  rects[0].height = static_cast<int32_t>(block_->info.height);
  MGLImageMemory *root = MGLImageMemory::ChainRoot(block_);
  // The new object is owning and will release the root once, so it needs this reference.
  MGLImageMemory::AddReference(root);
  return new MGLSmartImage(root, true);
}

int32_t MGLSmartImage::GetReferenceRectOfAtlas(MGLRect *rect, int64_t) {
  if (rect == nullptr) return 3;
  if (block_ == nullptr) {
    *rect = MGLRect{};
    return 1;
  }
  MGLImageMemory::OffsetInRoot(block_, &rect->x, &rect->y);
  rect->width = static_cast<int32_t>(block_->info.width);
  rect->height = static_cast<int32_t>(block_->info.height);
  return 0;
}

MGLImageObject *MGLSmartImage::ImageObjectOfBlock(MGLImageMemory *root) {
  if (root == nullptr) return nullptr;
  // Held from the search to the attach, so two threads cannot each make a wrapper for one root.
  // The pointer answered is kept by the holder and carries no reference for the caller.
  Lock hold(SSystem::ReferenceLock);
  MGLImageObjectBufferInterface *holder = nullptr;
  for (MGLImageBufferInterface *l = root->listeners; l != nullptr; l = l->next) {
    if (l->kind == MGLImageBufferInterface::kindImageObjectHolder) {
      holder = BSLCast<MGLImageObjectBufferInterface>(l);
      break;
    }
  }
  if (holder != nullptr) {
    if (MGLImageObject *image = holder->image.Get()) return image;
  } else {
    holder = new MGLImageObjectBufferInterface();
    holder->next = root->listeners;
    root->listeners = holder;
  }
  // The wrapper does not own the root: the root's listener list already keeps the wrapper, and an
  // owning one would make the two hold each other forever.
  auto *wrapper = new MGLSmartImage(root, false);
  holder->image.Attach(new SSystem::SSmartObject(wrapper));
  return wrapper;
}

MGLImageObject *MGLSmartImage::GetReferenceSource(MGLRect *rect, int64_t) {
  if (rect == nullptr) return nullptr;
  if (block_ == nullptr) {
    *rect = MGLRect{};
    return nullptr;
  }
  // A block without a parent is its own source, so the object answers itself with the whole area.
  if (block_->parent == nullptr) {
    *rect = MGLRect{0, 0, static_cast<int32_t>(block_->info.width),
                    static_cast<int32_t>(block_->info.height)};
    return this;
  }
  MGLImageMemory::OffsetInRoot(block_, &rect->x, &rect->y);
  // Climbs to the view that lies directly on the root; its size is the one reported.
  const MGLImageMemory *last = block_;
  while (last->parent->parent != nullptr) last = last->parent;
  rect->width = last->viewWidth;
  rect->height = last->viewHeight;
  return ImageObjectOfBlock(MGLImageMemory::ChainRoot(block_));
}

int32_t MGLSmartImage::ReferImageMemory(int64_t frame, MGLImageObject *other, const MGLRect *rect) {
  // There is one frame, so any index but 0 is refused as a bad argument.
  if (frame != 0 || other == nullptr) return 3;
  if (block_ == nullptr) return 1;
  MGLImageMemory *target = other->GetImageMemory();
  if (target == nullptr || target == block_) return 1;
  const uint8_t *before = ShownPixels();
  // The block is redirected in place and block_ keeps its value, so only a change of the shown
  // pixels reveals the move.
  const int32_t result = MGLImageMemory::ReferTo(block_, target, rect);
  NotifyIfPixelsMoved(before);
  return result;
}

MGLImageBufferInterface *MGLSmartImage::FindDeviceBuffer(uint32_t kind, MGLRect *rect,
                                                         bool thisBlockOnly) {
  if (block_ == nullptr) return nullptr;
  MGLImageBufferInterface *found = FindOfKind(block_, kind);
  MGLRect place{0, 0, static_cast<int32_t>(block_->info.width), static_cast<int32_t>(block_->info.height)};
  if (found == nullptr && !thisBlockOnly) {
    int64_t x = 0, y = 0;
    // Each view's offset is added before its parent is searched, so x and y fit the block where
    // the buffer is found. A view at (10, 20) inside a view at (5, 5) of the root gives (15, 25)
    // for a buffer on the root; a buffer on the held block gives (0, 0).
    for (MGLImageMemory *b = block_; b->parent != nullptr && found == nullptr; b = b->parent) {
      x += b->viewX;
      y += b->viewY;
      found = FindOfKind(b->parent, kind);
    }
    place = MGLRect{static_cast<int32_t>(x), static_cast<int32_t>(y), block_->viewWidth, block_->viewHeight};
  }
  if (found == nullptr) return nullptr;
  if (rect != nullptr) *rect = place;
  // Brought up to date before it is handed out. It is told the block asked for, even when it hangs
  // on a parent.
  found->SynchronizeBuffer(block_);
  return found;
}

// The listener must not be in a list already, because its next pointer is overwritten. Once
// attached it may be deleted along with the block's other listeners; on false it stays with the
// caller.
bool MGLSmartImage::AttachBufferListener(MGLImageBufferInterface *listener, bool onRoot) {
  if (block_ == nullptr || listener == nullptr) return false;
  Lock hold(SSystem::ReferenceLock);
  MGLImageMemory *target = onRoot ? MGLImageMemory::ChainRoot(block_) : block_;
  listener->next = target->listeners;
  target->listeners = listener;
  return true;
}

bool MGLSmartImage::DetachBufferListener(MGLImageBufferInterface *listener) {
  if (block_ == nullptr || listener == nullptr) return false;
  mglWaitUntilImageMemoryUndrawn(block_);
  Lock hold(SSystem::ReferenceLock);
  // Searches the held block and its parents, so it finds a listener attached with or without
  // onRoot. The listener is unlinked but not deleted, and belongs to the caller again.
  for (MGLImageMemory *b = block_; b != nullptr; b = b->parent) {
    for (MGLImageBufferInterface **link = &b->listeners; *link != nullptr; link = &(*link)->next) {
      if (*link == listener) {
        *link = listener->next;
        listener->next = nullptr;
        return true;
      }
    }
  }
  return false;
}

// Tells the listeners of the held block and of its parents which area changed, in each block's own
// coordinates. A failing listener does not stop the rest; the last nonzero result is answered.
int32_t MGLSmartImage::NotifyBufferUpdate(const MGLRect *rect) {
  if (block_ == nullptr) return 1;
  int32_t result = 0;
  MGLRect area{};
  const MGLRect *current = rect;
  if (rect != nullptr) area = *rect;
  for (MGLImageMemory *b = block_; b != nullptr; b = b->parent) {
    for (MGLImageBufferInterface *l = NextListener(b, nullptr); l != nullptr; l = NextListener(b, l)) {
      const int32_t r = l->OnBufferUpdate(b, current);
      if (r != 0) result = r;
    }
    if (b->parent == nullptr) break;
    // A change at (2, 3) in a view placed at (10, 20) reaches the parent as (12, 23) with its size
    // unchanged. A null rect means the whole block, which for the parent is the area the view
    // covers.
    if (current != nullptr) {
      area.x += b->viewX;
      area.y += b->viewY;
    } else {
      area = MGLRect{b->viewX, b->viewY, static_cast<int32_t>(b->info.width), static_cast<int32_t>(b->info.height)};
    }
    current = &area;
  }
  return result;
}

int32_t MGLSmartImage::FlushImageObject() {
  if (block_ == nullptr) return 0;
  int32_t result = 0;
  for (MGLImageMemory *b = block_; b != nullptr; b = b->parent) {
    for (MGLImageBufferInterface *l = NextListener(b, nullptr); l != nullptr; l = NextListener(b, l)) {
      const int32_t r = l->SynchronizeBuffer(b);
      if (r != 0) result = r;
    }
  }
  return result;
}

int32_t MGLSmartImage::NotifyBufferEvent(const int32_t *event) {
  if (block_ == nullptr) return 1;
  int32_t result = 0;
  for (MGLImageMemory *b = block_; b != nullptr; b = b->parent) {
    for (MGLImageBufferInterface *l = NextListener(b, nullptr); l != nullptr; l = NextListener(b, l)) {
      // Every listener gets a fresh copy of the code, so one that alters it affects neither the
      // next listener nor the caller.
      int32_t code = event != nullptr ? *event : 0;
      const int32_t r = l->OnBufferEvent(b, &code);
      if (r != 0) result = r;
    }
  }
  return result;
}

int32_t MGLSmartImage::PrepareDeviceBuffer(uint32_t kind) {
  if (block_ == nullptr) return 1;
  MGLImageBufferInterface *found = nullptr;
  // Takes the nearest buffer of the kind up the chain. None is created here: without one the call
  // answers 1.
  for (MGLImageMemory *b = block_; b != nullptr && found == nullptr; b = b->parent) {
    found = FindOfKind(b, kind);
  }
  if (found == nullptr) return 1;
  // Marks the whole image as changed before the rebuild.
  NotifyBufferUpdate(nullptr);
  found->RebuildBuffer(block_, 0);
  return 0;
}

int32_t MGLSmartImage::DetachDeviceBuffer(uint32_t kind) {
  if (block_ == nullptr) return 1;
  // Runs before the unlinking, while the copy's bytes still exist for the views that must be cut.
  if (kind == MGLImageBufferInterface::kindSystemMemory) NotifyIfCopyShown();
  mglWaitUntilImageMemoryUndrawn(block_);
  MGLImageBufferInterface *found = nullptr;
  {
    Lock hold(SSystem::ReferenceLock);
    // Looks at the held block's own list, not at its parents, and takes out the first of the kind.
    for (MGLImageBufferInterface **link = &block_->listeners; *link != nullptr; link = &(*link)->next) {
      if ((*link)->kind == kind) {
        found = *link;
        *link = found->next;
        found->next = nullptr;
        break;
      }
    }
  }
  // Deleted outside the lock, so its destructor does not run under ReferenceLock. If none was
  // found this does nothing and the call still answers 0.
  delete found;
  return 0;
}

int32_t MGLSmartImage::DetachAllDeviceBuffers() {
  if (block_ == nullptr) return 1;
  // Has to precede the deletion, as the copy that locks show may be among the listeners.
  NotifyIfCopyShown();
  block_->DeleteAllListeners();
  return 0;
}

}  // namespace MovenaGL
