// Shader values and the name-sorted parameter table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/movenagl/render/s3d_render_buffer_interface.h"
#include "common/movenagl/render/s3d_shader_parameter_table.h"

namespace {

using namespace MovenaGL;

TEST(ShaderValue, StorageAndChangeReport) {
  S3DShaderValue value;
  float m4[16] = {};
  m4[0] = 1;
  EXPECT_EQ(value.SetValue(uniformMatrix4x4, m4, 1), 1);
  EXPECT_FALSE(value.onHeap);  // 64 bytes fit inline
  EXPECT_TRUE(value.changed);
  value.changed = false;
  EXPECT_EQ(value.SetValue(uniformMatrix4x4, m4, 1), 0);
  EXPECT_FALSE(value.changed);

  float twenty[20 * 16] = {};
  twenty[5] = 2;
  EXPECT_EQ(value.SetValue(uniformMatrix4x4, twenty, 20), 1);
  EXPECT_TRUE(value.onHeap);
  const uint8_t *heap = value.data;
  EXPECT_EQ(value.SetValue(uniformFloat, twenty, 20), 1);  // 80 bytes: the heap block is kept
  EXPECT_EQ(value.data, heap);
  // The block counts as the 80 bytes it now holds: 1,280 bytes again need a new one.
  EXPECT_EQ(value.SetValue(uniformMatrix4x4, twenty, 20), 1);
  EXPECT_TRUE(value.onHeap);
  EXPECT_NE(value.data, heap);
  EXPECT_EQ(reinterpret_cast<const float *>(value.data)[5], 2);
  // Back under 64 bytes the value is inline again.
  EXPECT_EQ(value.SetValue(uniformFloat, twenty, 3), 0);
  EXPECT_FALSE(value.onHeap);
  EXPECT_EQ(value.data, value.inlineStorage);

  // A new kind or count makes the storage again: changed, though the zero bytes match.
  float three[3] = {1, 2, 3};
  S3DShaderValue other;
  other.SetValue(uniformFloat, three, 3);
  other.changed = false;
  const float zeros[16] = {};
  EXPECT_EQ(other.SetValue(uniformMatrix4x4, zeros, 1), 0);
  EXPECT_TRUE(other.changed);

  // Kinds above 11 are refused and change nothing.
  EXPECT_EQ(other.SetValue(12, zeros, 1), 0);
  EXPECT_EQ(other.kind, static_cast<uint32_t>(uniformMatrix4x4));
}

std::vector<std::string> Names(const S3DShaderParameterTable &table) {
  std::vector<std::string> names;
  for (uint32_t i = 0; i < table.GetCount(); ++i) {
    const S3DShaderParameterTable::Entry *entry = table.GetAt(i);
    if (entry == nullptr) {
      names.push_back("(null)");
      continue;
    }
    std::string name;
    for (uint32_t k = 0; k < entry->name.GetLength(); ++k) name.push_back(static_cast<char>(entry->name.GetText()[k]));
    names.push_back(name);
  }
  return names;
}

TEST(ShaderParameterTable, SortedInsertReplaceAndRemove) {
  S3DShaderParameterTable table;
  const int32_t one = 1, two = 2;
  for (const wchar_t *name : {L"u_b", L"u_a", L"u_ab", L"u", L"u_c"}) EXPECT_EQ(table.SetValue(name, uniformInt, &one, 1), 1);
  EXPECT_EQ(Names(table), (std::vector<std::string>{"u", "u_a", "u_ab", "u_b", "u_c"}));
  EXPECT_EQ(table.SetValue(L"u_ab", uniformInt, &two, 1), 1);  // in place
  EXPECT_EQ(table.GetCount(), 5u);
  EXPECT_EQ(*reinterpret_cast<int32_t *>(table.GetAt(2)->value->data), 2);

  table.RemoveBetween(2, 100);
  EXPECT_EQ(Names(table), (std::vector<std::string>{"u", "u_a"}));
  table.RemoveBetween(5, 1);  // past the end: nothing
  EXPECT_EQ(table.GetCount(), 2u);
}

// A name with a character above U+FFFF is stored as its surrogate pair and found again by the
// same wide name, so setting it twice keeps one entry; its order among the others is that of
// its units (the pair sorts before U+E000 and after U+D7FF).
TEST(ShaderParameterTable, NamesBeyondTheBasicPlaneAreFoundAgain) {
  S3DShaderParameterTable table;
  const int32_t one = 1, two = 2;
  const wchar_t astral[] = {L'u', static_cast<wchar_t>(0x1F600), 0};
  const wchar_t high[] = {L'u', static_cast<wchar_t>(0xE000), 0};
  const wchar_t low[] = {L'u', static_cast<wchar_t>(0xD7FF), 0};
  for (const wchar_t *name : {high, astral, low}) ASSERT_EQ(table.SetValue(name, uniformInt, &one, 1), 1);
  EXPECT_EQ(table.SetValue(astral, uniformInt, &two, 1), 1);
  ASSERT_EQ(table.GetCount(), 3u);
  EXPECT_EQ(table.Find(astral), 1);
  EXPECT_EQ(table.Find(low), 0);
  EXPECT_EQ(table.Find(high), 2);
  EXPECT_EQ(*reinterpret_cast<int32_t *>(table.GetAt(1)->value->data), 2);
}

TEST(ShaderParameterTable, CopyKeepsNullSlotsAndHeapValues) {
  S3DShaderParameterTable table;
  ASSERT_TRUE(table.SetCount(3));
  auto *entry = new S3DShaderParameterTable::Entry;
  entry->name.AssignWide(L"m");
  entry->value = new S3DShaderValue;
  std::vector<float> matrices(20 * 16, 0.5f);
  entry->value->SetValue(uniformMatrix4x4, matrices.data(), 20);
  table.SetAtIndex(1, entry);
  auto *empty = new S3DShaderParameterTable::Entry;
  empty->name.AssignWide(L"e");
  empty->value = new S3DShaderValue;
  empty->value->kind = uniformVector3D;
  table.SetAtIndex(2, empty);

  S3DShaderParameterTable copy(table);
  ASSERT_EQ(copy.GetCount(), 3u);
  EXPECT_EQ(copy.GetAt(0), nullptr);
  const S3DShaderValue *value = copy.GetAt(1)->value;
  EXPECT_TRUE(value->onHeap);
  EXPECT_NE(value->data, entry->value->data);
  EXPECT_EQ(std::memcmp(value->data, matrices.data(), 1280), 0);
  EXPECT_EQ(copy.GetAt(2)->value->count, 0u);
  EXPECT_EQ(copy.GetAt(2)->value->kind, uniformVector3D);

  ASSERT_TRUE(copy.InsertGap(1, 2));
  EXPECT_EQ(Names(copy), (std::vector<std::string>{"(null)", "(null)", "(null)", "m", "e"}));
  ASSERT_TRUE(copy.InsertGap(99, 1));  // past the end: appended
  EXPECT_EQ(Names(copy), (std::vector<std::string>{"(null)", "(null)", "(null)", "m", "e", "(null)"}));
  copy.SetCount(1);
  EXPECT_EQ(copy.GetCount(), 1u);
}

class RecordingBuffer : public S3DRenderBufferInterface {
 public:
  int32_t SetCustomShaderUniform(const wchar_t *, uint32_t kind, const void *data, uint64_t count) override {
    this->kind = kind;
    this->count = count;
    if (data) floats.assign(static_cast<const float *>(data), static_cast<const float *>(data) + count * 9);
    return 0;
  }
  uint32_t kind = 0;
  uint64_t count = 99;
  std::vector<float> floats;
};

TEST(ShaderParameterTable, Matrix3RowsArePacked) {
  RecordingBuffer buffer;
  const float padded[24] = {1, 2, 3, -1, 4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1, 16, 17, 18, -1};
  EXPECT_EQ(SetCustomShaderUniformMatrix3(&buffer, L"n", padded, 2), 0);
  EXPECT_EQ(buffer.kind, uniformMatrix3x3);
  EXPECT_EQ(buffer.floats, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}));
  EXPECT_EQ(SetCustomShaderUniformMatrix3(&buffer, L"n", padded, 0), 0);
  EXPECT_EQ(buffer.count, 0u);
}

}  // namespace
