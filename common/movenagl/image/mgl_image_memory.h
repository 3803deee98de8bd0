// The reference-counted image memory block behind every image object: the information
// record, pixel memory, palette, name, listeners and, for a view, the root it shows.
#pragma once

#include <cstdint>

#include "common/movenagl/image/mgl_image_buffer_interface.h"
#include "common/movenagl/image/mgl_image_types.h"

namespace MovenaGL {

struct MGLImageMemory {
  MGLImageBufferInfo info;
  uint32_t *palette;                  // 256 entries; owned by a root, shared by its views
  uint8_t *pixels;                    // first pixel of this block's picture, or null
  uint64_t memoryFlags;               // MGLImageMemoryFlags
  MGLImageBufferInterface *listeners; // head of the listener list
  char32_t *name;                     // counted buffer with terminator, or null
  MGLImageMemory *parent;             // root shown by a view; null for a root
  int32_t viewX, viewY;               // position of the picture inside the root
  int32_t viewWidth, viewHeight;      // size recorded when the view was made
  int32_t referenceCount;
  uint64_t layerCount;
  uint32_t layerWidth, layerHeight;
  // Pixel memory a normalised root keeps for the views that still show it.
  void *retainedPixels;
  // The frame that last drew from this block (mgl_image_replay_guard.h); atomic access only.
  alignas(8) uint64_t drawnStamp;

  // Largest frame count and byte size one creation may ask for.
  static constexpr uint64_t kMaxBytes = 0x7FFFFFF8ull;  // fits the 32-bit fields and the heap
  static constexpr uint32_t kMaxFrames = 0x10000;

  // A new block (or a view of a padded root) with count 1; null when it cannot be described
  // by the 32-bit fields (the sizes are checked in 64 bits before anything is allocated).
  static MGLImageMemory *Create(const MGLImageBufferInfo &info, uint64_t memoryFlags);
  // A view of rect (null: all) of block; side -1 both halves, 0 or 1 one eye.
  static MGLImageMemory *NewReference(MGLImageMemory *block, const MGLRect *rect,
                                      int32_t reserved, int32_t side);
  // The block drops what it holds and shows rect (null: all) of target's root.
  static int32_t ReferTo(MGLImageMemory *block, MGLImageMemory *target, const MGLRect *rect);
  // 3 for null, else 0; the last release frees the block and its listeners.
  static int32_t Release(MGLImageMemory *block);
  // One more reference (under the global lock word).
  static void AddReference(MGLImageMemory *block);
  static int32_t Normalize(MGLImageMemory *block, uint64_t memoryFlags);
  // The block's pixels or those of its system-memory copy (made when missing).
  static uint8_t *PrepareSystemMemory(MGLImageMemory *block, MGLImageBufferInfo *info);
  static uint8_t *AddPixelReference(MGLImageMemory *block);
  static void ReleasePixelReference(void *data);
  static void SetName(MGLImageMemory *block, const char32_t *name);
  // Makes view show rect of parent: copies the parent's description, clips, moves the
  // pixel pointer. False (size 0) when nothing of rect lies inside parent.
  static bool SetView(MGLImageMemory *view, const MGLImageMemory *parent, const MGLRect *rect);

  // The end of the reference chain (the block itself for a root).
  MGLImageMemory *Root() { return parent != nullptr ? parent : this; }
  // The same, walking every link (a normalised root can itself show another root).
  static MGLImageMemory *ChainRoot(MGLImageMemory *block);
  // The block's position inside ChainRoot: the view offsets summed along the chain.
  static void OffsetInRoot(const MGLImageMemory *block, int32_t *x, int32_t *y);
  // Unlinks and deletes every listener (each unlink under the reference lock).
  void DeleteAllListeners();
  // Unlinks and deletes every listener for which pick answers true.
  void DeleteListenersIf(bool (*pick)(MGLImageBufferInterface *, void *), void *context);
};

// The process-default format and depth of memory created with format 0.
void mglSetDefaultImageFormat(uint32_t format, uint32_t depth);
void mglGetDefaultImageFormat(uint32_t *format, uint32_t *depth);

// Counted buffers: heap blocks with {count, size} in front of the data.
void *mglAllocateCountedBuffer(uint64_t bytes);
void mglAddCountedBufferReference(void *data);

// Process-wide statistics of counted buffers and system-memory copies.
struct MGLImageMemoryStatistics {
  int64_t count;
  int64_t bytes;
  int64_t peak;
  int64_t refused;  // allocations the budget turned down
};
MGLImageMemoryStatistics mglGetImageMemoryStatistics();
// Starts the peak again from the bytes alive now (to measure one load or one game).
void mglResetImageMemoryPeak();

// One budget for all image memory alive in the process (pixels, layers, names, system-memory
// copies, the device's textures and render buffers, decoders' working pictures): a game's data
// may hold any number of images, but not more than this in total. An
// allocation that would pass it fails the way one the heap cannot supply does (a block
// without pixels). Set by the host before a game starts; a phone holds the default.
inline constexpr uint64_t kDefaultImageMemoryBudget = uint64_t{1} << 30;
void mglSetImageMemoryBudget(uint64_t bytes);
uint64_t mglGetImageMemoryBudget();
// Counts bytes of image memory held outside counted buffers; false (nothing counted) when
// they would pass the budget.
bool mglChargeImageMemory(uint64_t bytes);
void mglRefundImageMemory(uint64_t bytes);
// Gives back part of one charge, which stays counted as one.
void mglShrinkImageMemoryCharge(uint64_t bytes);

}  // namespace MovenaGL
