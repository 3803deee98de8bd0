// The model item: mesh runs by material mask, phases and view, the shading it sets while it
// draws, its collision shapes, the resources it commits and its saved body.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/scene/items/s3d_model_item.h"
#include "scene_frame_support.h"
#include "scene_test_support.h"

namespace {

using MovenaGL::S3DScene;
using scene_test::FrameContext;
using ModelItem = MovenaGL::S3DScene::ModelItem;

// Drives the model item against a fake model that draws nothing and writes down each render
// request, so a test can compare exact mesh ranges, flags and targets. The static run splitter is
// tried alone first, then through an item that a scene draws in a chosen phase. The later tests
// work on the item's own state: shading bits put into a context, a collision set that is either
// borrowed or built, a body cut at chosen lengths, and the resources handed to a device.
class SceneModelItem : public scene_test::SceneTest {};

// A model of meshes with given materials that notes every range it is asked to render.
class RunsModel : public MovenaGL::S3DVertexBuffer {
 public:
  std::vector<MovenaGL::S3DMaterial *> materials;
  std::vector<std::pair<int64_t, int64_t>> runs;
  std::vector<uint64_t> flags;
  std::vector<MovenaGL::S3DRenderBufferInterface *> targets;
  bool inView = true;
  uint64_t GetMeshCount() override { return materials.size(); }
  // Returns 1 for an index outside the list. A null entry inside it still succeeds with a null
  // pMaterial, which is how a test makes a mesh without material.
  int32_t GetMeshInfoAt(MovenaGL::MeshInfo *info, int64_t mesh, uint64_t, uint64_t, uint32_t) override {
    if (mesh < 0 || static_cast<size_t>(mesh) >= materials.size()) return 1;
    info->pMaterial = materials[mesh];
    return 0;
  }
  // Each call adds one entry to runs, flags and targets alike, so equal indices describe the same
  // call until a test clears one of the lists. The ranges are kept exactly as received, an end of
  // -1 included.
  int32_t RenderBufferTo(MovenaGL::S3DRenderBufferInterface *target, uint64_t drawFlags, int64_t first, int64_t end,
                         uint64_t, const float *, const MovenaGL::Color3D *) override {
    runs.emplace_back(first, end);
    flags.push_back(drawFlags);
    targets.push_back(target);
    return 0;
  }
  bool IsModelIntoView(MovenaGL::S3DRenderContextInterface *, double, double) override { return inView; }
};

// Reads the whole attribute, changes only its shading flags and writes it back, so the other
// surface values keep their defaults. The caller owns the material.
MovenaGL::S3DMaterial *MaterialWith(uint64_t shading) {
  auto *material = new MovenaGL::S3DMaterial;
  MovenaGL::SurfaceAttribute attribute = material->GetSurfaceAttribute();
  attribute.flagsShading = shading;
  material->SetSurfaceAttribute(attribute);
  return material;
}

TEST_F(SceneModelItem, MeshesAreRenderedInRunsThatMatchTheMaterialMask) {
  // Against the mask 0x4, the first material shares a bit (0x4 & 0x4) and the second shares none
  // (0x1 & 0x4 = 0).
  std::unique_ptr<MovenaGL::S3DMaterial> pass(MaterialWith(0x4)), fail(MaterialWith(0x1));
  struct Row {
    const char *name;
    uint64_t mask;
    int64_t first, end;
    std::vector<MovenaGL::S3DMaterial *> meshes;
    std::vector<std::pair<int64_t, int64_t>> runs;
  };
  auto *p = pass.get(), *f = fail.get();
  // Runs are half-open: for p, p, f, f, p, p the result {0, 2}, {4, 6} covers meshes 0 to 1 and 4
  // to 5. With mask 0 nothing is filtered and the end of -1 is passed on unresolved; with a mask
  // it becomes the mesh count.
  const std::vector<Row> rows = {
      {"mask 0 renders the range as given", 0, 0, -1, {p, f}, {{0, -1}}},
      {"meshes 2 and 3 failing", 0x4, 0, -1, {p, p, f, f, p, p}, {{0, 2}, {4, 6}}},
      {"a mesh without material breaks the run", 0x4, 0, -1, {p, nullptr, p}, {{0, 1}, {2, 3}}},
      {"an end past the count means the last", 0x4, 1, 99, {p, p, p}, {{1, 3}}},
      {"an end below the first means the last", 0x4, 2, 1, {p, p, p, p}, {{2, 4}}},
      {"a first at the count renders nothing", 0x4, 4, -1, {p, p, p, p}, {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A new model for each row keeps the runs of earlier rows out of the comparison.
    RunsModel model;
    model.materials = row.meshes;
    FrameContext context;
    ModelItem::RenderMeshRuns(&context, &model, row.mask, 0x30, row.first, row.end);
    EXPECT_EQ(model.runs, row.runs);
    for (uint64_t drawFlags : model.flags) EXPECT_EQ(drawFlags, 0x30u);
  }
}

TEST_F(SceneModelItem, ADrawTakesPartInItsPhasesWhenTheModelIsInView) {
  S3DScene scene;
  RunsModel model;
  // One mesh is enough, so a draw that takes place shows up as exactly one run.
  model.materials = {nullptr};
  ModelItem item;
  item.SetModel(&model);
  item.SetExtraPhaseMask(1u << 12);
  item.meshFlags_ = 0x100;
  FrameContext context;
  struct Row {
    int32_t phase;
    bool inView;
    size_t runs;
  };
  // Phase 9 draws without being named in the extra mask, phase 12 is the bit set there, and phase
  // 11 is skipped. The last row repeats phase 9 with the model out of view, which alone stops the
  // draw.
  for (const Row &row : {Row{9, true, 1}, Row{12, true, 1}, Row{11, true, 0}, Row{9, false, 0}}) {
    SCOPED_TRACE(row.phase);
    model.runs.clear();
    model.inView = row.inView;
    scene.currentPhase_ = row.phase;
    item.Draw(&scene, &context, 0x2);
    EXPECT_EQ(model.runs.size(), row.runs);
  }
  scene.currentPhase_ = 9;
  item.Draw(&scene, &context, 0x2);
  EXPECT_EQ(model.flags.back(), 0x102u) << "the item's mesh flags join the pass's";
  item.SetModel(nullptr);
  EXPECT_EQ(item.GetItemFlags() & MovenaGL::sceneItemRender, 0u);
}

TEST_F(SceneModelItem, TheShadingOverrideDecidesTheFourContextBits) {
  constexpr uint64_t kBits = 0x8 | 0x80000 | 0x1000000000ull | 0x2000000000ull;
  struct Row {
    uint32_t override;
    uint64_t set;
  };
  // Each row gives the override and which of the four bits remain. In 0x00010001 the low bit asks
  // for 0x8 and the bit 16 places higher turns it off, so nothing is set. 0x17 is 0x1 + 0x2 + 0x4
  // + 0x10, the four working bits together.
  const Row rows[] = {
      {0, 0},                     // still clears all four
      {0x1, 0x8},
      {0x2, 0x80000},
      {0x4, 0x1000000000ull},
      {0x8, 0},                   // bit 3 has no effect
      {0x10, 0x2000000000ull},
      {0x00010001, 0},            // off wins
      {0x17, kBits},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.override);
    ModelItem item;
    item.Info().shadingOverride = row.override;
    FrameContext context;
    // All four bits start set, so a row that expects none proves they are cleared and not merely
    // left alone. The extra 0x1 lies outside the four and must survive.
    context.SetShadingFlag(kBits | 0x1);
    ModelItem::RenderState state{};
    item.ApplyRenderState(&context, &state);
    EXPECT_EQ(state.previous, kBits | 0x1);
    EXPECT_EQ(state.current, row.set | 0x1);
    EXPECT_EQ(context.GetShadingFlag(), row.set | 0x1);
    context.PopTransformation();
  }
}

TEST_F(SceneModelItem, CollisionShapesComeFromTheOwnSetOnceBuilt) {
  RunsModel collision;
  ModelItem item;
  // With 0 as the second argument the model is only remembered and no own set is built; the call
  // with 1 further down builds it at once.
  item.SetCollisionModel(&collision, 0);
  EXPECT_NE(item.GetItemFlags() & MovenaGL::sceneItemPreRender, 0u);
  EXPECT_FALSE(item.HasOwnCollision());
  MovenaGL::S3DCollision scene;
  item.AddToCollision(nullptr, &scene);
  ASSERT_EQ(collision.targets.size(), 1u);
  EXPECT_EQ(collision.targets[0], &scene) << "unbuilt, the model draws into the scene's set";
  EXPECT_EQ(scene.GetUserClassesMask(), 3u);

  // Both classes are set before the build, because the built set's class word is expected to carry
  // them: 5 << 22 is 0x1400000 and 1 << 11 is 0x800, together 0x1400800.
  item.collisionClass_ = 5;
  item.SetRenderClass(11);
  item.SetCollisionModel(&collision, 1);
  EXPECT_TRUE(item.HasOwnCollision());
  EXPECT_EQ(collision.targets.back(), &item.GetOwnCollision());
  EXPECT_EQ(item.GetOwnCollision().GetClassWord(), (uint64_t{5} << 22) | (1u << 11));
  EXPECT_EQ(item.GetOwnCollision().GetMeshUserData(), &item);
  // The count stays at 2, one render into the scene's set and one for the build. A third would
  // mean the model was rendered again instead of its built set being reused.
  item.AddToCollision(nullptr, &scene);
  EXPECT_EQ(collision.targets.size(), 2u) << "built, the own set is added instead";
  EXPECT_EQ(scene.GetUserClassesMask(), 5u);
  // Taking the model away also drops the built set, even though the second argument asks for a
  // build, and a later BuildCollision has nothing to work from and answers false.
  item.SetCollisionModel(nullptr, 1);
  EXPECT_EQ(item.GetItemFlags() & MovenaGL::sceneItemPreRender, 0u);
  EXPECT_TRUE(item.BuildCollision() == false && !item.HasOwnCollision());
}

TEST_F(SceneModelItem, ABodyRoundTripsItsModelsAndReadsMissingIdLengthsAsNull) {
  RunsModel display;
  ModelItem item;
  item.SetModel(&display);
  item.SetRenderClass(12);
  scene_test::NamingMapper mapper;
  // Installed before the save, since a body saved without a mapper stops after the flags and would
  // be 128 bytes long, not 136.
  mapper.Install();
  scene_test::MemoryFile file;
  // The model is not an object the mapper knows: its id is written empty.
  ASSERT_EQ(item.SaveObject(&file), 0);
  const scene_test::Bytes bytes = file.Data();
  // 120 bytes of placement, 8 of flags and two id lengths of 4 bytes each, both ids being empty.
  EXPECT_EQ(bytes.size(), 120u + 8 + 4 + 4);
  ModelItem loaded;
  // A model is set beforehand so that the null found after loading proves the load replaced it.
  loaded.SetModel(&display);
  scene_test::MemoryFile in(bytes);
  ASSERT_EQ(loaded.LoadObject(&in), 0);
  EXPECT_EQ(loaded.GetModel(), nullptr);
  EXPECT_EQ(loaded.GetRenderClass(), 12);
  // Cut inside the placement block: refused. Cut at or inside an id's length (a save without a
  // mapper ends after the flags): that id and the ones after it are null, and the body loads.
  const struct {
    // The cuts fall inside the placement (100), right after the flags (128), two bytes into the
    // first id length (130) and two bytes into the second (134).
    size_t cut;
    int32_t result;
  } kCuts[] = {{100, 1}, {128, 0}, {130, 0}, {bytes.size() - 2, 0}};
  for (const auto &row : kCuts) {
    SCOPED_TRACE(row.cut);
    scene_test::MemoryFile shorter(scene_test::Bytes(bytes.begin(), bytes.begin() + row.cut));
    ModelItem cut;
    cut.SetModel(&display);
    EXPECT_EQ(cut.LoadObject(&shorter), row.result);
    if (row.result == 0) {
      EXPECT_EQ(cut.GetModel(), nullptr);
      EXPECT_EQ(cut.GetRenderClass(), 12);
    }
  }
  // Keeps everything up to the id lengths, then gives a length of 2147483647 with no id behind it.
  // Unlike a length that is cut short, which reads as null, a complete length that cannot be met
  // fails the load.
  scene_test::Bytes huge(bytes.begin(), bytes.begin() + 128);
  scene_test::WriteU32(huge, 0x7FFFFFFF);
  scene_test::MemoryFile beyond(huge);
  ModelItem refused;
  EXPECT_EQ(refused.LoadObject(&beyond), 1) << "an id longer than the bytes left";
}

// Notes what is committed to it.
class CommitDevice : public scene_test::FrameDevice {
 public:
  // Objects are kept as bare addresses, so a recorded interface pointer equals the address of the
  // derived object only while that interface sits at its start.
  std::vector<std::pair<const void *, int64_t>> images, buffers;
  int32_t CommitImage(MovenaGL::MGLImageObject *image, int64_t value) override {
    images.emplace_back(image, value);
    return 0;
  }
  int32_t CommitVertexBuffer(MovenaGL::S3DVertexBufferInterface *buffer, int64_t value) override {
    buffers.emplace_back(buffer, value);
    return 0;
  }
};

TEST_F(SceneModelItem, ResourcesAreCommittedAsTheModelsKindAsks) {
  CommitDevice device;
  ModelItem item;
  item.CollectRenderResources(&device, 0);
  EXPECT_TRUE(device.buffers.empty());

  RunsModel plain;
  item.SetModel(&plain);
  item.CollectRenderResources(&device, 0);
  ASSERT_EQ(device.buffers.size(), 1u);
  EXPECT_EQ(device.buffers[0], std::make_pair(static_cast<const void *>(&plain), int64_t{0}));

  MovenaGL::S3DModelBuffer model;
  MovenaGL::MGLImage texture;
  scene_test::MakeImage(texture, 4, 4);
  ASSERT_EQ(model.textureLibrary.AddTextureAs(L"skin", &texture), 0);
  item.SetModel(&model);
  item.CollectRenderResources(&device, 0);
  ASSERT_EQ(device.images.size(), 1u);
  EXPECT_EQ(device.images[0].second, 10);
  // The device keeps the entry from the plain model, so the second model's buffer is at index 1.
  // Its buffer and its texture are both committed with 10, where the plain vertex buffer got 0.
  ASSERT_EQ(device.buffers.size(), 2u);
  EXPECT_EQ(device.buffers[1], std::make_pair(static_cast<const void *>(model.GetRenderBuffer()), int64_t{10}));
}

}  // namespace
