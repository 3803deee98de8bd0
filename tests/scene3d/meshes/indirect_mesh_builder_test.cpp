// The indirect mesh builder in a composition read from scene-file text: its controllers build
// into the named mesh buffer under the item's own transformation and colour effect.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"
#include "scene3d/items/meshes/buffer/s3d_indirect_mesh_builder_serializer.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "tests/scene3d/items/items_test_support.h"
#include "tests/scene3d/meshes/mesh_readback.h"

namespace {

using MovenaGL::S3DIndirectMeshBuilderSerializer;
using MovenaGL::S3DMeshBufferItemSerializer;
using MovenaGL::S3DVertexBufferInterface;
using Indirect = S3DIndirectMeshBuilderSerializer;
using Target = S3DMeshBufferItemSerializer;

// Notes the transformation of every buffer it is handed and appends a triangle to slot 0.
class Probe : public Target::MeshController {
 public:
  // One entry per buffer handed over, in slot order. The values are read inside the build, so they
  // show the state the buffers are in while a controller writes to them.
  struct Seen {
    double position[3];
    uint32_t transparency;
    uint32_t multiplier;
  };
  Probe() : MeshController(L"probe") {}
  void BuildMesh(MovenaGL::S3DScene *, MovenaGL::S3DSceneComposer::ItemCommonSerializer *item,
                 S3DVertexBufferInterface *const *buffers, uint32_t count) override {
    ++builds;
    owner = item;
    // Only the latest build is kept, so the size of the list is the slot count of one build
    // however many builds came before.
    seen.clear();
    for (uint32_t i = 0; i < count; ++i) {
      Seen s{};
      double m[9];
      MovenaGL::Color3D colour{};
      buffers[i]->GetMatrixTransformation(m, s.position, &colour, &s.transparency);
      s.multiplier = colour.rgbMul;
      seen.push_back(s);
    }
    // Three vertices of four floats each, so every build that reaches this point adds 3 to the
    // vertex count of slot 0 and leaves the other slots as they were.
    const float positions[12] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0};
    const float normals[12] = {0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0};
    const uint32_t indices[3] = {0, 1, 2};
    buffers[0]->AddIndexedPrimitiveList(nullptr, 0, 4, 3, 3, positions, normals, nullptr, nullptr, indices);
  }
  int builds = 0;
  MovenaGL::S3DSceneComposer::ItemCommonSerializer *owner = nullptr;
  std::vector<Seen> seen;
};

// Each test calls Compose before anything else, since the item pointers are null until then.
// Compose may be called again within a test: it replaces the composition, looks both items up anew
// and attaches a fresh probe whose count starts at 0.
class IndirectMeshBuilder : public items_test::ComposedItems {
 protected:
  // The builder stands before its target in the file, so the target is found only when the
  // composition asks for item references again.
  void Compose(const char *target = "target") {
    // The position of 10 on the x axis is what the probe should find on the buffers. Three
    // materials give the target three slots, and the lamp is there to be named as a target of the
    // wrong kind.
    composition = Build(std::string("<mesh_indirect id=\"ind\"><position value=\"10 0 0\"/>"
                                    "<mesh_target value=\"") +
                        target +
                        "\"/></mesh_indirect>"
                        "<mesh_buffer id=\"target\"><material_count value=\"3\"/></mesh_buffer><light id=\"lamp\"/>");
    ASSERT_NE(composition, nullptr);
    indirect = Find<Indirect>(*composition, L"ind");
    buffer = Find<Target>(*composition, L"target");
    ASSERT_NE(indirect, nullptr);
    ASSERT_NE(buffer, nullptr);
    probe = new Probe;
    indirect->AddController(probe);
  }
  // One frame: the target's collect, then render phase 2 of the builder.
  void Frame() {
    // The collect has to come first, because it refills the target and the builder builds once for
    // a refill. Phase 2 without it leaves the build count unchanged.
    buffer->PrepareInScene(nullptr);
    indirect->OnRenderPhase(nullptr, 2);
  }

  // Held for as long as the raw pointers below are used, as they are looked up in this
  // composition.
  std::unique_ptr<MovenaGL::S3DSceneComposer::Composition> composition;
  Indirect *indirect = nullptr;
  Target *buffer = nullptr;
  Probe *probe = nullptr;
};

TEST_F(IndirectMeshBuilder, ControllersBuildIntoTheTargetUnderTheItemsPlaceAndColour) {
  Compose();
  ASSERT_EQ(indirect->GetTarget(), buffer);
  // Not read from the file for this class, but the item's colour effect all the same.
  indirect->SetRealValue(3, 0.5);
  Frame();
  ASSERT_EQ(probe->builds, 1);
  EXPECT_EQ(probe->owner, buffer) << "the target stands for the item";
  ASSERT_EQ(probe->seen.size(), 3u);
  // The place and colour are expected on all three slots, not just on slot 0 where the probe adds
  // its triangle.
  for (const Probe::Seen &s : probe->seen) {
    EXPECT_DOUBLE_EQ(s.position[0], 10);
    // The buffer counts transparency up to 256, so a reading of 129 gives the opacity 256 - 129 =
    // 127. The top byte of the colour multiplier has to carry the same 127.
    EXPECT_EQ(256 - s.transparency, 127u) << "transparency 128 builds at opacity 127";
    EXPECT_EQ(s.multiplier >> 24, 127u);
  }
  for (uint32_t slot = 0; slot < 3; ++slot) {
    double m[9], p[3];
    // Starts at a value other than the expected 0, so a call that writes nothing back cannot pass
    // for a restored buffer.
    uint32_t transparency = 99;
    buffer->GetSlotBuffer(slot)->GetMatrixTransformation(m, p, nullptr, &transparency);
    EXPECT_EQ(p[0], 0) << "popped again, slot " << slot;
    EXPECT_EQ(transparency, 0u) << slot;
  }
  EXPECT_EQ(buffer->GetSlotBuffer(0)->CountOfTotalVertices(), 3u);
  EXPECT_EQ(buffer->GetSlotBuffer(1)->CountOfTotalVertices(), 0u);

  // Phase 2 again without a refill appends nothing; the next frame's refill builds again.
  indirect->OnRenderPhase(nullptr, 2);
  EXPECT_EQ(probe->builds, 1);
  EXPECT_EQ(buffer->GetSlotBuffer(0)->CountOfTotalVertices(), 3u);
  Frame();
  EXPECT_EQ(probe->builds, 2);
  // Two builds of one triangle would make 6 vertices if they piled up. The count stays at 3
  // because the refill drops the earlier triangle before the builder adds the new one.
  EXPECT_EQ(buffer->GetSlotBuffer(0)->CountOfTotalVertices(), 3u);
}

TEST_F(IndirectMeshBuilder, TheItemsTransparencyBecomesTheBuffersOpacityAndDisabledControllersAreSkipped) {
  // The opacity is 256 less the transparency seen on the buffer: 0 is seen as 0 and gives 256, 0.5
  // is seen as 129 and gives 127, and 1 is seen as 256 and gives 0.
  struct Row {
    double transparency;
    uint32_t opacity;
  } const rows[] = {{0, 256}, {0.5, 127}, {1, 0}};
  for (const Row &row : rows) {
    Compose();
    indirect->SetRealValue(3, row.transparency);
    auto *off = new Probe;
    // The disabled probe sits beside the enabled one from Compose, so the test also shows that
    // skipping one controller does not stop the other from building.
    off->SetFlags(MovenaGL::S3DSceneComposer::Controller::flagDisabled);
    indirect->AddController(off);
    Frame();
    ASSERT_EQ(probe->builds, 1) << row.transparency;
    EXPECT_EQ(off->builds, 0) << "disabled";
    for (const Probe::Seen &s : probe->seen) EXPECT_EQ(256 - s.transparency, row.opacity) << row.transparency;
  }
}

TEST_F(IndirectMeshBuilder, NothingIsBuiltWhenHiddenOrWithoutAMeshBufferTarget) {
  Compose();
  indirect->SetBooleanValue(6, false);
  Frame();
  EXPECT_EQ(probe->builds, 0) << "hidden";
  indirect->SetBooleanValue(6, true);
  indirect->OnRenderPhase(nullptr, 3);
  EXPECT_EQ(probe->builds, 0) << "only phase 2";

  // The name does resolve to an item of the composition, so it is the kind of the item that
  // prevents the build here, not a failed lookup.
  indirect->SetStringValue(Indirect::indexMeshTarget, L"lamp");
  Frame();
  EXPECT_EQ(probe->builds, 0) << "a light is no mesh buffer";
  indirect->SetStringValue(Indirect::indexMeshTarget, L"");
  EXPECT_EQ(indirect->GetTarget(), nullptr);
  Frame();
  EXPECT_EQ(probe->builds, 0);

  indirect->SetStringValue(Indirect::indexMeshTarget, L"missing");
  // Bit 2 of the result is tested alone. It is set while the name finds no item and goes out again
  // once the target can be found.
  EXPECT_EQ(indirect->CollectSequenceFlags(0, 2) & 2, 2u) << "an unresolved reference is reported";
  indirect->SetStringValue(Indirect::indexMeshTarget, L"target");
  EXPECT_EQ(indirect->CollectSequenceFlags(0, 2) & 2, 0u);
  Frame();
  // The first build of the whole test: the earlier refusals left nothing behind that keeps the
  // builder from working once it is visible and has a mesh buffer.
  EXPECT_EQ(probe->builds, 1);
  SSystem::SStringArray choices;
  EXPECT_TRUE(indirect->ListValueChoices(Indirect::indexMeshTarget, choices));
  // The composition holds three items, the builder, the target and the lamp, and just one of them
  // is offered.
  ASSERT_EQ(choices.GetLength(), 1u) << "mesh buffers only";
}

TEST_F(IndirectMeshBuilder, OnlyThePlacementVisibilityPriorityAndTargetAreItsParameters) {
  Compose();
  for (int64_t index = 0; index <= 19; ++index) {
    // Active are 0 to 2, 6, 12 to 14, 18 and 19. Index 3, the transparency, is inactive here
    // although setting it through SetRealValue still takes effect on a build.
    const bool active = index <= 2 || index == 6 || (index >= 12 && index <= 14) || index >= 18;
    EXPECT_EQ(indirect->IsParameterActive(index), active) << index;
  }
  // The names read "mesh output" for category 1 and "basic settings" for category 0.
  EXPECT_STREQ(indirect->GetParameterCategoryName(1), L"メッシュ出力");
  EXPECT_STREQ(indirect->GetParameterCategoryName(0), L"基本設定");
}

}  // namespace
