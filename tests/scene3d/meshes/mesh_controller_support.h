// Mesh controllers read from scene-file text, attached to a mesh buffer that lives under a root
// knowing its composer, with small models stored as the composer's resources; the meshes built
// are read back from the item's real vertex buffers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/serializer/s3d_space_serializer.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "system/object/s_smart_object.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace mesh_controller_test {

using MovenaGL::S3DMeshBufferItemSerializer;
using MovenaGL::S3DModelBuffer;
using MovenaGL::S3DSceneComposer;

struct Mesh {
  int32_t type = 0;
  uint32_t vertices = 0;
  std::vector<float> positions, normals, uvs;
  std::vector<uint32_t> colours, indices;
  const float *Position(uint32_t v) const { return &positions[4 * v]; }
  const float *Normal(uint32_t v) const { return &normals[4 * v]; }
};

// Every mesh of a buffer, in order.
inline std::vector<Mesh> ReadMeshes(MovenaGL::S3DVertexBuffer *buffer) {
  std::vector<Mesh> meshes;
  for (int64_t m = 0; m < static_cast<int64_t>(buffer->GetMeshCount()); ++m) {
    MovenaGL::MeshInfo info{};
    EXPECT_EQ(buffer->GetMeshInfoAt(&info, m, 0, 0, 0), 0);
    Mesh mesh;
    mesh.type = info.typeMesh;
    mesh.vertices = info.countVertex;
    mesh.positions.resize(4 * info.countVertex);
    mesh.normals.resize(4 * info.countVertex);
    mesh.uvs.resize(2 * info.countVertex);
    mesh.colours.resize(2 * info.countVertex);
    mesh.indices.resize(3 * static_cast<size_t>(info.countPrimitive));
    info.pvVertex = mesh.positions.data();
    info.pvNormal = mesh.normals.data();
    info.pvUVMap = mesh.uvs.data();
    info.pColor = mesh.colours.data();
    info.pIndexedList = mesh.indices.data();
    EXPECT_EQ(buffer->GetMeshInfoAt(&info, m, info.countVertex, 0, 0), 0);
    meshes.push_back(std::move(mesh));
  }
  return meshes;
}

inline uint64_t TotalVertices(const std::vector<Mesh> &meshes) {
  uint64_t n = 0;
  for (const Mesh &m : meshes) n += m.vertices;
  return n;
}

// The root of a tree that knows its composer, as a composition does.
class ComposerRoot : public S3DSceneComposer::SpaceSerializer {
 public:
  explicit ComposerRoot(S3DSceneComposer *composer) : composer_(composer) {}
  bool IsCompositionRoot() const override { return true; }
  S3DSceneComposer *GetComposer() override { return composer_; }

 private:
  S3DSceneComposer *composer_;
};

// One triangle list added to a model and named; positions and normals four floats a vertex.
struct ModelMesh {
  std::vector<float> positions, normals, uvs;
  std::vector<uint32_t> colours, indices;
};

inline void AddModelMesh(S3DModelBuffer &model, const wchar_t *name, const ModelMesh &mesh, int32_t count = 1) {
  const int32_t first = static_cast<int32_t>(model.GetMeshRecordCount());
  for (int32_t i = 0; i < count; ++i) {
    ASSERT_EQ(model.AddIndexedTriangleList(nullptr, 0, static_cast<uint32_t>(mesh.indices.size() / 3),
                                           static_cast<uint32_t>(mesh.positions.size() / 4), mesh.positions.data(),
                                           mesh.normals.empty() ? nullptr : mesh.normals.data(),
                                           mesh.uvs.empty() ? nullptr : mesh.uvs.data(),
                                           mesh.colours.empty() ? nullptr : mesh.colours.data(), mesh.indices.data()),
              0);
  }
  S3DModelBuffer::GroupRecord group;
  group.firstMesh = first;
  group.meshCount = count;
  model.InsertGroup(name, group);
}

class MeshControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { NewItem(); }

  // A fresh mesh buffer in place of the last one. A buffer refilled a second time joins what
  // its controllers add into pooled lists, so a test that counts lists builds into a new one.
  void NewItem() {
    root.RemoveAllChildren();
    item = new S3DMeshBufferItemSerializer;
    root.AddChildObject(&root, item, nullptr);
    item->SetStringValue(S3DMeshBufferItemSerializer::indexDynamicMesh, L"updatable");
  }

  S3DModelBuffer *StoreModel(const wchar_t *id) {
    auto *model = new S3DModelBuffer;
    composer.GetResourceAssets().SetResource(
        id, new S3DSceneComposer::ResourceContainer(
                new SSystem::SSmartObject(static_cast<BSLObject *>(model->DynamicCast(&BSLObject::kClassRecord))),
                L"model", nullptr, nullptr, nullptr));
    return model;
  }

  // The controller of the element's tag, read from the text and attached to the item; the
  // composer then resolves its references as after loading a scene.
  template <class T>
  T *Read(const std::string &xml) {
    SSystem::SXMLDocument document;
    const SSystem::SXMLDocument *element = composer_test::FirstElement(document, xml);
    EXPECT_NE(element, nullptr);
    if (element == nullptr) return nullptr;
    SSystem::SString tag(element->tag);
    S3DSceneComposer::Controller *made = manager.CreateController(tag.GetWideCharArray());
    T *controller = made != nullptr ? BSLCast<T>(made) : nullptr;
    EXPECT_NE(controller, nullptr) << xml;
    if (controller == nullptr) {
      delete made;
      return nullptr;
    }
    EXPECT_EQ(controller->ReadXML(nullptr, nullptr, *element), 0u);
    item->AddController(controller);
    item->CollectSequenceFlags(0, 0xF);
    return controller;
  }

  // Rebuilds the item's buffers once and reads slot s back.
  std::vector<Mesh> Build(uint32_t slot = 0) {
    item->SetStringValue(S3DMeshBufferItemSerializer::indexDynamicMesh, L"static");
    item->SetStringValue(S3DMeshBufferItemSerializer::indexDynamicMesh, L"updatable");
    item->PrepareInScene(nullptr);
    return ReadMeshes(item->GetSlotBuffer(slot));
  }

  MovenaGL::S3DCompositionManager manager;
  S3DSceneComposer composer{nullptr};
  ComposerRoot root{&composer};
  S3DMeshBufferItemSerializer *item = nullptr;
};

}  // namespace mesh_controller_test
