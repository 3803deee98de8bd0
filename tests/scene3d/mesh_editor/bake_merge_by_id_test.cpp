// The bake's merge passes by the text after "@", on models built directly: which ids come out,
// which meshes join, and that libraries of thousands of ids pass in a moment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/movenagl/image/mgl_smart_image.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/mesh_editor/baker/s3d_bake_merge_by_id.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "tests/scene3d/model/model_test_support.h"

namespace {

using MovenaGL::S3DMaterial;
using MovenaGL::S3DModelBuffer;

// Widens and narrows one character at a time, which is right only for ASCII text; the ids in these
// tests keep to that.
std::wstring Wide(const std::string &text) { return std::wstring(text.begin(), text.end()); }
std::string Narrow(const wchar_t *text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out += static_cast<char>(*text);
  return out;
}

// The helpers turn a model into plain lists of text, so that a table row can state the whole
// expected result, order included.
class BakeMergeById : public model_test::ModelTest {
 protected:
  // One triangle per mesh, alone in a group of the given id.
  static void AddMeshes(S3DModelBuffer &model, const std::vector<std::string> &ids) {
    // The mesh index doubles as the group's firstMesh, so the model has to be empty when this is
    // called.
    for (size_t m = 0; m < ids.size(); ++m) {
      const float x = static_cast<float>(m);
      const float positions[12] = {x, 0, 0, 1, x + 1, 0, 0, 1, x, 1, 0, 1};
      const float normals[12] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0};
      const float uvs[6] = {0, 0, 1, 0, 0, 1};
      const uint32_t indices[3] = {0, 1, 2};
      // ASSERT_EQ returns from the function it stands in, which is why the helper returns void. A
      // failure here ends only the helper; the calling test runs on.
      ASSERT_EQ(model.AddIndexedTriangleList(nullptr, 0, 1, 3, positions, normals, uvs, nullptr, indices), 0);
      S3DModelBuffer::GroupRecord record;
      record.firstMesh = static_cast<int32_t>(m);
      record.meshCount = 1;
      model.InsertGroup(Wide(ids[m]).c_str(), record);
    }
  }
  // Group ids with their mesh's vertex count, in table order.
  static std::vector<std::string> Groups(S3DModelBuffer &model) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < model.groupTable.GetCount(); ++i) {
      const auto *entry = model.groupTable.GetAt(i);
      // Only the group's first mesh is looked at. That is enough to see a join, because joined
      // triangles become one mesh: two give 6 vertices, three give 9.
      const auto *record = model.GetMeshRecord(static_cast<uint64_t>(entry->object.firstMesh));
      out.push_back(Narrow(const_cast<SSystem::SString &>(entry->name).GetWideCharArray()) + ":" +
                    std::to_string(record != nullptr ? record->vertexCount : 0));
    }
    return out;
  }
  static std::vector<std::string> Materials(S3DModelBuffer &model) {
    std::vector<std::string> out;
    // The list follows the library's order, not the order of adding: x@skin goes in first below,
    // yet "skin" comes out last.
    for (uint32_t i = 0; i < model.materialLibrary.GetMaterialCount(); ++i)
      out.push_back(Narrow(model.materialLibrary.GetMaterialIdentityAt(i)));
    return out;
  }
};

TEST_F(BakeMergeById, MeshGroupsSharingTheMarkTextJoinUnderIt) {
  struct Row {
    const char *name;
    std::vector<std::string> groups;
    std::vector<std::string> expected;  // id:vertices, table order
  };
  // The text starts after the first mark, so "a@b@c" gives "b@c" and does not meet the "c" of
  // "z@c". An unmarked group is never joined: beside a plain "x", the group from "a@x" stays
  // separate and one of the two ends as "x.1".
  const std::vector<Row> rows = {
      {"pair and a stranger", {"l@limb", "r@limb", "other"}, {"limb:6", "other:3"}},
      {"two interleaved texts", {"a@x", "b@y", "c@x", "d@y"}, {"x:6", "y:6"}},
      {"three of one text", {"a@t", "b@t", "c@t"}, {"t:9"}},
      {"the text is taken", {"a@x", "x"}, {"x:3", "x.1:3"}},
      {"a second mark stays in the text", {"a@b@c", "z@c"}, {"b@c:3", "c:3"}},
      {"an empty text", {"a@", "b@"}, {":6"}},
  };
  for (const Row &row : rows) {
    S3DModelBuffer model;
    AddMeshes(model, row.groups);
    MovenaGL::BakeMergeMeshesById(model);
    EXPECT_EQ(Groups(model), row.expected) << row.name;
  }
}

// Unlike the mesh pass, which leaves "b@c" as it is, the material pass goes on until no mark is
// left: "a@b@c" becomes "b@c", and that joins "q@c" as "c".
TEST_F(BakeMergeById, MaterialsSharingTheMarkTextJoinAndUnusedTexturesGo) {
  struct Row {
    const char *name;
    std::vector<std::string> ids;
    std::vector<std::string> expected;
  };
  const std::vector<Row> rows = {
      {"pairs, a clash and a plain id",
       {"x@skin", "y@skin", "z@cloth", "cloth", "plain"},
       {"cloth", "cloth.1", "plain", "skin"}},
      // "a@b@c" becomes "b@c", is looked at again and then takes "q@c" in.
      {"a renamed id is examined again", {"a@b@c", "q@c"}, {"c"}},
      {"nothing marked", {"a", "b"}, {"a", "b"}},
  };
  for (const Row &row : rows) {
    S3DModelBuffer model;
    for (const std::string &id : row.ids) model.materialLibrary.AddMaterial(Wide(id).c_str(), new S3DMaterial);
    MovenaGL::BakeMergeMaterialsById(model);
    EXPECT_EQ(Materials(model), row.expected) << row.name;
  }

  MovenaGL::MGLSmartImage used, unused;
  model_test::MakeImage(&used, 4, 4, 0xFF102030);
  model_test::MakeImage(&unused, 4, 4, 0xFF405060);
  S3DModelBuffer model;
  model.materialLibrary.AddMaterial(L"plain", new S3DMaterial);
  // The id has no mark, so nothing merges here: unused textures go even when no material was
  // joined. The image is shown on a back layer only, which has to count as use.
  model.materialLibrary.GetMaterialAs(L"plain")->SetBackTexture(&used, 3, 0, L"used", 1.0f, 0.0f);
  model.textureLibrary.AddTextureAs(L"unused", &unused);
  model.textureLibrary.AddTextureAs(L"used", &used);
  MovenaGL::BakeMergeMaterialsById(model);
  EXPECT_EQ(model.textureLibrary.FindTexture(L"unused"), nullptr);
  EXPECT_EQ(model.textureLibrary.FindTexture(L"used"), &used);
}

// Thousands of ids, few of them sharing a text: each pass stays near linear in the ids.
TEST_F(BakeMergeById, ThousandsOfIdsPassQuickly) {
  constexpr int kCount = 6000;
  std::vector<std::string> ids;
  // With 6000 ids and a remainder by 5998, only the last two wrap round: 5998 gives s0 again and
  // 5999 gives s1. Two pairs join, the other ids are just renamed, and 5998 are left.
  for (int i = 0; i < kCount; ++i) ids.push_back("m" + std::to_string(i) + "@s" + std::to_string(i % (kCount - 2)));
  S3DModelBuffer model;
  AddMeshes(model, ids);
  for (const std::string &id : ids) model.materialLibrary.AddMaterial(Wide(id).c_str(), new S3DMaterial);
  MovenaGL::BakeMergeMeshesById(model);
  MovenaGL::BakeMergeMaterialsById(model);
  // Joining has to shrink the mesh records as well as the group table, so both counts are checked.
  EXPECT_EQ(model.GetMeshRecordCount(), static_cast<uint64_t>(kCount - 2));
  EXPECT_EQ(model.groupTable.GetCount(), static_cast<uint32_t>(kCount - 2));
  EXPECT_NE(model.groupTable.FindEntry(L"s0"), nullptr);
  EXPECT_EQ(model.materialLibrary.GetMaterialCount(), static_cast<uint32_t>(kCount - 2));
  EXPECT_NE(model.materialLibrary.GetMaterialAs(L"s1"), nullptr);
}

}  // namespace
