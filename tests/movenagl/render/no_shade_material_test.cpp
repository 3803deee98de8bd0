/*
 * Checks the materials used to draw an image without shading: the set of them bound to one image,
 * the choice among them by paint flags, and their creation under contention. A set is reached
 * through the image and indexed by mode and depth, and the tests tell its materials apart by their
 * shading flags and by pointer. The selection test ends in the same flag values as the direct
 * lookups, so a change to the flag table must be made in both.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/paint/mgl_paint_types.h"
#include "common/movenagl/render/material/mgl_image_no_shade_material.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "system/thread/system_locks.h"

namespace {

using MovenaGL::MGLImageNoShadeMaterialInterface;

void MakeNoShadeImage(MovenaGL::MGLImage *image) {
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = 4;
  info.height = 4;
  image->CreateBuffer(&info, 0, 1, 0);
}

TEST(ImageNoShadeMaterials, OneSetPerImageAndItsFlags) {
  MovenaGL::MGLImage image;
  MakeNoShadeImage(&image);
  MGLImageNoShadeMaterialInterface *first = MGLImageNoShadeMaterialInterface::GetImageNoShadeMaterials(&image, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(MGLImageNoShadeMaterialInterface::GetImageNoShadeMaterials(&image, nullptr), first);
  EXPECT_TRUE(first->IsBoundTo(&image));
  struct NoShadeRow {
    uint32_t mode, depth;
    uint64_t flags;
  } rows[] = {{0, 0, 0x400}, {1, 1, 0x20000}, {2, 2, 0x20040400}, {3, 2, 0x820040400}, {4, 0, 0x20000E00}};
  for (const auto &row : rows) {
    const MovenaGL::S3DMaterial *material = first->GetMaterial(row.mode, row.depth);
    ASSERT_NE(material, nullptr);
    // The bits 0x5001000 are common to the five rows, so the table holds just what mode and depth
    // add: mode 0 with depth 0 gives 0x5001400.
    EXPECT_EQ(material->GetSurfaceAttribute().flagsShading, row.flags | 0x5001000) << row.mode << "," << row.depth;
    EXPECT_EQ(material->GetTexture(0), image.GetImageObject());
    EXPECT_FALSE(material->IsEnabledBackSurfaceAttribute());
  }
  // Modes run from 0 to 4; the first one past the end gives null rather than a neighbouring
  // material.
  EXPECT_EQ(first->GetMaterial(5, 0), nullptr);

  // A set without an image still has a material for each of the 15 mode and depth pairs, with its
  // texture layers left null.
  MGLImageNoShadeMaterialInterface empty(nullptr);
  for (uint32_t mode = 0; mode < 5; ++mode) {
    for (uint32_t depth = 0; depth < 3; ++depth) {
      for (uint32_t layer = 0; layer < MovenaGL::S3DMaterial::kLayerCount; ++layer) {
        EXPECT_EQ(empty.GetMaterial(mode, depth)->GetTexture(layer), nullptr);
      }
    }
  }
  EXPECT_EQ(MGLImageNoShadeMaterialInterface::GetImageNoShadeMaterials(nullptr, nullptr), nullptr);
}

TEST(ImageNoShadeMaterials, SelectionFromPaintFlags) {
  MovenaGL::MGLImage image;
  MakeNoShadeImage(&image);
  struct SelectionRow {
    const char *name;
    uint64_t paintFlags, extra;
    uint64_t shading;
    bool smoothing;
  } rows[] = {
      {"default: smoothed alpha, no depth", 0, 0, 0x20020400, true},
      {"with depth", MovenaGL::paintWithZOrder, 0, 0x20000400, true},
      {"depth without write wins", MovenaGL::paintWithZOrder | MovenaGL::paintWithZOrderNoWrite, 0, 0x20040400, true},
      {"additive", 0x80000000 | MovenaGL::paintWithZOrderNoWrite, 0, 0x820040400, false},
      {"unsmoothed", MovenaGL::paintUnsmoothStretch | MovenaGL::paintWithZOrder, 0, 0, false},
      {"unsmoothed list keeps vertex alpha", MovenaGL::paintUnsmoothStretch, 0x20000000, 0x20020400, false},
  };
  for (const auto &row : rows) {
    // Starts as the opposite of the expected answer, so a call that leaves the flag unwritten
    // fails the row.
    bool smoothing = !row.smoothing;
    MovenaGL::S3DMaterial *material =
        MGLImageNoShadeMaterialInterface::SelectImageMaterial(&image, row.paintFlags, row.extra, &smoothing);
    ASSERT_NE(material, nullptr) << row.name;
    EXPECT_EQ(material->GetSurfaceAttribute().flagsShading, row.shading | 0x5001000) << row.name;
    EXPECT_EQ(smoothing, row.smoothing) << row.name;
  }
}

// Materials are made when first asked for: threads asking at once for the same one all get
// the one that stays in the set (the others' are let go, as the leak check sees).
TEST(ImageNoShadeMaterials, AMaterialAskedForAtOnceIsMadeOnce) {
  // The threads link references to one image: that takes the process-wide reference lock,
  // which the engine's start makes. Made first, it outlasts the image and the set.
  struct EngineLocks {
    // Creates the locks only if none exist, and remembers it, so the destructor leaves alone locks
    // that something else made.
    EngineLocks() : made(SSystem::ReferenceLock == nullptr) {
      if (made) SSystem::CreateSystemLocks();
    }
    ~EngineLocks() {
      if (made) SSystem::DestroySystemLocks();
    }
    bool made;
  } locks;
  MovenaGL::MGLImage image;
  MakeNoShadeImage(&image);
  MGLImageNoShadeMaterialInterface set(&image);
  std::vector<const MovenaGL::S3DMaterial *> got(8, nullptr);
  std::vector<std::thread> threads;
  // The vector already has its eight elements, so each thread writes its own slot and nothing
  // reallocates. The index is captured by value because the loop goes on changing it.
  for (size_t i = 0; i < got.size(); ++i) threads.emplace_back([&, i] { got[i] = set.GetMaterial(2, 1); });
  for (std::thread &t : threads) t.join();
  ASSERT_NE(got[0], nullptr);
  for (const MovenaGL::S3DMaterial *material : got) EXPECT_EQ(material, got[0]);
  EXPECT_EQ(set.GetMaterial(2, 1), got[0]);
  EXPECT_NE(set.GetMaterial(2, 0), got[0]);
}

}  // namespace
