/*
 * Checks how a mesh buffer item keeps mesh data in one to four material slots and turns it into
 * vertex buffers in its three modes. Setting data or another mode marks the mesh as changed, and
 * PrepareInScene then rebuilds it and clears the mark. The sizes are known beforehand: MeshForm
 * makes stored data with three vertices a block and TriangleController adds three more a build, so
 * a buffer's vertex total tells which source filled it. The scene passed is null, so no renderer
 * is involved.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"

namespace {

using MovenaGL::S3DMeshBufferItemSerializer;
using MovenaGL::S3DMeshDataBlockList;
using MovenaGL::S3DVertexBufferInterface;
using Item = S3DMeshBufferItemSerializer;
using Bytes = std::vector<uint8_t>;

// Appends one triangle to slot 0 per build and counts its calls.
class TriangleController : public S3DMeshBufferItemSerializer::MeshController {
 public:
  TriangleController() : MeshController(L"triangle") {}
  void BuildMesh(MovenaGL::S3DScene *, MovenaGL::S3DSceneComposer::ItemCommonSerializer *,
                 S3DVertexBufferInterface *const *buffers, uint32_t count) override {
    ++builds;
    if (count == 0) return;
    MovenaGL::PrimitiveBuffer p{};
    // Space comes first: p then points to room for 3 vertices and 3 indexes. The same type and
    // counts go to AddPrimitiveBuffer below, which puts the filled triangle into the slot.
    ASSERT_EQ(buffers[0]->AllocatePrimitiveBuffer(&p, 4, 3, 3), 0);
    for (int i = 0; i < 3; ++i) {
      float v[4] = {float(i), float(i == 2), 0, 1}, n[4] = {0, 0, -1, 0};
      std::memcpy(p.pvVertex + 4 * i, v, sizeof v);
      std::memcpy(p.pvNormal + 4 * i, n, sizeof n);
      p.pColor[2 * i] = 0xFFFFFFFF;
      p.pColor[2 * i + 1] = 0;
      p.pIndexedList[i] = static_cast<uint32_t>(i);
    }
    buffers[0]->AddPrimitiveBuffer(nullptr, 0, 4, &p, 3, 3);
  }
  void UpdateMesh(MovenaGL::S3DScene *, MovenaGL::S3DSceneComposer::ItemCommonSerializer *,
                  S3DVertexBufferInterface *const *, uint32_t) override {
    ++updates;
  }
  int builds = 0;
  int updates = 0;
};

// A form of `blocks` triangles written by the list itself.
Bytes MeshForm(int blocks, uint32_t tag = 0x200) {
  S3DMeshDataBlockList list;
  for (int b = 0; b < blocks; ++b) {
    auto block = std::make_unique<S3DMeshDataBlockList::Block>();
    block->typePrimitive = 4;
    block->countPrimitive = 1;
    block->countVertex = block->countIndex = 3;
    block->positions.Resize(3);
    block->indices.Resize(3);
    for (uint32_t i = 0; i < 3; ++i) {
      // Block b is shifted by b in x so that the blocks differ: block 0 has x = 0, 1, 2 and block
      // 1 has 1, 2, 3.
      block->positions[i] = {{float(i + b), float(i == 1), 0, 1}};
      block->indices[i] = i;
    }
    list.AppendBlock(std::move(block));
  }
  list.headerTag = tag;
  uint32_t d = 0;
  // Measuring has to come first: it gives the size and fills d, and WriteBinary takes both.
  Bytes out(list.MeasureBinary(&d));
  list.WriteBinary(out.data(), out.size(), d);
  return out;
}

void SetMode(Item &item, const wchar_t *mode) { item.SetStringValue(Item::indexDynamicMesh, mode); }

TEST(MeshBufferItem, MaterialCountIsClampedAndOnlyTheSlotsItNamesAreParameters) {
  struct Row {
    int32_t given;
    uint32_t slots;
  };
  for (const Row &row : {Row{-1, 1}, Row{0, 1}, Row{2, 2}, Row{4, 4}, Row{7, 4}, Row{INT32_MIN, 1}}) {
    Item item;
    item.SetIntegerValue(Item::indexMaterialCount, row.given);
    EXPECT_EQ(item.GetMaterialCount(), row.slots) << row.given;
    EXPECT_EQ(item.GetIntegerValue(Item::indexMaterialCount), static_cast<int32_t>(row.slots));
    for (int64_t index = Item::indexMaterial; index <= Item::indexMeshData3; ++index) {
      // Material and mesh data parameters alternate, so half the distance from indexMaterial is
      // the slot. With 2 slots the distances 0 to 3 are active and 4 to 7 are not.
      EXPECT_EQ(item.IsParameterActive(index), (index - Item::indexMaterial) / 2 < row.slots)
          << row.given << " index " << index;
    }
    EXPECT_FALSE(item.IsParameterActive(8));
  }

  Item item;
  item.SetIntegerValue(Item::indexMaterialCount, 3);
  const Bytes form = MeshForm(2);
  ASSERT_EQ(item.SetValue(Item::indexMeshData2, form.data(), static_cast<uint32_t>(form.size())), form.size());
  // Going down to 1 drops slot 2 with its data, so writing and reading it both answer 0. Growing
  // back gives a new slot whose 32 bytes are the form of an empty mesh, not the old data.
  item.SetIntegerValue(Item::indexMaterialCount, 1);
  EXPECT_EQ(item.SetValue(Item::indexMeshData2, form.data(), static_cast<uint32_t>(form.size())), 0u);
  EXPECT_EQ(item.GetValue(nullptr, 0, Item::indexMeshData2), 0u);
  item.SetIntegerValue(Item::indexMaterialCount, 3);
  EXPECT_EQ(item.GetValue(nullptr, 0, Item::indexMeshData2), 32u) << "a slot brought back is empty";
}

TEST(MeshBufferItem, OnlyAnExactOtherModeNameChangesTheModeAndAsksForARebuild) {
  Item item;
  EXPECT_EQ(std::wstring(item.GetStringValue(Item::indexDynamicMesh)), L"dynamic");
  SetMode(item, L"static");
  // Builds once to clear the change mark the switch to static left. Otherwise the loop could not
  // tell whether a refused name had set it.
  item.PrepareInScene(nullptr);
  ASSERT_FALSE(item.IsMeshChanged());
  for (const wchar_t *text : {L"static", L"Dynamic", L"dynamic ", L"", static_cast<const wchar_t *>(nullptr)}) {
    SetMode(item, text);
    EXPECT_EQ(item.GetMode(), Item::modeStatic);
    EXPECT_FALSE(item.IsMeshChanged());
  }
  SetMode(item, L"updatable");
  EXPECT_EQ(item.GetMode(), Item::modeUpdatable);
  EXPECT_TRUE(item.IsMeshChanged());
}

TEST(MeshBufferItem, MeshDataIsServedAsBytesWithTheItemsOwnHeader) {
  Item item;
  // 0x210 differs from the 0x200 of the item's own header: a 16-byte read answers with 0x200,
  // while a read of the whole form gives back 0x210 with the other bytes.
  const Bytes form = MeshForm(1, 0x210);
  ASSERT_EQ(item.SetValue(Item::indexMeshData, form.data(), static_cast<uint32_t>(form.size())), form.size());
  ASSERT_EQ(item.GetValue(nullptr, 0, Item::indexMeshData), form.size());
  uint32_t header[4] = {};
  EXPECT_EQ(item.GetValue(header, 16, Item::indexMeshData), 16u);
  EXPECT_EQ(header[0], 0x200u);
  EXPECT_EQ(header[2], form.size() - 16);
  Bytes whole(form.size());
  EXPECT_EQ(item.GetValue(whole.data(), static_cast<uint32_t>(whole.size()), Item::indexMeshData), form.size());
  EXPECT_EQ(whole, form);
  EXPECT_EQ(item.GetValue(whole.data(), static_cast<uint32_t>(whole.size() - 1), Item::indexMeshData), 0u);

  const Bytes cut(form.begin(), form.begin() + 27);
  EXPECT_EQ(item.SetValue(Item::indexMeshData, cut.data(), 27), 0u) << "refused bytes answer 0";
  // The refused bytes still cost the slot its old mesh. It now holds the empty form of 32 bytes,
  // which is why the data is set again below.
  EXPECT_EQ(item.GetValue(nullptr, 0, Item::indexMeshData), 32u);

  // The text of the parameter reads back into another item.
  item.SetValue(Item::indexMeshData, form.data(), static_cast<uint32_t>(form.size()));
  const std::wstring text = item.GetStringValue(Item::indexMeshData);
  Item other;
  other.SetStringValue(Item::indexMeshData, text.c_str());
  EXPECT_EQ(other.GetValue(nullptr, 0, Item::indexMeshData), form.size());
}

TEST(MeshBufferItem, StaticDataAndControllerGeometryFillTheBuffersAsEachModeSays) {
  const Bytes form = MeshForm(2);
  struct Row {
    const wchar_t *mode;
    uint64_t meshesAfterBuild;
  };
  // Two stored blocks and one controller triangle make 6 + 3 = 9 vertices. "static" joins them
  // into 1 mesh, "updatable" keeps 2 + 1 = 3, and the 0 of "dynamic" means that the mesh count is
  // not checked.
  for (const Row &row : {Row{L"static", 1}, Row{L"updatable", 3}, Row{L"dynamic", 0}}) {
    Item item;
    SetMode(item, row.mode);
    item.SetValue(Item::indexMeshData, form.data(), static_cast<uint32_t>(form.size()));
    auto *controller = new TriangleController;
    item.AddController(controller);
    auto *disabled = new TriangleController;
    disabled->SetFlags(MovenaGL::S3DSceneComposer::Controller::flagDisabled);
    item.AddController(disabled);
    MovenaGL::S3DVertexBuffer *buffer = item.GetSlotBuffer(0);

    for (int frame = 0; frame < 3; ++frame) {
      item.OnCollectRenderResources(nullptr, 0);
      item.PrepareInScene(nullptr);
      item.OnRenderPhase(nullptr, 2);
      // "dynamic" leaves the lists to the buffer's own pooling.
      if (row.meshesAfterBuild != 0) {
        EXPECT_EQ(buffer->GetMeshCount(), row.meshesAfterBuild) << row.mode << " frame " << frame;
      }
      EXPECT_EQ(buffer->CountOfTotalVertices(), 9u) << row.mode << ": nothing appended twice";
    }
    EXPECT_EQ(disabled->builds, 0);
    const bool dynamic = row.mode == std::wstring(L"dynamic");
    // "dynamic": each frame's resource pass and its phase 2 each build into refilled buffers.
    EXPECT_EQ(controller->builds, dynamic ? 6 : 1) << row.mode;
    // "updatable" builds once and then updates in place, once in each of the 3 frames; the other
    // modes make no update call.
    EXPECT_EQ(controller->updates, row.mode == std::wstring(L"updatable") ? 3 : 0) << row.mode;

    // New data asks for one rebuild.
    item.SetValue(Item::indexMeshData, form.data(), static_cast<uint32_t>(form.size()));
    item.PrepareInScene(nullptr);
    if (!dynamic) {
      EXPECT_EQ(controller->builds, 2) << row.mode;
    }
    // PrepareInScene alone leaves a dynamic buffer with the stored 6 vertices; the controller's 3
    // come with the resource pass or phase 2, which are not run here. The other modes rebuild from
    // both sources at once, giving 9.
    EXPECT_EQ(buffer->CountOfTotalVertices(), dynamic ? 6u : 9u) << row.mode;
  }
}

}  // namespace
