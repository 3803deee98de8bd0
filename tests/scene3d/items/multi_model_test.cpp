// The multi-model item of compositions: its instances read from scene-file text and its binary
// form, the lists it draws and in which meshes, its collision, its camera facing, particles as
// instances, and the variants it culls.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/items/models/s3d_lod_model_instance_controller.h"
#include "scene3d/items/models/s3d_model_partial_render_controller.h"
#include "scene3d/items/models/s3d_multi_model_serializer.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/string/s_string_array.h"
#include "tests/scene3d/items/lock_crossing_probe.h"
#include "tests/scene3d/items/model_items_test_support.h"

namespace {

using MovenaGL::Color3D;
using MovenaGL::S3DInstanceMatrix;
using MovenaGL::S3DInstanceRecord;
using MovenaGL::S3DItemInstancingSerializer;
using MovenaGL::S3DMaterial;
using MovenaGL::S3DModelBuffer;
using MovenaGL::S3DMultiModelSerializer;
using MovenaGL::S3DSceneComposer;

// Translation sits in elements 3, 7 and 11, the last column of a row-major matrix, and the rest
// stays the identity. The tests give each instance its own x and later read m[3] back to tell
// which instance ended up in which list.
S3DInstanceMatrix InstanceAt(float x, float y, float z) {
  S3DInstanceMatrix m = MovenaGL::S3DInstanceIdentity();
  m.m[3] = x, m.m[7] = y, m.m[11] = z;
  return m;
}

// An instance block of the records.
std::vector<uint8_t> InstanceBlock(const std::vector<S3DInstanceRecord> &records) {
  // The block is a 20-byte header and 72 bytes a record, 64 of matrix and 8 of colour. The third
  // header word counts what follows the first 16 bytes, so the count word is part of it: two
  // records give 4 + 144 = 148 there and 164 bytes in all, none gives 4 and 20.
  const auto n = static_cast<uint32_t>(records.size());
  std::vector<uint8_t> bytes(20 + 72 * records.size());
  const MovenaGL::S3DInstanceBlockHeader header{256, 0, 4 + 72 * n, 0, n};
  std::memcpy(bytes.data(), &header, sizeof header);
  // The data pointer of an empty vector may be null, and memcpy must not be given a null pointer
  // even for zero bytes.
  if (n != 0) std::memcpy(bytes.data() + 20, records.data(), 72 * records.size());
  return bytes;
}

// Notes every draw it is offered and suppresses it.
class MultiDrawLog : public S3DSceneComposer::Controller, public S3DItemInstancingSerializer::MultiRenderer {
  BSL_DECLARE_RUNTIME_CLASS(MultiDrawLog)

 public:
  struct Entry {
    // In the rows expected below, kind 0 is a draw of the static list and kind 1 a draw of the
    // collected list or of the one merged from both.
    int32_t kind;
    // A half-open range of mesh indices; an end of -1 stands for the whole model.
    int64_t first, end;
    uint64_t count;
    // The x of the first instance, which shows the order of the list, or -1 when the draw carries
    // no matrices.
    float x0;
    bool keys;
  };
  MultiDrawLog() : Controller(L"draw_log") {}
  bool PrepareMultiRender(void *, MovenaGL::S3DRenderContextInterface *, S3DItemInstancingSerializer &, int32_t kind,
                          S3DItemInstancingSerializer::DrawRecord &draw) override {
    entries.push_back({kind, draw.rangeStart, draw.rangeEnd, draw.instanceCount,
                       draw.matrices != nullptr ? draw.matrices[0].m[3] : -1, draw.first != nullptr});
    // Kept beside the entries rather than in them, so that the tests which compare ranges and
    // counts need not name the flags.
    flags.push_back(draw.flags);
    return false;
  }
  std::vector<Entry> entries;
  std::vector<uint64_t> flags;
};
BSL_IMPLEMENT_RUNTIME_CLASS(MultiDrawLog, "MultiDrawLog", S3DSceneComposer::Controller,
                            S3DItemInstancingSerializer::MultiRenderer)

S3DMaterial *ShadedMaterial(uint64_t shading) {
  // The attribute is read, changed and written back so that the shading flags are the one thing
  // that differs from a default material. The caller owns the result.
  auto *material = new S3DMaterial;
  MovenaGL::SurfaceAttribute attribute = material->GetSurfaceAttribute();
  attribute.flagsShading = shading;
  material->SetSurfaceAttribute(attribute);
  return material;
}

// A triangle about the origin in z = 0, one mesh per material.
void AddTriangleMeshes(MovenaGL::S3DVertexBuffer &buffer, const std::vector<S3DMaterial *> &materials) {
  // The mesh index follows the order of the materials, and the expected mesh ranges below depend
  // on that: {pass, pass, fail, pass} makes the mesh with the other shading number 2.
  const float positions[12] = {-1, -1, 0, 0, 1, -1, 0, 0, 0, 1, 0, 0};  // four floats a vertex
  const float normals[12] = {0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0};
  const uint32_t indices[3] = {0, 1, 2};
  for (S3DMaterial *material : materials)
    buffer.AddIndexedPrimitiveList(material, 0, 4, 3, 3, positions, normals, nullptr, nullptr, indices);
}

// A collision model that notes the instance counts it is drawn with.
class InstanceCountingModel : public MovenaGL::S3DVertexBuffer {
 public:
  // Notes one entry a call, so the vector tells both how many lists were handed over and how long
  // each was: {2, 2} is two lists of two, {4} one list of four.
  int32_t RenderBufferTo(MovenaGL::S3DRenderBufferInterface *, uint64_t, int64_t, int64_t, uint64_t count,
                         const float *, const Color3D *) override {
    counts.push_back(count);
    return 0;
  }
  std::vector<uint64_t> counts;
};

// A whole-list controller that keeps the list as it is: with it the collected list starts with
// copies of the static instances.
class LeadingStatics : public S3DSceneComposer::Controller, public MovenaGL::S3DPotentialInstancingInterface {
  BSL_DECLARE_RUNTIME_CLASS(LeadingStatics)

 public:
  LeadingStatics() : Controller(L"leading_statics") {}
  void ObservePotentialInstances(const S3DInstanceMatrix *, const Color3D *, uint64_t) override {}
  // False leaves the collected list untouched, and the take below adds nothing, so what the item
  // collected is exactly what the collision test counts.
  bool ProcessPotentialInstances(const S3DInstanceMatrix *, const Color3D *, uint64_t, uint64_t *) override {
    return false;
  }
  uint64_t TakePotentialInstances(const S3DInstanceMatrix **, const Color3D **, uint64_t) override { return 0; }
  void OnStaticInstanceInserted(S3DItemInstancingSerializer &, uint64_t, const S3DInstanceMatrix &,
                                const Color3D &) override {}
  void OnStaticInstanceRemoved(S3DItemInstancingSerializer &, uint64_t) override {}
};
BSL_IMPLEMENT_RUNTIME_CLASS(LeadingStatics, "LeadingStatics", S3DSceneComposer::Controller,
                            MovenaGL::S3DPotentialInstancingInterface)

class MultiModelItems : public model_items_test::ModelItems {
 protected:
  // The shading bits of the four meshes are 0x4, 0x4, 0x1, 0x4. The odd one in third place splits
  // the others into two separate runs, which the mesh mask test needs.
  void SetUp() override {
    ModelItems::SetUp();
    pass.reset(ShadedMaterial(0x4));
    fail.reset(ShadedMaterial(0x1));
    shape = new S3DModelBuffer;
    AddTriangleMeshes(*shape, {pass.get(), pass.get(), fail.get(), pass.get()});
    StoreModel(L"shape", shape);
  }

  // Yields null when the build fails, so callers assert before use. The item is found inside
  // composition, which the next call replaces: a pointer from an earlier call must not be used
  // after that.
  S3DMultiModelSerializer *MakeMulti(const std::string &settings) {
    composition = Build("<multi_model id=\"mm\"><model value=\"shape\"/>" + settings + "</multi_model>");
    return composition != nullptr ? Find<S3DMultiModelSerializer>(*composition, L"mm") : nullptr;
  }

  // A frame up to the draw: preparation, the pushed instances, the render class 3 pass.
  void Frame(S3DMultiModelSerializer *item, const std::vector<S3DInstanceMatrix> &pushed) {
    // The order matters. Preparation starts the collected list afresh, so a push made before it
    // would be lost; the phase 3 pass then works out the visible list from statics and pushes
    // together, and a push after it would come too late for that list.
    item->PrepareInScene(&scene);
    if (!pushed.empty()) item->AddTemporaryInstances(pushed.data(), nullptr, pushed.size(), nullptr);
    item->OnRenderPhase(&scene, 3);
    scene_test::FrameContext context;
    // The draw is made in the item's own render class, the one in which the whole model is due
    // when no controller claims another class.
    scene.currentPhase_ = item->GetRenderClass();
    item->Draw(&scene, &context, 0);
  }

  // The buffers are given plain pointers to these materials, so the fixture keeps them for as long
  // as a test runs.
  std::unique_ptr<S3DMaterial> pass, fail;
  S3DModelBuffer *shape = nullptr;  // owned by the assets
  MovenaGL::S3DScene scene;
};

TEST_F(MultiModelItems, ANewItemHoldsOneIdentityInstanceAndItsBinaryFormIsBounded) {
  std::unique_ptr<S3DSceneComposer::ItemSerializer> made(manager.CreateItem(L"multi_model"));
  ASSERT_NE(made, nullptr);
  auto *item = BSLCast<S3DMultiModelSerializer>(static_cast<BSLObject *>(made.get()));
  ASSERT_NE(item, nullptr);
  EXPECT_STREQ(item->GetScriptClassName(), L"RuxalTez4.SceneMultiModel");
  EXPECT_STREQ(item->GetParameterKey(30), L"instancing");
  EXPECT_STREQ(item->GetParameterKey(40), L"culling_angle_gap");
  S3DItemInstancingSerializer &record = *item->GetInstancingRecord();
  // The item is made by the manager alone, without scene text, so this is the state before any
  // parameter is read.
  ASSERT_EQ(record.staticMatrices.count, 1u);
  const S3DInstanceMatrix identity = MovenaGL::S3DInstanceIdentity();
  // Compared byte for byte over the 64 bytes of the matrix: the default has to be the exact
  // identity, not one that went through a rounding computation.
  EXPECT_EQ(std::memcmp(&record.staticMatrices.items[0], &identity, 64), 0);
  EXPECT_EQ(record.staticColours.items[0].rgbMul, 0xFFFFFFFFu);
  EXPECT_STRNE(item->GetStringValue(30), L"") << "the text is encoded from the first instance";

  // A null buffer of size 0 asks for the size needed: 20 + 72 x 1 = 92.
  EXPECT_EQ(item->GetValue(nullptr, 0, 30), 92u);
  uint32_t header[4] = {};
  // A buffer of 16 bytes receives the front of the header without the count. Its third word is 4 +
  // 72 = 76, the bytes that follow those 16.
  EXPECT_EQ(item->GetValue(header, 16, 30), 16u);
  EXPECT_EQ(header[0], 256u);
  EXPECT_EQ(header[2], 76u);
  // 50 bytes are neither the 16-byte front nor the full 92, so the request is refused with 0
  // instead of being filled in part.
  uint8_t wrong[50];
  EXPECT_EQ(item->GetValue(wrong, sizeof wrong, 30), 0u);

  const std::vector<uint8_t> two =
      InstanceBlock({{InstanceAt(1, 0, 0), {0xFEFFFFFF, 0}}, {InstanceAt(2, 0, 0), {0xFFFFFFFF, 0}}});
  struct Row {
    const char *name;
    std::vector<uint8_t> bytes;
    uint32_t answer;
    uint32_t count;
  };
  // Both start as the valid two-instance block and differ from it in one field, so a refusal can
  // come from that field alone.
  std::vector<uint8_t> badTag = two, huge = two;
  badTag[0] = 1;
  // 0x38E38E3A x 72 is 16 x 2^32 + 80. Kept in 32 bits the records would seem to take 80 bytes and
  // the block 100, which fits in the 164 given; the size check therefore has to be done in a wider
  // type or by division. The count lies at offset 16.
  const uint32_t wrapping = 0x38E38E3A;
  std::memcpy(huge.data() + 16, &wrapping, 4);
  const Row rows[] = {
      {"a wrong format word", badTag, 0, 1},
      {"short of its count", std::vector<uint8_t>(two.begin(), two.end() - 1), 0, 1},
      {"a count that wraps in 32 bits", huge, 0, 1},
      {"two instances", two, 164, 2},
      {"none", InstanceBlock({}), 20, 0},
  };
  // The answer is the number of bytes taken, 0 for a refused block. A refused block must leave the
  // instances as they were, so for those rows the count before the call is expected and the row's
  // own count is not read.
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    if (row.answer == 0) { ASSERT_EQ(item->SetValue(30, InstanceBlock({}).data(), 20), 20u); }  // a known state first
    const uint32_t before = record.staticMatrices.count;
    EXPECT_EQ(item->SetValue(30, row.bytes.data(), static_cast<uint32_t>(row.bytes.size())), row.answer);
    EXPECT_EQ(record.staticMatrices.count, row.answer == 0 ? before : row.count);
    // The size asked for has to follow the new count at once: 164 after two instances, 20 after
    // none.
    EXPECT_EQ(item->GetValue(nullptr, 0, 30), 20 + 72 * record.staticMatrices.count);
  }
}

// The static instances are re-derived from the base rotation and zoom only when one of them
// changes: the same value again leaves them as they are, any other (a NaN too) does not.
TEST_F(MultiModelItems, OnlyAChangedBaseRotationOrZoomRederivesTheInstances) {
  std::unique_ptr<S3DSceneComposer::ItemSerializer> made(manager.CreateItem(L"multi_model"));
  ASSERT_NE(made, nullptr);
  auto *item = BSLCast<S3DMultiModelSerializer>(static_cast<BSLObject *>(made.get()));
  ASSERT_NE(item, nullptr);
  // A reference straight into the static list. The tests write 5 there as a mark: if it survives,
  // nothing was derived again; if the matrices were rebuilt, it is overwritten. It holds as long
  // as the list keeps its storage, so no instances are set or added in this test.
  float &corner = item->GetInstancingRecord()->staticMatrices.items[0].m[0];
  // Just x varies, since x scales column 0 and with it the watched corner.
  const auto zoom = [&](double x) {
    S3DSceneComposer::Vector3 v;
    v.v[0] = x, v.v[1] = 1, v.v[2] = 1;
    item->SetVectorValue(32, v);
  };
  const auto turn = [&](double c, double s) {
    S3DSceneComposer::Matrix3 m;
    // Rows of a turn about z. The corner is the cosine, so turn(0, 1) brings it to 0 and turn(1,
    // 0) back to 1.
    const double rows[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
    std::memcpy(m.m, rows, sizeof rows);
    item->SetMatrixValue(31, m);
  };
  corner = 5;
  // A new item already has zoom 1 and no rotation, so this first call with the same values is no
  // change either.
  zoom(1);
  EXPECT_EQ(corner, 5.0f) << "the same zoom";
  turn(1, 0);
  EXPECT_EQ(corner, 5.0f) << "the same rotation";
  turn(0, 1);
  EXPECT_NEAR(corner, 0.0f, 1e-6f) << "a quarter turn about z";
  // The rotation goes back to the identity before the mark is set again; otherwise the corner
  // would be 0 at any zoom and the next step would show nothing.
  turn(1, 0);
  corner = 5;
  zoom(2);
  // 2 and not 10: the matrices are rebuilt from the instances' own unrotated, unzoomed values, not
  // by multiplying what stands in the list.
  EXPECT_EQ(corner, 2.0f);
  corner = 5;
  zoom(std::nan(""));
  EXPECT_TRUE(std::isnan(corner)) << "a NaN never equals the stored zoom";
}

TEST_F(MultiModelItems, SceneTextSetsItsParametersAndItHidesTheModelOnlyOnes) {
  // The values differ from one another, so a parameter stored under the wrong index shows up as a
  // wrong number below.
  S3DMultiModelSerializer *item = MakeMulti(
      "<force_face_method value=\"billboard\"/><sorting_method value=\"all_items\"/>"
      "<culling_method value=\"by_frustum\"/><collision_alpha value=\"128\"/><culling_far_z value=\"500\"/>"
      "<culling_offset value=\"2.5\"/><culling_angle_gap value=\"10\"/><instance_zoom value=\"2 1 1\"/>");
  ASSERT_NE(item, nullptr);
  EXPECT_NE(item->GetModel(), nullptr);
  EXPECT_STREQ(item->GetStringValue(34), L"billboard");
  EXPECT_STREQ(item->GetStringValue(35), L"all_items");
  EXPECT_STREQ(item->GetStringValue(36), L"by_frustum");
  EXPECT_EQ(item->GetIntegerValue(33), 128);
  EXPECT_DOUBLE_EQ(item->GetRealValue(38), 500);
  EXPECT_DOUBLE_EQ(item->GetRealValue(39), 2.5);
  EXPECT_DOUBLE_EQ(item->GetRealValue(40), 10);
  EXPECT_FLOAT_EQ(item->GetInstancingRecord()->baseMatrix[0], 2) << "the zoom doubles column 0";
  // Bit n of the mask stands for render class n. Bit 3 has to be set for the item to be called in
  // the class 3 pass, where its visible list is made.
  EXPECT_EQ(item->GetExtraPhaseMask() & 0x8u, 0x8u);
  EXPECT_NE(item->GetItemFlags() & MovenaGL::sceneItemPrepare, 0u);

  // Names are matched with their case, so the capital B makes this one unknown. The null after it
  // must be taken without harm and leave the method too.
  item->SetStringValue(34, L"Billboard");
  item->SetStringValue(34, nullptr);
  EXPECT_STREQ(item->GetStringValue(34), L"billboard") << "an unknown name keeps the method";
  SSystem::SStringArray choices;
  EXPECT_TRUE(item->ListValueChoices(34, choices));
  ASSERT_EQ(choices.GetLength(), 3u);
  EXPECT_STREQ(choices.items[1]->GetWideCharArray(), L"rotation_y");
  EXPECT_STREQ(item->GetParameterCategoryName(3), L"複数描画");
  // Index 25 is the draw target that the dynamic model offers; a multi-model item receives
  // variants from others and keeps that parameter hidden.
  for (int64_t index : {9, 10, 25}) EXPECT_FALSE(item->IsParameterActive(index)) << index;
  EXPECT_TRUE(item->IsParameterActive(30));
}

TEST_F(MultiModelItems, ItDrawsStaticsAndCollectedApartUnlessItSortsCullsOrFaces) {
  struct Row {
    const char *settings;
    std::vector<std::vector<int64_t>> draws;  // kind, count, first x, sort keys
  };
  // The statics are at z 1 and 2 with x 1 and 2, the pushed one at z 20 with x 7. Plain settings
  // give one draw a list. Sorting puts x 7 in front. The limit of 4 plus the model's reach drops z
  // 20 and leaves two. Facing keeps all three in their order, statics first. The three merged
  // draws carry keys, the plain ones none.
  const Row rows[] = {
      {"", {{0, 2, 1, 0}, {1, 1, 7, 0}}},
      {"<sorting_method value=\"all_items\"/>", {{1, 3, 7, 1}}},  // the farthest first
      {"<culling_method value=\"by_z\"/><culling_far_z value=\"4\"/>", {{1, 2, 1, 1}}},
      {"<force_face_method value=\"rotation_y\"/>", {{1, 3, 1, 1}}},
  };
  // Each row builds a new composition, so settings, statics and log start clean and no draw of an
  // earlier row is counted.
  for (const Row &row : rows) {
    SCOPED_TRACE(row.settings);
    S3DMultiModelSerializer *item = MakeMulti(row.settings);
    ASSERT_NE(item, nullptr);
    const std::vector<uint8_t> statics =
        InstanceBlock({{InstanceAt(1, 0, 1), {0xFFFFFFFF, 0}}, {InstanceAt(2, 0, 2), {0xFFFFFFFF, 0}}});
    ASSERT_EQ(item->SetValue(30, statics.data(), static_cast<uint32_t>(statics.size())), 164u);
    auto *log = new MultiDrawLog;
    item->AddController(log);
    Frame(item, {InstanceAt(7, 0, 20)});
    std::vector<std::vector<int64_t>> seen;
    for (const MultiDrawLog::Entry &e : log->entries) {
      seen.push_back({e.kind, static_cast<int64_t>(e.count), static_cast<int64_t>(e.x0), e.keys ? 1 : 0});
      // No mesh mask is set here, so each draw covers the whole model as 0 to -1 instead of a list
      // of runs.
      EXPECT_EQ(e.first, 0);
      EXPECT_EQ(e.end, -1);
    }
    EXPECT_EQ(seen, row.draws);
  }
}

TEST_F(MultiModelItems, CullingReachesTwiceTheRadiusTimesTheLargestZoomPastTheLimits) {
  // The largest zoom is put in the middle on purpose: code that took the first or the last
  // component would reach 2r or 4r and wrongly drop the instance at 4 + 5.5r.
  S3DMultiModelSerializer *item = MakeMulti(
      "<culling_method value=\"by_z\"/><culling_far_z value=\"4\"/><instance_zoom value=\"1 3 2\"/>");
  ASSERT_NE(item, nullptr);
  float centre[3] = {0, 0, 0};
  const double r = item->GetModel()->GetCircumscribedSphere(centre);
  // With a radius of 0 both pushed instances would lie on the limit itself and the test would
  // prove nothing.
  ASSERT_GT(r, 0);
  // Reach past the far limit: 2 x 3 x r.
  Frame(item, {InstanceAt(7, 0, static_cast<float>(4 + 5.5 * r)), InstanceAt(8, 0, static_cast<float>(4 + 6.5 * r))});
  // With a reach of 6r, x 7 at 4 + 5.5r is kept and x 8 at 4 + 6.5r is dropped. The x 0 in the
  // result is the identity instance a new item starts with, at z 0.
  const S3DItemInstancingSerializer &record = *item->GetInstancingRecord();
  std::vector<float> xs;
  for (uint32_t i = 0; i < record.visibleMatrices.count; ++i) xs.push_back(record.visibleMatrices.items[i].m[3]);
  EXPECT_EQ(xs, (std::vector<float>{0, 7}));

  // A zoom component that is not a number is passed over: the largest of the others counts.
  S3DSceneComposer::Vector3 zoom;
  // The NaN stands first because that is the hard place: a comparison with NaN is false, so a
  // running maximum started from it would stay NaN. Passing over it leaves 3 and the same reach of
  // 6r.
  zoom.v[0] = std::nan(""), zoom.v[1] = 3, zoom.v[2] = 2;
  item->SetVectorValue(32, zoom);
  // The new frame drops the earlier pushes, so the two are pushed again and the list does not grow
  // to four.
  Frame(item, {InstanceAt(7, 0, static_cast<float>(4 + 5.5 * r)), InstanceAt(8, 0, static_cast<float>(4 + 6.5 * r))});
  xs.clear();
  for (uint32_t i = 0; i < record.visibleMatrices.count; ++i) xs.push_back(record.visibleMatrices.items[i].m[3]);
  EXPECT_EQ(xs, (std::vector<float>{0, 7}));
}

TEST_F(MultiModelItems, AMeshMaskDrawsOnlyItsMeshesInMaximalRuns) {
  struct Row {
    uint64_t mask;
    std::vector<std::pair<int64_t, int64_t>> runs;
  };
  // Meshes pass, pass, fail, pass.
  const Row rows[] = {{0x4, {{0, 2}, {3, 4}}}, {0x5, {{0, 4}}}, {0x8, {}}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.mask);
    S3DMultiModelSerializer *item = MakeMulti("");
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->GetModel()->GetMeshCount(), 4u);
    // Set by hand here; the partial renderer test further down sets it through a controller.
    item->materialMask_ = row.mask;
    auto *log = new MultiDrawLog;
    item->AddController(log);
    Frame(item, {});
    std::vector<std::pair<int64_t, int64_t>> runs;
    for (const MultiDrawLog::Entry &e : log->entries) {
      // Nothing was pushed, so the collected list is empty and is not offered as a draw of kind 1.
      EXPECT_EQ(e.kind, 0);
      runs.emplace_back(e.first, e.end);
    }
    EXPECT_EQ(runs, row.runs);
  }
}

TEST_F(MultiModelItems, TheAlphaThresholdHoldsForTheOwnCollisionOnly) {
  S3DMultiModelSerializer *item = MakeMulti("<collision value=\"shape\"/>");
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->HasOwnCollision());
  // The alpha is the top byte of the first colour word: 0xFF for the instance at x 0 and 0xFE for
  // the one at x 10. No collision_alpha is given, and the default turns away even 254.
  const std::vector<uint8_t> statics =
      InstanceBlock({{InstanceAt(0, 0, 0), {0xFFFFFFFF, 0}}, {InstanceAt(10, 0, 0), {0xFEFFFFFF, 0}}});
  ASSERT_EQ(item->SetValue(30, statics.data(), static_cast<uint32_t>(statics.size())), 164u);
  item->PrepareInScene(nullptr);
  const S3DInstanceMatrix pushed[2] = {InstanceAt(20, 0, 0), InstanceAt(30, 0, 0)};
  const Color3D colours[2] = {{0xFFFFFFFF, 0}, {0x10FFFFFF, 0}};
  // The pushed pair repeats the test for the collected list, with alpha 255 at x 20 and 16 at x
  // 30.
  item->AddTemporaryInstances(pushed, colours, 2, nullptr);

  MovenaGL::S3DCollision set;
  item->AddToCollision(nullptr, &set);
  MovenaGL::S3DCollision::Result result{};
  // Instances stand 10 apart and the probe has a radius of 0.1, so a hit at x can come from the
  // instance placed there and from no other.
  for (const auto &[x, hit] : std::vector<std::pair<double, bool>>{{0, true}, {10, false}, {20, true}, {30, false}}) {
    const double point[3] = {x, 0, 0};
    // One result serves all four probes, so it is reset before each to keep an earlier hit from
    // carrying over.
    result.Reset();
    EXPECT_EQ(set.HitTestSphere(point, result, 0.1f), hit) << x;
  }

  InstanceCountingModel model;
  item->SetCollisionModel(&model, 0);
  std::unique_ptr<S3DSceneComposer::ItemSerializer> plain(manager.CreateItem(L"multi_model"));
  auto *other = BSLCast<S3DMultiModelSerializer>(static_cast<BSLObject *>(plain.get()));
  ASSERT_NE(other, nullptr);
  other->SetCollisionModel(&model, 0);
  // A collision model handed over from outside does not count as the item's own collision, and so
  // the alpha threshold does not apply to it.
  ASSERT_FALSE(other->HasOwnCollision());
  ASSERT_EQ(other->SetValue(30, statics.data(), static_cast<uint32_t>(statics.size())), 164u);
  other->PrepareInScene(nullptr);
  other->AddTemporaryInstances(pushed, colours, 2, nullptr);
  MovenaGL::S3DCollision second;
  other->AddToCollision(nullptr, &second);
  // One call for the two statics and one for the two pushed ones, those with alpha 254 and 16
  // included.
  EXPECT_EQ(model.counts, (std::vector<uint64_t>{2, 2})) << "the collision model takes every instance";
  other->SetIntegerValue(21, 0);
  other->AddToCollision(nullptr, &second);
  EXPECT_EQ(model.counts.size(), 2u) << "collider flag 0 adds nothing";

  // When the collected list starts with the statics' copies, the statics are not added again.
  other->SetIntegerValue(21, 1);
  other->AddController(new LeadingStatics);
  // Preparing again drops the two instances pushed before and, with the controller attached,
  // begins the collected list with copies of the two statics. The expected 4 is therefore 2 copies
  // and 2 new pushes; the statics as a list of their own would add another entry of 2.
  other->PrepareInScene(nullptr);
  ASSERT_TRUE(other->GetInstancingRecord()->staticsLeadCollected);
  other->AddTemporaryInstances(pushed, colours, 2, nullptr);
  model.counts.clear();
  MovenaGL::S3DCollision third;
  other->AddToCollision(nullptr, &third);
  EXPECT_EQ(model.counts, (std::vector<uint64_t>{4})) << "the copies and the pushed ones, once";
}

TEST_F(MultiModelItems, FacingTurnsTheInstancesToTheCamera) {
  const double quarter[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};  // camera to world, a turn about y
  const double up[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};       // looking straight down y
  struct Row {
    const char *method;
    const double *camera;
    float rows[9];
  };
  // The third column is the viewing direction. For the first camera it is (1, 0, 0), a heading
  // that rotation_y can take over. For the second it is (0, 1, 0), whose x and z are both 0, so
  // there is nothing to turn to about y; billboard copies the whole rotation and needs no heading.
  const Row rows[] = {
      {"rotation_y", quarter, {0, 0, 1, 0, 1, 0, -1, 0, 0}},
      {"rotation_y", up, {1, 0, 0, 0, 1, 0, 0, 0, 1}},  // no heading: the identity
      {"billboard", up, {1, 0, 0, 0, 0, 1, 0, -1, 0}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.method);
    S3DMultiModelSerializer *item = MakeMulti(std::string("<force_face_method value=\"") + row.method + "\"/>");
    ASSERT_NE(item, nullptr);
    // As many bytes as the scene's field holds are copied, so that field and the camera arrays
    // must both be nine doubles. The scene is shared by the rows, so each sets its camera anew.
    std::memcpy(scene.inverseViewMatrix_, row.camera, sizeof scene.inverseViewMatrix_);
    item->PrepareInScene(&scene);
    item->OnRenderPhase(&scene, 3);
    const S3DItemInstancingSerializer &record = *item->GetInstancingRecord();
    EXPECT_TRUE(record.cameraFacing);
    // The facing matrix has four floats a row and the expected one three, hence the two strides.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(record.facingMatrix[r * 4 + c], row.rows[r * 3 + c], 1e-6) << r << c;
    // The one instance is the identity, so after facing its rotation part must equal the facing
    // matrix itself. Index k is mapped from three to four columns: k 5 is row 1, column 2, element
    // 6.
    ASSERT_EQ(record.visibleMatrices.count, 1u);
    for (int k = 0; k < 9; ++k)
      EXPECT_NEAR(record.visibleMatrices.items[0].m[(k / 3) * 4 + k % 3], row.rows[k], 1e-6) << k;
  }
}

TEST_F(MultiModelItems, ParticlesBecomeInstancesOfTheModel) {
  S3DMultiModelSerializer *item = MakeMulti("");
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->IsInstanceTarget());
  item->PrepareInScene(nullptr);
  // Four floats a particle, the fourth unused, while colours have two words a particle: the factor
  // and then the added colour.
  const float positions[8] = {1, 2, 3, 0, 4, 5, 6, 0};
  const float sizes[2] = {2, 1};
  const float aspects[2] = {3, 1};
  const uint32_t colours[4] = {0x80FF0000, 5, 0xFFFFFFFF, 0};
  item->AddParticleSprites(2, positions, nullptr, colours, sizes, nullptr, aspects);
  // A count of 0 adds nothing although positions are given; the count of 2 below covers both
  // calls.
  item->AddParticleSprites(0, positions, nullptr, nullptr, nullptr, nullptr, nullptr);
  const S3DItemInstancingSerializer &record = *item->GetInstancingRecord();
  ASSERT_EQ(record.collectedMatrices.count, 2u);
  const float *m = record.collectedMatrices.items[0].m;
  // The aspect widens x alone: 3 x 2 = 6 there and the plain size 2 in y and z.
  EXPECT_FLOAT_EQ(m[0], 6);  // aspect × size
  EXPECT_FLOAT_EQ(m[5], 2);
  EXPECT_FLOAT_EQ(m[10], 2);
  EXPECT_FLOAT_EQ(m[3], 1);
  EXPECT_FLOAT_EQ(m[11], 3);
  EXPECT_EQ(record.collectedColours.items[0].rgbMul, 0x80FF0000u);
  EXPECT_EQ(record.collectedColours.items[0].rgbAdd, 5u);
  EXPECT_FLOAT_EQ(record.collectedMatrices.items[1].m[7], 5);

  double inverse[9], offset[3];
  item->SetVectorValue(2, S3DSceneComposer::Vector3{{0, 0, 0}});  // a zero zoom is singular
  // The inverse of a singular matrix is given as all zeros, so no division by a zero determinant
  // lets infinities or NaNs out.
  item->GetInverseTransformation(inverse, offset);
  for (double v : inverse) EXPECT_EQ(v, 0);
}

TEST_F(MultiModelItems, AVariantOutsideACullingTargetsRangeIsNotHandedOver) {
  composition = Build(
      "<multi_model id=\"mm\"><model value=\"shape\"/><culling_method value=\"by_z\"/>"
      "<culling_far_z value=\"100\"/></multi_model>"
      "<dynamic_model id=\"near\"><model value=\"shape\"/><position value=\"0 0 50\"/>"
      "<vdraw_target value=\"mm\"/></dynamic_model>"
      "<dynamic_model id=\"far\"><model value=\"shape\"/><position value=\"0 0 300\"/>"
      "<vdraw_target value=\"mm\"/></dynamic_model>");
  ASSERT_NE(composition, nullptr);
  auto *target = Find<S3DMultiModelSerializer>(*composition, L"mm");
  auto *nearItem = Find<model_items_test::S3DDynamicModelSerializer>(*composition, L"near");
  auto *farItem = Find<model_items_test::S3DDynamicModelSerializer>(*composition, L"far");
  ASSERT_TRUE(target != nullptr && nearItem != nullptr && farItem != nullptr);
  // The stored pointer is compared as the BSLObject reached through Item. In a class with several
  // bases the address depends on the path of the cast, so the test has to take the same one.
  EXPECT_EQ(farItem->GetVariantDrawTarget(), static_cast<BSLObject *>(static_cast<MovenaGL::S3DScene::Item *>(target)));
  // Phase 2 is where a dynamic model hands itself to its target. The near one at z 50 is within
  // 100, the far one at 300 is well past it even with the model's reach, so the target's model
  // holds one instance.
  nearItem->OnRenderPhase(nullptr, 2);
  farItem->OnRenderPhase(nullptr, 2);
  EXPECT_EQ(target->GetModel()->GetInstancingCount(), 1u);
  target->SetStringValue(36, L"no_culling");
  // The far item alone is asked again. The near one's instance from before is still there, which
  // makes two.
  farItem->OnRenderPhase(nullptr, 2);
  EXPECT_EQ(target->GetModel()->GetInstancingCount(), 2u) << "without culling every variant goes over";

  SSystem::SStringArray choices;
  EXPECT_TRUE(nearItem->ListValueChoices(25, choices));
  ASSERT_EQ(choices.GetLength(), 1u) << "only the multi-model items are offered";
  EXPECT_STREQ(choices.items[0]->GetWideCharArray(), L"mm");
}

TEST(PartialRenderer, ItsClassAndFlagsAreChosenByName) {
  MovenaGL::S3DModelPartialRenderController controller;
  // The upper half of the flags has the bit of the render class: effect_item is class 14, 1 << 14
  // = 0x4000, and dynamic_item2 is class 12, 1 << 12 = 0x1000.
  EXPECT_EQ(controller.GetFlags() >> 32, 0x4000u);
  EXPECT_EQ(controller.GetFlags() & 0xFFu, 0xcu);
  EXPECT_STREQ(controller.GetStringValue(0), L"effect_item");
  controller.SetStringValue(0, L"dynamic_item2");
  EXPECT_EQ(controller.GetFlags() >> 32, 0x1000u);
  // The name with a capital D and the null pointer are no class names, so the class chosen before,
  // 12, has to stay.
  for (const wchar_t *unknown : {L"Dynamic_item2", L"", static_cast<const wchar_t *>(nullptr)}) {
    controller.SetStringValue(0, unknown);
    EXPECT_EQ(controller.GetRenderClass(), 12u);
  }
  controller.SetStringValue(2, L"no_zbuffer");
  controller.SetStringValue(5, L"app_extension4");
  controller.SetStringValue(5, L"no_such_flag");
  EXPECT_STREQ(controller.GetStringValue(2), L"no_zbuffer");
  EXPECT_STREQ(controller.GetStringValue(3), L"nothing");
  EXPECT_STREQ(controller.GetStringValue(5), L"app_extension4");
  // The flag slots are joined by OR: 0x20000 from no_zbuffer and 0x8000000000000 from
  // app_extension4. A slot left at "nothing" adds no bit. The second value lies above bit 31, so
  // the flags must be carried in 64 bits throughout.
  EXPECT_EQ(controller.GetTargetFlags(), 0x8000000020000u);
  controller.SetIntegerValue(1, 9);
  EXPECT_EQ(controller.GetIntegerValue(1), 9);
  // Index 0 is a name, not a number, so reading it as an integer gives 0 and not the class.
  EXPECT_EQ(controller.GetIntegerValue(0), 0);
  SSystem::SStringArray classes, flags, none;
  EXPECT_TRUE(controller.ListValueChoices(0, classes));
  EXPECT_TRUE(controller.ListValueChoices(4, flags));
  EXPECT_FALSE(controller.ListValueChoices(1, none));
  EXPECT_EQ(classes.GetLength(), 22u);
  EXPECT_EQ(flags.GetLength(), 12u);
}

TEST_F(MultiModelItems, APartialRendererDrawsTheFlaggedMeshesInItsClassAndAddsTheFlagsElsewhere) {
  std::unique_ptr<S3DMaterial> depth(ShadedMaterial(0x20000)), shadow(ShadedMaterial(0x2000000));
  auto *parts = new S3DModelBuffer;
  // By mesh: 0x20000, 0x1, 0x2000000, 0x2000000. The two flags of the renderer make the mask
  // 0x2020000, which meets mesh 0 and meshes 2 and 3 but not mesh 1.
  AddTriangleMeshes(*parts, {depth.get(), fail.get(), shadow.get(), shadow.get()});
  StoreModel(L"parts", parts);
  composition = Build(
      "<multi_model id=\"mm\"><model value=\"parts\"/><controllers><partial_renderer>"
      "<partial_flag0 value=\"no_zbuffer\"/><partial_flag1 value=\"no_drop_shadow\"/>"
      "</partial_renderer></controllers></multi_model>");
  ASSERT_NE(composition, nullptr);
  auto *item = Find<S3DMultiModelSerializer>(*composition, L"mm");
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(item->GetControllerCount(), 1u);
  auto *log = new MultiDrawLog;
  item->AddController(log);
  item->ProgressFrame(0, 0);
  EXPECT_NE(item->GetExtraPhaseMask() & 0x4000u, 0u) << "the item takes part in the controller's class";
  item->PrepareInScene(&scene);
  item->OnRenderPhase(&scene, 3);

  struct Row {
    int32_t phase;
    std::vector<std::pair<int64_t, int64_t>> runs;
    uint64_t flags;
  };
  // In class 14, the controller's, the flagged meshes are drawn as two runs with the caller's flag
  // 0x1 alone. In the item's own class the whole model is drawn and the same bits go into the draw
  // flags instead: 0x2020000 | 0x1 = 0x2020001.
  const Row rows[] = {{14, {{0, 1}, {2, 4}}, 0x1}, {item->GetRenderClass(), {{0, -1}}, 0x2020001}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.phase);
    log->entries.clear();
    log->flags.clear();
    scene.currentPhase_ = row.phase;
    scene_test::FrameContext context;
    // The three calls belong together. The first lets the controller set the mask or the flags on
    // the item, the draw reads them, and the last puts them back. Without the last, the mask of
    // class 14 would still limit the meshes in the next class.
    item->OnBeforeDraw(&scene, &context, 0x1);
    EXPECT_EQ(item->materialMask_, row.phase == 14 ? 0x2020000u : 0u);
    item->Draw(&scene, &context, 0x1);
    item->OnAfterDraw(&scene, &context, 0x1);
    std::vector<std::pair<int64_t, int64_t>> runs;
    for (const MultiDrawLog::Entry &e : log->entries) runs.emplace_back(e.first, e.end);
    EXPECT_EQ(runs, row.runs);
    for (uint64_t f : log->flags) EXPECT_EQ(f, row.flags);
    EXPECT_EQ(item->materialMask_, 0u) << "restored after the draw";
    EXPECT_EQ(item->meshFlags_, 0u);
  }

  MovenaGL::S3DModelPartialRenderController loose;
  loose.SetStringValue(2, L"no_zbuffer");
  std::unique_ptr<S3DSceneComposer::ItemSerializer> other(manager.CreateItem(L"multi_instance"));
  ASSERT_NE(other, nullptr);
  // The other arguments are null here, so the controller has to find out that the item is of
  // another kind before it uses any of them.
  loose.OnBeforeRenderModel(nullptr, 14, other.get(), nullptr, nullptr);  // no model item: untouched
  loose.OnAfterRenderModel(nullptr, 14, other.get(), nullptr, nullptr);
}

// An offered draw of instances on the z axis, seen from the origin.
struct OfferedInstanceDraw {
  // The draw points into this object, to both vectors and to its own inline batches, so the object
  // must not be copied and the vectors must not grow once it is built. The batch pointer is set
  // after the assignment because it leads into draw itself. The values 100, 101 and so on stand
  // for the keys and tell which instance each came from.
  explicit OfferedInstanceDraw(const std::vector<float> &zs) {
    for (float z : zs) matrices.push_back(InstanceAt(0, 0, z));
    for (size_t i = 0; i < zs.size(); ++i) values.push_back(100 + i);
    draw = {nullptr, 0, 0, -1, matrices.size(), matrices.data(), nullptr, values.data(), nullptr, 1, 16, nullptr, {}};
    draw.batches = draw.inlineBatches;
    draw.inlineBatches[0] = {0, matrices.size()};
  }
  std::vector<S3DInstanceMatrix> matrices;
  std::vector<uint64_t> values;
  S3DItemInstancingSerializer::DrawRecord draw;
};

TEST(LODInstanceRenderer, DistanceAndBandSplitTheInstancesBetweenTheTwoModels) {
  struct Row {
    const char *name;
    double distance, band;
    std::vector<float> zs;
    std::vector<float> far, near;
    std::vector<uint64_t> nearValues;
    bool answer;
  };
  // Far is past the distance; near is up to the distance or short of distance plus band. With 100
  // and 10, an instance at 105 is in both lists and one at 110 is far alone. The answer is false
  // when none is left near, which calls off the item's own draw. Against a NaN no distance
  // compares greater, so none goes far.
  const Row rows[] = {
      {"band 0: at the distance near, past it far", 100, 0, {100, 100.01f}, {100.01f}, {100}, {100}, true},
      {"band 10", 100, 10, {50, 105, 110, 200}, {105, 110, 200}, {50, 105}, {100, 101}, true},
      {"all far", 100, 10, {300, 400}, {300, 400}, {}, {}, false},
      {"a near one behind a far one keeps its own value", 100, 10, {200, 50}, {200}, {50}, {101}, true},
      {"a distance that is no number keeps all near", NAN, 0, {1e6f}, {}, {1e6f}, {100}, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    MovenaGL::S3DLODModelInstanceController lod;
    lod.SetRealValue(2, row.distance);
    lod.SetRealValue(3, row.band);
    OfferedInstanceDraw offered(row.zs);
    S3DItemInstancingSerializer record;
    EXPECT_EQ(lod.PrepareMultiRender(nullptr, nullptr, record, 1, offered.draw), row.answer);
    std::vector<float> far, near;
    for (uint64_t i = 0; i < lod.GetFarCount(); ++i) far.push_back(lod.GetFarMatrices()[i].m[11]);
    for (uint64_t i = 0; i < offered.draw.instanceCount; ++i) near.push_back(offered.draw.matrices[i].m[11]);
    EXPECT_EQ(far, row.far);
    EXPECT_EQ(near, row.near);
    // The keys are packed together with the matrices. With z 200 and 50, the near one moves from
    // place 1 to place 0 and must bring its 101 along.
    const auto *values = static_cast<const uint64_t *>(offered.draw.first);
    EXPECT_EQ(std::vector<uint64_t>(values, values + offered.draw.instanceCount), row.nearValues);
    // The batch has to shrink with the list, or the draw would read past the near instances.
    ASSERT_EQ(offered.draw.batchCount, 1u);
    EXPECT_EQ(offered.draw.batches[0].count, near.size());
  }
}

TEST(LODInstanceRenderer, FarBillboardsTurnTowardsTheCameraAboutTheirUpAxis) {
  MovenaGL::S3DLODModelInstanceController lod;
  lod.SetRealValue(2, 10);
  lod.SetBooleanValue(4, true);
  // Built empty and then filled by hand, so count, matrix pointer and batch must all be set again:
  // the constructor took them from empty vectors. The null for the keys makes this a draw without
  // sorting.
  OfferedInstanceDraw offered({});
  offered.matrices = {InstanceAt(0, -200, 0), InstanceAt(200, 0, 0), InstanceAt(0, 0, 200)};
  offered.matrices[2].m[0] = 2;  // a zoom along x is kept through the turn
  offered.draw.instanceCount = 3;
  offered.draw.matrices = offered.matrices.data();
  offered.draw.first = nullptr;
  offered.draw.inlineBatches[0] = {0, 3};
  S3DItemInstancingSerializer record;
  EXPECT_TRUE(lod.PrepareMultiRender(nullptr, nullptr, record, 1, offered.draw));
  // All three are 200 away, far past the distance of 10. The one straight below has no direction
  // in the plane across the up axis, so it cannot be turned and is left to the near model.
  ASSERT_EQ(offered.draw.instanceCount, 1u) << "seen along the up axis it stays near";
  EXPECT_FLOAT_EQ(offered.draw.matrices[0].m[7], -200);
  ASSERT_EQ(lod.GetFarCount(), 2u);
  // The front (0, 0, -1) faces the camera at the origin: the third column is the view away.
  const float *side = lod.GetFarMatrices()[0].m;
  EXPECT_NEAR(side[2], 1, 1e-6);
  EXPECT_NEAR(side[10], 0, 1e-6);
  EXPECT_FLOAT_EQ(side[3], 200);
  const float *ahead = lod.GetFarMatrices()[1].m;
  EXPECT_NEAR(ahead[10], 1, 1e-6);
  EXPECT_NEAR(ahead[0], 2, 1e-6);

  struct Row {
    double front[3];
    uint32_t alpha;
  };
  // The alpha byte of the added colour fits an angle from (0, 0, -1) in 256 steps a turn: the same
  // direction gives 0, a quarter turn 64, the opposite direction 128.
  for (const Row &row : {Row{{0, 0, 1}, 128}, Row{{0, 0, -1}, 0}, Row{{1, 0, 0}, 64}}) {
    SCOPED_TRACE(row.alpha);
    MovenaGL::S3DLODModelInstanceController turned;
    turned.SetRealValue(2, 10);
    turned.SetBooleanValue(4, true);
    turned.SetBooleanValue(5, true);
    turned.SetVectorValue(7, S3DSceneComposer::Vector3{{row.front[0], row.front[1], row.front[2]}});
    const S3DInstanceMatrix one[1] = {InstanceAt(200, 0, 0)};
    const Color3D colour[1] = {{0xFFFFFFFF, 0x00123456}};
    OfferedInstanceDraw draw({});
    draw.draw.instanceCount = 1;
    draw.draw.matrices = one;
    draw.draw.colours = colour;
    draw.draw.first = nullptr;
    draw.draw.inlineBatches[0] = {0, 1};
    EXPECT_FALSE(turned.PrepareMultiRender(nullptr, nullptr, record, 1, draw.draw));
    ASSERT_EQ(turned.GetFarCount(), 1u);
    // The angle goes into the top byte and the 0x123456 below it has to survive. For 128 the whole
    // word is 0x80123456.
    EXPECT_EQ(turned.GetFarColours()[0].rgbAdd, row.alpha << 24 | 0x123456u);
  }
}

TEST(LODInstanceRenderer, WithoutABillboardTheScaleStretchesTheColumns) {
  MovenaGL::S3DLODModelInstanceController lod;
  lod.SetRealValue(2, 1);
  // Each factor scales one column, so the position in the last column stays: z is still 50. A
  // scale applied from the other side would move it to 200.
  lod.SetVectorValue(1, S3DSceneComposer::Vector3{{2, 3, 4}});
  OfferedInstanceDraw offered({50});
  S3DItemInstancingSerializer record;
  EXPECT_FALSE(lod.PrepareMultiRender(nullptr, nullptr, record, 1, offered.draw));
  ASSERT_EQ(lod.GetFarCount(), 1u);
  const float *m = lod.GetFarMatrices()[0].m;
  EXPECT_FLOAT_EQ(m[0], 2);
  EXPECT_FLOAT_EQ(m[5], 3);
  EXPECT_FLOAT_EQ(m[10], 4);
  EXPECT_FLOAT_EQ(m[11], 50);
  EXPECT_FLOAT_EQ(m[15], 1);
}

TEST_F(MultiModelItems, ALevelOfDetailRendererLeavesTheNearInstancesToTheItemsModel) {
  // The item's position decides the split. Instance z 50 stands at (1000, 0, 50), about 1001 from
  // the camera and within 1010; z 500 stands about 1118 away and is far. Measured without the
  // position, at 50 and 500, both would be near.
  composition = Build(
      "<multi_model id=\"mm\"><model value=\"shape\"/><position value=\"1000 0 0\"/><controllers>"
      "<lod_instance_renderer><lod_model value=\"shape\"/><lod_distance value=\"1010\"/>"
      "<lod_billboard value=\"true\"/></lod_instance_renderer></controllers></multi_model>");
  ASSERT_NE(composition, nullptr);
  auto *item = Find<S3DMultiModelSerializer>(*composition, L"mm");
  ASSERT_NE(item, nullptr);
  auto *lod = BSLCast<MovenaGL::S3DLODModelInstanceController>(static_cast<BSLObject *>(item->GetControllerAt(0)));
  ASSERT_NE(lod, nullptr);
  EXPECT_EQ(lod->GetLODModel().GetMeshCount(), 4u);
  const std::vector<uint8_t> statics =
      InstanceBlock({{InstanceAt(0, 0, 50), {0xFFFFFFFF, 0}}, {InstanceAt(0, 0, 500), {0xFFFFFFFF, 0}}});
  ASSERT_EQ(item->SetValue(30, statics.data(), static_cast<uint32_t>(statics.size())), 164u);
  auto *log = new MultiDrawLog;
  // Added after the level-of-detail renderer, so it is offered the draw as that renderer left it,
  // with one instance instead of two.
  item->AddController(log);
  Frame(item, {});
  ASSERT_EQ(log->entries.size(), 1u);
  EXPECT_EQ(log->entries[0].count, 1u);
  EXPECT_EQ(lod->GetFarCount(), 1u);
  const float *far = lod->GetFarMatrices()[0].m;
  // The far matrix stays in the item's space: the position is used to find distance and direction
  // but is not added to the instance.
  EXPECT_FLOAT_EQ(far[11], 500);
  // Its front faces the camera from where it stands, (1000, 0, 500) with the item's position.
  EXPECT_NEAR(far[2], 2 / std::sqrt(5.0), 1e-5);
  EXPECT_NEAR(far[10], 1 / std::sqrt(5.0), 1e-5);

  SSystem::SStringArray choices;
  EXPECT_TRUE(lod->ListValueChoices(0, choices));
  EXPECT_EQ(choices.GetLength(), 2u);  // hero, shape
  // An unknown id does not keep the old model, unlike the unknown names of the methods and flags
  // in the tests above.
  lod->SetStringValue(0, L"no_such_model");
  EXPECT_EQ(lod->GetLODModel().GetMeshCount(), 0u) << "an id that names no model empties it";
  EXPECT_FALSE(lod->ListValueChoices(1, choices));
}

// While the item's draw offers it the instances, another thread pushes an instance; the push
// must wait for the draw to end.
class PushDuringDraw : public S3DSceneComposer::Controller, public S3DItemInstancingSerializer::MultiRenderer {
  BSL_DECLARE_RUNTIME_CLASS(PushDuringDraw)

 public:
  explicit PushDuringDraw(S3DMultiModelSerializer *item) : Controller(L"push_during_draw"), item_(item) {}
  // Destroying a thread that is still joinable ends the program, so it is joined here for the case
  // that a failed assertion leaves the test early.
  ~PushDuringDraw() override {
    if (writer.joinable()) writer.join();
  }
  bool PrepareMultiRender(void *, MovenaGL::S3DRenderContextInterface *, S3DItemInstancingSerializer &, int32_t,
                          S3DItemInstancingSerializer::DrawRecord &draw) override {
    // The item offers its statics and its collected list in separate draws; the first offer starts
    // the thread and later ones pass through.
    if (writer.joinable()) return false;
    offered = draw.instanceCount;
    writer = std::thread([this] {
      // Set before the push, so that the drawing thread does not begin to count its yields while
      // the other has not even run.
      started = true;
      const S3DInstanceMatrix instance = InstanceAt(9, 0, 9);
      item_->AddTemporaryInstances(&instance, nullptr, 1, nullptr);
      pushed = true;
    });
    while (!started) std::this_thread::yield();
    // An unguarded push lands within a few yields; a guarded one cannot land before the draw ends.
    for (int i = 0; i < 2000 && !pushed; ++i) std::this_thread::yield();
    // The thread cannot be joined here: it waits for the draw that this call is part of, and both
    // would stand still. A look at the flag after a bounded number of yields has to do.
    pushedDuringDraw = pushed;
    return false;
  }

  std::thread writer;
  // Shared by the two threads, hence atomic. The plain members below are written by the drawing
  // thread and read after the draw.
  std::atomic<bool> started{false}, pushed{false};
  bool pushedDuringDraw = false;
  uint64_t offered = 0;

 private:
  S3DMultiModelSerializer *item_;
};
BSL_IMPLEMENT_RUNTIME_CLASS(PushDuringDraw, "PushDuringDraw", S3DSceneComposer::Controller,
                            S3DItemInstancingSerializer::MultiRenderer)

TEST_F(MultiModelItems, APushFromAnotherThreadWaitsWhileTheItemDrawsItsInstances) {
  S3DMultiModelSerializer *item = MakeMulti("");
  ASSERT_NE(item, nullptr);
  auto *probe = new PushDuringDraw(item);
  item->AddController(probe);
  item->CommitControllerChanges();
  item->PrepareInScene(&scene);
  const S3DInstanceMatrix first = InstanceAt(1, 0, 1);
  item->AddTemporaryInstances(&first, nullptr, 1, nullptr);
  item->OnRenderPhase(&scene, 3);
  scene.currentPhase_ = item->GetRenderClass();
  scene_test::FrameContext context;
  item->Draw(&scene, &context, 0);
  // Shows that the draw really offered its instances; without that the expectations below would
  // hold for a probe that was never asked. Joining before the list is read makes sure that the
  // push is finished.
  ASSERT_TRUE(probe->writer.joinable());
  probe->writer.join();
  EXPECT_FALSE(probe->pushedDuringDraw);
  // The first draw offered is that of the statics, and the new item has just its identity instance
  // there.
  EXPECT_EQ(probe->offered, 1u);
  // The push went in once the draw let go.
  const S3DItemInstancingSerializer *record = item->GetInstancingRecord();
  // The instance pushed before the draw and the one from the thread, in that order.
  ASSERT_EQ(record->collectedMatrices.count, 2u);
  EXPECT_FLOAT_EQ(record->collectedMatrices.items[1].m[3], 9);
}

// The draw offers the instances to the renderer controllers under both locks, in the order a
// controller hook on another thread takes them: the draw and that frame both end.
TEST_F(MultiModelItems, ADrawAndAControllerEditingTheListsOnAnotherThreadBothEnd) {
  S3DMultiModelSerializer *item = MakeMulti("");
  ASSERT_NE(item, nullptr);
  auto *probe = new items_test::CrossingProbe;
  item->AddController(probe);
  item->AddController(new items_test::CrossingProbe);  // asked after the probe's turn
  item->CommitControllerChanges();
  item->PrepareInScene(&scene);
  item->OnRenderPhase(&scene, 3);
  scene.currentPhase_ = item->GetRenderClass();
  // Armed after the render phase, so that the probe acts on the draw and not on the steps that
  // prepare it.
  probe->Arm(item);
  scene_test::FrameContext context;
  // If the two threads took the locks in opposite orders, each could hold one and wait for the
  // other. The failure would then be a test that never returns from here or from the join, not a
  // failed expectation.
  item->Draw(&scene, &context, 0);
  ASSERT_TRUE(probe->asked);
  ASSERT_TRUE(probe->helper.joinable());
  probe->helper.join();
  EXPECT_TRUE(probe->editedLists);
}

}  // namespace
