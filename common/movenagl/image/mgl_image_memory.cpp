/*
 * Creates, shares, reshapes and frees the pixel blocks behind images, and counts their bytes
 * against one budget. Create builds a root that owns pixels and palette; NewReference and ReferTo
 * make a block show part of a root, with SetView doing the clipping and pointer arithmetic.
 * Normalize copies a picture into a new root and turns the old block into a view of it. Two counts
 * are kept apart: a block's referenceCount and the count in front of its pixel or name buffer,
 * which can outlive the block. Statistics and defaults are guarded by the system lock word,
 * listener lists and names by the reference lock.
 */
#include "common/movenagl/image/mgl_image_memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/movenagl/heap/process_heap.h"
#include "common/movenagl/image/mgl_image_replay_guard.h"
#include "common/movenagl/image/mgl_image_system_memory.h"
#include "common/movenagl/pixel/mgl_pixel_convert.h"
#include "system/platform/memory_hooks.h"
#include "system/platform/system_lock_word.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

namespace {

// Sits directly in front of the data of a counted buffer. The size leaves out the header, so it is
// the same number that was charged and can be refunded when the count reaches zero.
struct CountedHeader {
  int32_t count;
  int32_t size;
};
// HeaderOf steps back by a literal 8 and the allocation adds a literal 8, so the struct must not
// change size without them.
static_assert(sizeof(CountedHeader) == 8);

// Valid only for the address that mglAllocateCountedBuffer returned. A view's pixel pointer may be
// moved into the picture, and stepping back from there would read pixels as a count.
CountedHeader *HeaderOf(void *data) {
  return reinterpret_cast<CountedHeader *>(static_cast<uint8_t *>(data) - 8);
}

MGLImageMemoryStatistics g_statistics{};  // under the system lock word
uint64_t g_budget = kDefaultImageMemoryBudget;  // under the system lock word

// Read and written as a pair under the system lock word, so that a format is never seen with the
// depth of another call.
uint32_t g_defaultFormat = formatARGB;
uint32_t g_defaultDepth = 32;

// The zeroed record has no parent, no pixels and a reference count of 0. The caller has to set the
// count before handing the block out.
MGLImageMemory *NewRecord() {
  auto *block = static_cast<MGLImageMemory *>(SSystem::AllocateMemory(sizeof(MGLImageMemory)));
  if (block == nullptr) return nullptr;
  std::memset(block, 0, sizeof(MGLImageMemory));
  block->layerCount = 1;
  return block;
}

}  // namespace

void mglSetDefaultImageFormat(uint32_t format, uint32_t depth) {
  SSystem::SystemLockWordHold hold;
  g_defaultFormat = format;
  g_defaultDepth = depth;
}

void mglGetDefaultImageFormat(uint32_t *format, uint32_t *depth) {
  SSystem::SystemLockWordHold hold;
  *format = g_defaultFormat;
  *depth = g_defaultDepth;
}

MGLImageMemoryStatistics mglGetImageMemoryStatistics() {
  SSystem::SystemLockWordHold hold;
  return g_statistics;
}

void mglResetImageMemoryPeak() {
  SSystem::SystemLockWordHold hold;
  g_statistics.peak = g_statistics.bytes;
}

// Lowering the budget below the bytes alive frees nothing; it makes further charges fail until
// enough has been refunded.
void mglSetImageMemoryBudget(uint64_t bytes) {
  SSystem::SystemLockWordHold hold;
  g_budget = bytes;
}

uint64_t mglGetImageMemoryBudget() {
  SSystem::SystemLockWordHold hold;
  return g_budget;
}

// The test subtracts from the budget instead of adding to the total, so a huge request cannot wrap
// around. With a budget of 100 and 70 bytes alive, a request for 30 passes (70 is not above 70)
// and one for 40 is refused (70 is above 60).
bool mglChargeImageMemory(uint64_t bytes) {
  SSystem::SystemLockWordHold hold;
  // Counted before the heap is asked, so that threads allocating at once cannot pass it together.
  if (bytes > g_budget || static_cast<uint64_t>(g_statistics.bytes) > g_budget - bytes) {
    ++g_statistics.refused;
    return false;
  }
  ++g_statistics.count;
  g_statistics.bytes += static_cast<int64_t>(bytes);
  g_statistics.peak = std::max(g_statistics.peak, g_statistics.bytes);
  return true;
}

// Ends one successful charge: the count drops by one, so it must be called once per charge, with
// the bytes that charge still holds after any shrinking.
void mglRefundImageMemory(uint64_t bytes) {
  SSystem::SystemLockWordHold hold;
  --g_statistics.count;
  g_statistics.bytes -= static_cast<int64_t>(bytes);
}

void mglShrinkImageMemoryCharge(uint64_t bytes) {
  SSystem::SystemLockWordHold hold;
  g_statistics.bytes -= static_cast<int64_t>(bytes);
}

// Returns the address after the header, with one reference owned by the caller. Null means that
// the size is over the limit, the budget refused it or the heap had no room. A request for 0 bytes
// succeeds and still counts as one buffer.
void *mglAllocateCountedBuffer(uint64_t bytes) {
  if (bytes > MGLImageMemory::kMaxBytes) return nullptr;
  if (!mglChargeImageMemory(bytes)) return nullptr;
  SSystem::SHeapMemory *heap = SSystem::GetHeapMemory();
  // A byte at least past the header: the data address of an empty buffer (an image of depth 0)
  // lies inside its block, not at its end, where a leak check sees no reference to the block.
  const uint64_t allocated = (bytes != 0 ? bytes : 1) + 8;
  void *block = heap != nullptr ? heap->Allocate(allocated, 1) : std::malloc(allocated);
  if (block == nullptr) {
    // The charge was taken before the heap was asked, so it has to be given back here or the
    // budget would shrink for good.
    mglRefundImageMemory(bytes);
    return nullptr;
  }
  auto *header = static_cast<CountedHeader *>(block);
  header->count = 1;
  header->size = static_cast<int32_t>(bytes);
  return header + 1;
}

void mglAddCountedBufferReference(void *data) {
  if (data != nullptr) SSystem::AtomicAdd(&HeaderOf(data)->count, 1);
}

namespace {

// A root that a normalisation made belongs to the block it was made for, which shows it as a
// view: every reference to it is a view's. (An image wrapping such a root holds none.)
constexpr uint64_t kMemoryHeldByViews = uint64_t{1} << 48;

// The references to a root that are not views of it: its owner's, unless views alone hold it.
int32_t OwnReferences(const MGLImageMemory *root) { return (root->memoryFlags & kMemoryHeldByViews) != 0 ? 0 : 1; }

}  // namespace

// Drops one reference and, with the last one, refunds the budget and frees the block. The size is
// read from the header, so the refund must come before the free.
void MGLImageMemory::ReleasePixelReference(void *data) {
  if (data == nullptr) return;
  CountedHeader *header = HeaderOf(data);
  if (SSystem::AtomicSub(&header->count, 1) != 0) return;
  mglRefundImageMemory(static_cast<uint32_t>(header->size));
  SSystem::HeapFree(header);
}

void MGLImageMemory::AddReference(MGLImageMemory *block) {
  if (block != nullptr) SSystem::AtomicAdd(&block->referenceCount, 1);
}

// Works out the pitches and padded size, then allocates. When the stored size differs from the one
// asked for, the result is a view that hides the extra part. A side-by-side image 100 wide is
// stored 200 wide and comes back as a view of 100. A block can also come back with null pixels, by
// request or because the buffer was not granted, so callers must check.
MGLImageMemory *MGLImageMemory::Create(const MGLImageBufferInfo &source, uint64_t flags) {
  MGLImageBufferInfo info = source;
  if ((info.format & formatTypeMask) == 0) {
    // The default format brings its own depth; the texture layout stays recorded in the flags.
    mglGetDefaultImageFormat(&info.format, &info.depth);
  } else if ((flags & memoryTextureLayout) != 0) {
    info.depth = 32;
  }
  // Every size in 64 bits; the block must fit its 32-bit fields.
  const uint64_t depth = info.depth;
  // The caller's pitch is kept when it is larger than the depth needs; a zero or negative one
  // gives way to whole bytes per pixel, such as 3 for depth 24.
  uint64_t pitchPixel = std::max<int64_t>(info.pitchPixel, static_cast<int64_t>((depth + 7) / 8));
  uint64_t rowWidth = info.width;
  if ((info.format & formatFlagSideBySide) != 0) rowWidth *= 2;
  const uint64_t rowBytes = (depth * rowWidth + 7) / 8;
  // Rows are padded to a multiple of 8 bytes: 5 pixels at depth 24 take 15 bytes and get a pitch
  // of 16, unless an exact pitch is asked for below.
  uint64_t pitchLine = std::max<int64_t>(info.pitchLine, static_cast<int64_t>((rowBytes + 7) & ~uint64_t{7}));
  uint64_t width = rowWidth;
  uint64_t height = info.height;
  if ((flags & memoryPowerOf2) != 0) {
    width = mglNextPowerOfTwo(rowWidth);
    height = mglNextPowerOfTwo(height);
    pitchLine = pitchPixel * width;
  } else if ((flags & memoryExactPitch) != 0) {
    pitchLine = rowBytes;
  }
  // Noted before an empty side is raised to 1. An image of width 0 therefore does not count as
  // padded and is returned as the root itself, with one pixel column behind it.
  const uint64_t grownWidth = width;
  const uint64_t grownHeight = height;
  if (width == 0) {
    width = 1;
    pitchLine = pitchPixel;
  }
  if (height == 0) height = 1;
  // The order matters: pitchLine and height are known to fit 32 bits by the time they are
  // multiplied, so the product cannot wrap in 64 bits.
  if (pitchPixel > 0x7FFFFFFF || pitchLine > 0x7FFFFFFF || width > 0xFFFFFFFF ||
      height > 0xFFFFFFFF || pitchLine * height > kMaxBytes) {
    return nullptr;
  }
  MGLImageMemory *block = NewRecord();
  if (block == nullptr) return nullptr;
  block->info = info;
  block->info.width = static_cast<uint32_t>(width);
  block->info.height = static_cast<uint32_t>(height);
  block->info.pitchPixel = static_cast<int32_t>(pitchPixel);
  block->info.pitchLine = static_cast<int32_t>(pitchLine);
  block->memoryFlags = flags;
  // The size before doubling and padding. NewReference takes layerWidth as the width of one eye.
  block->layerWidth = source.width;
  block->layerHeight = source.height;
  if ((info.format & formatFlagPalette) != 0) {
    block->palette = static_cast<uint32_t *>(SSystem::AllocateMemory(256 * sizeof(uint32_t)));
    if (block->palette != nullptr) {
      // Starts as a ramp with four equal bytes per entry: entry 128 becomes 0x80808080.
      for (uint32_t i = 0; i < 256; ++i) block->palette[i] = i * 0x01010101u;
    }
  }
  if ((flags & memoryNoPixels) == 0) {
    const uint64_t bytes = pitchLine * height;
    block->pixels = static_cast<uint8_t *>(mglAllocateCountedBuffer(bytes));
    if (block->pixels != nullptr) std::memset(block->pixels, 0, bytes);
  }
  if (grownWidth == info.width && grownHeight == info.height) {
    block->referenceCount = 1;
    return block;
  }
  const MGLRect whole{0, 0, static_cast<int32_t>(std::min<uint32_t>(info.width, 0x7FFFFFFF)),
                      static_cast<int32_t>(std::min<uint32_t>(info.height, 0x7FFFFFFF))};
  // The root still has count 0 here. NewReference raises it to 1, which makes the returned view
  // its sole owner, and releasing that view frees the root too.
  MGLImageMemory *view = NewReference(block, &whole, 0, 0);
  if (view == nullptr) Release(block);  // count 0 -> 1 is not needed: free it directly
  return view;
}

// Root goes one step up, which is not enough once a root has been normalised: its older views
// still point to it while it points to the new root.
MGLImageMemory *MGLImageMemory::ChainRoot(MGLImageMemory *block) {
  while (block->parent != nullptr) block = block->parent;
  return block;
}

// A view at (10, 5) of a block that itself sits at (3, 2) in its root gives (13, 7). The root's
// own offsets are not added.
void MGLImageMemory::OffsetInRoot(const MGLImageMemory *block, int32_t *x, int32_t *y) {
  int64_t sx = 0, sy = 0;
  for (const MGLImageMemory *b = block; b->parent != nullptr; b = b->parent) {
    sx += b->viewX;
    sy += b->viewY;
  }
  *x = static_cast<int32_t>(sx);
  *y = static_cast<int32_t>(sy);
}

// Sets neither the parent nor any reference count; the caller does both. The rectangle is clipped
// to the parent: x -10 with width 30 becomes x 0 with width 20. On false the description, palette
// and pixel pointer have already been copied, and only the size is 0, so a caller that does not
// keep the parent must clear those pointers.
bool MGLImageMemory::SetView(MGLImageMemory *view, const MGLImageMemory *parent,
                             const MGLRect *rect) {
  view->info.format = parent->info.format;
  view->info.depth = parent->info.depth;
  view->info.ptOriginX = parent->info.ptOriginX;
  view->info.ptOriginY = parent->info.ptOriginY;
  view->info.colorClip = parent->info.colorClip;
  view->info.pitchPixel = parent->info.pitchPixel;
  view->info.pitchLine = parent->info.pitchLine;
  view->palette = parent->palette;
  view->pixels = parent->pixels;
  view->memoryFlags = parent->memoryFlags;
  const int64_t pw = parent->info.width;
  const int64_t ph = parent->info.height;
  const int64_t x = rect != nullptr ? rect->x : 0;
  const int64_t y = rect != nullptr ? rect->y : 0;
  const int64_t w = rect != nullptr ? rect->width : pw;
  const int64_t h = rect != nullptr ? rect->height : ph;
  const int64_t left = std::max<int64_t>(x, 0);
  const int64_t top = std::max<int64_t>(y, 0);
  const int64_t right = std::min(x + w - 1, pw - 1);
  const int64_t bottom = std::min(y + h - 1, ph - 1);
  // An empty or negative size counts as outside: a view never gets a size it cannot show.
  if (x > pw - 1 || y > ph - 1 || x + w - 1 < 0 || y + h - 1 < 0 || right < left ||
      bottom < top) {
    view->info.width = 0;
    view->info.height = 0;
    return false;
  }
  view->info.width = static_cast<uint32_t>(right - left + 1);
  view->info.height = static_cast<uint32_t>(bottom - top + 1);
  if (view->pixels != nullptr) {
    // Pixel steps use the parent's pixel pitch and row steps its line pitch. With pitches of 4 and
    // 400, the position (10, 2) lies 40 + 800 = 840 bytes in.
    view->pixels += left * parent->info.pitchPixel + top * static_cast<int64_t>(parent->info.pitchLine);
  }
  view->viewX = static_cast<int32_t>(left);
  view->viewY = static_cast<int32_t>(top);
  // This clipped size stays as it is when NewReference later changes info.width for one or both
  // eyes, and views made from this view are clipped against it.
  view->viewWidth = static_cast<int32_t>(view->info.width);
  view->viewHeight = static_cast<int32_t>(view->info.height);
  return true;
}

// A view of a view is attached to the parent of that view, with the rectangle moved into the
// parent's coordinates, so this method does not make the chain longer. The returned view has count
// 1 and holds a reference to its parent. A rectangle outside a root gives an empty view that still
// holds the root; one outside a view gives a record without a parent.
MGLImageMemory *MGLImageMemory::NewReference(MGLImageMemory *block, const MGLRect *rect, int32_t,
                                             int32_t side) {
  if (block == nullptr) return nullptr;
  MGLImageMemory *view = NewRecord();
  if (view == nullptr) return nullptr;
  MGLImageMemory *root = block;
  if (block->parent == nullptr) {
    view->parent = block;
    SetView(view, block, rect);
  } else {
    root = block->parent;
    // The recorded rectangle of the view is already in the parent's coordinates, so a null rect
    // shows just that part.
    MGLRect inRoot{block->viewX, block->viewY, block->viewWidth, block->viewHeight};
    if (rect != nullptr) {
      // A rect can shrink the view but not reach past it. For a view at (10, 10) of size 50 by 50,
      // the rect (5, 5, 100, 20) becomes (15, 15, 45, 20) in the parent.
      const int64_t vx = block->viewX, vy = block->viewY;
      const int64_t left = std::max(vx, vx + rect->x);
      const int64_t top = std::max(vy, vy + rect->y);
      const int64_t right = std::min<int64_t>(vx + block->viewWidth - 1,
                                              vx + static_cast<int64_t>(rect->x) + rect->width - 1);
      const int64_t bottom = std::min<int64_t>(vy + block->viewHeight - 1,
                                               vy + static_cast<int64_t>(rect->y) + rect->height - 1);
      if (static_cast<int64_t>(rect->x) + rect->width - 1 < 0 ||
          static_cast<int64_t>(rect->y) + rect->height - 1 < 0 || right < left ||
          bottom < top || left > INT32_MAX || top > INT32_MAX) {
        // A size of 0 makes SetView answer false, which leads to the record without a parent.
        inRoot = MGLRect{0, 0, 0, 0};
      } else {
        inRoot = MGLRect{static_cast<int32_t>(left), static_cast<int32_t>(top),
                         static_cast<int32_t>(right - left + 1),
                         static_cast<int32_t>(bottom - top + 1)};
      }
    }
    if (SetView(view, root, &inRoot)) {
      view->parent = root;
    } else {
      // Holding nothing, the record must not look like a root that owns memory.
      view->pixels = nullptr;
      view->palette = nullptr;
    }
    // SetView copied the root's flags. The cube face and bits 32 to 47 can differ between views of
    // one root, so they are taken from the block that was asked for.
    view->memoryFlags = (view->memoryFlags & ~(uint64_t{memoryCubeFaceMask} | 0x0000FFFF00000000ull)) |
                        (block->memoryFlags & (uint64_t{memoryCubeFaceMask} | 0x0000FFFF00000000ull));
  }
  if ((view->info.format & formatFlagSideBySide) != 0 && view->pixels != nullptr) {
    // One eye stays inside its half of the root's rows; both eyes inside the whole row.
    const int64_t eye = root->layerWidth;
    const int64_t x = view->viewX;
    if (side == 0 || side == 1) {
      // An eye's width ends at the edge of its half: with eyes 100 wide, a view at x 30 keeps at
      // most 70 pixels. Side 1 then starts 100 pixels further along the same rows, and side 0 does
      // not move.
      view->info.width = static_cast<uint32_t>(std::clamp<int64_t>(std::min<int64_t>(view->info.width, eye - x), 0, UINT32_MAX));
      view->pixels += side * eye * view->info.pitchPixel;
    } else if (side == -1) {
      // Widths of such views count one eye, so both eyes take twice the width: 100 becomes 200,
      // cut at the end of the root's row.
      view->info.width = static_cast<uint32_t>(std::clamp<int64_t>(
          std::min<int64_t>(2 * static_cast<int64_t>(view->info.width), root->info.width - x), 0, UINT32_MAX));
    }
  }
  if (view->parent != nullptr) AddReference(view->parent);
  view->referenceCount = 1;
  return view;
}

// Turns an existing block into a view while its address and reference count stay the same, so
// holders of the block see the new picture. A target whose root is this block is refused with 1,
// since the block would become its own parent.
int32_t MGLImageMemory::ReferTo(MGLImageMemory *block, MGLImageMemory *target,
                                const MGLRect *rect) {
  if (block == nullptr || target == nullptr || target->Root() == block) return 1;
  mglWaitUntilImageMemoryUndrawn(block);
  if (block->parent != nullptr) {
    Release(block->parent);
  } else {
    SSystem::FreeMemory(block->palette);
    // Views of this root still show its pixels: keep them alive until the block dies.
    if (block->referenceCount > OwnReferences(block) && block->retainedPixels == nullptr) {
      // The buffer's reference moves from pixels to retainedPixels without a change of count;
      // Release drops it when the block goes.
      block->retainedPixels = block->pixels;
    } else {
      ReleasePixelReference(block->pixels);
    }
  }
  block->parent = nullptr;
  block->palette = nullptr;
  block->pixels = nullptr;
  MGLRect area = rect != nullptr ? *rect
                                 : MGLRect{0, 0, static_cast<int32_t>(target->info.width),
                                           static_cast<int32_t>(target->info.height)};
  MGLImageMemory *root = target;
  if (target->parent != nullptr) {
    // The area was given relative to the target view and is moved into the coordinates of its
    // parent. The sum of two 32-bit values can leave the 32-bit range, so it is clamped.
    area.x = static_cast<int32_t>(std::clamp<int64_t>(int64_t{area.x} + target->viewX, INT32_MIN, INT32_MAX));
    area.y = static_cast<int32_t>(std::clamp<int64_t>(int64_t{area.y} + target->viewY, INT32_MIN, INT32_MAX));
    root = target->parent;
  }
  // An area wholly outside the root leaves the block with size 0, still attached to the root and
  // holding a reference to it.
  SetView(block, root, &area);
  block->parent = root;
  AddReference(root);
  return 0;
}

void MGLImageMemory::DeleteListenersIf(bool (*pick)(MGLImageBufferInterface *, void *),
                                       void *context) {
  // The list is read one link at a time under the reference lock; the listener is asked,
  // and deleted, with the lock released. A frame replaying from the block may still use them.
  mglWaitUntilImageMemoryUndrawn(this);
  MGLImageBufferInterface *listener;
  {
    SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
    listener = listeners;
  }
  while (listener != nullptr) {
    const bool chosen = pick(listener, context);
    MGLImageBufferInterface *next;
    bool unlinked = false;
    {
      SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
      // Read before the unlinking below clears listener->next, and in the same hold of the lock.
      next = listener->next;
      if (chosen) {
        // The search starts at the head each time, because listeners can be added in front while
        // the lock is released and a remembered link might no longer lead to this one.
        for (MGLImageBufferInterface **link = &listeners; *link != nullptr; link = &(*link)->next) {
          if (*link == listener) {
            *link = listener->next;
            listener->next = nullptr;
            unlinked = true;
            break;
          }
        }
      }
    }
    // A listener that was no longer found in the list is not deleted here.
    if (unlinked) delete listener;
    listener = next;
  }
}

void MGLImageMemory::DeleteAllListeners() {
  DeleteListenersIf([](MGLImageBufferInterface *, void *) { return true; }, nullptr);
}

// Frees the record with the last reference. A view passes the release on to its parent; a root
// frees the palette and drops its pixel reference. The palette and pixels of a view belong to the
// root and must not be freed through the view.
int32_t MGLImageMemory::Release(MGLImageMemory *block) {
  if (block == nullptr) return 3;
  if (SSystem::AtomicSub(&block->referenceCount, 1) >= 1) return 0;
  // Listeners go first, while the block's description and pixels are still in place.
  block->DeleteAllListeners();
  if (block->parent != nullptr) {
    Release(block->parent);
  } else {
    SSystem::FreeMemory(block->palette);
    ReleasePixelReference(block->pixels);
  }
  // Done for views as well: a normalised root has a parent of its own by now but may still hold
  // its old pixels for earlier views.
  ReleasePixelReference(block->retainedPixels);
  block->palette = nullptr;
  block->pixels = nullptr;
  // Blocks can share one name buffer, since setting an image's name also hands it to unnamed
  // parents, so a reference is dropped instead of the memory being freed.
  ReleasePixelReference(block->name);
  SSystem::FreeMemory(block);
  return 0;
}

// Returns the start of the root's pixels, not the first pixel of the view, because the count lies
// in front of that address. The caller ends the loan by passing the same address to
// ReleasePixelReference.
uint8_t *MGLImageMemory::AddPixelReference(MGLImageMemory *block) {
  if (block == nullptr) return nullptr;
  SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
  MGLImageMemory *root = block->Root();
  if (root->pixels == nullptr) return nullptr;
  mglAddCountedBufferReference(root->pixels);
  return root->pixels;
}

// The copy is made before the lock is taken, which keeps the hold short. A null name, or a copy
// that could not be allocated, leaves the block without a name.
void MGLImageMemory::SetName(MGLImageMemory *block, const char32_t *name) {
  if (block == nullptr) return;
  char32_t *copy = nullptr;
  if (name != nullptr) {
    // The length stops at 0x1FFFFFFD characters, so that with the terminator the copy takes
    // exactly kMaxBytes at most.
    uint64_t length = 0;
    while (name[length] != 0 && length < (kMaxBytes / 4) - 1) ++length;
    copy = static_cast<char32_t *>(mglAllocateCountedBuffer(4 * length + 4));
    if (copy != nullptr) {
      std::memcpy(copy, name, 4 * length);
      copy[length] = 0;
    }
  }
  SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
  ReleasePixelReference(block->name);
  block->name = copy;
}

// Gives the block's root the layout that the flags ask for. If it already has it, only flags
// change and the answer is 0. Otherwise a new root is created, the picture is converted into it
// and the block becomes a view of it, keeping its address and size. The flags are recorded before
// the checks, so they stay changed even when the answer is 1.
int32_t MGLImageMemory::Normalize(MGLImageMemory *block, uint64_t flags) {
  if (block == nullptr) return 1;
  mglWaitUntilImageMemoryUndrawn(block);
  MGLImageMemory *root;
  {
    SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
    root = block->Root();
  }
  uint64_t a = root->info.width;
  uint64_t b = root->info.height;
  // A negative pitch counts as 0, which is refused below if a new layout is needed.
  const uint64_t c = root->info.pitchPixel < 0 ? 0 : root->info.pitchPixel;
  uint64_t d = c;
  bool pitchChange = false;
  if ((root->info.format & kFormatBlockCompressed) == 0) {
    // Rounds the bytes per pixel up to a multiple of 4: 3 becomes 4, and 4 stays.
    if ((flags & memoryTextureLayout) != 0) d = (c + 3) & ~uint64_t{3};
    if ((flags & memoryPowerOf2) != 0) {
      a = mglNextPowerOfTwo(a);
      b = mglNextPowerOfTwo(b);
    } else if ((flags & memoryExactPitch) != 0 && root->pixels != nullptr &&
               a * d != static_cast<uint64_t>(root->info.pitchLine)) {
      // A row of 5 pixels at 3 bytes needs 15 bytes; if it is stored with a pitch of 16, the
      // picture has to be laid out again.
      pitchChange = true;
    }
  }
  const uint64_t carried = flags & 0x70100;
  block->memoryFlags |= carried;
  root->memoryFlags |= carried;
  if ((flags & memoryCompressed) != 0) {
    // The old format bits are cleared first, since merging two formats would give a third value.
    block->memoryFlags = (block->memoryFlags & ~uint64_t{memoryCompressedFormatMask}) |
                         (flags & memoryCompressedFormatMask);
    root->memoryFlags = (root->memoryFlags & ~uint64_t{memoryCompressedFormatMask}) |
                        (flags & memoryCompressedFormatMask);
  }
  if (a == root->info.width && b == root->info.height && d == c && !pitchChange) return 0;
  // These limits keep the depth of 8 * d and the line pitch of a * d within the 32-bit fields
  // filled below.
  if (d == 0 || d > 0x0FFFFFFF || a * d > 0x7FFFFFFF) return 1;
  MGLImageBufferInfo info{};
  // The root's width already covers both eyes, and Create would double it again if the
  // side-by-side flag were left in. The full format is put back once the new root exists.
  info.format = root->info.format & ~uint32_t{formatFlagSideBySide};
  info.depth = static_cast<uint32_t>(8 * d);
  info.width = static_cast<uint32_t>(a);
  info.height = static_cast<uint32_t>(b);
  info.ptOriginX = root->info.ptOriginX;
  info.ptOriginY = root->info.ptOriginY;
  info.pitchPixel = static_cast<int32_t>(d);
  info.pitchLine = static_cast<int32_t>(a * d);
  uint64_t newFlags = block->memoryFlags & 0xFFFFFFFFull;
  // A root without pixels gets a new layout without pixels as well, so nothing is charged or
  // converted for it.
  if (root->pixels == nullptr) newFlags |= memoryNoPixels;
  // Laid out with the pitch asked for, so that the same request again finds nothing to do.
  MGLImageMemory *fresh = Create(info, newFlags | (flags & memoryExactPitch));
  if (fresh == nullptr) return 1;
  if (fresh->parent != nullptr) {  // sizes were already final; never expected
    Release(fresh);
    return 1;
  }
  // Exact pitch may have been added only to shape the rows, so the bit goes back to what the block
  // had. The mark tells OwnReferences that the one reference to this root is that of a view.
  fresh->memoryFlags = (fresh->memoryFlags & ~uint64_t{memoryExactPitch}) | (newFlags & memoryExactPitch) |
                       kMemoryHeldByViews;
  fresh->info.format = root->info.format;
  if (root->pixels != nullptr) {
    // The picture is read through block, so this has to happen before its pixels, palette and
    // parent are let go.
    mglConvertImageBuffer(fresh, block, 0, 0, nullptr);
    if (block == root) {
      // Views of this root still show its pixels: keep them alive until the block dies.
      if (block->referenceCount > OwnReferences(block)) {
        block->retainedPixels = block->pixels;
      } else {
        ReleasePixelReference(block->pixels);
      }
      block->pixels = nullptr;
    }
  }
  if (block->palette != nullptr && fresh->palette != nullptr) {
    // Copied now because the old palette is freed, or its owner released, a few lines further on.
    std::memcpy(fresh->palette, block->palette, 256 * sizeof(uint32_t));
  }
  // Other listeners, those that answer false, stay linked to the block.
  block->DeleteListenersIf(
      [](MGLImageBufferInterface *listener, void *) { return listener->IsDeviceBuffer(); },
      nullptr);
  if (block->parent != nullptr) {
    Release(block->parent);
  } else {
    SSystem::FreeMemory(block->palette);
  }
  block->parent = nullptr;
  block->palette = nullptr;
  // The block keeps its own size, so padding added to the new root stays outside the picture it
  // shows.
  const MGLRect whole{0, 0, static_cast<int32_t>(block->info.width),
                      static_cast<int32_t>(block->info.height)};
  if (!SetView(block, fresh, &whole)) {
    Release(fresh);
    return 1;
  }
  block->parent = fresh;  // the creation's reference becomes the block's
  return 0;
}

// Pixels the block has itself are returned directly. Otherwise the system-memory listener is found
// or made, synchronised and its data returned. The description written to out belongs to the
// returned address and may differ from block->info; on null, out is left alone.
uint8_t *MGLImageMemory::PrepareSystemMemory(MGLImageMemory *block, MGLImageBufferInfo *out) {
  if (block == nullptr) return nullptr;
  if (block->pixels != nullptr) {
    if (out != nullptr) *out = block->info;
    return block->pixels;
  }
  MGLImageSystemMemory *copy = nullptr;
  {
    // Searching and adding happen in one hold of the lock, so two threads asking at once end up
    // with the same copy.
    SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
    for (MGLImageBufferInterface *l = block->listeners; l != nullptr; l = l->next) {
      if (l->kind == MGLImageBufferInterface::kindSystemMemory) {
        copy = BSLCast<MGLImageSystemMemory>(l);
        break;
      }
    }
    if (copy == nullptr) {
      copy = new MGLImageSystemMemory();
      copy->next = block->listeners;
      block->listeners = copy;
    }
  }
  // Runs on each call that gets this far, for a copy found in the list as for a new one, and after
  // the lock has been released.
  copy->SynchronizeBuffer(block);
  // The copy stays in the list even without data, so a later call finds it and synchronises it
  // again.
  if (copy->data == nullptr) return nullptr;
  if (out != nullptr) *out = copy->info;
  return copy->data;
}

}  // namespace MovenaGL
