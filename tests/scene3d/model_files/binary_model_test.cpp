/*
 * Writes models to memory and takes the bytes apart, or builds bytes by hand and reads them into a
 * model. A file is a 64-byte header followed by nested records with eight-character ids, padded
 * with spaces, and records refer to names by their index in a "strings " list. The fixture's Write
 * and Read carry whole files between S3DModelBuffer objects, while Children, ChildBody and Load
 * look at single fields. A result of 0 means the file was taken, possibly with broken parts
 * skipped, and 1 means failure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_smart_image.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/model/pose/s3d_model_pose.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model_files/binary/s3d_std_model_loader.h"
#include "scene3d/model_files/binary/s3d_std_model_records.h"
#include "scene3d/model_files/s3d_model_format_table.h"
#include "tests/scene3d/model/byte_file.h"
#include "tests/scene3d/model/model_test_support.h"
#include "tests/scene3d/model_files/model_file_bytes.h"

namespace {

using MovenaGL::S3DMaterial;
using MovenaGL::S3DModelBoneSpace;
using MovenaGL::S3DModelBuffer;
using namespace model_files_test;
namespace rec = MovenaGL::std_model;

class BinaryModelTest : public model_test::ModelTest {
 protected:
  void SetUp() override {
    // The base class is set up first. The image codecs have to be registered before a test runs,
    // because the rich model's texture is encoded into the file and decoded from it again.
    ModelTest::SetUp();
    MovenaGL::MGLImage::RegisterStandardDecoders();
    MovenaGL::MGLImage::RegisterStandardEncoders();
    MovenaGL::S3DInstallModelFileHooks();
  }

  static std::string Write(S3DModelBuffer &model, const wchar_t *mime = nullptr) {
    std::vector<uint8_t> bytes;
    model_test::ByteFile file(bytes);
    // EXPECT is used because ASSERT needs a function that returns void; after a failed write the
    // caller still gets the bytes written so far.
    EXPECT_EQ(model.WriteModel(&file, mime, nullptr), 0);
    return std::string(bytes.begin(), bytes.end());
  }
  // The result is returned unchecked so that tests can also expect a refusal.
  static int32_t Read(S3DModelBuffer &model, const std::string &data, const wchar_t *mime = L"application/x-mdfx") {
    std::vector<uint8_t> bytes(data.begin(), data.end());
    model_test::ByteFile file(bytes);
    return model.ReadModel(&file, mime);
  }
  // The body of the top-level records of a written file.
  static std::string Records(const std::string &file) { return file.size() >= 64 ? file.substr(64) : std::string(); }

  // Returns the pointer the library finds under the id. A mesh has to use a material from the
  // library, because the writer leaves out meshes whose material is not there.
  static S3DMaterial *AddMaterial(S3DModelBuffer &model, const wchar_t *id) {
    model.materialLibrary.AddMaterial(id, new S3DMaterial);
    return model.materialLibrary.GetMaterialAs(id);
  }
  // A quad of two triangles at the pool's end.
  static void AddQuad(S3DModelBuffer &model, S3DMaterial *material, float z) {
    // Positions and normals take four floats a vertex, with 1 and 0 in the fourth place; uv and
    // colours take two values. Indices count from the quad's own first vertex, so a second quad
    // uses 0..3 again although its vertices are 4..7 of the pool. A failing ASSERT here leaves
    // this helper, not the calling test.
    const float positions[16] = {0, 0, z, 1, 1, 0, z, 1, 1, 1, z, 1, 0, 1, z, 1};
    const float normals[16] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0};
    const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    const uint32_t colours[8] = {0xFF0000, 1, 0x00FF00, 2, 0x0000FF, 3, 0xFFFFFF, 4};
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_GE(model.AddIndexedTriangleList(material, 0, 2, 4, positions, normals, uv, colours, indices), 0);
  }
  // A model with something in every record.
  static void BuildRichModel(S3DModelBuffer &model) {
    auto *image = model_test::MakeImage(new MovenaGL::MGLSmartImage, 2, 2, 0xFF336699);
    model.textureLibrary.AddTexture(L"tex", image);
    S3DMaterial *material = AddMaterial(model, L"mat");
    // The texture goes on layer 2 and layers 0 and 1 stay empty, so that a test can tell a count
    // of layers from a count of textures.
    material->SetTexture(model.textureLibrary.FindTexture(L"tex"), 2, 2, L"tex", 0.5f, 0.25f);
    AddQuad(model, material, 0);
    AddQuad(model, material, 1);
    const uint32_t sub[3] = {0, 2, 1};
    model.UpdateSubIndexedTriangleList(1, 0, 0, 1, sub);
    // The group covers one mesh, starting at mesh 1.
    model.InsertGroup(L"grp", {1, 1, {0.5, 1.5, 2.5}});
    auto *morph = new S3DModelBuffer::MorphMesh;
    // Four vertices match the quad of mesh 1: 4 * 4 position floats and 4 weights. The name
    // "smile" ties the morph to that mesh and to the division below.
    morph->vertexCount = 4;
    morph->positions.assign(16, 0.25f);
    morph->weights.assign(4, 1.0f);
    model.RegisterMeshName(L"smile", morph);
    model.meshRecords[1]->morphTargetNames.emplace_back();
    model.meshRecords[1]->morphTargetNames.back().AssignWide(L"smile");
    auto *division = new S3DModelBuffer::Division;
    division->morphTargets.emplace_back();
    division->morphTargets.back().AssignWide(L"smile");
    division->meshes.emplace_back();
    division->meshes.back().name.AssignWide(L"part");
    division->meshes.back().morphTargets.emplace_back();
    division->meshes.back().morphTargets.back().AssignWide(L"smile");
    model.SetMeshDivision(L"whole", division);
    auto *root = new S3DModelBoneSpace;
    auto *child = new S3DModelBoneSpace;
    model.skeletonRoot.AddChildSpace(root);
    root->AddChildSpace(child);
    model.RegisterBoneName(L"root", root);
    model.RegisterBoneName(L"child", child);
    const double childBase[3] = {0, 2.0, 0};
    child->SetPosition(childBase);
    // Bit 0x10000 does not reach the file: the bone reads back with 0x101.
    child->boneFlags = 0x10101;
    child->ik.flags = 0x8001;
    child->physicsMaterialReference.AssignWide(L"soft");
    child->effectiveBones.push_back({});
    child->effectiveBones.back().name.AssignWide(L"root");
    child->effectiveBones.back().weight = 0.75;
    // Vertices 0..3 belong to the first quad and have no weight; 4..7 are the second quad's. The
    // tests on weight maps rely on this split, and on vertex 5 having 0.5.
    const float weights[8] = {0, 0, 0, 0, 1, 0.5f, 0.25f, 0};
    child->BindWeightMap(&model, 0, 0, 8, weights);
    MovenaGL::S3DPhysMaterialParam soft;
    soft.hardness = 0.5;
    model.SetPhysMaterial(L"soft", soft);
    auto *marker = new MovenaGL::S3DModelData::MarkerInfo;
    marker->x = 3;
    marker->WriteXML();
    model.SetMarker(L"tip", marker);
    model.poseLibrary.AddPoseAs(L"idle", new MovenaGL::S3DModelPose);
    model.metaInfo.AddElement(L"info")->SetAttrString(L"author", L"me");
  }
  // Vertices along x, with their weights for one new root bone.
  static S3DModelBoneSpace *AddWeightedMesh(S3DModelBuffer &model, uint32_t vertices, uint32_t weighted) {
    S3DMaterial *material = AddMaterial(model, L"mat");
    // One triangle is enough, since the tests look at the vertex weights; at least three vertices
    // are needed for its indices. The position array also serves as the normals.
    std::vector<float> positions(vertices * 4, 0.0f);
    for (uint32_t v = 0; v < vertices; ++v) positions[v * 4] = static_cast<float>(v);
    const uint32_t triangle[3] = {0, 1, 2};
    EXPECT_GE(model.AddIndexedTriangleList(material, 0, 1, vertices, positions.data(), positions.data(), nullptr,
                                           nullptr, triangle),
              0);
    auto *bone = new S3DModelBoneSpace;
    model.skeletonRoot.AddChildSpace(bone);
    model.RegisterBoneName(L"bone", bone);
    std::vector<float> weights(vertices, 0.0f);
    // Spreads the weighted vertices at a whole step: 1000 and 300 give step 3, so vertices 0, 3,
    // ... 897; 7 and 3 give step 2, so 0, 2, 4. weighted must not exceed vertices, or the step
    // becomes 0 and all weights land on vertex 0.
    for (uint32_t v = 0; v < weighted; ++v) weights[v * (vertices / weighted)] = 0.5f;
    bone->BindWeightMap(&model, 0, 0, vertices, weights.data());
    return bone;
  }
};

TEST_F(BinaryModelTest, FactoriesChooseByWholeNameInAnyLetterCase) {
  // Names that merely begin like a known one, or that continue it ("mdfx2", "application/x-md"),
  // must give no loader, and neither must null.
  struct Row {
    const wchar_t *name;
    bool byExtension;
    const char *expected;  // "binary", "legacy" or null
  } const rows[] = {
      {L"MdFx", true, "binary"},
      {L"mdfx", true, "binary"},
      {L"mdfx2", true, nullptr},
      {L"gltf", true, nullptr},
      {L"MDF", true, "legacy"},
      {nullptr, true, nullptr},
      {L"application/x-mdfx", false, "binary"},
      {L"APPLICATION/X-MDF", false, "legacy"},
      {L"application/x-md", false, nullptr},
      {L"model/gltf-binary", false, nullptr},
      {nullptr, false, nullptr},
  };
  for (const Row &row : rows) {
    // A std::wstring must not be built from a null pointer, so the null rows get a label of their
    // own.
    SCOPED_TRACE(row.name != nullptr ? std::wstring(row.name) : L"(null)");
    // The unique_ptr frees the loader that the factory returns.
    std::unique_ptr<MovenaGL::S3DModelLoaderInterface> loader(row.byExtension
                                                                  ? MovenaGL::CreateModelLoaderByExtension(row.name)
                                                                  : MovenaGL::CreateModelLoaderByMIME(row.name));
    if (row.expected == nullptr) {
      EXPECT_EQ(loader, nullptr);
      continue;
    }
    ASSERT_NE(loader, nullptr);
    const bool binary = std::string(row.expected) == "binary";
    // Each loader is asked for one name of the binary format and one of the legacy format, so a
    // factory that returned the wrong kind fails here.
    EXPECT_EQ(loader->IsSupportedMIME(L"Application/X-MDFX"), binary);
    EXPECT_EQ(loader->IsSupportedExtension(L"mdf"), !binary);
  }
}

TEST_F(BinaryModelTest, AnEmptyModelGetsTheHeaderAndElevenRecordsInOrder) {
  S3DModelBuffer model;
  const std::string file = Write(model);
  ASSERT_GE(file.size(), 64u);
  EXPECT_EQ(Load<uint32_t>(file, 8), 0x3001201u);
  // The text starts at byte 16 of the header and is compared up to its first zero byte.
  EXPECT_EQ(std::string(file.c_str() + 16), "RuxalTez4 standard model file");
  std::vector<std::string> ids;
  for (auto &[id, body] : Children(Records(file))) ids.push_back(id);
  const std::vector<std::string> expected = {"texture ", "material", "mesh    ", "mesh_grp", "morphmsh", "mesh_div",
                                             "bones   ", "markinfo", "poses   ", "metainfo", "scene   "};
  EXPECT_EQ(ids, expected);
  const std::string meta = ChildBody(Records(file), "metainfo");
  ASSERT_GE(meta.size(), 4u);
  // The metadata body starts with a 32-bit word, 0 here, ahead of its XML text.
  EXPECT_EQ(Load<uint32_t>(meta, 0), 0u);
  // An empty header-only file reads as an empty model; the empty MIME type takes this reader.
  S3DModelBuffer back;
  EXPECT_EQ(Read(back, Header(rec::kFileID), L""), 0);
  EXPECT_EQ(back.GetMeshRecordCount(), 0u);
}

// A texture names the MIME type its bytes are under (an empty name for an empty setting, whose
// bytes are the default encoder's); a material's layers up to its last textured one are listed.
TEST_F(BinaryModelTest, TexturesNameTheirImageTypeAndMaterialsCountLayersToTheLastTexture) {
  struct Row {
    const wchar_t *imageMime;
    std::u16string named;
  } rows[] = {{nullptr, u"image/x-olb"}, {L"", u""}};
  // Filled by the first row, whose setting is null, and compared in the second, so the order of
  // the rows matters.
  std::string defaultBytes;
  for (const Row &row : rows) {
    S3DModelBuffer model;
    BuildRichModel(model);
    std::vector<uint8_t> written;
    model_test::ByteFile file(written);
    // The model is written directly because the Write helper passes null as the image type.
    ASSERT_EQ(model.WriteModel(&file, nullptr, row.imageMime), 0);
    const std::string records = Records(std::string(written.begin(), written.end()));
    const auto images = Children(ChildBody(records, "texture "));
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].first, "image   ");
    const std::string strings = ChildBody(images[0].second, "strings ");
    EXPECT_EQ(Chunk("strings ", strings), Strings({u"tex", row.named})) << row.imageMime;
    const std::string bytes = ChildBody(images[0].second, "img_data");
    EXPECT_FALSE(bytes.empty());
    if (row.imageMime == nullptr) defaultBytes = bytes;
    EXPECT_EQ(bytes, defaultBytes) << "the default encoder writes an empty setting's bytes";

    // The only texture sits on layer 2 of the front surface.
    const std::string surface = ChildBody(ChildBody(records, "material"), "surface ");
    const std::string front = ChildBody(surface, "face_txt");
    // The record has its full fixed size however few layers it lists.
    ASSERT_EQ(front.size(), sizeof(rec::TextureLayers));
    // The count is the last textured layer plus one, 2 + 1 = 3, not the number of textures.
    EXPECT_EQ(Load<int32_t>(front, 0), 3);
    for (size_t k = 0; k < 3; ++k) {
      // Layer entries take 32 bytes each after a 16-byte head, so layer 2 is at 16 + 64 = 80. The
      // two empty layers before it hold kNoIndex.
      EXPECT_EQ(Load<uint32_t>(front, 16 + 32 * k), k == 2 ? 1u : rec::kNoIndex) << k;
    }
    const std::string back = ChildBody(surface, "back_txt");
    ASSERT_EQ(back.size(), sizeof(rec::TextureLayers));
    EXPECT_EQ(Load<int32_t>(back, 0), 0);
  }
}

// Equal bytes show that the reader loses nothing the writer puts out. They cannot show what the
// writer itself left out, so the checks after the comparison look into the model that was read.
TEST_F(BinaryModelTest, WriteReadWriteGivesTheSameBytes) {
  S3DModelBuffer model;
  BuildRichModel(model);
  const std::string first = Write(model);
  S3DModelBuffer back;
  ASSERT_EQ(Read(back, first), 0);
  // Every record comes back alike, the encoded texture pixels included.
  const std::string second = Write(back);
  // Comparing inside EXPECT_TRUE keeps a failure from printing two whole binary files.
  EXPECT_TRUE(second == first);
  EXPECT_EQ(Children(ChildBody(Records(second), "texture ")).size(), 1u);
  EXPECT_EQ(model_test::PixelsOf(back.textureLibrary.FindTexture(L"tex")), std::vector<uint32_t>(4, 0xFF336699u));

  ASSERT_EQ(back.GetMeshRecordCount(), 2u);
  S3DMaterial *readMaterial = back.materialLibrary.GetMaterialAs(L"mat");
  ASSERT_NE(readMaterial, nullptr);
  // Both sides would also be equal if both were null, so the next line checks that the texture
  // exists.
  EXPECT_EQ(readMaterial->GetTexture(2), back.textureLibrary.FindTexture(L"tex"));
  EXPECT_NE(back.textureLibrary.FindTexture(L"tex"), nullptr);
  S3DModelBoneSpace *readChild = back.FindBone(L"child");
  ASSERT_NE(readChild, nullptr);
  // The parent has to be the bone object of the model just read, found again by name.
  EXPECT_EQ(readChild->GetParentBone(), back.FindBone(L"root"));
  EXPECT_EQ(readChild->boneFlags, 0x101u);
  EXPECT_FLOAT_EQ(readChild->weightMap.GetValue(5), 0.5f);
  EXPECT_NE(back.FindMarker(L"tip"), nullptr);
  EXPECT_NE(back.FindDivision(L"whole"), nullptr);
  EXPECT_NE(back.poseLibrary.GetPoseAs(L"idle"), nullptr);
}

TEST_F(BinaryModelTest, ShortSurfaceAttributesKeepTheFileDefaults) {
  // The attribute record holds 64 zero bytes, fewer than the full structure. The reader lays them
  // over the defaults: fields inside them become 0, later ones keep their default.
  const std::string surface = Chunk("surface ", Strings({u"m"}) + Chunk("faceattr", std::string(64, '\0')));
  S3DModelBuffer model;
  ASSERT_EQ(Read(model, Header(rec::kFileID) + Chunk("material", surface)), 0);
  S3DMaterial *material = model.materialLibrary.GetMaterialAs(L"m");
  ASSERT_NE(material, nullptr);
  const MovenaGL::SurfaceAttribute &a = material->GetSurfaceAttribute();
  EXPECT_EQ(a.colorBase.rgbMul, 0u);  // inside the 64 bytes
  EXPECT_FLOAT_EQ(a.fpToonShadeThreshold, 0.5f);
  EXPECT_FLOAT_EQ(a.fpBorderThicknessA, 1.0f);
  EXPECT_FLOAT_EQ(a.fpRimLightDeepness, 0.1f);
  EXPECT_EQ(a.rgbRimLightColor, 0xFFFFFFu);
  // No "face_txt": the forward search ran out, so the back surface is not read either.
  EXPECT_FALSE(material->IsEnabledBackSurfaceAttribute());
}

TEST_F(BinaryModelTest, MeshRecordsCountPrimitivesAndIndicesByType) {
  S3DModelBuffer model;
  S3DMaterial *material = AddMaterial(model, L"mat");
  std::vector<float> positions(12 * 4, 0.0f);
  // x grows by one while y alternates between 0 and 1, a zigzag whose strip triangles all have an
  // area.
  for (int v = 0; v < 12; ++v) positions[v * 4] = float(v), positions[v * 4 + 1] = float(v % 2);
  ASSERT_GE(model.AddTriangleStrip(material, 0, 10, positions.data(), positions.data(), nullptr, nullptr), 0);
  // Four lines of two indices each, running round vertices 0..3.
  const uint32_t lines[8] = {0, 1, 1, 2, 2, 3, 3, 0};
  ASSERT_GE(model.AddIndexedPrimitiveList(material, 0, 2, 8, 4, positions.data(), positions.data(), nullptr, nullptr,
                                          lines),
            0);
  const auto meshes = Children(ChildBody(Records(Write(model)), "mesh    "));
  ASSERT_EQ(meshes.size(), 2u);
  EXPECT_EQ(meshes[0].first, "tristrip");
  const std::string strip = ChildBody(meshes[0].second, "meshinfo");
  // In "meshinfo" the primitive count is at byte 4, the vertex count at 8 and the primitive type
  // at 20. A strip of 10 triangles has 10 + 2 = 12 vertices.
  EXPECT_EQ(Load<uint32_t>(strip, 4), 10u);
  EXPECT_EQ(Load<uint32_t>(strip, 8), 12u);
  // A strip takes its vertices in order, so it has no index data.
  EXPECT_TRUE(ChildBody(meshes[0].second, "index   ").empty());
  EXPECT_EQ(meshes[1].first, "primitiv");
  // The count is in primitives, not indices: 8 indices of type 2 make 4 lines, and the index
  // record takes 8 * 4 = 32 bytes.
  EXPECT_EQ(Load<uint32_t>(ChildBody(meshes[1].second, "meshinfo"), 4), 4u);
  EXPECT_EQ(Load<uint32_t>(ChildBody(meshes[1].second, "meshinfo"), 20), 2u);
  EXPECT_EQ(ChildBody(meshes[1].second, "index   ").size(), 32u);
}

TEST_F(BinaryModelTest, WeightMapsAreSparseOnlyBelowHalfTheVertices) {
  struct Row {
    uint32_t vertices, weighted;
    // Half is rounded down: 3 of 7 vertices is less than 3.5 but not less than 7 / 2 = 3, so that
    // map is dense. 300 is below 500 and gives a sparse map; 600 is not.
    bool sparse;
  } const rows[] = {{1000, 300, true}, {1000, 600, false}, {7, 3, false}};
  for (const Row &row : rows) {
    SCOPED_TRACE(std::to_string(row.vertices) + " " + std::to_string(row.weighted));
    S3DModelBuffer model;
    AddWeightedMesh(model, row.vertices, row.weighted);
    const std::string file = Write(model);
    const std::string bone = ChildBody(ChildBody(Records(file), "bones   "), "bone    ");
    // A bone directly under the skeleton's root has no parent name.
    EXPECT_EQ(Load<uint32_t>(ChildBody(bone, "boneinfo"), 4), rec::kNoIndex);
    const std::string map = ChildBody(bone, "weightmp");
    ASSERT_GE(map.size(), 272u);
    // Bit 0 of the word at byte 8 marks a sparse map. The reader depends on it, since the entry
    // sizes differ.
    EXPECT_EQ(Load<uint32_t>(map, 8) & 1, row.sparse ? 1u : 0u);
    // A sparse map counts its weighted vertices, a dense one all vertices of the mesh.
    const uint32_t count = row.sparse ? row.weighted : row.vertices;
    EXPECT_EQ(Load<uint32_t>(map, 4), count);
    // After a head of 272 bytes a sparse entry takes 8 bytes and a dense one 4: 272 + 300 * 8 =
    // 2672, 272 + 1000 * 4 = 4272 and 272 + 7 * 4 = 300.
    EXPECT_EQ(map.size(), 272u + count * (row.sparse ? 8u : 4u));
    S3DModelBuffer back;
    ASSERT_EQ(Read(back, file), 0);
    S3DModelBoneSpace *readBone = back.FindBone(L"bone");
    ASSERT_NE(readBone, nullptr);
    const uint32_t step = row.vertices / row.weighted;
    // The last weighted vertex, such as 3 * 299 = 897, shows that the map was read to its end.
    EXPECT_FLOAT_EQ(readBone->weightMap.GetValue(step * (row.weighted - 1)), 0.5f);
    // Vertex 1 has a weight only when the step is 1; in the other rows it lies between two
    // weighted vertices.
    EXPECT_FLOAT_EQ(readBone->weightMap.GetValue(1), step == 1 ? 0.5f : 0.0f);
  }
}

TEST_F(BinaryModelTest, MeshesLeftOutMoveLaterIndicesDown) {
  S3DModelBuffer model;
  S3DMaterial stray;  // not in the library
  S3DMaterial *material = AddMaterial(model, L"mat");
  AddQuad(model, material, 0);
  // This mesh is number 1 in the model and is not written, so mesh 2 becomes mesh 1 in the file.
  // Everything that refers to meshes by number has to follow: the group, the users of a morph and
  // the weight maps.
  AddQuad(model, &stray, 1);
  AddQuad(model, material, 2);
  // Starts at mesh 2 with a count of 1; in the file it must start at 1.
  model.InsertGroup(L"grp", {2, 1, {0, 0, 0}});
  model.RegisterMeshName(L"smile", new S3DModelBuffer::MorphMesh);
  model.meshRecords[2]->morphTargetNames.emplace_back();
  model.meshRecords[2]->morphTargetNames.back().AssignWide(L"smile");
  auto *bone = new S3DModelBoneSpace;
  model.skeletonRoot.AddChildSpace(bone);
  model.RegisterBoneName(L"bone", bone);
  // Weights lie on vertices 4..11, the second and third quads. The second is left out and the
  // first has no weight, so one map remains, for file mesh 1.
  const float weights[12] = {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1};
  bone->BindWeightMap(&model, 0, 0, 12, weights);
  const std::string records = Records(Write(model));
  EXPECT_EQ(Children(ChildBody(records, "mesh    ")).size(), 2u);
  const std::string group = ChildBody(ChildBody(records, "mesh_grp"), "group   ");
  EXPECT_EQ(Load<uint32_t>(group, 0), 1u);
  EXPECT_EQ(Load<uint32_t>(group, 4), 1u);
  const std::string morph = ChildBody(ChildBody(ChildBody(records, "morphmsh"), "mesh    "), "meshinfo");
  // The word at byte 8 counts the meshes that use the morph, and their indices start at byte 32.
  EXPECT_EQ(Load<uint32_t>(morph, 8), 1u);
  EXPECT_EQ(Load<uint32_t>(morph, 32), 1u);
  std::vector<uint32_t> targets;
  for (auto &[id, body] : Children(ChildBody(ChildBody(records, "bones   "), "bone    "))) {
    if (id == "weightmp") targets.push_back(Load<uint32_t>(body, 0));
  }
  EXPECT_EQ(targets, (std::vector<uint32_t>{1}));
}

// "Holds at least vertex count" holds for a mesh of no vertices: its per-vertex records are
// there, empty, as the format lists them.
TEST_F(BinaryModelTest, MeshesWithoutVerticesKeepTheirEmptyPerVertexRecords) {
  S3DModelBuffer model;
  S3DMaterial *material = AddMaterial(model, L"mat");
  // With all counts at 0 the arrays may be null.
  ASSERT_GE(model.AddIndexedTriangleList(material, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  model.RegisterMeshName(L"empty", new S3DModelBuffer::MorphMesh);
  const std::string file = Write(model);
  const std::string records = Records(file);
  // Turns a record's children into one line of text, with "()" for an empty child, so that a
  // single comparison covers ids, order and emptiness.
  const auto ids = [](const std::string &body) {
    std::string joined;
    for (auto &[id, child] : Children(body)) joined += id + (child.empty() ? "()" : "(...)") + "|";
    return joined;
  };
  EXPECT_EQ(ids(ChildBody(ChildBody(records, "mesh    "), "itrilist")),
            "strings (...)|meshinfo(...)|vertex  ()|normal  ()|uv_map  ()|color   ()|ex_attr ()|index   ()|");
  EXPECT_EQ(ids(ChildBody(ChildBody(records, "morphmsh"), "mesh    ")),
            "meshinfo(...)|vertex  ()|normal  ()|uv_map  ()|color   ()|weight  ()|");
  S3DModelBuffer back;
  EXPECT_EQ(Read(back, file), 0);
  // Reading must keep the empty mesh and the empty morph, or the second file would be shorter.
  EXPECT_EQ(Write(back), file);
}

TEST_F(BinaryModelTest, WriteFailsWhenTheStreamRefusesBytes) {
  class FullFile : public model_test::ByteFile {
   public:
    using ByteFile::ByteFile;
    // Headers go through; the first large body is cut short.
    uint64_t Write(const void *buffer, uint64_t count) override {
      // The shorter count is returned, as from a stream that is full. The writer has to compare it
      // with what it asked for, and WriteModel then gives 1.
      return ByteFile::Write(buffer, count > 100 ? count / 2 : count);
    }
  };
  S3DModelBuffer model;
  AddQuad(model, AddMaterial(model, L"mat"), 0);
  std::vector<uint8_t> bytes;
  FullFile file(bytes);
  EXPECT_EQ(model.WriteModel(&file, L"application/x-mdfx", nullptr), 1);
}

// One mesh file whose "itrilist" children are given.
std::string MeshFile(const std::string &meshChildren, const char *kind = "itrilist") {
  // The surface named "m" has an empty attribute record and so keeps the defaults. The mesh's own
  // string list holds "m" at index 0, which is the index MeshInfo writes, so the mesh finds this
  // material.
  const std::string material = Chunk("surface ", Strings({u"m"}) + Chunk("faceattr", ""));
  return Header(rec::kFileID) + Chunk("material", material) +
         Chunk("mesh    ", Chunk(kind, Strings({u"m"}) + meshChildren));
}

std::string MeshInfo(uint32_t primitives, uint32_t vertices, uint32_t type = 4) {
  // The first 0 is the index of the material's name. The type must suit the kind of record: the
  // rows below use 4 with "itrilist" and 5 with "tristrip".
  return Chunk("meshinfo", Raw(rec::MeshInfo{0, primitives, vertices, 0, 4.0f, type, 0, 0}));
}

// Four floats a vertex make 16 bytes.
std::string Vertices(uint32_t count) { return Chunk("vertex  ", std::string(count * 16, '\0')); }

std::string Indices(std::vector<uint32_t> indices) { return Chunk("index   ", RawArray(indices)); }

TEST_F(BinaryModelTest, MalformedFilesAreRefusedOrSkipped) {
  // Two bones that name each other as parent: a is string 0 with parent 1, b is string 1 with
  // parent 0.
  const std::string bone = [] {
    rec::BoneInfo a{}, b{};
    a.name = 0, a.parent = 1;
    b.name = 1, b.parent = 0;
    return Chunk("bones   ", Strings({u"a", u"b"}) + Chunk("bone    ", Chunk("boneinfo", Raw(a))) +
                                 Chunk("bone    ", Chunk("boneinfo", Raw(b))));
  }();
  // A broken mesh is skipped and the file still gives 0, while a broken list of groups, morphs or
  // divisions, or a broken marker document, gives 1. The large counts test size sums: 0x40000000
  // triangles need 0x40000000 * 3 * 4 bytes, a product whose low 32 bits are 0, so it has to be
  // computed in 64 bits. A strip of 2 triangles needs 4 vertices but gets 3, and index 3 is one
  // past vertices 0..2.
  struct Row {
    const char *name;
    std::string file;
    int32_t result;
    uint64_t meshes;
  } const rows[] = {
      {"not a chunk file", "Ruxal", 1, 0},
      {"good mesh", MeshFile(MeshInfo(1, 3) + Vertices(3) + Indices({0, 1, 2})), 0, 1},
      {"vertex count past the bytes", MeshFile(MeshInfo(1, 0x7FFFFFFF) + Vertices(3) + Indices({0, 1, 2})), 0, 0},
      {"index count past the bytes", MeshFile(MeshInfo(0x40000000, 3) + Vertices(3) + Indices({0, 1, 2})), 0, 0},
      {"index past the vertices", MeshFile(MeshInfo(1, 3) + Vertices(3) + Indices({0, 1, 3})), 0, 0},
      {"primitive type 9", MeshFile(MeshInfo(1, 3, 9) + Vertices(3) + Indices({0, 1, 2}), "primitiv"), 0, 0},
      {"strip without two extra vertices", MeshFile(MeshInfo(2, 3, 5) + Vertices(3), "tristrip"), 0, 0},
      {"groups without strings", Header(rec::kFileID) + Chunk("mesh_grp", Chunk("group   ", "")), 1, 0},
      {"short morph head", Header(rec::kFileID) + Chunk("morphmsh", Strings({u"x"}) +
                                                                        Chunk("mesh    ", Chunk("meshinfo", "abc"))),
       1, 0},
      {"morph users past the bytes",
       Header(rec::kFileID) +
           Chunk("morphmsh", Strings({u"x"}) + Chunk("mesh    ", Chunk("meshinfo", Raw(rec::ListHead{0, 4, 0x40000000, {}})))),
       1, 0},
      {"division naming no text",
       Header(rec::kFileID) + Chunk("mesh_div", Strings({u"x"}) + Chunk("mesh    ", Chunk("div_info", Raw(rec::ListHead{5, 0, 0, {}})))),
       1, 0},
      {"markers that do not parse", Header(rec::kFileID) + Chunk("markinfo", "<markers"), 1, 0},
      {"parents in a loop", Header(rec::kFileID) + bone, 0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    S3DModelBuffer model;
    EXPECT_EQ(Read(model, row.file), row.result);
    // Checked for refused files too, which must leave no mesh behind.
    EXPECT_EQ(model.GetMeshRecordCount(), row.meshes);
    for (uint32_t i = 0; i < model.boneIndex.GetCount(); ++i) {
      // Bones in a loop hang nowhere rather than below each other.
      S3DModelBoneSpace *b = model.boneIndex.GetAt(i)->object;
      // In a loop of two, a bone's grandparent is the bone itself. The tests for null come first,
      // since an unattached bone has no parent to ask.
      EXPECT_EQ(b->GetOwnerSpace() != nullptr && b->GetParentBone() != nullptr &&
                    b->GetParentBone()->GetParentBone() == b,
                false);
    }
  }
}

TEST_F(BinaryModelTest, DocumentsThatDoNotParseAreNotKeptHalfRead) {
  S3DModelBuffer model;
  // The word 0 comes before the XML, as the writer puts it. The "broken" element has an attribute
  // without a value and no end tag, so the parser has read "info" by the time it fails.
  const std::string meta = Raw(uint32_t{0}) + "<?xml version=\"1.0\"?>\n<info a=\"1\"><broken a></info>";
  EXPECT_EQ(Read(model, Header(rec::kFileID) + Chunk("metainfo", meta)), 1);
  // The part already parsed must be dropped as well, or the model would write half a document
  // later.
  EXPECT_EQ(model.metaInfo.GetChildCount(), 0u);
  // What was read before stays, and the model writes a file that reads back.
  S3DModelBuffer back;
  EXPECT_EQ(Read(back, Write(model)), 0);
}

// A bone's base position is what the file stores; a pose's bone offset is not kept.
TEST_F(BinaryModelTest, BoneBasePositionsSurviveARoundTrip) {
  struct Row {
    const char *name;
    double base[3];
    double offset[3];
  };
  const Row rows[] = {
      {"base only", {1.5, -2.0, 0.25}, {0, 0, 0}},
      {"base and a pose offset", {0, 3.0, -4.5}, {7, 8, 9}},
      {"at the origin", {0, 0, 0}, {0, 0, 0}},
  };
  for (const Row &row : rows) {
    S3DModelBuffer model;
    auto *bone = new S3DModelBoneSpace;
    model.skeletonRoot.AddChildSpace(bone);
    model.RegisterBoneName(L"b", bone);
    bone->SetPosition(row.base);
    // The offset is set directly on the bone and must not be added to the position: a base of 0,
    // 3, -4.5 with offset 7, 8, 9 reads back as 0, 3, -4.5 with offset 0.
    for (int i = 0; i < 3; ++i) bone->boneOffset[i] = row.offset[i];
    S3DModelBuffer back;
    ASSERT_EQ(Read(back, Write(model)), 0) << row.name;
    S3DModelBoneSpace *read = back.FindBone(L"b");
    ASSERT_NE(read, nullptr) << row.name;
    for (int i = 0; i < 3; ++i) {
      // The comparison is exact because the base values are binary fractions that lose nothing
      // when stored.
      EXPECT_EQ(read->GetPosition()[i], row.base[i]) << row.name << " axis " << i;
      EXPECT_EQ(read->boneOffset[i], 0.0) << row.name << " axis " << i;
    }
  }
}

TEST_F(BinaryModelTest, EffectiveBonesAreTwentyFourByteEntriesAndMeshesWithoutWeightGetNoMap) {
  S3DModelBuffer model;
  BuildRichModel(model);
  // Matrices for the first quad too, whose weights are all 0.
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Having matrices is not enough for a map to be written: mesh 0 has them now but still no
  // weight.
  model.FindBone(L"child")->SetMeshBinding(0, identity, identity);
  const std::string bones = ChildBody(Records(Write(model)), "bones   ");
  int withEntries = 0;
  for (const auto &[id, body] : Children(bones)) {
    if (id != "bone    ") continue;
    const std::string entries = ChildBody(body, "efphybon");
    // The root bone has no effective bones and is passed over.
    if (entries.empty()) continue;
    ++withEntries;
    // The child: one effective bone, "root" at 0.75; its weights lie on the second quad only.
    ASSERT_EQ(entries.size(), 24u);
    // An entry begins with its own size in bytes, and its weight is a double at byte 16.
    EXPECT_EQ(Load<uint32_t>(entries, 0), 24u);
    EXPECT_EQ(Load<uint32_t>(entries, 4), 0u);
    EXPECT_EQ(Load<uint32_t>(entries, 8), 0u);
    EXPECT_EQ(Load<double>(entries, 16), 0.75);
    std::vector<uint32_t> maps;
    for (const auto &[child, map] : Children(body)) {
      if (child == "weightmp") maps.push_back(Load<uint32_t>(map, 0));
    }
    EXPECT_EQ(maps, std::vector<uint32_t>{1});
  }
  // Makes sure the checks inside the loop ran, and for one bone.
  EXPECT_EQ(withEntries, 1);

  // A reader passes over what an entry holds beyond its 24 bytes.
  rec::BoneInfo info{};
  info.name = 0, info.parent = rec::kNoIndex;
  // The first entry states 28 bytes: its 24 and the extra word 7 that follows. The reader must
  // step by the stated size to find the second entry at byte 28; stepping by 24 would take the 7
  // for its start.
  const rec::EffectiveBoneEntry longer{28, {0, 0}, 1, 0.5}, plain{24, {0, 0}, 1, 0.25};
  S3DModelBuffer back;
  ASSERT_EQ(Read(back, Header(rec::kFileID) +
                           Chunk("bones   ", Strings({u"a", u"b"}) +
                                                Chunk("bone    ", Chunk("boneinfo", Raw(info)) +
                                                                      Chunk("efphybon", Raw(longer) + Raw(uint32_t{7}) +
                                                                                            Raw(plain))))),
            0);
  S3DModelBoneSpace *a = back.FindBone(L"a");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->effectiveBones.size(), 2u);
  EXPECT_EQ(a->effectiveBones[0].weight, 0.5);
  EXPECT_EQ(a->effectiveBones[1].weight, 0.25);
  // Index 1 is "b", which no bone record in this file carries; the entry keeps the name all the
  // same.
  EXPECT_EQ(a->effectiveBones[1].name.Compare(L"b"), 0);
}

// Records cut short keep the documented defaults behind the bytes they hold.
TEST_F(BinaryModelTest, ShortBoneRecordsKeepTheirDefaults) {
  rec::BoneInfo info{};
  info.parent = rec::kNoIndex;
  info.physicsReference = rec::kNoIndex;
  const std::string boneinfo = Raw(info).substr(0, 40);  // up to the physics material
  const std::string ik = Raw(uint32_t{0x8000});            // the IK flags only
  S3DModelBuffer model;
  ASSERT_EQ(Read(model, Header(rec::kFileID) +
                            Chunk("bones   ", Strings({u"a"}) + Chunk("bone    ", Chunk("boneinfo", boneinfo) +
                                                                                  Chunk("ik_param", ik)))),
            0);
  const S3DModelBoneSpace *bone = model.FindBone(L"a");
  ASSERT_NE(bone, nullptr);
  // A reader that took the absent bytes as zeros would give 0 here, and also for the IK weight and
  // maxBent below. minBent cannot show the difference, since its default is 0.
  EXPECT_DOUBLE_EQ(bone->physics.attenuation, 0.995);
  EXPECT_DOUBLE_EQ(bone->physics.frictional_resistance, 0.001);
  EXPECT_EQ(bone->ik.flags, 0x8000u);
  EXPECT_FLOAT_EQ(bone->ik.weight, 1.0f);
  EXPECT_FLOAT_EQ(bone->ik.minBent, 0.0f);
  EXPECT_FLOAT_EQ(bone->ik.maxBent, 180.0f);
}

TEST_F(BinaryModelTest, ABoneWhoseParentIsMissingStaysUnattached) {
  rec::BoneInfo a{};
  a.name = 0, a.parent = 1;  // "ghost" names no bone
  S3DModelBuffer model;
  ASSERT_EQ(Read(model, Header(rec::kFileID) +
                            Chunk("bones   ", Strings({u"a", u"ghost"}) + Chunk("bone    ", Chunk("boneinfo", Raw(a))))),
            0);
  ASSERT_NE(model.FindBone(L"a"), nullptr);
  // The bone is kept and can be found by name, but it is attached to nothing, not even the
  // skeleton's root, and the read still succeeds.
  EXPECT_EQ(model.FindBone(L"a")->GetOwnerSpace(), nullptr);
}

// A division list that ends early (a mesh without its "div_info") ends only that record: the
// records after it are still read.
TEST_F(BinaryModelTest, ADivisionListThatEndsEarlyLeavesTheLaterRecordsRead) {
  rec::BoneInfo info{};
  info.name = 0, info.parent = rec::kNoIndex;
  // The first mesh has a child but no "div_info" and the second is empty. The bone record comes
  // after them, so finding bone "a" proves that the reader went on.
  const std::string divisions =
      Chunk("mesh_div", Strings({u"x"}) + Chunk("mesh    ", Chunk("div_mesh", "")) + Chunk("mesh    ", ""));
  S3DModelBuffer model;
  ASSERT_EQ(Read(model, Header(rec::kFileID) + divisions +
                            Chunk("bones   ", Strings({u"a"}) + Chunk("bone    ", Chunk("boneinfo", Raw(info))))),
            0);
  EXPECT_NE(model.FindBone(L"a"), nullptr);
}

// The marker record is written as UTF-8 with no declaration: whatever encoding its bytes were
// read in, the names and texts must come back the same from the file the model writes.
TEST_F(BinaryModelTest, MarkersReadInAnyEncodingReadBackUnchanged) {
  struct Row {
    const char *name;
    std::string body;
    std::u16string id, attribute;  // the marker's id and one more attribute it keeps
  } const rows[] = {
      // A byte that is not UTF-8 in an attribute name: guessed as Shift_JIS, a half-width kana.
      {"stray byte in a name", "<markers><n id=\"\"\xA6=/>", u"", u"\uFF66"},
      {"Shift_JIS id", "<markers><position id=\"\x83\x41\" tag=\"1\"/></markers>", u"\u30A2", u"tag"},
      {"UTF-8 id", "<markers><position id=\"\xE3\x82\xA2\" tag=\"1\"/></markers>", u"\u30A2", u"tag"},
  };
  // Run on the model as first read and again after a write and a read, so both have to match the
  // same row. The Shift_JIS bytes 83 41 and the UTF-8 bytes E3 82 A2 are the same character,
  // U+30A2, and those two rows therefore expect the same id.
  const auto check = [](S3DModelBuffer &model, const Row &row) {
    ASSERT_EQ(model.markerTable.GetCount(), 1u);
    const auto *entry = model.markerTable.GetAt(0);
    EXPECT_EQ(std::u16string(entry->name.GetText(), entry->name.GetLength()), row.id);
    // Copies one UTF-16 unit into one wchar_t, which is right for the characters used here, as
    // none needs a surrogate pair.
    const std::wstring attribute(row.attribute.begin(), row.attribute.end());
    EXPECT_NE(entry->object->element.FindAttrText(attribute.c_str()), nullptr);
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    S3DModelBuffer model;
    ASSERT_EQ(Read(model, Header(rec::kFileID) + Chunk("markinfo", row.body)), 0);
    check(model, row);
    S3DModelBuffer back;
    ASSERT_EQ(Read(back, Write(model)), 0);
    check(back, row);
  }
}

// Seeds of the binary model fuzz target, from our writer; RUXAL_WRITE_MODEL_FUZZ_SEEDS=1 writes
// them into tests/fuzz/corpus/model_file_binary/ (tools/make_fuzz_corpora.sh runs it).
class ModelFileFuzzSeeds : public BinaryModelTest {};

TEST_F(ModelFileFuzzSeeds, WrittenSeedsReadBack) {
  const auto keep = [](const char *name, const std::string &bytes) {
    // Without the variable set to exactly "1" nothing is written and the test just checks the
    // round trips. fopen creates no directories, so the corpus directory must exist.
    const char *flag = std::getenv("RUXAL_WRITE_MODEL_FUZZ_SEEDS");
    if (flag == nullptr || std::string(flag) != "1") return;
    const std::string path = std::string(RUXAL_SOURCE_DIR) + "/tests/fuzz/corpus/model_file_binary/gen_" + name;
    FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
  };
  S3DModelBuffer empty, rich, weighted;
  BuildRichModel(rich);
  // 10 weighted vertices of 40 are below half, so this seed holds a sparse map.
  AddWeightedMesh(weighted, 40, 10);
  const std::pair<const char *, S3DModelBuffer *> seeds[] = {{"empty", &empty}, {"rich", &rich}, {"weighted", &weighted}};
  for (const auto &[name, model] : seeds) {
    SCOPED_TRACE(name);
    const std::string bytes = Write(*model);
    S3DModelBuffer back;
    EXPECT_EQ(Read(back, bytes), 0);
    EXPECT_EQ(back.GetMeshRecordCount(), model->GetMeshRecordCount());
    keep(name, bytes);
  }
  // Found by fuzzing: a marker whose attribute name holds a byte that is not UTF-8 (101 bytes).
  const std::string strayByte = Header(rec::kFileID) + Chunk("markinfo", "<markers><n id=\"\"\xA6=/>");
  // 64 bytes of header, 16 of record head and 21 of text; the check keeps the seed at the size
  // that was found.
  ASSERT_EQ(strayByte.size(), 101u);
  S3DModelBuffer model;
  EXPECT_EQ(Read(model, strayByte), 0);
  keep("markinfo_name_byte", strayByte);
}

}  // namespace
