// The skin binding: handles for every bone, and for every skinned node the joints' mesh
// matrices and per-vertex weights written into the joint bones.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/movenagl/opengl/view/s3d_matrix.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model_files/gltf/s3d_gltf_conversion_steps.h"

namespace MovenaGL {

namespace gltf_skins {

constexpr S3DMatrix kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

S3DMatrix Narrowed(const double m[16]) {
  S3DMatrix out;
  for (int k = 0; k < 16; ++k) out.m[k] = static_cast<float>(m[k]);
  return out;
}

// a is a copy, so the in-place Multiply leaves the caller's matrix unchanged.
S3DMatrix Product(S3DMatrix a, const S3DMatrix &b) {
  a.Multiply(&b);
  return a;
}

// One joint slot of one vertex that carries weight.
struct Influence {
  uint32_t vertex;
  float weight;
};

}  // namespace gltf_skins

// Marks the bone and everything below it, down to kMaxBoneDepth. A later call overwrites the
// material of bones it reaches again, so the last one wins.
void S3DModelGLTFImporter::ApplyBonePhysicsMaterial(S3DModelBoneSpace *bone, const S3DPhysMaterialParam &material) {
  struct Walk {
    static void At(S3DModelBoneSpace *b, const S3DPhysMaterialParam &m, uint32_t depth) {
      if (b == nullptr || depth >= S3DModelBoneSpace::kMaxBoneDepth) return;
      b->boneFlags |= S3DModelBoneSpace::bonePhysics;
      b->physics = m;
      b->ForEachChildBone([&](S3DModelBoneSpace *child) { At(child, m, depth + 1); });
    }
  };
  Walk::At(bone, material, 0);
}

int32_t S3DModelGLTFImporter::BindSkin(S3DModelBoneSpace *bone) { return BindSkinAt(bone, 0); }

// Goes from parent to child, because a leaf's handle is derived from its parent's. A null bone,
// one too deep or one without a node entry gives 1 and its subtree is left alone; otherwise the
// first nonzero code is returned and the rest is still bound.
int32_t S3DModelGLTFImporter::BindSkinAt(S3DModelBoneSpace *bone, uint32_t depth) {
  if (bone == nullptr || depth >= S3DModelBoneSpace::kMaxBoneDepth) return 1;
  NodeEntry *entry = EntryOfBone(bone);
  if (entry == nullptr) return 1;
  double sum[3] = {0, 0, 0};
  uint32_t children = 0;
  bone->ForEachChildBone([&](S3DModelBoneSpace *child) {
    for (int i = 0; i < 3; ++i) sum[i] += child->SpaceInfo::position[i];
    ++children;
  });
  if (children > 0) {
    // The handle points to the mean of the children's positions: children at (0, 2, 0) and (2, 2,
    // 0) give (1, 2, 0).
    for (int i = 0; i < 3; ++i) bone->boneHandle[i] = sum[i] / children;
  } else if (const S3DModelBoneSpace *parent = bone->GetParentBone()) {
    // A leaf has nothing to point at and takes half its parent's handle: after a parent handle of
    // (0, 4, 0) it gets (0, 2, 0). A lone root keeps the handle it has.
    for (int i = 0; i < 3; ++i) bone->boneHandle[i] = parent->boneHandle[i] / 2;
  }
  int32_t result = 0;
  if (entry->node != nullptr && entry->node->skin >= 0) {
    // The index comes from the node's address, so gltfModel.nodes must not be reallocated between
    // the node walk and this step.
    const int64_t index = entry->node - gltfModel.nodes.data();
    result = BindNodeSkin(index, *entry);
  }
  bone->ForEachChildBone([&](S3DModelBoneSpace *child) {
    const int32_t r = BindSkinAt(child, depth + 1);
    if (result == 0) result = r;
  });
  return result;
}

// Writes one node's skin into its joint bones. Gives 0 when done or when there is nothing to bind,
// 1 for an unusable matrix accessor or a spent work total, and 3 when there are fewer inverse bind
// matrices than joints. A stop on the work total can leave earlier joints already bound.
int32_t S3DModelGLTFImporter::BindNodeSkin(int64_t nodeIndex, NodeEntry &entry) {
  using namespace gltf_skins;
  const int skinIndex = entry.node->skin;
  if (skinIndex < 0 || static_cast<size_t>(skinIndex) >= gltfModel.skins.size()) return 0;
  const tinygltf::Skin &skin = gltfModel.skins[static_cast<size_t>(skinIndex)];
  const size_t jointCount = skin.joints.size();
  // Each binding walks its joint list (per mesh too): that work counts against the total.
  if (skinWeightsLeft < jointCount) return 1;
  skinWeightsLeft -= jointCount;

  std::vector<S3DMatrix> inverseBind;
  if (skin.inverseBindMatrices >= 0) {
    if (static_cast<size_t>(skin.inverseBindMatrices) >= gltfModel.accessors.size()) return 1;
    const tinygltf::Accessor &accessor = gltfModel.accessors[static_cast<size_t>(skin.inverseBindMatrices)];
    if (accessor.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || accessor.type != TINYGLTF_TYPE_MAT4) return 1;
    SSystem::SArray<double> values;
    if (!ReadAccessorDoubles(gltfModel.buffers, gltfModel.bufferViews, values, accessor)) return 1;
    if (accessor.count < jointCount) return 3;
    inverseBind.resize(jointCount);
    for (size_t j = 0; j < jointCount; ++j) {
      for (int k = 0; k < 16; ++k) {
        // glTF's columns are turned into rows, as in LocalMatrixOf.
        inverseBind[j].m[(k % 4) * 4 + k / 4] = static_cast<float>(values[static_cast<uint32_t>(j * 16 + k)]);
      }
    }
  } else {
    // glTF defines absent inverse bind matrices as identities.
    inverseBind.assign(jointCount, kIdentity);
  }
  if (meshOwnerTable.empty() || jointCount == 0) return 0;

  S3DMatrix axis, axisInverse;
  std::memcpy(axis.m, axisConversionMatrix, sizeof axis.m);
  std::memcpy(axisInverse.m, axisConversionInverse, sizeof axisInverse.m);
  const S3DMatrix global = Narrowed(entry.globalMatrix);
  S3DMatrix globalInverse;
  S3DMatrix::Inverse(&globalInverse, &global);
  // The inverse of the node's global matrix, set between the axis conversion and its inverse so
  // that it acts in the engine's axes. It depends only on the node, so all joints and meshes share
  // it.
  const S3DMatrix relative = Product(Product(axis, globalInverse), axisInverse);

  // Per mesh of the node: its vertices' weighted slots grouped by joint position (a counting
  // sort, so the grouping is linear in the vertices and joints), built once.
  struct MeshInfluences {
    uint64_t mesh;
    // Where the mesh's vertices begin in the numbering that weightMap uses.
    uint64_t firstVertex;
    uint64_t vertexCount;
    std::vector<uint32_t> starts;  // per joint position, and one past the last
    std::vector<Influence> influences;
  };
  std::vector<MeshInfluences> meshes;
  if (entry.firstMesh >= 0) {
    for (uint64_t k = static_cast<uint64_t>(entry.firstMesh); k < static_cast<uint64_t>(entry.firstMesh) + entry.meshCount; ++k) {
      // Only meshes recorded as owned by this node are bound here.
      if (k >= meshOwnerTable.size() || meshOwnerTable[k] != nodeIndex || k >= meshSkinTable.size()) continue;
      const S3DModelMeshRecord *record = targetModel->GetMeshRecord(k);
      const MeshSkinData *data = meshSkinTable[k].get();
      if (record == nullptr || data == nullptr || record->positionIndex < 0) continue;
      const uint64_t v = record->vertexCount;
      // Vertex numbers are stored in 32 bits, and both tables must cover every vertex before they
      // are indexed. Dividing the joint count by 4 avoids an overflow in v * 4.
      if (v == 0 || v > UINT32_MAX || data->weights.size() < v || data->joints.size() / 4 < v) continue;
      if (skinWeightsLeft < jointCount + v) return 1;
      skinWeightsLeft -= jointCount + v;
      MeshInfluences info{k, static_cast<uint64_t>(record->positionIndex), v, {}, {}};
      // A slot adds its weight only to the joint it names; one past the joint list, or without
      // weight, it adds nothing to any.
      const auto counts = [&](uint64_t vertex, int c) {
        return data->joints[vertex * 4 + c] < jointCount && data->weights[vertex].v[c] != 0.0f;
      };
      info.starts.assign(jointCount + 1, 0);
      for (uint64_t vertex = 0; vertex < v; ++vertex) {
        for (int c = 0; c < 4; ++c) {
          // Counted one place up, so that the running sum below turns counts into start positions.
          if (counts(vertex, c)) ++info.starts[data->joints[vertex * 4 + c] + 1];
        }
      }
      // Counts of 2, 0 and 3 for three joints give starts 0, 2, 2, 5: joint 1 has an empty range
      // and joint 2 owns slots 2 to 4.
      for (size_t j = 0; j < jointCount; ++j) info.starts[j + 1] += info.starts[j];
      info.influences.resize(info.starts[jointCount]);
      // A separate write cursor per joint, because starts must stay intact for the reading loop
      // below.
      std::vector<uint32_t> next(info.starts.begin(), info.starts.end() - 1);
      for (uint64_t vertex = 0; vertex < v; ++vertex) {
        for (int c = 0; c < 4; ++c) {
          if (!counts(vertex, c)) continue;
          info.influences[next[data->joints[vertex * 4 + c]]++] = {static_cast<uint32_t>(vertex), data->weights[vertex].v[c]};
        }
      }
      meshes.push_back(std::move(info));
    }
  }

  std::vector<float> weights;
  for (size_t j = 0; j < jointCount; ++j) {
    const NodeEntry *jointEntry = FindNodeEntry(skin.joints[j]);
    // A joint outside the imported node tree has no bone and is passed over.
    if (jointEntry == nullptr || jointEntry->bone == nullptr) continue;
    S3DModelBoneSpace *jointBone = jointEntry->bone;
    const double *g = jointEntry->globalMatrix;
    const double gw = g[15] != 0.0 ? g[15] : 1.0;
    S3DMatrix translate = kIdentity;
    // The signs are those of a negated joint position under a conversion that keeps x and flips y
    // and z. They are written out here and do not follow axis.
    translate.m[3] = static_cast<float>(-g[3] / gw);
    translate.m[7] = static_cast<float>(g[7] / gw);
    translate.m[11] = static_cast<float>(g[11] / gw);
    const S3DMatrix inverse =
        Product(Product(Product(Product(translate, axis), Narrowed(g)), inverseBind[j]), axisInverse);
    for (const MeshInfluences &info : meshes) {
      // A joint this mesh never names costs no vertex window and gets no binding.
      if (info.starts[j] == info.starts[j + 1]) continue;
      // Every joint a mesh names costs a window of its vertices: held to a total per file.
      if (skinWeightsLeft < info.vertexCount) return 1;
      skinWeightsLeft -= info.vertexCount;
      weights.assign(static_cast<size_t>(info.vertexCount), 0.0f);
      bool influences = false;
      for (uint32_t i = info.starts[j]; i < info.starts[j + 1]; ++i) {
        // Added, not assigned, because a vertex may name the same joint in several slots: 0.25 and
        // 0.5 make 0.75.
        weights[info.influences[i].vertex] += info.influences[i].weight;
      }
      for (float w : weights) {
        if (std::fabs(w) >= 1e-8f) influences = true;
      }
      if (!influences) continue;
      jointBone->SetMeshBinding(info.mesh, inverse.m, relative.m);
      // The window has to cover the mesh's vertex range before values are written into it. If it
      // cannot, the next mesh is tried.
      if (!jointBone->weightMap.ExtendWindow(info.firstVertex, info.vertexCount)) continue;
      jointBone->weightMap.WriteValues(info.firstVertex, weights.data(), info.vertexCount);
    }
  }
  return 0;
}

}  // namespace MovenaGL
