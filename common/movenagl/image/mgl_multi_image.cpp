/*
 * Keeps an image of many frames as an array of reference-counted memory blocks, with a duration
 * and an optional sequence table that turn a time into a frame number. One frame at a time is
 * shown: SelectFrame puts its block, or a view of one eye, into block_ with a reference of its
 * own, so code that replaces entries of frames_ must select again afterwards. Frames are separate
 * blocks or views into one common block, which is how cube maps, volumes, layers and atlas sheets
 * are built. Before frames are released, WaitUntilFramesUndrawn lets drawing from them end.
 */
#include "common/movenagl/image/mgl_multi_image.h"

#include "common/movenagl/image/mgl_device_image_sides.h"
#include "common/movenagl/image/mgl_image_replay_guard.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "common/movenagl/image/mgl_edge_ring.h"
#include "common/movenagl/image/mgl_grow_array.h"
#include "common/movenagl/image/mgl_image_memory_charge.h"
#include "common/movenagl/pixel/mgl_pixel_convert.h"
#include "common/movenagl/pixel/mgl_pixel_kernels.h"
#include "system/platform/memory_hooks.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLMultiImage, "MovenaGL::MGLMultiImage", MGLSmartImage)

namespace {

// The bits that tell which picture of a stack a view stands for. A cube face goes into the three
// bits of memoryCubeFaceMask, so face 3 gives 0x3000; pictures past the sixth get no bits, as an
// index of 8 would spill into memoryDeviceRenderBuffer. A volume slice or layer goes above bit 32,
// so layer 3 gives 0x300000000.
uint64_t LayerBits(uint32_t index, bool cube) {
  if (cube) return index < 6 ? uint64_t{index} << memoryCubeFaceShift : 0;
  return uint64_t{index} << memoryLayerIndexShift;
}

}  // namespace

MGLMultiImage::~MGLMultiImage() {
  // Told while the frames are still here: the base's destructor would tell after they went.
  NotifyDestruction();
  WaitUntilFramesUndrawn();
  for (uint32_t i = 0; i < frameCount_; ++i) {
    if (frames_[i] == nullptr) continue;
    DeleteBoundListeners(frames_[i]);
    MGLImageMemory::Release(frames_[i]);
  }
  SSystem::FreeMemory(frames_);
  SSystem::FreeMemory(sequence_);
}

// Makes room without touching frameCount_. The caller raises the count itself once the new places
// are filled, since the loops over the frames trust the count.
bool MGLMultiImage::GrowFrames(uint32_t count) { return mglGrowArray(&frames_, &frameCapacity_, count); }

// block_ is waited for on its own because it need not be in frames_: with one eye of a
// side-by-side frame selected, it is a separate view.
void MGLMultiImage::WaitUntilFramesUndrawn() {
  mglWaitUntilImageMemoryUndrawn(block_);
  for (uint32_t i = 0; i < frameCount_; ++i) mglWaitUntilImageMemoryUndrawn(frames_[i]);
}

// Returns the number of entries copied, not the length of the table: a table of 10 read with
// capacity 4 gives 4.
uint32_t MGLMultiImage::GetSequenceTable(int32_t *table, uint32_t capacity) {
  if (table == nullptr) return 0;
  const uint32_t n = std::min(capacity, sequenceLength_);
  if (n != 0) std::memcpy(table, sequence_, n * sizeof(uint32_t));  // an empty table has no block
  return n;
}

// A count of 0 empties the table, with or without a pointer, and FrameFromMilliSec then spreads
// the duration evenly over the frames. When the array can't grow, the old table and its length
// stay as they were. Entries are not compared with frameCount_; SelectFrame shows no block for one
// that is out of range.
void MGLMultiImage::SetSequenceTable(const int32_t *table, uint32_t count) {
  if (table == nullptr && count != 0) return;
  if (!mglGrowArray(&sequence_, &sequenceCapacity_, count)) return;
  if (count != 0) std::memcpy(sequence_, table, count * sizeof(uint32_t));
  sequenceLength_ = count;
}

// Scales the time to a step, rounding down: with 10 frames over 1000 ms, 250 ms gives 250 * 10 /
// 1000 = 2. With the table {0, 1, 2, 1}, 750 ms gives step 3 and so frame 1. Without a duration
// the answer is frame 0.
int64_t MGLMultiImage::FrameFromMilliSec(int64_t ms) {
  const uint64_t d = duration_;
  if (d == 0) return 0;
  // Holding the time to d - 1 keeps the step below the length of the table: at 1000 of 1000 ms,
  // 999 * 10 / 1000 is 9, not 10. A negative time becomes a huge unsigned number and is held to
  // the end as well.
  const uint64_t t = static_cast<uint64_t>(ms) < d ? static_cast<uint64_t>(ms) : d - 1;
  // The products need 128 bits: a long duration times a long table would wrap in 64.
  if (sequenceLength_ > 0) {
    const auto step = static_cast<uint64_t>((static_cast<unsigned __int128>(t) * sequenceLength_) / d);
    return sequence_[step];
  }
  return static_cast<int64_t>((static_cast<unsigned __int128>(t) * frameCount_) / d);
}

// A frame that is out of range, negative or null is no error: block_ becomes null, the number is
// still recorded and the result is 0. If the view of an eye can't be made, the result is 1 and the
// former selection stays whole.
int32_t MGLMultiImage::SelectFrame(int64_t frame, int32_t side) {
  const uint64_t index = static_cast<uint64_t>(frame);
  MGLImageMemory *chosen = nullptr;
  if (index < frameCount_ && frames_[index] != nullptr) {
    MGLImageMemory *block = frames_[index];
    // Side 0 (stereoRight) takes the block itself, without a view; another side needs one when the
    // frame holds both eyes next to each other.
    if (side != 0 && (block->info.format & formatFlagSideBySide) != 0) {
      chosen = MGLImageMemory::NewReference(block, nullptr, 0, side);
      if (chosen == nullptr) return 1;
    } else {
      MGLImageMemory::AddReference(block);
      chosen = block;
    }
  }
  // HoldBlock takes over the reference obtained above, so nothing is released here.
  HoldBlock(chosen);
  selectedFrame_ = frame;
  selectedSide_ = side;
  return 0;
}

int64_t MGLMultiImage::GetSelectedFrame(int32_t *side) {
  if (side != nullptr) *side = selectedSide_;
  return selectedFrame_;
}

// Writes one frame into the caller's pixels without changing the selection. The frame is checked
// before the pointers, so a missing frame gives 1 even when info or pixels is null.
int32_t MGLMultiImage::ReadFrameBuffer(const MGLImageBufferInfo *info, void *pixels, int64_t frame,
                                       int32_t side) {
  const uint64_t index = static_cast<uint64_t>(frame);
  if (index >= frameCount_ || frames_[index] == nullptr) return 1;
  if (info == nullptr || pixels == nullptr) return 3;
  MGLImageMemory target = mglMakeImageBuffer(*info, pixels);
  MGLImageMemory *source = frames_[index];
  MGLImageMemory *eye = nullptr;
  // Unlike in SelectFrame, side 0 makes a view here too, so a side-by-side frame is read one eye
  // at a time.
  if ((source->info.format & formatFlagSideBySide) != 0) {
    eye = MGLImageMemory::NewReference(source, nullptr, 0, side);
    if (eye == nullptr) return 1;
    source = eye;
  }
  // The plain copy is tried first; conversion runs when the copy reports that it could not do the
  // work, and its result is then the one returned.
  int32_t result = mglCopyImageBuffer(&target, source, 0, 0, nullptr);
  if (result != 0) result = mglConvertImageBuffer(&target, source, 0, 0, nullptr);
  MGLImageMemory::Release(eye);
  return result;
}

// A frame number of 0 or more gives a single image on a view of that frame; a negative one gives a
// whole animation whose frames refer to the same memory. Null means that the frame is missing or
// the reference could not be made.
MGLImageObject *MGLMultiImage::NewReference(const MGLRect *rect, int64_t frame, int32_t side) {
  if (frame >= 0) {
    const uint64_t index = static_cast<uint64_t>(frame);
    if (index >= frameCount_ || frames_[index] == nullptr) return nullptr;
    MGLImageMemory *view = MGLImageMemory::NewReference(frames_[index], rect, 0, side);
    return view != nullptr ? new MGLSmartImage(view, true) : nullptr;
  }
  auto *copy = new MGLMultiImage();
  if (!copy->ReferToFramesOf(*this, rect, side)) {
    delete copy;
    return nullptr;
  }
  return copy;
}

// Shares the memory of the frames instead of copying pixels. The source can't be this image,
// because the release below would empty it before it was read. The table and duration are set
// after that release, which clears both.
bool MGLMultiImage::ReferToFramesOf(const MGLMultiImage &source, const MGLRect *rect, int32_t side) {
  if (&source == this) return false;
  MGLMultiImage::ReleaseBuffer();
  SetSequenceTable(reinterpret_cast<const int32_t *>(source.sequence_), source.sequenceLength_);
  duration_ = source.duration_;
  if (!GrowFrames(source.frameCount_)) return false;
  for (uint32_t i = 0; i < source.frameCount_; ++i) {
    MGLImageMemory *block = source.frames_[i];
    if (block == nullptr) continue;
    // With no rectangle, and with both eyes wanted (-1) or a frame that has just one picture, the
    // block itself is shared; otherwise each frame becomes a view cut to the rectangle or eye.
    if (rect != nullptr || (side != -1 && (block->info.format & formatFlagSideBySide) != 0)) {
      frames_[i] = MGLImageMemory::NewReference(block, rect, 0, side);
    } else {
      MGLImageMemory::AddReference(block);
      frames_[i] = block;
    }
  }
  frameCount_ = source.frameCount_;
  SelectFrame(source.selectedFrame_, side);
  return true;
}

// Moves everything across by swapping. This image has been emptied first, so the source is left
// with no frames, but with usable arrays whose capacities went along with them.
void MGLMultiImage::TakeFramesOf(MGLMultiImage &source) {
  if (&source == this) return;
  MGLMultiImage::ReleaseBuffer();
  std::swap(frames_, source.frames_);
  std::swap(frameCount_, source.frameCount_);
  std::swap(frameCapacity_, source.frameCapacity_);
  std::swap(sequence_, source.sequence_);
  std::swap(sequenceLength_, source.sequenceLength_);
  std::swap(sequenceCapacity_, source.sequenceCapacity_);
  std::swap(duration_, source.duration_);
  std::swap(selectedFrame_, source.selectedFrame_);
  std::swap(selectedSide_, source.selectedSide_);
  // The extra reference is taken before the source lets go. A view of one eye may be held by
  // nothing but the source's block_, and would otherwise end before this image holds it.
  MGLImageMemory *selected = source.block_;
  if (selected != nullptr) MGLImageMemory::AddReference(selected);
  source.HoldBlock(nullptr);
  HoldBlock(selected);
}

// The tests follow the order of the branches in CreateBuffer, so a buffer with several of these
// flags is counted as it would be built. A cube of 4 frames counts as 6 pictures; multisampling
// alone counts as 1, whatever frames says.
uint32_t MGLMultiImage::PicturesMade(uint64_t bufferFlags, uint32_t frames) {
  if ((bufferFlags & bufferCubeMapTexture) != 0) return std::max<uint32_t>(6, frames);
  if ((bufferFlags & (bufferTexture3D | bufferLayeredTexture)) == 0 && (bufferFlags & bufferMultisample) != 0) {
    return 1;
  }
  return frames;
}

// Decides whether a buffer without host pixels may be made: its sides, its total bytes and the
// memory budget must all allow it. The probe carries memoryNoPixels, so it works out a layout
// without pixels of its own.
bool MGLMultiImage::DeviceBufferFits(const MGLImageBufferInfo &info, uint64_t bufferFlags, uint32_t frames) {
  if (!mglDeviceImageFitsSides(bufferFlags, info.width, info.height, frames)) return false;
  // The bytes of one picture, as the block would lay it out.
  MGLImageMemory *probe = MGLImageMemory::Create(info, mglMemoryFlagsFromBufferFlags(bufferFlags) | memoryNoPixels);
  if (probe == nullptr) return false;
  // The size is read at the root of the chain, since the block Create returns may be a view into a
  // larger one.
  const MGLImageMemory *root = MGLImageMemory::ChainRoot(probe);
  const uint64_t bytes = uint64_t{root->info.height} * static_cast<uint32_t>(root->info.pitchLine);
  MGLImageMemory::Release(probe);
  const MGLDeviceStorage storage = mglDeviceStorageOf(bufferFlags);
  const bool stacked = storage == MGLDeviceStorage::cubeMap || storage == MGLDeviceStorage::volume ||
                       storage == MGLDeviceStorage::layers;
  // A multisampled buffer is one picture on the host but one per sample on the device.
  const uint64_t pictures =
      storage == MGLDeviceStorage::multisample ? std::max<uint32_t>(frames, 1) : PicturesMade(bufferFlags, frames);
  const uint64_t total = bytes * pictures;  // under 2^31 * 2^16
  // Stacked pictures are one block, held to one block's bytes as a host stack is.
  if (total > (stacked ? MGLImageMemory::kMaxBytes : kMaxCreateBytes)) return false;
  MGLImageMemoryCharge room;
  return room.Take(total);
}

// Builds one tall block and makes each frame a view of its own rows. Six faces of 64 x 64 become a
// block of 64 x 384, with face 2 at y = 128 and marked 0x2000. A count of 0 makes no frames and
// still succeeds.
int32_t MGLMultiImage::CreateStackedLayout(const MGLImageBufferInfo &info, uint64_t memoryFlags,
                                           uint32_t frames, bool cube, uint64_t layerFlag) {
  const uint32_t count = PicturesMade(cube ? bufferCubeMapTexture : bufferLayeredTexture, frames);
  if (count == 0) return 0;
  const bool deviceOnly = (memoryFlags & memoryNoPixels) != 0;
  MGLImageBufferInfo tall = info;
  // Without pixels there are no rows to stack: the block keeps the height of one picture, each
  // view starts at y = 0, and the layer bits alone tell the views apart.
  if (!deviceOnly) {
    const uint64_t height = uint64_t{info.height} * count;
    if (height > 0xFFFFFFFFu) return 3;
    tall.height = static_cast<uint32_t>(height);
  }
  MGLImageMemory *big = MGLImageMemory::Create(tall, memoryFlags | layerFlag);
  if (big == nullptr) return 3;
  MGLImageMemory *root = MGLImageMemory::ChainRoot(big);
  root->layerCount = count;
  root->layerWidth = info.width;
  root->layerHeight = info.height;
  if (!GrowFrames(count)) {
    MGLImageMemory::Release(big);
    return 3;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const MGLRect part{0, deviceOnly ? 0 : static_cast<int32_t>(i * info.height),
                       static_cast<int32_t>(info.width), static_cast<int32_t>(info.height)};
    MGLImageMemory *frame = MGLImageMemory::NewReference(big, &part, 0, stereoRight);
    if (frame != nullptr) frame->memoryFlags |= LayerBits(i, cube);
    frames_[i] = frame;
  }
  frameCount_ = count;
  // Gives up the creator's reference; from here on the views keep the tall block alive.
  MGLImageMemory::Release(big);
  return 0;
}

// The old content goes first, so a refused call also leaves an empty image. When several layout
// flags are set, a cube wins over a volume or layers, and those win over multisampling.
int32_t MGLMultiImage::CreateBuffer(const MGLImageBufferInfo *info, uint64_t flags, uint32_t frames,
                                    uint64_t durationMs) {
  ReleaseBuffer();
  if (info == nullptr || frames > MGLImageMemory::kMaxFrames) return 3;
  const uint64_t memory = mglMemoryFlagsFromBufferFlags(flags);
  if ((memory & memoryNoPixels) != 0 && !DeviceBufferFits(*info, flags, frames)) return 3;
  int32_t made = 0;
  if ((flags & bufferCubeMapTexture) != 0) {
    made = CreateStackedLayout(*info, memory, frames, true, memoryCubeMap);
  } else if ((flags & (bufferTexture3D | bufferLayeredTexture)) != 0) {
    made = CreateStackedLayout(*info, memory, frames, false,
                               (flags & bufferTexture3D) != 0 ? memoryTexture3D : memoryLayered);
  } else if ((flags & bufferMultisample) != 0) {
    MGLImageMemory *block = MGLImageMemory::Create(*info, memory);
    if (block == nullptr || !GrowFrames(1)) {
      MGLImageMemory::Release(block);
      return 3;
    }
    // For a multisampled buffer, frames is the number of samples: it is kept in layerCount, while
    // the image has one frame.
    MGLImageMemory::ChainRoot(block)->layerCount = frames;
    frames_[0] = block;
    frameCount_ = 1;
  } else {
    if ((memory & memoryNoPixels) == 0 && frames > 0) {
      // All frames are alike: a layout-only probe tells what they would take together.
      MGLImageMemory *probe = MGLImageMemory::Create(*info, memory | memoryNoPixels);
      if (probe == nullptr) return 3;
      const MGLImageMemory *root = probe->Root();
      const uint64_t bytes = uint64_t{root->info.height} * static_cast<uint32_t>(root->info.pitchLine);
      MGLImageMemory::Release(probe);
      if (bytes * frames > kMaxCreateBytes) return 3;
    }
    if (!GrowFrames(frames)) return 3;
    for (uint32_t i = 0; i < frames && made == 0; ++i) {
      frames_[i] = MGLImageMemory::Create(*info, memory);
      // The count follows each attempt, so that ReleaseBuffer covers just the places written if a
      // later frame fails.
      frameCount_ = i + 1;
      if (frames_[i] == nullptr) made = 3;
    }
  }
  // Pixels the image memory budget refused leave a frame without them: the image is not made.
  if (made == 0 && (memory & memoryNoPixels) == 0) {
    for (uint32_t i = 0; i < frameCount_ && made == 0; ++i) {
      if (frames_[i] != nullptr && MGLImageMemory::ChainRoot(frames_[i])->pixels == nullptr) made = 3;
    }
  }
  if (made != 0) {
    ReleaseBuffer();
    return made;
  }
  // Set here at the end because ReleaseBuffer zeroes the duration. With no frames, the selection
  // below holds no block and still returns 0.
  duration_ = durationMs;
  return SelectFrame(0, 0);
}

void MGLMultiImage::ReleaseBuffer() {
  // Told first, while the pixels are still there. An image that has neither a shown block nor
  // frames has nothing to tell.
  if (block_ != nullptr || frameCount_ != 0) NotifyPixelsGo();
  WaitUntilFramesUndrawn();
  HoldBlock(nullptr);
  for (uint32_t i = 0; i < frameCount_; ++i) {
    MGLImageMemory::Release(frames_[i]);
    frames_[i] = nullptr;
  }
  // The arrays keep their capacity for the next content; the counts alone mark them empty.
  frameCount_ = 0;
  sequenceLength_ = 0;
  duration_ = 0;
}

// Turns separate frames into views of one stack: kind 0 is a cube, 1 a volume and 2 layers. The
// shown block sets the size and format for all, so nothing happens without one. Three frames 100
// rows high give a block of 300 rows, with frame 2 at row 200.
void MGLMultiImage::MergeIntoStack(uint64_t memoryFlags, uint32_t count, uint32_t kind) {
  MGLImageMemory *pattern = block_;
  if (pattern == nullptr || count == 0) return;
  WaitUntilFramesUndrawn();
  const bool pixels = pattern->pixels != nullptr;
  MGLImageBufferInfo info = pattern->info;
  const uint32_t frameHeight = info.height;
  const uint64_t layerFlag = kind == 0 ? memoryCubeMap : kind == 1 ? memoryTexture3D : memoryLayered;
  uint64_t flags = memoryFlags | layerFlag;
  if (pixels) {
    const uint64_t height = uint64_t{info.height} * count;
    if (height > 0xFFFFFFFFu) return;
    info.height = static_cast<uint32_t>(height);
  } else {
    flags |= memoryNoPixels | memoryNotReadable | memoryNotWritable;
  }
  MGLImageMemory *big = MGLImageMemory::Create(info, flags);
  if (big == nullptr || !GrowFrames(count)) {
    MGLImageMemory::Release(big);
    return;
  }
  if (pattern->name != nullptr) MGLImageMemory::SetName(big, pattern->name);
  if (kind != 0) {
    MGLImageMemory::ChainRoot(big)->layerCount = count;
    MGLImageMemory::ChainRoot(big)->layerWidth = info.width;
    MGLImageMemory::ChainRoot(big)->layerHeight = frameHeight;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const MGLRect part{0, pixels ? static_cast<int32_t>(i * frameHeight) : 0,
                       static_cast<int32_t>(info.width), static_cast<int32_t>(frameHeight)};
    MGLImageMemory *frame = MGLImageMemory::NewReference(big, &part, 0, stereoRight);
    if (frame != nullptr) frame->memoryFlags |= LayerBits(i, kind == 0);
    // A cube may ask for more pictures than there are frames; those places have no old block to
    // copy from.
    MGLImageMemory *old = i < frameCount_ ? frames_[i] : nullptr;
    if (old != nullptr && frame != nullptr && old->pixels != nullptr && frame->pixels != nullptr) {
      mglCopyImageBuffer(frame, old, 0, 0, nullptr);
    }
    MGLImageMemory::Release(old);
    frames_[i] = frame;
  }
  frameCount_ = std::max(frameCount_, count);
  MGLImageMemory::Release(big);
  // block_ still refers to the old frame, so the selection is made again to show the view in the
  // stack.
  SelectFrame(selectedFrame_, 0);
}

// Lays out the frames for use as textures and then, if asked, joins them into a stack. Frames that
// are already views are not laid out anew, as their rows belong to the parent.
int32_t MGLMultiImage::NormalizeToTexture(uint64_t flags) {
  // The stack flags are taken out here because they describe the whole, not each frame;
  // MergeIntoStack adds the right one to the common block. 0x5 is memoryTextureLayout with
  // memoryExactPitch, 0x3 is memoryTextureLayout with memoryPowerOf2.
  const uint64_t memory = mglMemoryFlagsFromBufferFlags(flags & ~uint64_t{bufferForTexture | bufferForRenderTarget | bufferCubeMapTexture | bufferTexture3D | bufferLayeredTexture}) |
                          ((flags & bufferNonPowerOf2) != 0 ? 0x5 : 0x3);
  const uint8_t *before = ShownPixels();
  bool cube = false, volume = false, layered = false;
  for (uint32_t i = 0; i < frameCount_; ++i) {
    MGLImageMemory *frame = frames_[i];
    if (frame == nullptr) continue;
    if (frame->parent == nullptr) MGLImageMemory::Normalize(frame, memory);
    cube |= (frame->memoryFlags & memoryCubeMap) != 0;
    volume |= (frame->memoryFlags & memoryTexture3D) != 0;
    layered |= (frame->memoryFlags & memoryLayered) != 0;
  }
  // One frame already marked as part of such a stack is enough to skip the merge, so a repeated
  // call does not stack again.
  if ((flags & bufferCubeMapTexture) != 0 && !cube) {
    MergeIntoStack(memory, std::max<uint32_t>(6, frameCount_), 0);
  } else if ((flags & bufferTexture3D) != 0 && !volume) {
    MergeIntoStack(memory, frameCount_, 1);
  } else if ((flags & bufferLayeredTexture) != 0 && !layered) {
    MergeIntoStack(memory, frameCount_, 2);
  }
  NotifyIfPixelsMoved(before);
  return 0;
}

int32_t MGLMultiImage::NormalizeToMipmapTexture(uint64_t flags) {
  // The same layouts as in NormalizeToTexture, with memoryMipmap (0x100) added.
  const uint64_t memory = mglMemoryFlagsFromBufferFlags(flags & ~uint64_t{bufferForTexture | bufferForRenderTarget}) |
                          ((flags & bufferNonPowerOf2) != 0 ? 0x105 : 0x103);
  const uint8_t *before = ShownPixels();
  for (uint32_t i = 0; i < frameCount_; ++i) {
    MGLImageMemory *frame = frames_[i];
    if (frame == nullptr || frame->parent != nullptr) continue;
    MGLImageMemory::Normalize(frame, memory);
    // Frames with a parent were skipped above, so the walk goes beyond the frame just when
    // Normalize gave it a parent. The listeners of each block in the chain are told that what they
    // hold is out of date.
    for (MGLImageMemory *b = frame; b != nullptr; b = b->parent) {
      for (MGLImageBufferInterface *l = b->listeners; l != nullptr; l = l->next) l->InvalidateBuffer();
    }
  }
  NotifyIfPixelsMoved(before);
  return 0;
}

// Views are normalised here too, unlike in the two texture methods, and the flags argument has no
// effect: the layout is always memoryTextureLayout with memoryPowerOf2.
int32_t MGLMultiImage::NormalizeToRenderTarget(uint64_t) {
  const uint8_t *before = ShownPixels();
  for (uint32_t i = 0; i < frameCount_; ++i) {
    if (frames_[i] != nullptr) MGLImageMemory::Normalize(frames_[i], 0x3);
  }
  NotifyIfPixelsMoved(before);
  return 0;
}

// Clears the texture properties and deletes the listeners of the blocks that had them. The wait
// comes before that, so no drawing is still using a frame when its listeners go.
int32_t MGLMultiImage::DenormalizeForTexture(uint64_t flags) {
  const uint64_t memory = mglDenormalizeMemoryFlags(flags);
  if (memory != 0) NotifyIfCopyShown();
  WaitUntilFramesUndrawn();
  for (uint32_t i = 0; i < frameCount_; ++i) {
    MGLImageMemory *frame = frames_[i];
    if (frame == nullptr || (frame->memoryFlags & memory) == 0) continue;
    // The root is visited besides the frame because a stack keeps its properties there as well. A
    // frame without a parent is its own root, and the null keeps it from being handled twice.
    for (MGLImageMemory *b : {frame, frame->parent != nullptr ? MGLImageMemory::ChainRoot(frame) : nullptr}) {
      if (b == nullptr) continue;
      b->memoryFlags &= ~memory;
      b->DeleteAllListeners();
    }
  }
  return 0;
}

// Converts each frame by itself, or packs all into sheets when merging is asked for and the first
// frame has a size. When packing, width and height are the limits of a sheet; otherwise they go to
// NormalizeBlockFormat.
int32_t MGLMultiImage::NormalizeFormat(uint32_t format, uint32_t depth, uint32_t flags,
                                       uint32_t width, uint32_t height) {
  // The frames are made anew in the new format (the old ones go with their memory copies).
  if (block_ != nullptr || frameCount_ != 0) NotifyPixelsGo();
  WaitUntilFramesUndrawn();
  MGLImageMemory *first = frameCount_ > 0 ? frames_[0] : nullptr;
  if ((flags & normalizeFormatMergeAnimation) == 0 || first == nullptr ||
      first->info.width == 0 || first->info.height == 0) {
    for (uint32_t i = 0; i < frameCount_; ++i) {
      MGLImageMemory *frame = frames_[i];
      MGLImageMemory *result = NormalizeBlockFormat(frame, format, depth, flags, width, height);
      // A null result leaves the old frame in place, and the same block back means there is
      // nothing to replace.
      if (result != nullptr && result != frame) {
        MGLImageMemory::Release(frame);
        frames_[i] = result;
      }
    }
  } else {
    PackIntoSheets(format, depth, width, height);
  }
  SelectFrame(selectedFrame_, selectedSide_);
  return 0;
}

// Fills rows from left to right and sheets from top to bottom, then replaces each packed frame by
// a view into its sheet. Each frame has a border of one pixel around it.
void MGLMultiImage::PackIntoSheets(uint32_t format, uint32_t depth, uint32_t limitW, uint32_t limitH) {
  MGLImageMemory *first = frames_[0];
  int64_t sheetW, sheetH;
  if (limitW == 0 && limitH == 0) {
    // Aims at a square power of two sized by the first frame. Ten frames of 30 x 30 count as 32 x
    // 32: the root of 10240 is about 101, its log2 6.66, and with 0.3 added it rounds to 7, so s =
    // 128. That gives 4 per row, 3 rows, and a sheet of 128 x 128.
    const int64_t fw = int64_t{first->info.width} + 2, fh = int64_t{first->info.height} + 2;
    const int64_t n = frameCount_;
    const double k = std::round(std::log2(std::sqrt(static_cast<double>(n * fh * fw))) + 0.3);
    const int64_t s = int64_t{1} << std::clamp<int64_t>(static_cast<int64_t>(k), 0, 30);
    const int64_t perRow = s < fw ? 1 : s / fw;
    sheetW = static_cast<int64_t>(mglNextPowerOfTwo(static_cast<uint64_t>(fw * perRow)));
    const int64_t rows = (n + perRow - 1) / perRow;
    sheetH = static_cast<int64_t>(mglNextPowerOfTwo(static_cast<uint64_t>(fh * rows)));
  } else {
    sheetW = limitW;
    sheetH = limitH;
  }
  // Format, depth and flags are read before the loop, because emit may release the first frame.
  if (format == 0) format = first->info.format;
  if (depth == 0) depth = first->info.depth;
  const uint64_t sheetFlags = first->memoryFlags;
  struct Placed {
    uint32_t frame;
    int32_t x, y;
  };
  std::vector<Placed> placed;
  int64_t x = 0, y = 0, advance = 0, widest = 0;
  auto emit = [&]() {
    if (placed.empty()) return;
    MGLImageBufferInfo info{};
    info.format = format;
    info.depth = depth;
    // Neighbours in a row share a border column, since x moves by w + 1; the added 1 is the right
    // border of the last frame. The current row counts through x, as widest holds finished rows
    // only.
    info.width = static_cast<uint32_t>(mglNextPowerOfTwo(static_cast<uint64_t>(std::max(widest, x) + 1)));
    info.height = static_cast<uint32_t>(mglNextPowerOfTwo(static_cast<uint64_t>(y + advance)));
    MGLImageMemory *sheet = MGLImageMemory::Create(info, sheetFlags & ~uint64_t{0x7});
    if (sheet == nullptr) {
      placed.clear();
      return;
    }
    for (const Placed &p : placed) {
      MGLImageMemory *frame = frames_[p.frame];
      mglPlaceFrameWithRing(sheet, frame, p.x, p.y, true);
      if (sheet->name == nullptr && frame->name != nullptr) MGLImageMemory::SetName(sheet, frame->name);
    }
    // A second pass, after all the pixels are placed. A frame whose view can't be made keeps its
    // old block, as do all the frames when the sheet itself can't be made.
    for (const Placed &p : placed) {
      MGLImageMemory *frame = frames_[p.frame];
      const MGLRect part{p.x, p.y, static_cast<int32_t>(frame->info.width),
                         static_cast<int32_t>(frame->info.height)};
      MGLImageMemory *view = MGLImageMemory::NewReference(sheet, &part, 0, stereoBoth);
      if (view == nullptr) continue;
      MGLImageMemory::Release(frame);
      frames_[p.frame] = view;
    }
    MGLImageMemory::Release(sheet);
    placed.clear();
  };
  for (uint32_t i = 0; i < frameCount_; ++i) {
    MGLImageMemory *frame = frames_[i];
    if (frame == nullptr) continue;
    const int64_t w = frame->info.width, h = frame->info.height;
    // A frame nearly as large as the sheet is converted alone: at 128, that starts at 120. The
    // signed 64-bit sums matter when just one limit is given: the other is 0, 0 - 8 is negative,
    // and every frame goes this way.
    if (w >= sheetW - 8 || h >= sheetH - 8) {
      MGLImageMemory *own = NormalizeBlockFormat(frame, format, depth, 0, 0, 0);
      if (own != nullptr && own != frame) {
        MGLImageMemory::Release(frame);
        frames_[i] = own;
      }
      continue;
    }
    if (x + w + 2 > sheetW) {
      widest = std::max(widest, x);
      y += advance;
      x = 0;
      advance = 0;
    }
    // Checked after the row change, so y is already that of the row the frame would go into. The
    // frame then starts a new sheet, where the size test above ensures that it fits.
    if (y + h + 2 > sheetH) {
      emit();
      x = y = advance = widest = 0;
    }
    placed.push_back(Placed{i, static_cast<int32_t>(x + 1), static_cast<int32_t>(y + 1)});
    x += 1 + w;
    // A row is as tall as its tallest frame, so rows of mixed sizes never overlap.
    advance = std::max(advance, h + 2);
  }
  emit();
}

// Gives one image of the common root and the place of each of the first count frames in it. All of
// them must share that root; this is checked in a loop of its own, so rects stays untouched on
// failure.
MGLImageObject *MGLMultiImage::NewAnimationReference(MGLRect *rects, uint32_t count) {
  if (count > frameCount_) return nullptr;
  if (count == 0) return new MGLSmartImage();
  if (rects == nullptr) return nullptr;
  MGLImageMemory *root = nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    if (frames_[i] == nullptr) return nullptr;
    MGLImageMemory *r = MGLImageMemory::ChainRoot(frames_[i]);
    if (root != nullptr && r != root) return nullptr;
    root = r;
  }
  for (uint32_t i = 0; i < count; ++i) {
    MGLImageMemory::OffsetInRoot(frames_[i], &rects[i].x, &rects[i].y);
    rects[i].width = static_cast<int32_t>(frames_[i]->info.width);
    rects[i].height = static_cast<int32_t>(frames_[i]->info.height);
  }
  MGLImageMemory::AddReference(root);
  return new MGLSmartImage(root, true);
}

int32_t MGLMultiImage::GetReferenceRectOfAtlas(MGLRect *rect, int64_t frame) {
  if (rect == nullptr) return 3;
  // A negative number means the shown block. Larger numbers are held to UINT32_MAX because a plain
  // cast would wrap: 0x100000000 would become frame 0.
  MGLImageMemory *block = frame < 0 ? block_ : GetFrameMemory(static_cast<uint64_t>(frame) > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(frame));
  if (block == nullptr) {
    *rect = MGLRect{};
    return 1;
  }
  MGLImageMemory::OffsetInRoot(block, &rect->x, &rect->y);
  rect->width = static_cast<int32_t>(block->info.width);
  rect->height = static_cast<int32_t>(block->info.height);
  return 0;
}

// Finds the image that owns the memory behind a frame, and where the frame lies in it. A block
// without a parent is its own source: the rectangle covers all of it, and the answer is this image
// itself if that block is shown.
MGLImageObject *MGLMultiImage::GetReferenceSource(MGLRect *rect, int64_t frame) {
  if (rect == nullptr) return nullptr;
  MGLImageMemory *block = frame < 0 ? block_ : GetFrameMemory(static_cast<uint64_t>(frame) > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(frame));
  if (block == nullptr) {
    *rect = MGLRect{};
    return nullptr;
  }
  if (block->parent == nullptr) {
    *rect = MGLRect{0, 0, static_cast<int32_t>(block->info.width), static_cast<int32_t>(block->info.height)};
    return block == block_ ? this : ImageObjectOfBlock(block);
  }
  MGLImageMemory::OffsetInRoot(block, &rect->x, &rect->y);
  // Climbs to the view directly below the root. The case without a parent has returned above, so
  // last->parent is never null here.
  const MGLImageMemory *last = block;
  while (last->parent->parent != nullptr) last = last->parent;
  rect->width = last->viewWidth;
  rect->height = last->viewHeight;
  return ImageObjectOfBlock(MGLImageMemory::ChainRoot(block));
}

// Makes an existing frame refer to the memory that another image shows. Referring a block to
// itself is refused with 1, like a missing frame or an image that shows nothing.
int32_t MGLMultiImage::ReferImageMemory(int64_t frame, MGLImageObject *other, const MGLRect *rect) {
  if (other == nullptr) return 3;
  const uint64_t index = static_cast<uint64_t>(frame);
  if (index >= frameCount_ || frames_[index] == nullptr) return 1;
  MGLImageMemory *target = other->GetImageMemory();
  if (target == nullptr || target == frames_[index]) return 1;
  const uint8_t *before = ShownPixels();
  const int32_t result = MGLImageMemory::ReferTo(frames_[index], target, rect);
  NotifyIfPixelsMoved(before);
  return result;
}

}  // namespace MovenaGL
