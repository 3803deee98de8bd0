#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "vm/memory/buffer_object.h"
#include "system/file/s_smart_buffer.h"

namespace {

using BVSMovena2::BufferObject;
using BVSMovena2::DualBufferObject;
using BVSMovena2::SegmentDescriptor;

bool Accepts(const SegmentDescriptor &d, uint32_t offset, uint32_t n) {
  const int64_t rel = int64_t{offset} - static_cast<uint32_t>(d.base);
  return rel >= 0 && rel + n <= d.length && d.host != nullptr;
}

TEST(VmBuffer, AllocateRoundsCapacityAndDescribesItsOffsets) {
  BufferObject buffer;
  ASSERT_EQ(buffer.Allocate(10, 0x1000), 0);
  EXPECT_EQ(buffer.GetCapacity(), 16u);
  SegmentDescriptor d{};
  ASSERT_NE(buffer.GetMemoryBlock(d), nullptr);
  EXPECT_TRUE(Accepts(d, 0x1000, 1));
  EXPECT_TRUE(Accepts(d, 0x1009, 1));
  EXPECT_FALSE(Accepts(d, 0x0FFF, 1));
  EXPECT_FALSE(Accepts(d, 0x100A, 1));

  uint8_t *memory = buffer.GetMemory();
  ASSERT_EQ(buffer.Resize(14, 0x2000), 0);  // within the capacity: same block
  EXPECT_EQ(buffer.GetMemory(), memory);
  EXPECT_EQ(buffer.GetBase(), 0x2000u);
  EXPECT_EQ(std::wstring(buffer.GetTypeName()), L"SSystem::Buffer");
}

TEST(VmBuffer, StreamRoundTripLeavesTheFollowingData) {
  SSystem::SSmartBuffer stream;
  BufferObject out;
  ASSERT_EQ(out.Allocate(16, 0), 0);
  for (int i = 0; i < 16; ++i) out.GetMemory()[i] = static_cast<uint8_t>(i * 7);
  ASSERT_EQ(out.Write(&stream), 0);
  BufferObject empty;
  ASSERT_EQ(empty.Write(&stream), 0);  // stored size 0: header only
  const uint32_t trailer = 0xCAFEF00D;
  stream.Write(&trailer, 4);
  EXPECT_EQ(stream.GetLength(), 8u + 16 + 8 + 4);

  stream.Seek(0, SSystem::SeekBegin);
  BufferObject in;
  ASSERT_EQ(in.Read(&stream), 0);
  EXPECT_EQ(std::memcmp(in.GetMemory(), out.GetMemory(), 16), 0);
  BufferObject untouched;
  ASSERT_EQ(untouched.Read(&stream), 0);
  EXPECT_EQ(untouched.GetMemory(), nullptr);
  uint32_t after = 0;
  stream.Read(&after, 4);
  EXPECT_EQ(after, trailer);
}

TEST(VmBuffer, ReadRefusesASizeBeyondTheStream) {
  SSystem::SSmartBuffer stream;
  const uint32_t header[2] = {0xFFFFFFF0, 0};  // claims almost 4 GiB, holds 4 bytes
  stream.Write(header, 8);
  stream.Write(header, 4);
  stream.Seek(0, SSystem::SeekBegin);
  BufferObject in;
  EXPECT_EQ(in.Read(&stream), 1);
  EXPECT_EQ(in.GetMemory(), nullptr);
}

TEST(VmDualBuffer, WritesBothShadowsAndReadsThemBack) {
  SSystem::SSmartBuffer stream;
  DualBufferObject out;
  ASSERT_EQ(out.Allocate(24, 0x1000), 0);
  ASSERT_EQ(out.CreateShadowBuffers(), 0);
  for (int i = 0; i < 24; ++i) {
    out.GetMemory()[i] = static_cast<uint8_t>(i);
    static_cast<uint8_t *>(out.GetBufferPointer(0))[i] = static_cast<uint8_t>(100 + i);
    static_cast<uint8_t *>(out.GetBufferPointer(1))[i] = static_cast<uint8_t>(200 + i);
  }
  EXPECT_EQ(out.GetBufferPointer(2), nullptr);
  ASSERT_EQ(out.Write(&stream), 0);
  ASSERT_EQ(stream.GetLength(), 8u + 24 + 4 + 2 * 24);
  uint32_t word = 0;
  stream.Seek(8 + 24, SSystem::SeekBegin);
  stream.Read(&word, 4);
  EXPECT_EQ(word, 3u);

  stream.Seek(0, SSystem::SeekBegin);
  DualBufferObject in;
  ASSERT_EQ(in.Read(&stream), 0);
  EXPECT_EQ(in.GetBase(), 0x1000u);
  for (int b = 0; b < 2; ++b) {
    ASSERT_NE(in.GetBufferPointer(b), nullptr);
    EXPECT_EQ(std::memcmp(in.GetBufferPointer(b), out.GetBufferPointer(b), 24), 0) << b;
  }
  EXPECT_EQ(std::memcmp(in.GetMemory(), out.GetMemory(), 24), 0);
}

// An allocated empty buffer with its shadows stores no bytes of them, and loads back.
TEST(VmDualBuffer, AnEmptyBufferWithShadowsReadsBack) {
  SSystem::SSmartBuffer stream;
  DualBufferObject out;
  ASSERT_EQ(out.Allocate(0, 0x40), 0);
  ASSERT_EQ(out.CreateShadowBuffers(), 0);
  ASSERT_EQ(out.Write(&stream), 0);
  const uint32_t trailer = 0xCAFEF00D;
  stream.Write(&trailer, 4);
  ASSERT_EQ(stream.GetLength(), 8u + 4 + 4);

  // Into a fresh buffer, and into one that already holds data and shadows of its own: the
  // stored size, not the buffer's, says how many shadow bytes follow.
  DualBufferObject fresh;
  DualBufferObject holding;
  ASSERT_EQ(holding.Allocate(32, 0x80), 0);
  ASSERT_EQ(holding.CreateShadowBuffers(), 0);
  for (DualBufferObject *in : {&fresh, &holding}) {
    stream.Seek(0, SSystem::SeekBegin);
    EXPECT_EQ(in->Read(&stream), 0);
    uint32_t after = 0;
    stream.Read(&after, 4);
    EXPECT_EQ(after, trailer);
  }
}

}  // namespace
