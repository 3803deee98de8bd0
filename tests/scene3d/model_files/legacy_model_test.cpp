/*
 * Builds small legacy model files in memory and checks what the reader makes of them. The helpers
 * below assemble the bytes from the inside out: Surface and Geometry make records, Chunk wraps
 * them, and a Header with the legacy id goes in front. A surface chunk has to precede the geometry
 * that uses its material "m". Read sends the bytes through S3DModelBuffer with a MIME type, while
 * the texture tests call S3DModelMDFLoader directly. The same builders supply the malformed files
 * and the seeds for the fuzzing corpus.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <string>
#include <vector>

#include "common/movenagl/image/mgl_smart_image.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model_files/legacy/s3d_model_mdf_loader.h"
#include "scene3d/model_files/s3d_model_format_table.h"
#include "tests/scene3d/allocation_probe.h"
#include "tests/scene3d/model/byte_file.h"
#include "tests/scene3d/model/model_test_support.h"
#include "tests/scene3d/model_files/model_file_bytes.h"

namespace {

using MovenaGL::S3DModelBuffer;
using namespace model_files_test;

// The id given to Header for the files here. The reader for application/x-mdfx accepts it as well.
constexpr uint32_t kLegacyID = 0x3001200;

// A counted text: the number of UTF-16 units, then the units with no terminator. u"arm" takes 4 +
// 6 = 10 bytes.
std::string STR(const std::u16string &text) {
  return Raw(static_cast<uint32_t>(text.size())) + std::string(reinterpret_cast<const char *>(text.data()), text.size() * 2);
}

// A surface record with its name texts behind it.
std::string Surface(uint32_t flags, uint32_t transparency, const std::u16string &texture = u"") {
  // The fixed part is 88 bytes, with the flags at 0, the texture name's offset at 16 and the
  // transparency at 64. Tests that need a luminous texture patch its name offset in at 20.
  std::string body(88, '\0');
  std::memcpy(&body[0], &flags, 4);
  // Offsets count from the start of the record, so 88 points just behind the fixed part; 0 means
  // no texture.
  const uint32_t offset = texture.empty() ? 0 : 88;
  std::memcpy(&body[16], &offset, 4);
  std::memcpy(&body[64], &transparency, 4);
  // Unlike STR, names behind a record have no count and end with a two-byte zero.
  if (!texture.empty()) body += std::string(reinterpret_cast<const char *>(texture.data()), texture.size() * 2) + std::string(2, '\0');
  return body;
}

std::string Surfaces(const std::string &record) {
  return Chunk("surface ", Chunk("surfname", Raw(uint32_t{1}) + STR(u"m")) + Chunk("surfattr", record));
}

// One polygon-list primitive of material "m" over the first V vectors (of V, or of `poolVectors`).
std::string Geometry(uint32_t vertices, const std::vector<std::vector<uint32_t>> &polygons, uint32_t flags = 0x10,
                     int64_t poolVectors = -1) {
  // The second word is the offset of the material name. It stays 0 until the polygons are written
  // and their length is known.
  std::string record = Raw(flags) + Raw(uint32_t{0}) + Raw(vertices) + Raw(uint32_t{0}) + Raw(uint32_t{0}) + Raw(uint32_t{0});
  record += std::string(vertices * 8, '\0');
  record += Raw(uint32_t{0}) + Raw(static_cast<uint32_t>(polygons.size()));
  for (const auto &polygon : polygons) {
    record += Raw(static_cast<uint32_t>(polygon.size()));
    for (uint32_t index : polygon) record += Raw(index);
  }
  // For three vertices and one triangle the name lands at 24 + 24 + 8 + 16 = 72, and that number
  // is copied into bytes 4 to 7 of the record.
  const uint32_t at = static_cast<uint32_t>(record.size());
  record += std::string(reinterpret_cast<const char *>(u"m"), 2) + std::string(2, '\0');
  std::memcpy(&record[4], &at, 4);
  std::string vectors;
  // A negative poolVectors means as many vectors as vertices. A larger pool lets a test tell the
  // size of the pool from that of the mesh.
  for (uint32_t v = 0; v < (poolVectors < 0 ? vertices : poolVectors); ++v) {
    // Lays the points out in two columns by integer division: vector 5 becomes (1, 2, 0, 1).
    const float xyzw[4] = {float(v % 2), float(v / 2), 0, 1};
    vectors += std::string(reinterpret_cast<const char *>(xyzw), 16);
  }
  // The same vectors serve as positions and normals. Chunk names are padded with spaces to eight
  // characters, and each primitive is preceded by its size in bytes.
  return Chunk("model   ", Chunk("vertexes", vectors) + Chunk("normals ", vectors) +
                               Chunk("primitiv", Raw(uint32_t{1}) + Raw(static_cast<uint32_t>(record.size())) + record));
}

class LegacyModelTest : public model_test::ModelTest {
 protected:
  // The hooks are installed before a test runs, since Read leaves it to S3DModelBuffer to find the
  // reader for the MIME type.
  void SetUp() override {
    ModelTest::SetUp();
    MovenaGL::S3DInstallModelFileHooks();
  }
  static int32_t Read(S3DModelBuffer &model, const std::string &data, const wchar_t *mime = L"application/x-mdf") {
    std::vector<uint8_t> bytes(data.begin(), data.end());
    model_test::ByteFile file(bytes);
    return model.ReadModel(&file, mime);
  }
};

TEST_F(LegacyModelTest, PolygonsBecomeFansOfTriangles) {
  S3DModelBuffer model;
  // The quad fans out from its first corner into (0, 1, 2) and (0, 2, 3). The polygon of two
  // corners adds no triangle, so six indices remain.
  const std::string file = Header(kLegacyID) + Surfaces(Surface(0, 0)) + Geometry(5, {{0, 1, 2, 3}, {3, 4}});
  ASSERT_EQ(Read(model, file), 0);
  ASSERT_EQ(model.GetMeshRecordCount(), 1u);
  std::vector<uint32_t> indices = model.meshRecords[0]->indices;
  // Winding may be turned to follow the normals; the corners of each triangle stay.
  ASSERT_EQ(indices.size(), 6u);
  EXPECT_EQ(indices[0], 0u);
  EXPECT_EQ(indices[3], 0u);
  // Turning a triangle swaps its second and third corners, hence the min and max: either order is
  // accepted while the fan's first corner stays in place.
  EXPECT_EQ(std::min(indices[1], indices[2]), 1u);
  EXPECT_EQ(std::max(indices[4], indices[5]), 3u);
  // The standard binary reader hands the legacy id to the same walk.
  S3DModelBuffer throughBinary;
  EXPECT_EQ(Read(throughBinary, file, L"application/x-mdfx"), 0);
  EXPECT_EQ(throughBinary.GetMeshRecordCount(), 1u);
}

// What decides is the share of pixels that are neither opaque nor blank. With 4 or 5 of them in
// 100 the hint is 0x200000, with 6 it is 0x300000, and 0x100000 belongs to a fully opaque image.
TEST_F(LegacyModelTest, AlphaHintsFollowTheTexturePixels) {
  struct Row {
    uint32_t opaque, blank, other;  // pixels out of 100
    uint32_t hint;
  } const rows[] = {{100, 0, 0, 0x100000}, {96, 0, 4, 0x200000}, {90, 5, 5, 0x200000}, {94, 0, 6, 0x300000}};
  for (const Row &row : rows) {
    SCOPED_TRACE(std::to_string(row.opaque) + " " + std::to_string(row.blank));
    MovenaGL::MGLSmartImage image;
    model_test::MakeImage(&image, 10, 10, 0x80FFFFFF);
    MovenaGL::MGLImageBufferInfo info{};
    auto *pixels = static_cast<uint8_t *>(image.LockBuffer(&info, MovenaGL::lockWrite, nullptr));
    ASSERT_NE(pixels, nullptr);
    for (uint32_t i = 0; i < 100; ++i) {
      auto *row32 = reinterpret_cast<uint32_t *>(pixels + static_cast<int64_t>(i / 10) * info.pitchLine);
      row32[i % 10] = i < row.opaque ? 0xFF123456u : i < row.opaque + row.blank ? 0u : 0x80123456u;
    }
    // The write lock is released before AlphaHintOf looks at the pixels.
    image.UnlockBuffer(MovenaGL::lockWrite);
    EXPECT_EQ(MovenaGL::S3DModelMDFLoader::AlphaHintOf(&image), row.hint);
  }
  // A format without alpha is opaque whatever its pixels hold.
  MovenaGL::MGLSmartImage plain;
  MovenaGL::MGLImageBufferInfo info{};
  // The depth is 32 bits although the format is RGB, so a fourth byte exists but must not be taken
  // for alpha.
  info.format = MovenaGL::formatRGB;
  info.depth = 32;
  info.width = 4;
  info.height = 4;
  ASSERT_EQ(plain.CreateBuffer(&info, 0, 1, 0), 0);
  EXPECT_EQ(MovenaGL::S3DModelMDFLoader::AlphaHintOf(&plain), 0x100000u);
}

// Each triangle is turned to face where the sum of its corner normals points.
TEST_F(LegacyModelTest, TrianglesFaceTheirCornerNormals) {
  // Listed in this order, the corners face +z, as the cross product is 1 * 1 - 0 * 0 = 1. With
  // normals along -z the reader has to turn the triangle.
  const float corners[3][2] = {{0, 0}, {1, 0}, {0, 1}};
  for (const float z : {1.0f, -1.0f}) {
    SCOPED_TRACE(z);
    std::string positions, normals;
    for (const auto &corner : corners) {
      const float p[4] = {corner[0], corner[1], 0, 1}, n[4] = {0, 0, z, 0};
      positions += std::string(reinterpret_cast<const char *>(p), 16);
      normals += std::string(reinterpret_cast<const char *>(n), 16);
    }
    // Written out by hand because Geometry reuses the positions as normals, and this test needs
    // normals of its own.
    std::string record = Raw(uint32_t{0x10}) + Raw(uint32_t{0}) + Raw(uint32_t{3}) + Raw(uint32_t{0}) + Raw(uint32_t{0}) +
                         Raw(uint32_t{0}) + std::string(3 * 8, '\0') + Raw(uint32_t{12}) + Raw(uint32_t{1}) +
                         Raw(uint32_t{3}) + Raw(uint32_t{0}) + Raw(uint32_t{1}) + Raw(uint32_t{2});
    const uint32_t at = static_cast<uint32_t>(record.size());
    record += std::string(reinterpret_cast<const char *>(u"m"), 2) + std::string(2, '\0');
    std::memcpy(&record[4], &at, 4);
    const std::string file =
        Header(kLegacyID) + Surfaces(Surface(0, 0)) +
        Chunk("model   ", Chunk("vertexes", positions) + Chunk("normals ", normals) +
                              Chunk("primitiv", Raw(uint32_t{1}) + Raw(static_cast<uint32_t>(record.size())) + record));
    S3DModelBuffer model;
    ASSERT_EQ(Read(model, file), 0);
    ASSERT_EQ(model.GetMeshRecordCount(), 1u);
    const std::vector<uint32_t> &i = model.meshRecords[0]->indices;
    ASSERT_EQ(i.size(), 3u);
    const float *a = corners[i[0]], *b = corners[i[1]], *c = corners[i[2]];
    const float faceZ = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
    // The product is positive when face and normals point the same way, for either sign of z.
    EXPECT_GT(faceZ * z, 0.0f);
  }
}

// Only the whole flags words 0x0A and 0x100 skip a record: 0x1A is a polygon list.
TEST_F(LegacyModelTest, SkippingComparesTheWholeFlagsWord) {
  S3DModelBuffer model;
  // 0x1A contains the bits of 0x0A, so a reader that masked the flags instead of comparing them
  // would drop this primitive.
  ASSERT_EQ(Read(model, Header(kLegacyID) + Surfaces(Surface(0, 0)) + Geometry(3, {{0, 1, 2}}, 0x1A)), 0);
  EXPECT_EQ(model.GetMeshRecordCount(), 1u);
}

// Each "model" chunk replaces the pools; a mesh read before keeps its first-position index
// (into whatever pool is there now) and the later mesh counts from the new pool's start.
TEST_F(LegacyModelTest, ALaterModelChunkReplacesThePools) {
  S3DModelBuffer model;
  const std::string file =
      Header(kLegacyID) + Surfaces(Surface(0, 0)) + Geometry(3, {{0, 1, 2}}) + Geometry(4, {{0, 1, 2, 3}}, 0x10, 6);
  ASSERT_EQ(Read(model, file), 0);
  ASSERT_EQ(model.GetMeshRecordCount(), 2u);
  // Six vectors of four floats. Had the second chunk been appended to the first, there would be
  // nine.
  ASSERT_EQ(model.positionPool.size(), 6u * 4);
  ASSERT_EQ(model.normalPool.size(), 6u * 4);
  EXPECT_EQ(model.positionPool[5 * 4 + 1], 2.0f);  // vector 5 of the second chunk: (1, 2, 0, 1)
  // Both meshes start at index 0: the first keeps the value it was read with, the second counts
  // from the start of the new pool.
  EXPECT_EQ(model.meshRecords[0]->positionIndex, 0);
  EXPECT_EQ(model.meshRecords[1]->positionIndex, 0);
  EXPECT_EQ(model.meshRecords[1]->normalIndex, 0);
  EXPECT_EQ(model.meshRecords[1]->indices.size(), 6u);
}

// A back surface needs a transparency and a clear 0x10000 flag. The value 0xFFFFFFFF gives none,
// just like 0, so a test for nonzero alone would not do.
TEST_F(LegacyModelTest, TransparentTwoSidedSurfacesGetABackSurface) {
  struct Row {
    uint32_t flags, transparency;
    bool back;
  } const rows[] = {{0, 1, true}, {0x10000, 1, false}, {0, 0, false}, {0, 0xFFFFFFFF, false}};
  for (const Row &row : rows) {
    S3DModelBuffer model;
    ASSERT_EQ(Read(model, Header(kLegacyID) + Surfaces(Surface(row.flags, row.transparency))), 0);
    MovenaGL::S3DMaterial *material = model.materialLibrary.GetMaterialAs(L"m");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->IsEnabledBackSurfaceAttribute(), row.back);
    EXPECT_EQ(material->GetSurfaceAttribute().nDeepnessPower, 256);
    if (row.back) {
      // The front's record had flags 0, so 0x10000 is added when the back surface is made.
      EXPECT_EQ(material->GetBackSurfaceAttribute().flagsShading, 0x10000u);
    }
  }
}

// The back surface copies the front before the textures are set: it gains the luminous flag but
// not the alpha hint that the front's texture gives.
TEST_F(LegacyModelTest, TheBackSurfaceOfATexturedSurfaceTakesNoAlphaHint) {
  S3DModelBuffer model;
  auto *texture = new MovenaGL::MGLSmartImage;
  model_test::MakeImage(texture, 4, 4, 0x80FFFFFF);
  // The texture is in the library before the file is read, so the loader can find it under the
  // name "t" and derive the hint from its pixels.
  ASSERT_GE(model.textureLibrary.AddTexture(L"t", texture), 0);
  std::string record = Surface(0x1000, 1, u"t");
  // Points the luminous name at the same text as the texture name, so "t" serves as both.
  const uint32_t luminous = 88;
  std::memcpy(&record[20], &luminous, 4);
  std::vector<uint8_t> bytes;
  const std::string file = Header(kLegacyID) + Surfaces(record);
  bytes.assign(file.begin(), file.end());
  model_test::ByteFile in(bytes);
  MovenaGL::S3DModelMDFLoader loader;
  ASSERT_EQ(loader.ReadModel(&model, &in), 0);
  MovenaGL::S3DMaterial *material = model.materialLibrary.GetMaterialAs(L"m");
  ASSERT_NE(material, nullptr);
  ASSERT_TRUE(material->IsEnabledBackSurfaceAttribute());
  // Of these flags the record gave only 0x1000. The back surface brings 0x10000, the half
  // transparent pixels 0x300000 and the luminous texture 0x400000.
  EXPECT_EQ(material->GetSurfaceAttribute().flagsShading, 0x1000u | 0x10000u | 0x300000u | 0x400000u);
  EXPECT_EQ(material->GetBackSurfaceAttribute().flagsShading, 0x1000u | 0x10000u | 0x400000u);
}

// A hint the surface carries already stays; an environment map takes no hint and no luminous
// texture.
TEST_F(LegacyModelTest, GivenHintsAndEnvironmentMapsKeepTheirFlags) {
  // The first row carries the hint 0x200000, which must survive although the pixels suggest
  // another, and gains just the luminous flag. The second adds 0x2000, which marks an environment
  // map, and comes out unchanged.
  struct Row {
    uint32_t flags, expected;
  } const rows[] = {{0x1000 | 0x200000, 0x1000 | 0x200000 | 0x400000}, {0x3000, 0x3000}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.flags);
    S3DModelBuffer model;
    auto *texture = new MovenaGL::MGLSmartImage;
    model_test::MakeImage(texture, 4, 4, 0x80FFFFFF);  // half transparent: would hint 0x300000
    ASSERT_GE(model.textureLibrary.AddTexture(L"t", texture), 0);
    std::string record = Surface(row.flags, 0, u"t");
    const uint32_t luminous = 88;
    std::memcpy(&record[20], &luminous, 4);
    const std::string file = Header(kLegacyID) + Surfaces(record);
    std::vector<uint8_t> bytes(file.begin(), file.end());
    model_test::ByteFile in(bytes);
    MovenaGL::S3DModelMDFLoader loader;
    ASSERT_EQ(loader.ReadModel(&model, &in), 0);
    MovenaGL::S3DMaterial *material = model.materialLibrary.GetMaterialAs(L"m");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetSurfaceAttribute().flagsShading, row.expected);
  }
}

TEST_F(LegacyModelTest, MalformedFilesFail) {
  // A result of 1 is a refused file, 0 an accepted one. The two skipped primitives name a material
  // that no surface chunk defines, which is an error for a primitive that is read. A polygon of no
  // corners is tolerated, but an index of 5 over three vertices is not.
  struct Row {
    const char *name;
    std::string file;
    int32_t result;
  } const rows[] = {
      {"model before surface", Header(kLegacyID) + Geometry(3, {{0, 1, 2}}) + Surfaces(Surface(0, 0)), 1},
      {"skipped primitive naming nothing", Header(kLegacyID) + Geometry(3, {{0, 1, 2}}, 0x0A), 0},
      {"skipped primitive of flags 0x100", Header(kLegacyID) + Geometry(3, {{0, 1, 2}}, 0x100), 0},
      {"short surface record", Header(kLegacyID) + Surfaces(std::string(40, '\0')), 1},
      {"index past the vertices", Header(kLegacyID) + Surfaces(Surface(0, 0)) + Geometry(3, {{0, 1, 5}}), 1},
      {"polygon of no corners", Header(kLegacyID) + Surfaces(Surface(0, 0)) + Geometry(3, {{0, 1, 2}, {}}), 0},
      {"name count past the bytes", Header(kLegacyID) + Chunk("texture ", Chunk("txt_name", Raw(uint32_t{0x40000000}))), 1},
      {"portion shorter than its count", Header(kLegacyID) + Chunk("portion ", Raw(uint32_t{3}) + STR(u"g")), 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    S3DModelBuffer model;
    EXPECT_EQ(Read(model, row.file), row.result);
  }
  // A primitive whose size runs past the chunk.
  std::string big = Header(kLegacyID) + Surfaces(Surface(0, 0)) +
                    Chunk("model   ", Chunk("vertexes", "") + Chunk("normals ", "") +
                                          Chunk("primitiv", Raw(uint32_t{1}) + Raw(uint32_t{0xFFFFFFF0}) + "abc"));
  S3DModelBuffer model;
  // Declared once the file is built, so building it does not count.
  scene_test::AllocationProbe probe;
  EXPECT_EQ(Read(model, big), 1);
  // The primitive claims almost 4 GiB with three bytes behind it. Staying under 1 MiB shows that
  // the size is checked against the remaining bytes before anything is allocated for it.
  EXPECT_LT(probe.Largest(), size_t{1} << 20);
}

// Found by fuzzing: a primitive of no vertices over a pool that has some is a mesh, and the
// standard writer must not copy its empty vertex list from a null pointer (UBSan stopped here).
TEST_F(LegacyModelTest, AMeshOfNoVerticesWritesAStandardFileThatReadsBack) {
  S3DModelBuffer model;
  // No vertices and no polygons, but a pool of three vectors: the mesh is kept with a vertex count
  // of 0.
  ASSERT_EQ(Read(model, Header(kLegacyID) + Surfaces(Surface(0, 0)) + Geometry(0, {}, 0x10, 3)), 0);
  ASSERT_EQ(model.GetMeshRecordCount(), 1u);
  EXPECT_EQ(model.meshRecords[0]->vertexCount, 0u);
  std::vector<uint8_t> bytes;
  model_test::ByteFile out(bytes);
  ASSERT_EQ(model.WriteModel(&out, L"application/x-mdfx", nullptr), 0);
  S3DModelBuffer back;
  // Reads from the vector that the writer has just filled through out.
  model_test::ByteFile in(bytes);
  EXPECT_EQ(back.ReadModel(&in, L"application/x-mdfx"), 0);
  EXPECT_EQ(back.GetMeshRecordCount(), 1u);
}

TEST_F(LegacyModelTest, PortionReplacesTheGroups) {
  S3DModelBuffer model;
  // Present before the read, so a count of 1 afterwards means "old" was dropped and not merely
  // joined by "arm".
  model.InsertGroup(L"old", {0, 1, {0, 0, 0}});
  const std::string file =
      Header(kLegacyID) + Chunk("portion ", Raw(uint32_t{1}) + STR(u"arm") + Raw(uint32_t{2}) + Raw(uint32_t{3}));
  ASSERT_EQ(Read(model, file), 0);
  ASSERT_EQ(model.groupTable.GetCount(), 1u);
  EXPECT_EQ(model.groupTable.GetAt(0)->object.firstMesh, 2);
  EXPECT_EQ(model.groupTable.GetAt(0)->object.meshCount, 3);
  // A later chunk of no entries still empties the groups.
  S3DModelBuffer twice;
  ASSERT_EQ(Read(twice, file + Chunk("portion ", Raw(uint32_t{0}))), 0);
  EXPECT_EQ(twice.groupTable.GetCount(), 0u);
}

// A suite name of its own lets a gtest filter run the seed writer apart from the other tests.
class LegacyModelFuzzSeeds : public LegacyModelTest {};

// Writes the seed when RUXAL_WRITE_MODEL_FUZZ_SEEDS=1 (tools/make_fuzz_corpora.sh runs it).
void WriteSeed(const char *target, const char *name, const std::string &bytes) {
  const char *flag = std::getenv("RUXAL_WRITE_MODEL_FUZZ_SEEDS");
  // Anything but exactly "1" leaves the source tree untouched.
  if (flag == nullptr || std::string(flag) != "1") return;
  const std::string path = std::string(RUXAL_SOURCE_DIR) + "/tests/fuzz/corpus/" + target + "/gen_" + name;
  // An existing seed is overwritten, but fopen creates no directories, so the target's corpus
  // folder has to be there.
  FILE *file = std::fopen(path.c_str(), "wb");
  // A failed ASSERT leaves this function only; the caller goes on with the next seed.
  ASSERT_NE(file, nullptr) << path;
  EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
}

// Checks that each seed is accepted, so the corpus starts from files that get through the reader.
// The quad seed names a texture "t" that no library here holds, and it must still read with 0.
TEST_F(LegacyModelFuzzSeeds, SeedsRead) {
  const std::pair<const char *, std::string> seeds[] = {
      {"quad", Header(kLegacyID) + Surfaces(Surface(0x1000, 1, u"t")) + Geometry(5, {{0, 1, 2, 3}, {3, 4}})},
      {"groups", Header(kLegacyID) + Chunk("portion ", Raw(uint32_t{1}) + STR(u"arm") + Raw(uint32_t{0}) + Raw(uint32_t{1}))},
      {"no_vertices", Header(kLegacyID) + Surfaces(Surface(0, 0)) + Geometry(0, {}, 0x10, 3)},
  };
  for (const auto &[name, bytes] : seeds) {
    S3DModelBuffer model;
    // Does not stop on failure, so a seed that no longer reads is reported by name and the others
    // are still tried.
    EXPECT_EQ(Read(model, bytes), 0) << name;
    WriteSeed("model_file_legacy", name, bytes);
  }
}

}  // namespace
