// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_media ruxal_system ruxal_base
// fuzz-sources: tests/scene3d/mesh_editor/linked_bridges.cpp
// Byte-driven edits on linked mesh-editor bridges: an item and two controllers, each a bridge
// over its own edit object. Each step takes a byte for the bridge that sends and one for the
// operation, then the operation's own bytes: patches added, inserted, removed and swapped,
// lines and columns, points joined, flagged and released (some of patches outside the list or
// past their vertices), vertex and face notices, the receiving operations called with any
// patch index, weight maps edited on one bridge only, links switched off and on, updates.
// After every step every editor keeps its rules; while every link stayed on, all three keep
// the same patches, grids, sets and seams.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "scene3d/mesh_editor/editor/s3d_mesh_editor_bridge.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "tests/scene3d/mesh_editor/linked_bridges.h"

namespace {

using namespace MovenaGL;
using Patch = S3DMeshEditor::Patch;
using mesh_editor_test::BridgeController;
using mesh_editor_test::BridgeItem;

class Bytes {
 public:
  Bytes(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  bool More() const { return at_ < size_; }
  uint32_t Next() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t at_ = 0;
};

void Fail(int line) {
  std::fprintf(stderr, "rule at line %d broken\n", line);
  std::abort();
}
#define Check(holds) ((holds) ? (void)0 : Fail(__LINE__))

void CheckEditor(const S3DMeshEditor &editor) {
  for (uint32_t i = 0; i < editor.GetPatchCount(); ++i) {
    const Patch &patch = *editor.GetPatch(i);
    const uint64_t v = patch.GetVertexCount();
    Check(patch.seamList == &editor.seams && patch.weightMapCount == editor.GetWeightMapCount());
    Check(patch.normals.count == v && patch.texCoords.count == v && patch.colors.count == v &&
          patch.degenerateMap.GetCount() == v && patch.weightMaps.count == patch.weightMapCount * v);
    Check(v >= patch.GetGridSize());
    const uint64_t faces = patch.GetGridSize() + patch.triangles.count / 3;
    Check(patch.faceMaps.count == faces && patch.faceNormals.count == faces && patch.faceShifter.count == faces);
    for (uint32_t t = 0; t < patch.triangles.count; ++t) Check(patch.triangles[t] < v);
    for (uint32_t k = 0; k < patch.degenerateSet.Pool().GetCount(); ++k) Check(patch.degenerateSet.Pool()[k] < v);
    for (uint32_t k = 0; k < v; ++k) Check(patch.degenerateMap[k] <= patch.degenerateSet.GetListCount());
  }
  for (uint32_t s = 0; s < editor.seams.GetLength(); ++s) {
    const S3DMeshSeam *seam = editor.seams.GetSeam(s);
    for (uint32_t p = 0; seam != nullptr && p < seam->points.GetCount(); ++p) {
      const Patch *patch = editor.FindPatch(seam->points[p].patch);
      Check(patch != nullptr && seam->points[p].vertex < patch->GetVertexCount());
    }
  }
}

// What linked editors must agree on.
std::string Shape(const S3DMeshEditor &editor) {
  std::string text;
  for (uint32_t i = 0; i < editor.GetPatchCount(); ++i) {
    const Patch &p = *editor.GetPatch(i);
    text += std::to_string(p.columns) + "x" + std::to_string(p.lines) + "+" + std::to_string(p.GetVertexCount()) + "/" +
            std::to_string(p.triangles.count) + "/" + std::to_string(p.degenerateSet.GetListCount()) + " ";
  }
  return text + std::to_string(editor.seams.GetLength());
}

// A small grid with a free triangle now and then; growth stays bounded by the callers.
Patch *NewGrid(S3DMeshEditorBridge &bridge, Bytes &ops) {
  Patch *patch = bridge.CreatePatch();
  if (patch == nullptr) return nullptr;
  patch->columns = ops.Next() % 5;
  patch->lines = ops.Next() % 5;
  patch->flags = ops.Next() & 3;
  const uint64_t grid = patch->columns * patch->lines;
  patch->InsertVertices(0, grid + ops.Next() % 3);
  patch->InsertFaces(0, grid);
  for (uint32_t v = 0; v < patch->GetVertexCount(); ++v) {
    patch->positions[v] = {static_cast<float>(v % 5), static_cast<float>(v / 5), static_cast<float>(ops.Next() % 3)};
  }
  for (uint32_t i = 0; i < patch->weightMaps.count; ++i) patch->weightMaps[i] = static_cast<float>(ops.Next()) / 255.0f;
  const uint32_t v = patch->GetVertexCount();
  if (v != 0 && ops.Next() % 2 == 0) {
    patch->InsertFaces(patch->GetFaceCount(), 1);
    for (int k = 0; k < 3; ++k) patch->triangles.Add(ops.Next() % v);
  }
  return patch;
}

// Any patch of the sender, one past its list (null), or one of no editor.
Patch *AnyPatch(S3DMeshEditorBridge &bridge, Patch *outside, Bytes &ops) {
  const uint32_t pick = ops.Next();
  if (pick == 255) return outside;
  return bridge.GetPatchAt(pick % (bridge.GetPatchCount() + 1));
}

S3DMeshEditor::PatchPoint AnyPoint(S3DMeshEditorBridge &bridge, Patch *outside, Bytes &ops) {
  const Patch *patch = AnyPatch(bridge, outside, ops);
  return {patch, patch != nullptr ? ops.Next() % (patch->GetVertexCount() + 2) : ops.Next()};
}

bool Small(const Patch *patch) { return patch != nullptr && patch->GetVertexCount() < 2048; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Bytes ops(data, size < 4096 ? size : 4096);
  BridgeItem item;
  auto *first = new BridgeController;
  auto *second = new BridgeController;
  item.AddController(first);
  item.AddController(second);
  S3DMeshEditorBridge *bridges[3] = {&item, first, second};
  bool *links[3] = {&item.linkEnabled, &first->linkEnabled, &second->linkEnabled};
  S3DMeshEditor *editors[3] = {item.editor, first->editor, second->editor};
  Bytes outsideOps(data, size < 12 ? size : 12);
  std::unique_ptr<Patch> outside(NewGrid(item, outsideOps));
  bool alike = true;  // no link was ever off, no map edit made on one bridge alone

  for (int step = 0; step < 300 && ops.More(); ++step) {
    const uint32_t who = ops.Next() % 3;
    S3DMeshEditorBridge &bridge = *bridges[who];
    const uint64_t count = bridge.GetPatchCount();
    const uint32_t op = ops.Next() % 20;
    switch (op) {
      case 0:
        if (count < 12) bridge.AddPatch(NewGrid(bridge, ops));
        break;
      case 1:
        if (count < 12) bridge.InsertPatchAt(ops.Next() % 16, NewGrid(bridge, ops));
        break;
      case 2: bridge.RemovePatchAt(ops.Next() % 16); break;
      case 3: bridge.SwapPatchOrder(ops.Next() % 16, ops.Next() % 16); break;
      case 4: {
        Patch *patch = AnyPatch(bridge, outside.get(), ops);
        if (Small(patch)) bridge.InsertLine(patch, ops.Next() % 8, static_cast<float>(ops.Next()) / 64.0f - 1.0f);
        break;
      }
      case 5: {
        Patch *patch = AnyPatch(bridge, outside.get(), ops);
        if (Small(patch)) bridge.InsertColumn(patch, ops.Next() % 8, static_cast<float>(ops.Next()) / 128.0f);
        break;
      }
      case 6: bridge.RemoveLine(AnyPatch(bridge, outside.get(), ops), ops.Next() % 8); break;
      case 7: bridge.RemoveColumn(AnyPatch(bridge, outside.get(), ops), ops.Next() % 8); break;
      case 8: bridge.SwapLine(AnyPatch(bridge, outside.get(), ops), ops.Next() % 8, ops.Next() % 8); break;
      case 9:
      case 10: {
        SSystem::SArraySet<S3DMeshEditor::PatchPoint> points;
        for (uint32_t k = ops.Next() % 5; k-- > 0;) points.Add(AnyPoint(bridge, outside.get(), ops));
        if (op == 9) {
          bridge.ShrinkPoints(points, ops.Next() % 4);
        } else {
          bridge.ChangeDegeneratedPointFlag(points, ops.Next() % 4);
        }
        break;
      }
      case 11: bridge.UntiShrinkPoints(AnyPoint(bridge, outside.get(), ops)); break;
      case 12: {
        SSystem::SArraySet<S3DMeshEditor::SelectPoint> points;
        for (uint32_t k = ops.Next() % 4; k-- > 0;) {
          const S3DMeshEditor::PatchPoint p = AnyPoint(bridge, outside.get(), ops);
          points.Add({p.patch, p.vertex, static_cast<float>(ops.Next()) / 255.0f});
        }
        bridge.NotifyUpdateVertex(points);
        break;
      }
      case 13: {
        SSystem::SArraySet<S3DMeshEditor::PatchFace> faces;
        for (uint32_t k = ops.Next() % 4; k-- > 0;) {
          Patch *patch = AnyPatch(bridge, outside.get(), ops);
          const uint64_t face = ops.Next() % 40;
          if (patch != nullptr && face < patch->faceMaps.count) {
            patch->faceMaps[static_cast<uint32_t>(face)] = static_cast<uint8_t>(ops.Next());
            patch->faceShifter[static_cast<uint32_t>(face)] = static_cast<uint8_t>(ops.Next());
          }
          faces.Add({patch, face});
        }
        bridge.NotifyUpdateFace(faces);
        break;
      }
      case 14: {
        // The receiving side as any caller may reach it: indices of any value.
        const int64_t index = static_cast<int64_t>(ops.Next() % 16) - 2;
        const uint64_t at = ops.Next() % 8;
        switch (ops.Next() % 7) {
          case 0: bridge.OnInsertLine(index, at, 0.5f); break;
          case 1: bridge.OnInsertColumn(index, at, 0.5f); break;
          case 2: bridge.OnRemoveLine(index, at); break;
          case 3: bridge.OnRemoveColumn(index, at); break;
          case 4: bridge.OnSwapLine(index, at, ops.Next() % 8); break;
          case 5: bridge.OnUntiShrinkPoints(index, at); break;
          case 6: bridge.OnRemovePatch(static_cast<uint64_t>(index)); break;
        }
        alike = false;
        break;
      }
      case 15: {
        S3DMeshEditor *editor = editors[who];
        if (editor->GetWeightMapCount() < 5) editor->InsertWeightMap(ops.Next() % 8, U"map");
        alike = false;
        break;
      }
      case 16:
        editors[who]->RemoveWeightMaps(ops.Next() % 8, 1);
        alike = false;
        break;
      case 17:
        *links[who] = !*links[who];
        alike = false;
        break;
      case 18: {
        S3DMeshEditor::BuildOptions options;
        options.flags = ops.Next() & 7;
        options.edgeAngle = 60.0f;
        editors[who]->UpdateMesh(options);
        break;
      }
      case 19: {
        // A copy of a patch of another bridge, by the receiving operations.
        const Patch *source = bridges[(who + 1) % 3]->GetPatchAt(ops.Next() % 4);
        if (count < 12 && source != nullptr) {
          if (ops.Next() % 2 == 0) {
            bridge.OnAddPatch(source);
          } else {
            bridge.OnInsertPatch(ops.Next() % 8, source);
          }
        }
        alike = false;
        break;
      }
    }
    for (S3DMeshEditor *editor : editors) CheckEditor(*editor);
    if (alike) Check(Shape(*editors[0]) == Shape(*editors[1]) && Shape(*editors[0]) == Shape(*editors[2]));
  }
  return 0;
}
