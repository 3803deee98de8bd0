/*
 * Calls the paint-context natives by name through a virtual machine and checks the outcome in two
 * places. The returned message is empty when the arguments are accepted, while R0 carries the
 * result, where zero is success for drawing calls and an object address for getters. Images are
 * made with the same natives, attached as targets, painted, and then read from host memory after
 * Finish. Several blocks are sized to the exact byte so that a record one byte short can be told
 * from a whole one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bindings/lindrel/natives/graphics_natives.h"
#include "bindings/lindrel/natives/image_object.h"
#include "tests/vm/natives/native_call_fixture.h"

namespace {

// Native arguments are 64-bit slots, so a double travels as its bit pattern; a plain conversion
// would turn 0.5 into 0.
uint64_t PaintRealSlot(double value) {
  uint64_t slot = 0;
  std::memcpy(&slot, &value, sizeof slot);
  return slot;
}

class PaintContextNativesTest : public vmtest::NativeCallTest {
 protected:
  void SetUp() override {
    NativeCallTest::SetUp();
    BVSMovena2::InstallGraphicsNatives();
  }
  // Returns the image's machine address, not a host pointer. It uses EXPECT because a gtest ASSERT
  // cannot stand in a function that returns a value.
  uint64_t NewImage(uint32_t width, uint32_t height) {
    const uint64_t image = New(L"MovenaGL_Image");
    const uint64_t info = Block(40);
    const uint32_t fields[4] = {0, 32, width, height};
    std::memcpy(vmtest::Bytes(Context(), info, 16), fields, 16);
    EXPECT_EQ(Call(L"MovenaGL_Image_CreateBuffer", {image, info, 0, 1, 0}), L"");
    return image;
  }
  // Rows are stepped by pitchLine, not by 4 * width, so any row padding is skipped; pixel (3, 3)
  // is read at 3 * pitchLine + 12.
  uint32_t PixelAt(uint64_t image, uint32_t x, uint32_t y) {
    const MovenaGL::MGLImageMemory *block = ObjectAt<BVSMovena2::BVSImageObject>(image)->GetImageMemory();
    uint32_t value = 0;
    std::memcpy(&value, block->pixels + y * block->info.pitchLine + 4 * x, 4);
    return value;
  }
  // The block's size is independent of the list, so a test can cut a list short: eight floats with
  // 31 bytes copy 31 bytes, and the last float loses one.
  uint64_t Points(const std::vector<float> &values, uint32_t bytes) {
    const uint64_t block = ExactBlock(bytes);
    std::memcpy(vmtest::Bytes(Context(), block, bytes), values.data(), std::min<size_t>(bytes, 4 * values.size()));
    return block;
  }
};

TEST_F(PaintContextNativesTest, APaintContextFillsAndDrawsIntoItsTargetImage) {
  const uint64_t paint = New(L"MovenaGL_PaintContext");
  ASSERT_EQ(Call(L"MovenaGL_PaintContext_GetTargetImage", {paint}), L"");
  EXPECT_EQ(R0(), 0u);
  const uint64_t target = NewImage(8, 8);
  ASSERT_EQ(Call(L"MovenaGL_PaintContext_AttachTargetImage", {paint, target, 0, 0}), L"");
  ASSERT_EQ(R0(), 0u);
  ASSERT_EQ(Call(L"MovenaGL_PaintContext_GetTargetImage", {paint}), L"");
  EXPECT_EQ(R0(), target);

  ASSERT_EQ(Call(L"MovenaGL_PaintContext_FillRectangle", {paint, 2, 2, 4, 4, 0xFF102030, PaintRealSlot(0), 0}), L"");
  ASSERT_EQ(R0(), 0u);
  ASSERT_EQ(Call(L"MovenaGL_PaintContext_Finish", {paint}), L"");
  EXPECT_EQ(PixelAt(target, 0, 0), 0u);
  EXPECT_EQ(PixelAt(target, 3, 3), 0xFF102030u);

  // An image drawn with a point list too short for its count: the list is none, it still draws.
  const uint64_t source = NewImage(2, 2);
  MovenaGL::MGLImageMemory *block = ObjectAt<BVSMovena2::BVSImageObject>(source)->GetImageMemory();
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 2; ++x) {
      const uint32_t white = 0xFFFFFFFF;
      std::memcpy(block->pixels + y * block->info.pitchLine + 4 * x, &white, 4);
    }
  const uint64_t param = Block(56);
  // The record names its point list at offset 40 and the count at 48. Sixteen bytes hold two
  // points of two floats, while a count of 3 needs 24.
  vmtest::PutQuad(Context(), param + 40, Points({0, 0, 1, 0}, 16));
  vmtest::PutQuad(Context(), param + 48, 3);
  ASSERT_EQ(Call(L"MovenaGL_PaintContext_DrawImage", {paint, param, source, 0}), L"");
  EXPECT_EQ(R0(), 0u);
  ASSERT_EQ(Call(L"MovenaGL_PaintContext_Finish", {paint}), L"");
  // This pixel was 0 after the fill, so white here can come only from the image.
  EXPECT_EQ(PixelAt(target, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Call(L"MovenaGL_PaintContext_DrawImage", {paint, ExactBlock(55), source, 0}),
            L"invalid pointer for PaintContext::DrawImage");
  EXPECT_EQ(Call(L"MovenaGL_PaintContext_DrawImage", {ExactBlock(8), param, source, 0}),
            L"invalid this pointer at PaintContext::DrawImage");
}

// A 1 x 1 mesh has four points: 32 bytes, and one byte less is no mesh.
// A paint buffer holds its target and z-buffer without a reference, locked while it paints:
// freeing either image detaches the buffer, which then paints nowhere and is freed cleanly.
TEST_F(PaintContextNativesTest, FreeingATargetImageDetachesThePaintContext) {
  for (const bool zBuffer : {false, true}) {
    const uint64_t paint = New(L"MovenaGL_PaintContext");
    const uint64_t target = NewImage(8, 8);
    const uint64_t depth = NewImage(8, 8);
    // This context paints into the depth image, so it must lose its target only in the round that
    // removes that image.
    const uint64_t other = New(L"MovenaGL_PaintContext");
    ASSERT_EQ(Call(L"MovenaGL_PaintContext_AttachTargetImage", {paint, target, depth, 0}), L"");
    ASSERT_EQ(Call(L"MovenaGL_PaintContext_AttachTargetImage", {other, depth, 0, 0}), L"");
    // No Finish follows, so the image is removed while painting is still open.
    ASSERT_EQ(Call(L"MovenaGL_PaintContext_FillRectangle", {paint, 0, 0, 4, 4, 0xFF102030, PaintRealSlot(0), 0}), L"");
    ASSERT_EQ(R0(), 0u);

    machine_->RemoveObject(zBuffer ? depth : target, Context());
    ASSERT_EQ(Call(L"MovenaGL_PaintContext_GetTargetImage", {paint}), L"");
    // Holds in both rounds: losing the z-buffer alone also drops the target.
    EXPECT_EQ(R0(), 0u) << zBuffer;
    ASSERT_EQ(Call(L"MovenaGL_PaintContext_GetTargetImage", {other}), L"");
    EXPECT_EQ(R0(), zBuffer ? 0u : depth) << "a buffer painting into another image keeps it";
    ASSERT_EQ(Call(L"MovenaGL_PaintContext_FillRectangle", {paint, 0, 0, 4, 4, 0xFF102030, PaintRealSlot(0), 0}), L"");
    // The refusal shows only in R0; the message stays empty.
    EXPECT_NE(R0(), 0u) << zBuffer;
    machine_->RemoveObject(paint, Context());
    machine_->RemoveObject(other, Context());
  }
}

TEST_F(PaintContextNativesTest, MeshesAreCheckedForEveryPoint) {
  const uint64_t paint = New(L"MovenaGL_PaintContext");
  const uint64_t target = NewImage(8, 8);
  ASSERT_EQ(Call(L"MovenaGL_PaintContext_AttachTargetImage", {paint, target, 0, 0}), L"");
  const uint64_t source = NewImage(2, 2);
  const std::vector<float> destination = {0, 0, 8, 0, 0, 8, 8, 8};
  const std::vector<float> sourceMesh = {0, 0, 2, 0, 0, 2, 2, 2};
  const uint64_t param = Block(56);
  ASSERT_EQ(Call(L"MovenaGL_PaintContext_DrawMesh",
                 {paint, Points(destination, 32), Points(sourceMesh, 32), 1, 1, param, source, 0}), L"");
  // Saved now because the next call overwrites R0.
  const uint64_t whole = R0();
  ASSERT_EQ(Call(L"MovenaGL_PaintContext_DrawMesh",
                 {paint, Points(destination, 31), Points(sourceMesh, 32), 1, 1, param, source, 0}), L"");
  EXPECT_EQ(whole, 0u);
  EXPECT_NE(R0(), 0u);

  // Polygons: a list shorter than its count is refused.
  EXPECT_EQ(Call(L"MovenaGL_PaintContext_FillPolygon", {paint, Points(destination, 24), 4, 0xFF000000, 0, 0}),
            L"invalid pointer for PaintContext::FillPolygon");
  ASSERT_EQ(Call(L"MovenaGL_PaintContext_SetTransformation", {paint, Points({1, 0, 0, 1, 0, 0}, 24), 300}), L"");
  ASSERT_EQ(Call(L"MovenaGL_PaintContext_CurrentTransparency", {paint}), L"");
  // Checks only that the upper 32 bits of the slot are zero, not the transparency itself.
  EXPECT_LE(R0(), 0xFFFFFFFFu);
  EXPECT_EQ(Call(L"MovenaGL_PaintContext_CurrentAffine", {paint, ExactBlock(23)}),
            L"invalid pointer for PaintContext::CurrentAffine");
}

}  // namespace
