/*
 * Checks how rectangles are placed in a growing area and how images are gathered into one atlas.
 * The allocator tests replay request sequences, compare the place each request gets and then the
 * size the root ends with; one of them also swaps the process-wide memory hooks to count live
 * blocks. The atlas test paints images whose pixel values tell their column, so a single read
 * shows which source pixel landed in a margin. It then deletes the atlas and reads a source again,
 * which proves that the sources share ownership of the memory.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/movenagl/image/mgl_area_allocator.h"
#include "common/movenagl/image/mgl_image.h"
#include "system/platform/memory_hooks.h"

namespace {

using namespace MovenaGL;

// Every request is 12 x 12. With flags 0 the area grows by just what is needed: 12, 24 and at last
// 36 wide. With flags 1 it grows to powers of two: 16 x 16, 32 x 16, 32 x 32, then 64 x 32. The
// fourth request lands at x 12, in room left beside the third, without growth.
TEST(AreaAllocator, PlacesAndGrows) {
  struct Case {
    uint32_t flags;
    std::vector<std::array<int32_t, 2>> expected;
    int32_t width, height;
  } cases[] = {
      {0, {{0, 0}, {12, 0}, {0, 12}, {12, 12}, {24, 0}}, 36, 24},
      {1, {{0, 0}, {16, 0}, {0, 16}, {12, 16}, {32, 0}}, 64, 32},
  };
  for (const Case &c : cases) {
    MGLAreaAllocator allocator(c.flags, 0, 0, 1024, 1024);
    for (size_t i = 0; i < c.expected.size(); ++i) {
      MGLAreaAllocator::Node *node = allocator.Allocate(12, 12);
      ASSERT_NE(node, nullptr);
      EXPECT_EQ(node->x, c.expected[i][0]) << "flags " << c.flags << " request " << i;
      EXPECT_EQ(node->y, c.expected[i][1]) << "flags " << c.flags << " request " << i;
    }
    EXPECT_EQ(allocator.Root()->capacityWidth, c.width);
    EXPECT_EQ(allocator.Root()->capacityHeight, c.height);
  }
  // The batch call orders the requests itself. The list it fills names requests in the order they
  // were placed, so request 1, 20 high, comes first, while the areas stay indexed by request.
  MGLAreaAllocator tallest(0, 0, 0, 1024, 1024);
  MGLAreaAllocator::Node *areas[2];
  const int32_t sizes[2][2] = {{20, 10}, {10, 20}};
  int64_t used[2];
  EXPECT_EQ(tallest.AllocateAreas(areas, sizes, 2, used), 2u);
  EXPECT_EQ(used[0], 1) << "the taller request goes first";
  EXPECT_EQ(areas[1]->x, 0);

  // Requests in turn, each with the place it gets, and the area they end in.
  struct Sequence {
    const char *name;
    uint32_t flags;
    int32_t minimum, maxWidth;
    std::vector<std::array<int32_t, 4>> steps;  // width, height, x, y
    int32_t width, height;
  } sequences[] = {
      // A free part larger than a request is split: the rest to its right and below stays
      // free, found from the last area downwards first and then through its parents.
      {"split parts", 0, 32, 1024, {{8, 8, 0, 0}, {4, 4, 8, 0}, {24, 4, 8, 4}, {20, 4, 12, 0}}, 32, 32},
      // Growing right to a power of two leaves room right of the request for a later one.
      {"raised growth", 1, 0, 1024, {{12, 12, 0, 0}, {12, 12, 16, 0}, {4, 12, 28, 0}}, 32, 16},
      // Growing down to a wider area leaves room beside the old one for a later request.
      {"wider growth", 0, 0, 24, {{12, 12, 0, 0}, {20, 4, 0, 12}, {8, 12, 12, 0}}, 20, 16},
  };
  // In "raised growth" the second request widens the area from 16 to 32 but ends at 28, which
  // leaves the 4 x 12 at x 28. In "wider growth" 12 + 20 would pass the limit of 24, so the
  // request goes below and widens the area to 20; the strip of 8 beside the first then takes the
  // last request.
  for (const Sequence &sequence : sequences) {
    MGLAreaAllocator allocator(sequence.flags, sequence.minimum, sequence.minimum, sequence.maxWidth, 1024);
    for (const auto &step : sequence.steps) {
      MGLAreaAllocator::Node *node = allocator.Allocate(step[0], step[1]);
      ASSERT_NE(node, nullptr) << sequence.name;
      EXPECT_EQ(node->x, step[2]) << sequence.name << " " << step[0] << " x " << step[1];
      EXPECT_EQ(node->y, step[3]) << sequence.name << " " << step[0] << " x " << step[1];
    }
    EXPECT_EQ(allocator.Root()->capacityWidth, sequence.width) << sequence.name;
    EXPECT_EQ(allocator.Root()->capacityHeight, sequence.height) << sequence.name;
  }

  // Two sides of 0x40000000 add up to 0x80000000, one more than a signed 32-bit size can hold, so
  // growth in either direction has to be refused although the limits are as large as they can be.
  MGLAreaAllocator bounded(0, 0, 0, 0x7FFFFFFF, 0x7FFFFFFF);
  ASSERT_NE(bounded.Allocate(0x40000000, 0x40000000), nullptr);
  EXPECT_EQ(bounded.Allocate(0x40000000, 0x40000000), nullptr) << "no growth past 31 bits";
}

// Empty requests (an image of no width or height) between real ones: every node the
// allocator made is freed with it, and the real areas stay apart.
std::atomic<int64_t> liveNodes{0};
TEST(AreaAllocator, EmptyRequestsKeepTheTreeWhole) {
  // The hooks belong to the whole process, so the old ones are kept and put back after the
  // allocator is gone.
  const SSystem::AllocateMemoryHook savedAllocate = SSystem::AllocateMemory;
  const SSystem::FreeMemoryHook savedFree = SSystem::FreeMemory;
  SSystem::AllocateMemory = [](std::size_t bytes) {
    liveNodes.fetch_add(1);
    return std::malloc(bytes);
  };
  SSystem::FreeMemory = [](void *block) {
    // Freeing null is allowed and must not lower the count.
    if (block != nullptr) liveNodes.fetch_sub(1);
    std::free(block);
  };
  std::vector<std::array<int32_t, 4>> placed;
  {
    // The inner scope ends the allocator's life while the counting hooks are still installed. Were
    // they restored first, the blocks its destructor frees would stay counted.
    MGLAreaAllocator allocator(0, 32, 32, 1024, 1024);
    const int32_t requests[][2] = {{0, 10}, {8, 8}, {0, 8}, {8, 8}, {0, 0}, {8, 8}, {8, 0}, {8, 8},
                                   {40, 40}, {40, 8}};  // the last two grow the area
    for (const auto &r : requests) {
      MGLAreaAllocator::Node *node = allocator.Allocate(r[0], r[1]);
      ASSERT_NE(node, nullptr);
      // Empty requests must still return a node, but they cover nothing and could share a place
      // with a real area, so they stay out of the overlap check.
      if (r[0] > 0 && r[1] > 0) placed.push_back({node->x, node->y, r[0], r[1]});
    }
  }
  SSystem::AllocateMemory = savedAllocate;
  SSystem::FreeMemory = savedFree;
  EXPECT_EQ(liveNodes.load(), 0);
  for (size_t i = 0; i < placed.size(); ++i)
    for (size_t j = i + 1; j < placed.size(); ++j) {
      const auto &a = placed[i], &b = placed[j];
      // Two rectangles are apart if one ends at or before the start of the other on either axis;
      // areas that share an edge therefore pass.
      const bool apart = a[0] + a[2] <= b[0] || b[0] + b[2] <= a[0] || a[1] + a[3] <= b[1] || b[1] + b[3] <= a[1];
      EXPECT_TRUE(apart) << "areas " << i << " and " << j;
    }
}

// Adds the column number to the colour, so all rows are alike and column 9 of 0xFF100000 reads
// 0xFF100009. Rows are found through the buffer's own pitch, which may exceed 40 bytes.
void MakeImage(MGLImage *image, uint32_t format, uint32_t colour) {
  MGLImageBufferInfo info{};
  info.format = format;
  info.depth = 32;
  info.width = 10;
  info.height = 10;
  image->CreateBuffer(&info, 0, 1, 0);
  MGLImageMemory *block = image->GetImageMemory();
  for (uint32_t y = 0; y < 10; ++y)
    for (uint32_t x = 0; x < 10; ++x) {
      const uint32_t v = colour + x;
      std::memcpy(block->pixels + y * block->info.pitchLine + 4 * x, &v, 4);
    }
}

// A margin of 1 on each side makes every 10 x 10 image a 12 x 12 request. Two side by side take 24
// x 12 and the second image starts at 12 + 1 = 13. With power-of-two growth the second request
// starts at 16, so its image starts at 17.
TEST(Atlas, BuildsOneImageAndReferencesIt) {
  struct Case {
    uint32_t flags;
    int32_t width, height, secondX;
  } cases[] = {{0, 24, 12, 13}, {atlasFlagExpandPOT, 32, 16, 17}};
  for (const Case &c : cases) {
    MGLImage a, b;
    MakeImage(&a, formatRGB, 0xFF100000);
    MakeImage(&b, formatARGB, 0x80200000);
    // The null entry must be passed over: two images count as placed, not three.
    MGLImageObject *images[] = {&a, nullptr, &b};
    const MGLImage::BuildAtlasParam param{c.flags, 1, 0, 0, 1024, 1024};
    uint32_t placed = 0;
    MGLImage *atlas = MGLImage::BuildAtlas(images, 3, param, &placed, nullptr);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(placed, 2u);
    MGLImageBufferInfo info{};
    atlas->GetImageInfo(&info);
    EXPECT_EQ(static_cast<int32_t>(info.width), c.width);
    EXPECT_EQ(static_cast<int32_t>(info.height), c.height);
    MGLRect where{};
    EXPECT_EQ(a.GetReferenceRectOfAtlas(&where, -1), 0);
    // The rectangle is that of the image itself, inside its margin.
    EXPECT_EQ(where.x, 1);
    EXPECT_EQ(where.y, 1);
    EXPECT_EQ(b.GetReferenceRectOfAtlas(&where, -1), 0);
    EXPECT_EQ(where.x, c.secondX);
    EXPECT_EQ(a.GetImageMemory()->Root(), atlas->GetImageMemory()) << "the source shows the atlas";
    MGLImageMemory *sheet = atlas->GetImageMemory();
    auto at = [sheet](int x, int y) {
      uint32_t v;
      std::memcpy(&v, sheet->pixels + y * sheet->info.pitchLine + 4 * x, 4);
      return v;
    };
    EXPECT_EQ(at(1, 1), 0xFF100000u);
    EXPECT_EQ(at(0, 0), 0xFF100000u) << "an image without alpha repeats its corner";
    // The image covers x 1 to 10, so x 11 is its right margin and repeats column 9. In the rows
    // above and below, x 5 repeats column 4.
    EXPECT_EQ(at(11, 5), 0xFF100009u) << "and its right column";
    EXPECT_EQ(at(0, 5), 0xFF100000u) << "its left column";
    EXPECT_EQ(at(5, 11), 0xFF100004u) << "its bottom row";
    EXPECT_EQ(at(5, 0), 0xFF100004u) << "its top row";
    EXPECT_EQ(at(11, 0), 0xFF100009u) << "the top-right corner";
    EXPECT_EQ(at(11, 11), 0xFF100009u) << "the bottom-right corner";
    EXPECT_EQ(at(0, 11), 0xFF100000u) << "the bottom-left corner";
    EXPECT_EQ(at(c.secondX - 1, 1), 0u) << "an image with alpha keeps a clear margin";
    EXPECT_EQ(at(c.secondX, 1), 0x80200000u);
    delete atlas;  // the sources still hold the memory
    MGLImageBufferInfo out{};
    auto *p = static_cast<uint32_t *>(a.LockBuffer(&out, lockRead, nullptr));
    ASSERT_NE(p, nullptr);
    // Entry 9 of the first row is the image's own last column, so the lock gives the image's part
    // of the shared memory and not the corner of the sheet.
    EXPECT_EQ(p[9], 0xFF100009u);
    a.UnlockBuffer(lockRead);
  }
  MGLImage c1, c2;
  MakeImage(&c1, formatARGB, 0);
  MakeImage(&c2, formatARGB, 0);
  MGLImageObject *images[] = {&c1, &c2};
  int32_t size[2];
  // Each image needs 12 x 12 with its margin. The first fits in 16 x 16 and the second widens that
  // to 16 + 12 = 28. Under a limit of 20 neither direction has room, so one image is counted.
  EXPECT_EQ(MGLImage::EstimateAtlasSize(size, images, 2, false, 1, 0, nullptr), 2u);
  EXPECT_EQ(size[0], 28) << "a first area of at least 16 x 16, then growth to the right";
  EXPECT_EQ(MGLImage::EstimateAtlasSize(size, images, 2, false, 1, 20, nullptr), 1u)
      << "a limit refuses the second";
}

}  // namespace
