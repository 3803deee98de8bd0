// Building the operands of a Boolean run and turning its work buffers back into patches.
#include "scene3d/mesh_modifiers/boolean/s3d_boolean_mesh_editor.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "scene3d/scene/collision/s3d_collision.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DBooleanMeshEditor::MeshWorkBuffer, "MovenaGL::S3DBooleanMeshEditor::MeshWorkBuffer",
                            BSLObject)

S3DBooleanMeshEditor::MeshWorkBuffer::~MeshWorkBuffer() {
  // The buffer owns its edge records. Cut points and further chains belong to the engine's pool
  // and are not freed here.
  for (EdgeRecord *edge : edges) delete edge;
}

// The collision goes first, because its triangles were added with the work buffers as user data.
// Pointer and list are reset, so a second call, such as the destructor's after an explicit one,
// does nothing.
void S3DBooleanMeshEditor::OperandSet::Release() {
  delete collision;
  collision = nullptr;
  for (MeshWorkBuffer *buffer : buffers) delete buffer;
  buffers.clear();
  buffers.shrink_to_fit();
}

bool S3DBooleanMeshEditor::OperandSet::GetBox(float minimum[3], float maximum[3]) const {
  // Zeroed first, so a caller that ignores the result, as OwnTolerance does, gets a box of zero
  // size when no collision exists.
  for (int i = 0; i < 3; ++i) minimum[i] = maximum[i] = 0.0f;
  return collision != nullptr && collision->GetCircumscribedParallelepiped(minimum, maximum);
}

// Freeing the pool invalidates every cut point and pooled chain of the run before, so operand sets
// from that run must no longer be used. Clearing failed_ is what lets the engine work again.
void S3DBooleanMeshEditor::BeginRun() {
  pool_.FreeAll();
  cutPoints_ = 0;
  chainSteps_ = 0;
  failed_ = false;
}

// Failure is sticky: once the budget is passed, every later call returns false until BeginRun. A
// total of exactly kMaxChainSteps, 268435456, is still allowed, and one step more fails.
bool S3DBooleanMeshEditor::Spend(uint64_t steps) {
  if (failed_) return false;
  chainSteps_ += steps;
  if (chainSteps_ > kMaxChainSteps) failed_ = true;
  return !failed_;
}

S3DBooleanMeshEditor::CutPoint *S3DBooleanMeshEditor::NewPoint() {
  // The count goes up before the test, so point number 4194304 is still granted and the next one
  // fails the run. A null result therefore always comes with failed_ set.
  if (failed_ || ++cutPoints_ > kMaxCutPoints) {
    failed_ = true;
    return nullptr;
  }
  auto *point = static_cast<CutPoint *>(pool_.Allocate(sizeof(CutPoint)));
  if (point == nullptr) {
    failed_ = true;
    return nullptr;
  }
  *point = CutPoint{};
  return point;
}

S3DBooleanMeshEditor::CutChain *S3DBooleanMeshEditor::NewChain() {
  // Chains have no budget of their own; only a failed allocation ends the run here.
  auto *chain = static_cast<CutChain *>(pool_.Allocate(sizeof(CutChain)));
  if (chain == nullptr) {
    failed_ = true;
    return nullptr;
  }
  *chain = CutChain{};
  return chain;
}

namespace {

// A recorded batch joins the merge only while nothing about it forbids merging.
bool Mergeable(const S3DRenderBuffer::Primitive &record) {
  return record.type != -1 && record.vertexBuffer == nullptr && record.boneCount == 0 && record.weightMapCount == 0 &&
         record.weightMaps == nullptr && record.targetCount == 0;
}

bool AllFinite(const S3DPrimitiveMerger &merged) {
  // A NaN or infinite coordinate would make boxes, tolerances and side tests meaningless, so one
  // such vertex is enough to refuse the merge. The fourth component is not looked at.
  for (const MGLVector4 &p : merged.positions)
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
  return true;
}

// Every per-vertex array of the merge as long as its vertices, so that cut vertices can be
// appended to all of them alike.
void CompleteArrays(S3DPrimitiveMerger &merged) {
  // vertexCount is the reference: short arrays are padded and long ones cut. Colours take two
  // words a vertex and are padded in pairs, opaque white then 0, so 3 vertices without colours get
  // 6 words. Extend data takes extendWidth floats a vertex, and indices are cut to indexCount,
  // which the caller has already rounded to whole triangles.
  const uint64_t n = merged.vertexCount;
  merged.positions.resize(n, MGLVector4{0, 0, 0, 0});
  merged.normals.resize(n, MGLVector4{0, 0, 0, 0});
  merged.texCoords.resize(2 * n, 0.0f);
  while (merged.colours.size() < 2 * n) merged.colours.insert(merged.colours.end(), {0xFFFFFFFFu, 0u});
  merged.colours.resize(2 * n);
  merged.extendData.resize(n * merged.extendWidth, 0.0f);
  merged.indices.resize(merged.indexCount);
}

}  // namespace

bool S3DBooleanMeshEditor::MergeRecordedBatches(S3DPrimitiveMerger &merged, S3DRenderBuffer &recorded) {
  // Starts at the replay cursor, so records before it are not merged. On false the merge may
  // already hold earlier batches and must not be used as a complete slot.
  for (uint64_t r = recorded.GetReplayCursor(); r < recorded.GetRecordCount(); ++r) {
    const S3DRenderBuffer::Primitive &record = *recorded.GetRecord(r);
    // Tested before the vertex count, so a batch of a forbidden kind refuses the slot even when it
    // is empty.
    if (!Mergeable(record)) return false;
    // An empty batch may come without positions, so it is skipped before the null test below can
    // refuse it.
    if (record.vertexCount == 0) continue;
    if (record.positions == nullptr) return false;
    if (merged.Append(record.material, record.type, record.indexCount, record.vertexCount, record.extendWidth,
                      &record.positions[0].x, record.normals != nullptr ? &record.normals[0].x : nullptr,
                      record.texCoords, record.colours, record.extendData, record.indices, nullptr) != 0) {
      return false;
    }
  }
  return true;
}

bool S3DBooleanMeshEditor::BuildOperand(OperandSet &set, S3DMeshEditor &source,
                                        const S3DMeshEditor::BuildOptions &options, uint32_t selection,
                                        S3DMaterial *const materials[S3DMeshEditor::kLayerCount]) {
  if (failed_) return false;
  constexpr uint32_t kSlots = S3DMeshEditor::kLayerCount;
  // One recorder per material slot stands in as the vertex buffer, so the editor's normal layer
  // build delivers its batches here to be merged.
  std::unique_ptr<S3DRenderBuffer> recorded[kSlots];
  S3DVertexBufferInterface *targets[kSlots];
  for (uint32_t k = 0; k < kSlots; ++k) {
    recorded[k] = std::make_unique<S3DRenderBuffer>();
    targets[k] = recorded[k].get();
  }
  uint64_t counts[kSlots] = {0, 0, 0, 0};
  source.BuildLayerMeshes(targets, materials, counts, options, selection);
  // Created by the first build and reused if the set is built into again, so the new triangles
  // join the ones already there.
  if (set.collision == nullptr) set.collision = new S3DCollision();
  S3DCollision &collision = *set.collision;
  // Marks where this build's buffers start. Edge tables are made from here on only, since those of
  // earlier buffers are already filled.
  const uint64_t first = set.buffers.size();
  collision.BeginBatchBuild();
  for (uint32_t k = 0; k < kSlots && !failed_; ++k) {
    auto *buffer = new MeshWorkBuffer();
    // Handed to the set before anything can fail, so Release frees it on every path.
    set.buffers.push_back(buffer);
    buffer->slot = k;
    // A batch the merge cannot take would be lost from the result: the run is refused.
    if (!MergeRecordedBatches(buffer->merged, *recorded[k])) {
      failed_ = true;
      break;
    }
    S3DPrimitiveMerger &merged = buffer->merged;
    if (merged.vertexCount > 0 && merged.type != primitiveTriangle) {
      failed_ = true;  // drawn as points or lines: nothing to cut
      break;
    }
    // Drops a trailing incomplete triangle: 8 indices become 6. It has to happen before
    // CompleteArrays, which cuts the index array to this count.
    merged.indexCount -= merged.indexCount % 3;
    CompleteArrays(merged);
    if (!AllFinite(merged)) {
      failed_ = true;
      break;
    }
    // Chains are kept per face and sides per vertex, all starting empty and unknown for the
    // crossing to fill in.
    buffer->chains.assign(buffer->FaceCount(), CutChain{});
    buffer->sides.assign(merged.vertexCount, 0);
    if (merged.indexCount >= 3) {
      // Tags the triangles added next with their work buffer, which leads from a triangle in the
      // collision back to its slot. The tag is cleared afterwards so that it does not stick to
      // later additions.
      collision.AttachMeshUserData(buffer);
      collision.AddIndexedPrimitiveList(merged.material, 0, primitiveTriangle, merged.indexCount, merged.vertexCount,
                                        &merged.positions[0].x, &merged.normals[0].x, merged.texCoords.data(),
                                        merged.colours.data(), merged.indices.data());
      collision.AttachMeshUserData(nullptr);
    }
  }
  // Reached after a break as well, so a batch build that was begun is always ended before the
  // failure is returned.
  collision.EndBatchBuild();
  if (failed_) return false;
  for (uint64_t b = first; b < set.buffers.size(); ++b) {
    MeshWorkBuffer &buffer = *set.buffers[b];
    const uint32_t *index = buffer.merged.indices.data();
    std::vector<EdgeRecord *> &table = buffer.edges;
    if (buffer.merged.indexCount < 3) continue;
    for (uint64_t f = 0; f < buffer.FaceCount(); ++f) {
      const uint32_t c[3] = {index[3 * f], index[3 * f + 1], index[3 * f + 2]};
      for (int e = 0; e < 3; ++e) {
        const uint64_t a = c[e], z = c[(e + 1) % 3];
        // Ordering the two ends gives neighbouring faces the same key although they run along the
        // edge in opposite directions. Faces (0,1,2) and (2,1,3) meet in key (1,2) with faces
        // {0,1}, while edge (0,1) stays {0,-1}. Vertices match by index, so equal positions under
        // different indices make separate edges.
        const uint64_t lower = std::min(a, z), higher = std::max(a, z);
        auto at = std::lower_bound(table.begin(), table.end(), std::pair{lower, higher},
                                   [](const EdgeRecord *r, const std::pair<uint64_t, uint64_t> &key) {
                                     return r->lower != key.first ? r->lower < key.first : r->higher < key.second;
                                   });
        if (at != table.end() && (*at)->lower == lower && (*at)->higher == higher) {
          (*at)->faces[1] = static_cast<int64_t>(f);  // a third face replaces the second
        } else {
          // Inserting at the position found keeps the table sorted, which the binary search relies
          // on. The table holds pointers, so the records themselves stay in place while it grows.
          table.insert(at, new EdgeRecord{lower, higher, {static_cast<int64_t>(f), -1}});
        }
      }
    }
  }
  return true;
}

bool S3DBooleanMeshEditor::EmitPatches(S3DMeshEditor &target, const OperandSet &set, const wchar_t *prefix,
                                       uint32_t extraFlags, int64_t slot) {
  bool all = true;
  for (uint64_t i = 0; i < set.buffers.size(); ++i) {
    const MeshWorkBuffer &buffer = *set.buffers[i];
    // Slots with no triangles left after the rebuild make no patch, so the patch numbers in the
    // names can have gaps.
    if (buffer.merged.indexCount == 0) continue;
    auto *patch = new (std::nothrow) S3DMeshEditor::Patch();
    if (patch == nullptr) return false;
    patch->name.Format(L"%s%d", prefix, static_cast<int>(buffer.slot));
    patch->flags = extraFlags | S3DMeshEditor::Patch::kFixedNormals;
    // Only the layer follows the `slot` argument; the name above uses the buffer's own slot, so
    // patches sent to one layer still have different names.
    patch->layer = slot < 0 ? buffer.slot : static_cast<uint64_t>(slot);
    // A refused patch is reported through the result, but the remaining buffers are still emitted.
    if (target.InsertPatchAt(target.GetPatchCount(), patch) < 0) {
      all = false;
      continue;
    }
    patch->LoadWorkBuffer(buffer.merged);
  }
  target.MarkEdited();
  return all;
}

}  // namespace MovenaGL
