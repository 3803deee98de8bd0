// Seeds of the mesh-modifier chain fuzz target, made by our own writers: the running mesh and
// the operand as the binary forms of their block lists behind three control bytes, split by
// "--8<--". Each seed must read back into the meshes it was made from.
// RUXAL_WRITE_MESH_MODIFIER_FUZZ_SEEDS=1 writes them into tests/fuzz/corpus/boolean_mesh_chain/
// (files named gen_*); tools/make_fuzz_corpora.sh runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "scene3d/items/meshes/data/s3d_mesh_data_block_list.h"
#include "system/string/s_string.h"
#include "tests/scene3d/mesh_modifiers/solid_mesh_support.h"

namespace {

using MovenaGL::S3DMeshDataBlockList;
using MovenaGL::S3DMeshEditor;
using solid_mesh_test::AddSolid;
using solid_mesh_test::Box;
using Bytes = std::vector<uint8_t>;

Bytes BinaryOf(S3DMeshEditor &editor) {
  S3DMeshDataBlockList list;
  editor.WriteMeshData(list);
  uint32_t directory = 0;
  Bytes bytes(list.MeasureBinary(&directory));
  EXPECT_TRUE(list.WriteBinary(bytes.data(), bytes.size(), directory));
  return bytes;
}

void WriteSeed(const std::string &name, const Bytes &bytes) {
  const char *flag = std::getenv("RUXAL_WRITE_MESH_MODIFIER_FUZZ_SEEDS");
  if (flag == nullptr || std::strcmp(flag, "1") != 0) return;
  const std::string path = std::string(RUXAL_SOURCE_DIR) + "/tests/fuzz/corpus/boolean_mesh_chain/gen_" + name;
  FILE *file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
}

TEST(MeshModifierFuzzSeeds, EachSeedReadsBackIntoItsMeshes) {
  struct Row {
    const char *name;
    uint8_t control[3];
    std::array<float, 3> low, high;  // the operand; the running mesh is [0, 2]^3
    bool fan;
  } rows[] = {
      {"cut", {1, 0, 0}, {1, 1, 1}, {3, 3, 3}, false},
      {"and_each", {3, 1, 0}, {1, 1, 1}, {3, 3, 3}, true},
      {"gouge_reduced", {4, 2 | (8 << 2), 0}, {1, 1, 1}, {3, 3, 3}, false},
      {"or_fans", {5, 0, 1}, {1, 1, 1}, {3, 3, 3}, true},
      {"material_post", {6, 3 << 6, 2}, {0.5f, 0.5f, -1}, {1, 1, 0.5f}, false},
      {"nothing_apart", {0, 2 | (1 << 2), 3}, {5, 5, 5}, {6, 6, 6}, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    S3DMeshEditor work, operand;
    AddSolid(work, Box({0, 0, 0}, {2, 2, 2}, row.fan), 0, (row.control[1] & 1) != 0 ? uint32_t{S3DMeshEditor::Patch::kBuildFlagged} : 0u);
    AddSolid(operand, Box(row.low, row.high, row.fan));
    Bytes seed(row.control, row.control + 3);
    const Bytes a = BinaryOf(work), b = BinaryOf(operand);
    seed.insert(seed.end(), a.begin(), a.end());
    for (char c : std::string("--8<--")) seed.push_back(static_cast<uint8_t>(c));
    seed.insert(seed.end(), b.begin(), b.end());
    // The separator is found where it was put, not inside the first list.
    const auto at = std::search(seed.begin() + 3, seed.end(), seed.begin() + 3 + a.size(), seed.begin() + 9 + a.size());
    ASSERT_EQ(at - seed.begin(), static_cast<long>(3 + a.size()));
    for (const auto &[from, count] : {std::pair{3 + a.size() * 0, a.size()}, std::pair{9 + a.size(), b.size()}}) {
      S3DMeshDataBlockList list;
      ASSERT_TRUE(list.ReadBinary(seed.data() + from, count));
      S3DMeshEditor again;
      again.ReadMeshData(list);
      ASSERT_EQ(again.GetPatchCount(), 1u);
      EXPECT_EQ(again.GetPatch(0)->triangles.count, row.fan ? 72u : 36u);
    }
    WriteSeed(row.name, seed);
    // The same operand as text (its base64 form, one byte a character), once read as it stands
    // and once handed on through the other form.
    if (row.control[0] == 1 || row.control[0] == 3) {
      SSystem::SString text;
      text.EncodeBase64(b.data(), static_cast<uint32_t>(b.size()));
      Bytes textual(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(9 + a.size()));
      textual[2] = static_cast<uint8_t>(row.control[2] | 0x80 | (row.control[0] == 3 ? 0x40 : 0));
      for (const wchar_t *c = text.GetWideCharArray(); c != nullptr && *c != 0; ++c) {
        textual.push_back(static_cast<uint8_t>(*c));
      }
      ASSERT_GT(textual.size(), seed.size() - b.size());
      WriteSeed(std::string(row.name) + "_as_text", textual);
    }
  }
}

}  // namespace
