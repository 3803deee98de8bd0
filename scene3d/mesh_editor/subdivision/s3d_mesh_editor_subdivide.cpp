// The finer copy of an editor: every grid step of every patch split into the divisions, the
// new vertices placed on straight lines or on curves along the normals, the free vertices and
// triangles carried behind the new grid, sets and seams extended over the new vertices.
#include <algorithm>
#include <memory>
#include <vector>

#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_vertex_sample.h"
#include "scene3d/mesh_editor/subdivision/s3d_mesh_editor_subdivided_seams.h"
#include "scene3d/mesh_editor/subdivision/s3d_mesh_editor_subdivided_sets.h"

namespace MovenaGL {

namespace {

using Patch = S3DMeshEditor::Patch;
using VertexSample = S3DMeshEditor::VertexSample;

// A division setting is any number a script passes: a patch that would come out larger than
// this is copied undivided, and so is one that would take the copy past the totals.
constexpr uint64_t kMaxNewPatchVertices = uint64_t{1} << 22;
constexpr uint64_t kWeightValuesPerVertex = 4;
constexpr double kZeroFraction = 1e-7;

struct Plan {
  bool divide = false;
  uint64_t columns = 0, lines = 0;
  uint64_t vertices = 0, values = 0;
};

// The new count along one direction; above the patch limit when it would not fit.
uint64_t DividedCount(uint64_t count, uint32_t division, bool ring) {
  if (division < 2 || count < 2) return count;
  if (count > kMaxNewPatchVertices) return kMaxNewPatchVertices + 1;
  return ring ? count * division : (count - 1) * division + 1;
}

// Whether the patch keeps the rules the division reads by: every array as long as its counts
// say, and every triangle on a vertex of the patch.
bool SourceAgrees(const Patch &patch) {
  const uint64_t v = patch.GetVertexCount();
  if (patch.normals.count != v || patch.texCoords.count != v || patch.colors.count != v ||
      patch.degenerateMap.GetCount() != v) {
    return false;
  }
  const uint64_t grid = patch.GetGridSize();
  if (grid > v) return false;
  if (patch.weightMapCount > UINT32_MAX || patch.weightMaps.count != patch.weightMapCount * v) return false;
  const uint64_t faces = grid + patch.triangles.count / 3;
  if (patch.faceMaps.count != faces || patch.faceNormals.count != faces || patch.faceShifter.count != faces) return false;
  for (uint32_t i = 0; i < patch.triangles.count; ++i) {
    if (patch.triangles[i] >= v) return false;
  }
  return true;
}

Plan PlanFor(const Patch &patch, const S3DMeshEditor::BuildOptions &options, uint64_t maps, uint64_t vertexBudget,
             uint64_t valueBudget) {
  Plan plan;
  if (patch.columns == 0 || patch.lines == 0 || !SourceAgrees(patch)) return plan;
  plan.columns = DividedCount(patch.columns, options.horizontalDivision, (patch.flags & Patch::kColumnRing) != 0);
  plan.lines = DividedCount(patch.lines, options.verticalDivision, (patch.flags & Patch::kLineRing) != 0);
  if (plan.columns == patch.columns && plan.lines == patch.lines) return plan;
  if (plan.columns > kMaxNewPatchVertices || plan.lines > kMaxNewPatchVertices) return plan;
  plan.vertices = plan.columns * plan.lines + (patch.GetVertexCount() - patch.GetGridSize());
  plan.values = plan.vertices * maps;
  plan.divide = plan.vertices <= kMaxNewPatchVertices && plan.vertices <= vertexBudget && plan.values <= valueBudget;
  return plan;
}

// The sample of source vertex v, with the first `maps` weight values.
void Load(VertexSample &sample, const Patch &patch, uint64_t v, uint64_t maps) {
  const uint32_t at = static_cast<uint32_t>(v);
  const Patch::Vector3 &position = patch.positions[at];
  const Patch::Vector3 &normal = patch.normals[at];
  sample.position[0] = position.x, sample.position[1] = position.y, sample.position[2] = position.z;
  sample.normal[0] = normal.x, sample.normal[1] = normal.y, sample.normal[2] = normal.z;
  sample.texCoord[0] = patch.texCoords[at].u, sample.texCoord[1] = patch.texCoords[at].v;
  sample.color[0] = patch.colors[at].first, sample.color[1] = patch.colors[at].second;
  const uint64_t vertices = patch.GetVertexCount();
  for (uint64_t m = 0; m < maps; ++m) sample.weights[m] = patch.weightMaps[static_cast<uint32_t>(m * vertices + v)];
}

void Move(VertexSample &from, const VertexSample &to, double fraction, bool curved) {
  // The curve takes the fraction in double precision, the straight rule in f32.
  if (curved) {
    from.InterpolateAlongNormals(to, fraction);
  } else {
    from.InterpolateTo(to, static_cast<float>(fraction));
  }
}

// N becomes P divided into the plan's grid; false when memory ran out on the way.
bool BuildSubdividedPatch(const Patch &source, Patch &made, const Plan &plan, const S3DMeshEditor::BuildOptions &options,
                          S3DMeshEditorSubdividedSeams &joins) {
  const uint64_t columns = source.columns, lines = source.lines;
  const uint64_t vertices = source.GetVertexCount();
  const uint64_t grid = source.GetGridSize();
  const uint64_t newGrid = plan.columns * plan.lines;
  const uint64_t freeVertices = vertices - grid;
  made.name = source.name;
  made.layer = source.layer;
  made.flags = source.flags;
  made.columns = plan.columns;
  made.lines = plan.lines;
  if (!made.InsertVertices(0, newGrid) || !made.InsertFaces(0, newGrid)) return false;
  S3DMeshEditorSubdividedSets sets;
  sets.Begin(source, made);

  // Maps past the editor's are not read; those the source lacks stay 0.
  const uint64_t maps = std::min(source.weightMapCount, made.weightMapCount);
  if (freeVertices > 0 && !made.InsertVertices(newGrid, freeVertices)) return false;
  const uint64_t newVertices = made.GetVertexCount();
  for (uint64_t k = 0; k < freeVertices; ++k) {
    const uint32_t from = static_cast<uint32_t>(grid + k), to = static_cast<uint32_t>(newGrid + k);
    made.positions[to] = source.positions[from];
    made.normals[to] = source.normals[from];
    made.texCoords[to] = source.texCoords[from];
    made.colors[to] = source.colors[from];
    for (uint64_t m = 0; m < maps; ++m) {
      made.weightMaps[static_cast<uint32_t>(m * newVertices + to)] = source.weightMaps[static_cast<uint32_t>(m * vertices + from)];
    }
    made.degenerateMap[to] = source.degenerateMap[from];
  }

  // Free triangles keep their free vertices, which now lie behind the larger grid.
  const uint64_t freeFaces = source.GetFaceCount() - grid;
  if (freeFaces > 0) {
    if (!made.InsertFaces(newGrid, freeFaces) || !made.triangles.Reserve(3 * freeFaces)) return false;
    for (uint64_t k = 0; k < freeFaces; ++k) {
      made.faceMaps[static_cast<uint32_t>(newGrid + k)] = source.faceMaps[static_cast<uint32_t>(grid + k)];
      for (uint64_t e = 0; e < 3; ++e) {
        const uint64_t index = source.triangles[static_cast<uint32_t>(3 * k + e)];
        made.triangles.Add(static_cast<uint32_t>(index >= grid ? index + newGrid - grid : index));
      }
    }
  }
  sets.EnterFreeVertices(made);

  const bool curved = options.divisionMethod == 1;
  std::vector<float> weights(4 * maps);
  VertexSample a{}, b{}, c{}, d{};
  VertexSample *samples[4] = {&a, &b, &c, &d};
  for (int k = 0; k < 4; ++k) {
    samples[k]->weightCount = maps;
    samples[k]->weights = maps != 0 ? weights.data() + k * maps : nullptr;
  }
  for (uint64_t i = 0; i < plan.lines; ++i) {
    for (uint64_t j = 0; j < plan.columns; ++j) {
      const S3DMeshEditorSampling at =
          S3DMeshEditorSampling::At(i, j, columns, lines, plan.columns, plan.lines, source.flags);
      Load(a, source, at.line0 * columns + at.column0, maps);
      Load(b, source, at.line0 * columns + at.columnNext, maps);
      Move(a, b, at.s, curved);
      if (at.t >= kZeroFraction) {
        Load(c, source, at.lineNext * columns + at.column0, maps);
        Load(d, source, at.lineNext * columns + at.columnNext, maps);
        Move(c, d, at.s, curved);
        Move(a, c, at.t, curved);
      }
      const uint32_t v = static_cast<uint32_t>(i * plan.columns + j);
      made.positions[v] = {a.position[0], a.position[1], a.position[2]};
      made.normals[v] = {a.normal[0], a.normal[1], a.normal[2]};
      made.texCoords[v] = {a.texCoord[0], a.texCoord[1]};
      made.colors[v] = {a.color[0], a.color[1]};
      for (uint64_t m = 0; m < maps; ++m) made.weightMaps[static_cast<uint32_t>(m * newVertices + v)] = a.weights[m];
      made.faceMaps[v] = source.faceMaps[static_cast<uint32_t>(at.line0 * columns + at.column0)];
      sets.DecideGridVertex(source, made, i, j, at);
      joins.NoteEdgePoints(v, at);
    }
  }
  sets.Finish(made);
  made.geometryChanged = made.faceMapsChanged = made.changed = 1;
  return true;
}

}  // namespace

void S3DMeshEditor::SubdivideFrom(const S3DMeshEditor &source, const BuildOptions &options, uint64_t vertexBudget) {
  if (&source == this) return;
  Clear();
  patches.Reserve(source.patches.count);
  for (uint32_t i = 0; i < source.weightMapNames.count; ++i) {
    const SSystem::SString *name = source.weightMapNames.items[i];
    weightMapNames.Add(name != nullptr ? new SSystem::SString(*name) : new SSystem::SString());
  }
  weightMapInfos.SetLength(source.weightMapInfos.count);
  for (uint32_t i = 0; i < weightMapInfos.count && i < source.weightMapInfos.count; ++i) {
    if (const WeightMapInfo *info = source.weightMapInfos.items[i]) weightMapInfos.items[i] = new WeightMapInfo(*info);
  }

  auto newPatch = [this] {
    auto patch = std::make_unique<Patch>();
    patch->changed = 1;
    patch->seamList = &seams;
    patch->weightMapCount = GetWeightMapCount();
    return patch;
  };
  S3DMeshEditorSubdividedSeams joins;
  joins.Begin(source);
  uint64_t valueBudget =
      vertexBudget <= UINT64_MAX / kWeightValuesPerVertex ? vertexBudget * kWeightValuesPerVertex : UINT64_MAX;
  for (uint32_t i = 0; i < source.patches.count; ++i) {
    const Patch *from = source.patches.items[i];
    if (from == nullptr) continue;
    const Plan plan = PlanFor(*from, options, GetWeightMapCount(), vertexBudget, valueBudget);
    joins.BeginPatch(*from, plan.divide);
    std::unique_ptr<Patch> made = newPatch();
    bool divided = false;
    if (plan.divide) {
      divided = BuildSubdividedPatch(*from, *made, plan, options, joins);
      if (divided) {
        vertexBudget -= plan.vertices;
        valueBudget -= plan.values;
      } else {
        joins.DropEdgePoints();
        made = newPatch();
      }
    }
    if (!divided && !made->CopyFrom(*from)) made.reset();
    Patch *added = nullptr;
    if (made != nullptr) {
      Patch *patch = made.release();
      // Brings a copied patch's maps to the editor's count; deletes the patch when it fails.
      if (InsertPatchAt(patches.count, patch) >= 0) added = patch;
    }
    joins.EndPatch(added);
  }
  joins.Rejoin(*this);
  updateMark = 1;
  UpdateMesh(options);
}

}  // namespace MovenaGL
