// What the device needs to deform a model's meshes: morph targets from the morph meshes, bone
// weights from the bones' weight maps, and before each draw the skinning matrices of the bones'
// current poses.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/movenagl/opengl/device/opengl_settings.h"
#include "scene3d/model/s3d_model_buffer.h"

namespace MovenaGL {

namespace {

// Turns the model's morph meshes and bones into per-mesh data for the render buffer.
// BuildBoneWeights walks the bone tree, notes in each record the bones bound to it, uploads their
// weights and ends with UpdateBoneMatrices, which can then be called alone whenever only poses
// change. The order of a record's boneBindings ties the parts together: weight columns, joint
// numbers and matrices all count by it. CopyBonePosesFrom changes poses and sets
// boneMatricesDirty, and UpdateBoneMatrices clears it.
constexpr uint32_t kMaxPlainBoneWeights = 16;
// A weight whose size is at or below this counts as no influence when the columns are packed.
constexpr float kWeightThreshold = 1e-6f;

// c = a · b, 4x4 floats row by row.
void Multiply4(float c[16], const float a[16], const float b[16]) {
  // The product is built in a local array so that c may be the same matrix as a or b;
  // UpdateBoneMatrices relies on this.
  float r[16];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[i * 4 + k] * b[k * 4 + j];
      r[i * 4 + j] = sum;
    }
  }
  std::memcpy(c, r, sizeof(r));
}

}  // namespace

int32_t S3DModelBuffer::ApplyMorphTargets() {
  for (size_t m = 0; m < meshRecords.size(); ++m) {
    MeshRecord *record = meshRecords[m].get();
    if (record == nullptr || record->morphTargetNames.empty()) continue;
    const auto mesh = static_cast<int64_t>(m);
    // One slot is made for each name, found or not, so that slot i goes on matching name i.
    S3DVertexBuffer::AllocateMorphing(mesh, record->morphTargetNames.size());
    for (size_t i = 0; i < record->morphTargetNames.size(); ++i) {
      SSystem::SString name(record->morphTargetNames[i]);
      auto *entry = morphMeshTable.FindEntry(name.GetWideCharArray());
      const MorphMesh *morph = entry != nullptr ? entry->object.get() : nullptr;
      // An unknown name leaves its slot without a mesh and does not shift the later ones.
      if (morph == nullptr) continue;
      const uint64_t n = morph->vertexCount;
      // Arrays shorter than the vertex count are not handed on: the device reads n items.
      auto floats = [n](const std::vector<float> &v, uint64_t per) { return v.size() >= n * per && n != 0 ? v.data() : nullptr; };
      // Colours are {multiplied, added} pairs: the device reads two words a vertex.
      const uint32_t *colours = morph->colours.size() >= n * 2 && n != 0 ? morph->colours.data() : nullptr;
      S3DVertexBuffer::SetMorphingTargetMesh(mesh, i, n, floats(morph->positions, 4), floats(morph->normals, 4),
                                             floats(morph->texCoords, 2), colours);
      if (morph->weights.size() >= n && n != 0) {
        S3DVertexBuffer::SetMorphingTargetWeight(mesh, i, n, morph->weights.data());
      }
    }
    // Leaves the mesh with no target applied, and empties the targets and weights stored in the
    // record as well.
    SetMorphingApplication(mesh, nullptr, nullptr, 0);
  }
  return 0;
}

void S3DModelBuffer::CollectBoneBindings(S3DModelBoneSpace *bone) { CollectBoneBindingsAt(bone, 0); }

void S3DModelBuffer::CollectBoneBindingsAt(S3DModelBoneSpace *bone, uint32_t depth) {
  // The depth limit bounds the recursion; bones below it bind no mesh.
  if (bone == nullptr || depth >= S3DModelBoneSpace::kMaxBoneDepth) return;
  const uint64_t start = bone->weightMap.GetWindowStart(), length = bone->weightMap.GetWindowLength();
  for (const S3DModelBoneSpace::MeshBinding &binding : bone->meshBindings) {
    MeshRecord *record = GetMeshRecord(binding.mesh);
    if (record == nullptr || record->positionIndex < 0) continue;
    const auto first = static_cast<uint64_t>(record->positionIndex);
    // A binding counts only if all the mesh's vertices lie in the bone's weight window. With a
    // window starting at 100 and 50 long, a mesh at 120 may have 30 vertices but not 31. Comparing
    // by subtraction, after first >= start is known, avoids wrapping.
    if (first < start || first - start > length || record->vertexCount > length - (first - start)) continue;
    MeshRecord::BoneBinding entry;
    entry.bone = bone;
    // The matrices are copied, so a change to the bone's own bindings shows only after
    // BuildBoneWeights has run again.
    std::memcpy(entry.inverseMeshMatrix, binding.inverseMeshMatrix, sizeof(entry.inverseMeshMatrix));
    std::memcpy(entry.relativeMeshMatrix, binding.relativeMeshMatrix, sizeof(entry.relativeMeshMatrix));
    record->boneBindings.push_back(entry);
  }
  // One such bone anywhere in the tree is enough, even if it binds no mesh.
  if ((bone->boneFlags & S3DModelBoneSpace::bonePhysics) != 0) hasPhysicsBones = 1;
  bone->ForEachChildBone([&](S3DModelBoneSpace *child) { CollectBoneBindingsAt(child, depth + 1); });
}

int32_t S3DModelBuffer::BuildBoneWeights() {
  hasPhysicsBones = 0;
  // The old bindings must go first, or each call would append the same bones again.
  for (auto &record : meshRecords) {
    if (record != nullptr) record->boneBindings.clear();
  }
  CollectBoneBindings(&skeletonRoot);
  for (size_t m = 0; m < meshRecords.size(); ++m) {
    MeshRecord *record = meshRecords[m].get();
    if (record == nullptr || record->boneBindings.empty()) continue;
    const size_t n = record->boneBindings.size();
    const uint64_t vertices = record->vertexCount;
    const auto mesh = static_cast<int64_t>(m);
    // The device reads as many weights as its own mesh has vertices (a strip of too few
    // vertices still has two there): the columns are padded with zeros to that length.
    MeshInfo info{};
    uint64_t columnLength = vertices;
    if (S3DVertexBuffer::GetMeshInfoAt(&info, mesh, 0, 0, 0) == 0) columnLength = std::max<uint64_t>(vertices, info.countVertex);
    // Each working copy is taken out at once: a bone bound twice to one mesh would otherwise
    // overwrite (and free) the copy of its first binding.
    std::vector<std::vector<float>> weights(n);
    for (size_t w = 0; w < n; ++w) {
      S3DWeightArray &map = record->boneBindings[w].bone->weightMap;
      uint64_t start = static_cast<uint64_t>(record->positionIndex), count = vertices;
      const float *locked = map.LockRange(start, count);
      // Zeros come first, so a range that cannot be locked counts as no influence.
      weights[w].assign(static_cast<size_t>(columnLength), 0.0f);
      if (locked != nullptr) std::copy(locked, locked + std::min(count, vertices), weights[w].begin());
      map.UnlockRange(false);
    }
    // Up to 16 bones get one full weight column each, unless the gate asks for the packed form.
    // That form has only as many columns as the busiest vertex has bones, plus joint numbers: 20
    // bones with at most 3 on a vertex need 3 columns, not 20.
    if (n > kMaxPlainBoneWeights || mglGates().multiVariantDraw.load(std::memory_order_relaxed)) {
      size_t columns = 0;
      for (uint64_t v = 0; v < vertices; ++v) {
        size_t touching = 0;
        for (size_t w = 0; w < n; ++w) touching += std::fabs(weights[w][v]) > kWeightThreshold ? 1 : 0;
        columns = std::max(columns, touching);
      }
      std::vector<std::vector<float>> weightColumns(columns, std::vector<float>(static_cast<size_t>(columnLength), 0.0f));
      std::vector<std::vector<uint32_t>> jointColumns(columns, std::vector<uint32_t>(static_cast<size_t>(columnLength), 0));
      for (uint64_t v = 0; v < vertices; ++v) {
        size_t column = 0;
        for (size_t w = 0; w < n; ++w) {
          // This test must mirror the one used for counting above, or column could run past the
          // columns allocated.
          if (std::fabs(weights[w][v]) <= kWeightThreshold) continue;
          weightColumns[column][v] = weights[w][v];
          // The joint number is the place in this mesh's boneBindings, not a number within the
          // skeleton. A vertex with 0.7 from binding 2 and 0.3 from binding 5 gets joint 2 in
          // column 0 and joint 5 in column 1; its unused columns keep weight 0.
          jointColumns[column][v] = static_cast<uint32_t>(w);
          ++column;
        }
      }
      std::vector<const float *> weightPointers(columns);
      std::vector<const uint32_t *> jointPointers(columns);
      for (size_t c = 0; c < columns; ++c) {
        weightPointers[c] = weightColumns[c].data();
        jointPointers[c] = jointColumns[c].data();
      }
      S3DVertexBuffer::SetBoneJointMap(mesh, n, columns, jointPointers.data());
      S3DVertexBuffer::SetBoneWeightMap(mesh, columns, weightPointers.data());
    } else {
      std::vector<const float *> pointers(n);
      for (size_t w = 0; w < n; ++w) pointers[w] = weights[w].data();
      S3DVertexBuffer::SetBoneWeightMap(mesh, n, pointers.data());
    }
  }
  // The matrices are sent again at once, because the bindings they are numbered by may have
  // changed.
  return UpdateBoneMatrices();
}

int32_t S3DModelBuffer::UpdateBoneMatrices() {
  for (size_t m = 0; m < meshRecords.size(); ++m) {
    MeshRecord *record = meshRecords[m].get();
    if (record == nullptr || record->boneBindings.empty()) continue;
    const size_t n = record->boneBindings.size();
    // Each bone has three rows of four floats, the fourth left at 0, while its translation goes
    // into vectors. For bone 1, row 2 fills matrices 20 to 22 and vectors 5.
    std::vector<float> matrices(n * 12, 0.0f), vectors(n * 3, 0.0f);
    for (size_t j = 0; j < n; ++j) {
      const MeshRecord::BoneBinding &binding = record->boneBindings[j];
      double a[9], t[3];
      binding.bone->CalcBoneTransformation(a, t);
      // The translation sits in the last column, so these matrices act on column vectors.
      const float b[16] = {float(a[0]), float(a[1]), float(a[2]), float(t[0]), float(a[3]), float(a[4]),
                           float(a[5]), float(t[1]), float(a[6]), float(a[7]), float(a[8]), float(t[2]),
                           0, 0, 0, 1};
      float k[16];
      Multiply4(k, binding.relativeMeshMatrix, b);
      // Read from the right, a vertex passes through the inverse mesh matrix, then the bone's
      // pose, then the relative matrix. Swapping the two products would change the result.
      Multiply4(k, k, binding.inverseMeshMatrix);
      const float w = k[15];
      for (int row = 0; row < 3; ++row) {
        // Dividing by the corner element brings the matrix back to a scale of 1; it changes
        // nothing when that element is 1 already.
        for (int col = 0; col < 3; ++col) matrices[j * 12 + row * 4 + col] = k[row * 4 + col] / w;
        vectors[j * 3 + row] = k[row * 4 + 3] / w;
      }
    }
    S3DVertexBuffer::SetBoneMatrix(static_cast<int64_t>(m), n, matrices.data(), vectors.data());
  }
  boneMatricesDirty = 0;
  return 0;
}

void S3DModelBuffer::CopyBonePosesFrom(const S3DModelBuffer *source) {
  if (source != nullptr) {
    for (uint32_t i = 0; i < boneIndex.GetCount(); ++i) {
      auto *entry = boneIndex.GetAt(i);
      if (entry->object == nullptr) continue;
      SSystem::SString name(entry->name);
      S3DModelBoneSpace *from = source->FindBone(name.GetWideCharArray());
      // A bone with no namesake in the source keeps its pose, and a bone shared by both models is
      // not copied onto itself.
      if (from == nullptr || from == entry->object) continue;
      std::memcpy(entry->object->boneOffset, from->boneOffset, sizeof(from->boneOffset));
      entry->object->SetMatrix(from->SpaceInfo::matrix);
    }
  }
  // Only marks the matrices as out of date; the render buffer keeps the old ones until
  // UpdateBoneMatrices runs. The mark is set even for a null source.
  boneMatricesDirty = 1;
}

}  // namespace MovenaGL
