// Atlas building: every frame of a list of images copied into one new image, each source
// frame turned into a view of its place there.
#include <algorithm>
#include <array>
#include <vector>

#include "common/movenagl/image/mgl_area_allocator.h"
#include "common/movenagl/image/mgl_edge_ring.h"
#include "common/movenagl/image/mgl_image.h"

namespace MovenaGL {

namespace {

// One frame to place. The image is borrowed, and the item's position in the list is also its index
// in sizes and areas.
struct Item {
  MGLImageObject *image;
  int64_t frame;
};

// Every frame of every image, sized as the image reports now plus the margin on each side.
void CollectItems(MGLImageObject *const *images, uint32_t count, int32_t margin,
                  std::vector<Item> *items, std::vector<std::array<int32_t, 2>> *sizes) {
  // A margin of 2 adds 4 to each side, so a 30x20 frame asks for 34x24; a negative margin counts
  // as 0.
  const int64_t border = 2 * static_cast<int64_t>(std::max(margin, 0));
  for (uint32_t i = 0; i < count; ++i) {
    MGLImageObject *image = images[i];
    // Skipped images take no item, so the indices reported in used count frames, not images: two
    // frames of A, a null and one frame of B give items 0, 1 and 2.
    if (image == nullptr) continue;
    const uint32_t frames = image->GetFrameCount();
    MGLImageBufferInfo info{};
    int64_t w = 0, h = 0;
    if (image->GetImageInfo(&info) == 0) {
      w = info.width;
      h = info.height;
    }
    // A size that cannot be placed in 32 bits is refused by the allocator's limits.
    const int32_t cw = static_cast<int32_t>(std::min<int64_t>(w + border, 0x7FFFFFFF));
    const int32_t ch = static_cast<int32_t>(std::min<int64_t>(h + border, 0x7FFFFFFF));
    for (uint32_t f = 0; f < frames; ++f) {
      items->push_back(Item{image, f});
      sizes->push_back({cw, ch});
    }
  }
}

}  // namespace

// The caller owns the returned image; null means its buffer could not be created, though placedOut
// and used are already filled by then. Frames that found no place are left as they were.
MGLImage *MGLImage::BuildAtlas(MGLImageObject *const *images, uint32_t count,
                               const BuildAtlasParam &param, uint32_t *placedOut, int64_t *used) {
  std::vector<Item> items;
  std::vector<std::array<int32_t, 2>> sizes;
  CollectItems(images, count, param.nMargin, &items, &sizes);
  const int32_t margin = std::max(param.nMargin, 0);
  MGLAreaAllocator allocator(param.nFlags & 1, param.sizeAtlasMinWidth, param.sizeAtlasMinHeight,
                             param.sizeAtlasMaxWidth, param.sizeAtlasMaxHeight);
  std::vector<MGLAreaAllocator::Node *> areas(items.size(), nullptr);
  const uint32_t placed = allocator.AllocateAreas(
      areas.data(), reinterpret_cast<const int32_t(*)[2]>(sizes.data()),
      static_cast<uint32_t>(items.size()), used);
  if (placedOut != nullptr) *placedOut = placed;
  MGLImageBufferInfo info{};
  info.format = formatARGB;
  info.depth = 32;
  if (placed != 0 && allocator.Root() != nullptr) {
    info.width = static_cast<uint32_t>(allocator.Root()->capacityWidth);
    info.height = static_cast<uint32_t>(allocator.Root()->capacityHeight);
  }
  auto *atlas = new MGLImage();
  if (atlas->CreateBuffer(&info, 0, 1, 0) != 0) {
    delete atlas;
    return nullptr;
  }
  MGLImageMemory *sheet = atlas->GetImageMemory();
  for (size_t i = 0; i < items.size(); ++i) {
    const MGLAreaAllocator::Node *area = areas[i];
    if (area == nullptr || sheet == nullptr) continue;
    MGLImageObject *image = items[i].image;
    // The frame has to be selected first, because GetImageMemory takes no frame number.
    image->SelectFrame(items[i].frame, 0);
    MGLImageMemory *frame = image->GetImageMemory();
    if (frame == nullptr) continue;
    const int32_t t = area->x + margin, u = area->y + margin;
    // The pixels are copied before ReferImageMemory turns the source frame into a view of the
    // atlas. The ring is one pixel wide, so any margin above 0 has room for it.
    mglPlaceFrameWithRing(sheet, frame, t, u, margin != 0);
    // The view leaves the margin out: an area at 16,0 using 34x24 with margin 2 gives a 30x20 view
    // at 18,2.
    const MGLRect place{t, u, area->usedWidth - 2 * margin, area->usedHeight - 2 * margin};
    image->ReferImageMemory(items[i].frame, atlas, &place);
  }
  return atlas;
}

// Runs the same packing as BuildAtlas without making an image or touching the frames. The result
// matches a real atlas only when that one is built with the same margin, rounding, 16x16 minimum
// and limits.
uint32_t MGLImage::EstimateAtlasSize(int32_t size[2], MGLImageObject *const *images,
                                     uint32_t count, bool makePowerOfTwo, int32_t margin,
                                     int32_t limit, int64_t *used) {
  std::vector<Item> items;
  std::vector<std::array<int32_t, 2>> sizes;
  CollectItems(images, count, margin, &items, &sizes);
  const int32_t largest = limit == 0 ? 0x7FFFFFFF : limit;
  MGLAreaAllocator allocator(makePowerOfTwo ? 1 : 0, 16, 16, largest, largest);
  std::vector<MGLAreaAllocator::Node *> areas(items.size(), nullptr);
  const uint32_t placed = allocator.AllocateAreas(
      areas.data(), reinterpret_cast<const int32_t(*)[2]>(sizes.data()),
      static_cast<uint32_t>(items.size()), used);
  if (size != nullptr) {
    // The size is that of the whole grown area, free space included: two 10x10 frames without
    // margin give 26x16, or 32x16 with powers of two. A placed count above 0 guarantees a root.
    size[0] = placed != 0 ? allocator.Root()->capacityWidth : 0;
    size[1] = placed != 0 ? allocator.Root()->capacityHeight : 0;
  }
  return placed;
}

}  // namespace MovenaGL
