// A composition holding one "mesh_editor" item (id "m") beside any other children, and flat
// grid patches to give it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scene3d/mesh_editor/items/s3d_mesh_editor_serializer.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "tests/scene3d/items/items_test_support.h"

namespace mesh_item_test {

using MovenaGL::S3DMeshEditor;
using MovenaGL::S3DSceneComposer;
using Item = MovenaGL::S3DMeshEditorSerializer;
using Patch = S3DMeshEditor::Patch;

class TracingComposer : public S3DSceneComposer {
 public:
  using S3DSceneComposer::S3DSceneComposer;
  std::vector<std::string> traces;
  void TraceMessage(const wchar_t *message) override {
    traces.push_back(composer_test::Utf8(SSystem::SString(message)));
  }
};

// A flat grid of columns x lines at x = column + x0, y = line, z = 0, appended to the mesh.
inline Patch *AddGrid(S3DMeshEditor &mesh, uint64_t columns, uint64_t lines, const wchar_t *name = L"p",
                      uint64_t layer = 0, uint32_t flags = 0, float x0 = 0) {
  auto *patch = new Patch();
  patch->seamList = &mesh.seams;
  patch->columns = columns;
  patch->lines = lines;
  patch->layer = layer;
  patch->flags = flags;
  patch->name = SSystem::SString(name);
  const uint64_t grid = columns * lines;
  EXPECT_TRUE(patch->InsertVertices(0, grid));
  EXPECT_TRUE(patch->InsertFaces(0, grid));
  for (uint32_t v = 0; v < grid; ++v) {
    patch->positions[v] = Patch::Vector3{static_cast<float>(v % columns) + x0, static_cast<float>(v / columns), 0};
    patch->normals[v] = Patch::Vector3{0, 0, 1};
  }
  EXPECT_GE(mesh.InsertPatchAt(mesh.GetPatchCount(), patch), 0);
  mesh.MarkEdited();
  return patch;
}

class MeshItemTest : public items_test::ComposedItems {
 protected:
  void SetUp() override {
    ComposedItems::SetUp();
    tracing = new TracingComposer(&manager);
    composer.reset(tracing);
  }

  // The composition of `children` after the item; null when it did not build.
  Item *Compose(const std::string &itemBody = "", const std::string &others = "") {
    composition = Build("<mesh_editor id=\"m\">" + itemBody + "</mesh_editor>" + others);
    return composition != nullptr ? Find<Item>(*composition, L"m") : nullptr;
  }

  TracingComposer *tracing = nullptr;
  std::unique_ptr<S3DSceneComposer::Composition> composition;
};

}  // namespace mesh_item_test
