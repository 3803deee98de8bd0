// Seeds of the mesh-modifier chain fuzz target, made by our own writer: small meshes (weight
// maps of both sides and of one side, seams, an exempt patch, a ring wedge) behind chains of
// mirror and array records. Each chain must leave a mesh that writes and reads back whole.
// RUXAL_WRITE_MESH_MODIFIER_FUZZ_SEEDS=1 writes them into tests/fuzz/corpus/mesh_modifier_chains/
// (files named gen_*); tools/make_fuzz_corpora.sh runs it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scene3d/items/meshes/data/s3d_mesh_data_block_list.h"
#include "scene3d/mesh_modifiers/array/s3d_mesh_array_modifier.h"
#include "scene3d/mesh_modifiers/mirror/s3d_mesh_mirror_modifier.h"
#include "system/object/s_array_set.h"
#include "tests/scene3d/mesh_modifiers/modifier_meshes.h"

using MovenaGL::S3DMeshDataBlockList;
using namespace mesh_modifiers_test;

namespace {

using Record = std::vector<uint8_t>;  // 8 bytes, as the target reads them

std::vector<uint8_t> Binary(S3DMeshEditor &mesh) {
  S3DMeshDataBlockList list;
  mesh.WriteMeshData(list);
  uint32_t directory = 0;
  const uint64_t size = list.MeasureBinary(&directory);
  std::vector<uint8_t> bytes(size);
  EXPECT_TRUE(list.WriteBinary(bytes.data(), size, directory));
  return bytes;
}

void WriteSeed(const std::string &name, const std::vector<uint8_t> &bytes) {
  const char *flag = std::getenv("RUXAL_WRITE_MESH_MODIFIER_FUZZ_SEEDS");
  if (flag == nullptr || std::strcmp(flag, "1") != 0) return;
  const std::string path = std::string(RUXAL_SOURCE_DIR) + "/tests/fuzz/corpus/mesh_modifier_chains/gen_" + name;
  FILE *file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
}

// The chain as the target runs it, for the records this file writes.
void RunChain(S3DMeshEditor &work, const S3DMeshEditor &source, const std::vector<Record> &records) {
  for (const Record &b : records) {
    if ((b[0] & 1) == 0) {
      MovenaGL::S3DMeshMirrorModifier::Settings s;
      s.axis = b[1] % 4;
      s.seamFlag = (b[2] & 1) != 0;
      s.mirrorWeight = (b[2] & 2) != 0;
      s.nameRule = b[3] % 4;
      s.seamGap = b[4] / 64.0;
      s.basePosition[b[1] % 3] = static_cast<int8_t>(b[5]) / 16.0;
      if ((b[6] & 1) != 0) s.rightName = SSystem::SString();
      const MovenaGL::S3DMeshMirrorModifier::Placement placement{{1, 0, 0, 0, 1, 0, 0, 0, 1},
                                                                 {static_cast<int8_t>(b[7]) * 0.25, 0, 0}};
      MovenaGL::S3DMeshMirrorModifier::Apply(work, s, (b[2] & 4) != 0 ? &placement : nullptr);
    } else {
      MovenaGL::S3DMeshArrayModifier::Settings s;
      s.count = b[1] | (b[2] << 8);
      s.keepOriginal = (b[3] & 1) != 0;
      s.copyOriginal = (b[3] & 2) != 0;
      s.seamFlag = (b[3] & 4) != 0;
      s.rotationAxis = (b[3] >> 3) % 4;
      s.rotationAngle = static_cast<int8_t>(b[4]) * 3.0;
      s.moveDelta[0] = static_cast<int8_t>(b[5]) * 0.125;
      s.seamGap = b[6] / 64.0;
      for (double &z : s.zoomDelta) z = b[7] / 64.0;
      MovenaGL::S3DMeshArrayModifier::Apply(work, source, s);
    }
  }
}

}  // namespace

TEST(MeshModifierFuzzSeeds, EveryChainLeavesAMeshThatReadsBackWhole) {
  const Record mirrorX{0, 0, 7, 0, 8, 0, 0, 0};      // welding, weights paired, a placement
  const Record mirrorY{2, 1, 1, 2, 0, 0, 0, 0};      // about y, names by their ends
  const Record ring{1, 8, 0, 5, 30, 0, 32, 64};      // 8 copies turned 90 degrees, welded
  const Record fromSource{1, 2, 0, 2 | 4, 0, 8, 0, 64};
  const Record huge{1, 0xFF, 0xFF, 1, 1, 0, 0, 64};  // a count past the bound

  struct Seed {
    const char *name;
    std::vector<Record> records;
    int mesh;  // 0 arms, 1 one side, 2 seams and an exempt patch, 3 a ring wedge
    uint32_t patches;
  } seeds[] = {
      {"arms_mirror", {mirrorX}, 0, 2},
      {"one_side_mirror_twice", {mirrorX, mirrorY}, 1, 4},
      {"seams_exempt_array", {fromSource, mirrorX}, 2, 4 + 4},
      {"ring", {ring}, 3, 1 + 8},
      {"huge_count", {huge}, 1, 1 + 1024},
      {"plain", {}, 0, 1},
  };
  for (const Seed &seed : seeds) {
    S3DMeshEditor mesh;
    switch (seed.mesh) {
      case 0:
        AddFlatGrid(mesh, 3, 2, 0, 0, "arm");
        ASSERT_TRUE(mesh.InsertWeightMap(0, U"腕右"));
        ASSERT_TRUE(mesh.InsertWeightMap(1, U"腕左"));
        mesh.GetPatch(0)->weightMaps[2] = 1;
        break;
      case 1:
        AddFlatGrid(mesh, 2, 2, 0.5f, 0, "hand");
        ASSERT_TRUE(mesh.InsertWeightMap(0, U"手右"));
        mesh.weightMapInfos.items[0]->flags = 1;
        break;
      case 2: {
        Patch *a = AddFlatGrid(mesh, 2, 2, 0, 0, "a");
        Patch *b = AddFlatGrid(mesh, 2, 2, 1, 0, "b");
        b->flags |= 0x10;
        SSystem::SArraySet<S3DMeshEditor::PatchPoint> points;
        points.Add({a, 1});
        points.Add({b, 0});
        mesh.ShrinkPoints(points, 0);
        break;
      }
      default:
        AddGrid(
            mesh, 2, 2, [](uint32_t c, uint32_t l) { return c == 0 ? Vec{1, float(l), 0} : Vec{0, float(l), -1}; },
            "wedge");
        break;
    }
    std::vector<uint8_t> bytes{static_cast<uint8_t>(seed.records.size())};
    for (const Record &r : seed.records) bytes.insert(bytes.end(), r.begin(), r.end());
    const std::vector<uint8_t> stored = Binary(mesh);
    bytes.insert(bytes.end(), stored.begin(), stored.end());

    // What the target does with these bytes.
    S3DMeshDataBlockList list;
    ASSERT_TRUE(list.ReadBinary(stored.data(), stored.size())) << seed.name;
    S3DMeshEditor source, work;
    source.ReadMeshData(list);
    ASSERT_TRUE(work.CopyFrom(source));
    RunChain(work, source, seed.records);
    EXPECT_EQ(work.GetPatchCount(), seed.patches) << seed.name;
    EXPECT_TRUE(SeamsNameVertices(work)) << seed.name;
    S3DMeshDataBlockList written;
    work.WriteMeshData(written);
    S3DMeshEditor again;
    again.ReadMeshData(written);
    EXPECT_EQ(again.GetPatchCount(), work.GetPatchCount()) << seed.name;
    EXPECT_EQ(again.GetWeightMapCount(), work.GetWeightMapCount()) << seed.name;
    WriteSeed(seed.name, bytes);
  }
}
