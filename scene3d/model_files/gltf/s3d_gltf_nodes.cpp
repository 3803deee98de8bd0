// The node walk: every node of the imported scene becomes a bone hung below its parent's, with
// its matrices kept for the skin binding and the animations.
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "scene3d/model/s3d_matrix_decomposition.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model_files/gltf/s3d_gltf_conversion_steps.h"

namespace MovenaGL {

namespace gltf_nodes {

// ImportNode sets this on each bone whose originalMatrix it fills.
constexpr uint32_t kOriginalMatrixFlag = 0x200;
constexpr uint32_t kMaxNameCounter = 9999;

// The product is built in r and copied at the end, so out may be the same array as a or b. With
// translations in the last column, b acts first and a second.
void MultiplyMatrix4(double out[16], const double a[16], const double b[16]) {
  double r[16];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[i * 4 + k] * b[k * 4 + j];
      r[i * 4 + j] = sum;
    }
  }
  std::memcpy(out, r, sizeof r);
}

// Row-major, translation in the last column: glTF's column order read across.
void LocalMatrixOf(const tinygltf::Node &node, double out[16]) {
  if (node.matrix.size() == 16) {
    // k runs down glTF's columns: k = 12, the x translation, goes to row 0, column 3, which is
    // out[3].
    for (int k = 0; k < 16; ++k) out[(k % 4) * 4 + k / 4] = node.matrix[static_cast<size_t>(k)];
    return;
  }
  // A missing or wrongly sized rotation, scale or translation keeps its neutral value, so a node
  // with none of them gets the identity.
  double x = 0, y = 0, z = 0, w = 1;
  if (node.rotation.size() == 4) x = node.rotation[0], y = node.rotation[1], z = node.rotation[2], w = node.rotation[3];
  // The homogeneous form: a quaternion off unit length also scales.
  const double r[9] = {w * w + x * x - y * y - z * z, 2 * (x * y - w * z),         2 * (x * z + y * w),
                       2 * (x * y + w * z),         w * w - x * x + y * y - z * z, 2 * (y * z - w * x),
                       2 * (x * z - y * w),         2 * (y * z + w * x),         w * w - x * x - y * y + z * z};
  double s[3] = {1, 1, 1}, t[3] = {0, 0, 0};
  if (node.scale.size() == 3) s[0] = node.scale[0], s[1] = node.scale[1], s[2] = node.scale[2];
  if (node.translation.size() == 3) {
    t[0] = node.translation[0], t[1] = node.translation[1], t[2] = node.translation[2];
  }
  for (int row = 0; row < 3; ++row) {
    // Scale multiplies the columns of the rotation, so a point is scaled first, then rotated, then
    // moved.
    for (int col = 0; col < 3; ++col) out[row * 4 + col] = r[row * 3 + col] * s[col];
    out[row * 4 + 3] = t[row];
  }
  out[12] = out[13] = out[14] = 0;
  out[15] = 1;
}

// The divisor that brings a homogeneous matrix to weight 1. A zero corner counts as 1, so callers
// can divide without a check.
double WeightOf(const double m[16]) { return m[15] != 0.0 ? m[15] : 1.0; }

SSystem::SString FromUTF8(const std::string &text) {
  SSystem::SString out;
  out.AssignUTF8(text.c_str(), static_cast<int64_t>(text.size()));
  return out;
}

}  // namespace gltf_nodes

// Works only for bones made by ImportNode, which fills boneEntries; any other bone gives null.
S3DModelGLTFImporter::NodeEntry *S3DModelGLTFImporter::EntryOfBone(const S3DModelBoneSpace *bone) const {
  const auto found = boneEntries.find(bone);
  return found != boneEntries.end() ? found->second : nullptr;
}

// Needs a targetModel, which ImportNode checks first. With "arm" already registered, the next node
// of that name becomes "arm1".
SSystem::SString S3DModelGLTFImporter::UniqueBoneName(SSystem::SString base) {
  return boneNames.Next(
      base, [&](SSystem::SString &name) { return targetModel->FindBone(name.GetWideCharArray()) != nullptr; },
      gltf_nodes::kMaxNameCounter);
}

// Takes an engine mesh index, not a glTF one. The pointer leads into the mesh record and holds
// only as long as that record stays in place.
const std::vector<SSystem::SString> *S3DModelGLTFImporter::MorphNamesOf(int64_t mesh) const {
  if (mesh < 0 || targetModel == nullptr) return nullptr;
  const S3DModelMeshRecord *record = targetModel->GetMeshRecord(static_cast<uint64_t>(mesh));
  return record != nullptr ? &record->morphTargetNames : nullptr;
}

// Depth first: the node's matrices, bone and mesh are finished before its children, which build on
// its global matrix and bone. The result is the first nonzero code met in the subtree; a failure
// does not stop the walk.
int32_t S3DModelGLTFImporter::ImportNode(int64_t index, const tinygltf::Node &node, const double parentMatrix[16],
                                         S3DModelBoneSpace *parentBone, uint32_t depth) {
  using namespace gltf_nodes;
  if (index < 0 || static_cast<uint64_t>(index) >= gltfModel.nodes.size() || targetModel == nullptr) return 0;
  if (nodeWalked.size() < gltfModel.nodes.size()) nodeWalked.resize(gltfModel.nodes.size(), 0);
  // The mark ends cycles in the child lists, and a node named by two parents hangs below the one
  // reached first. The depth test comes before the mark, so a node refused as too deep can still
  // be imported by a shorter path.
  if (nodeWalked[static_cast<size_t>(index)] != 0 || depth >= kMaxNodeDepth) return 0;
  nodeWalked[static_cast<size_t>(index)] = 1;
  if (nodeTable.size() <= static_cast<uint64_t>(index)) nodeTable.resize(static_cast<size_t>(index) + 1);
  std::unique_ptr<NodeEntry> &slot = nodeTable[static_cast<size_t>(index)];
  // Entries live on the heap because the recursion below may grow nodeTable: slot can then dangle,
  // but entry, the matrix passed to the children and the pointers in boneEntries and meshNodeTable
  // stay good.
  if (slot == nullptr) slot = std::make_unique<NodeEntry>();
  NodeEntry &entry = *slot;

  LocalMatrixOf(node, entry.localMatrix);
  MultiplyMatrix4(entry.globalMatrix, parentMatrix, entry.localMatrix);
  entry.node = &node;
  const double *local = entry.localMatrix;
  const double w = WeightOf(local);
  double upper[9];
  for (int row = 0; row < 3; ++row) {
    entry.animTranslation[row] = local[row * 4 + 3] / w;
    for (int col = 0; col < 3; ++col) upper[row * 3 + col] = local[row * 4 + col] / w;
  }
  // A node given as a matrix has no separate parts, so the local matrix is split for both kinds of
  // node. This gives the sampled transform its starting values.
  S3DMatrixDecomposition split;
  S3DMatrixDecomposition::Decompose(split, upper);
  std::memcpy(entry.animScale, split.zoom, sizeof entry.animScale);
  std::memcpy(entry.animRotation, split.quaternion, sizeof entry.animRotation);

  if (entry.bone == nullptr) {
    SSystem::SString name;
    // For a skinned node the skin's name wins over the node's own; "bone" is the last resort when
    // both are empty.
    if (node.skin >= 0 && static_cast<size_t>(node.skin) < gltfModel.skins.size()) {
      name = FromUTF8(gltfModel.skins[static_cast<size_t>(node.skin)].name);
    }
    if (name.GetLength() == 0) name = FromUTF8(node.name);
    if (name.GetLength() == 0) name.AssignWide(L"bone");
    name = UniqueBoneName(name);
    auto *bone = new S3DModelBoneSpace;
    targetModel->RegisterBoneName(name.GetWideCharArray(), bone);
    bone->boneName = name;
    bone->AttachModelBuffer(targetModel);
    bone->boneFlags |= kOriginalMatrixFlag;
    // Kept in glTF's axes, unlike the position set below, which goes through axisConversion.
    for (int k = 0; k < 16; ++k) bone->originalMatrix[k] = static_cast<float>(entry.globalMatrix[k]);
    if (parentBone != nullptr) parentBone->AddChildSpace(bone);
    const double gw = WeightOf(entry.globalMatrix), pw = WeightOf(parentMatrix);
    double d[3];
    // The offset from the parent is taken between global places, so it is in scene axes, not in
    // the parent's rotated ones: a parent at x = 2 and a node at x = 5 give 3.
    for (int i = 0; i < 3; ++i) d[i] = entry.globalMatrix[i * 4 + 3] / gw - parentMatrix[i * 4 + 3] / pw;
    // The node's place is the bone's rest (its base position), as a model file keeps it; the
    // bone offset stays a pose's to set.
    double position[3];
    for (int i = 0; i < 3; ++i) {
      position[i] = axisConversion[i * 3] * d[0] + axisConversion[i * 3 + 1] * d[1] + axisConversion[i * 3 + 2] * d[2];
    }
    bone->SetPosition(position);
    entry.bone = bone;
    boneEntries[bone] = &entry;
  }

  int32_t result = 0;
  if (node.mesh >= 0 && static_cast<size_t>(node.mesh) < gltfModel.meshes.size()) {
    const uint64_t before = targetModel->GetMeshRecordCount();
    // One glTF mesh can add several engine meshes, so the range is measured by the record count: 3
    // before and 5 after give firstMesh 3 and meshCount 2. It is recorded even when ImportMesh
    // reports an error.
    entry.firstMesh = static_cast<int64_t>(before);
    entry.meshCount = 0;
    result = ImportMesh(index, node.mesh, entry.globalMatrix);
    const uint64_t after = targetModel->GetMeshRecordCount();
    entry.meshCount = after > before ? after - before : 0;
    if (meshNodeTable.size() <= static_cast<size_t>(node.mesh)) meshNodeTable.resize(static_cast<size_t>(node.mesh) + 1, nullptr);
    // When several nodes use one mesh, the last one walked stays here, and the VRM blend shapes
    // act on that node's copy.
    meshNodeTable[static_cast<size_t>(node.mesh)] = &entry;
  }
  for (const int child : node.children) {
    if (child < 0 || static_cast<size_t>(child) >= gltfModel.nodes.size()) continue;
    const int32_t r = ImportNode(child, gltfModel.nodes[static_cast<size_t>(child)], entry.globalMatrix, entry.bone,
                                 depth + 1);
    if (result == 0) result = r;
  }
  return result;
}

}  // namespace MovenaGL
