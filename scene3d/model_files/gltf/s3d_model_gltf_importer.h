// The reader of glTF binary (GLB) files, VRM included. tinygltf parses the container and the
// JSON; everything after that is the importer's. It tells what went wrong only through the
// two report operations, whose bodies here do nothing.
#pragma once

#include <tiny_gltf.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "scene3d/model/s3d_model_file_hooks.h"
#include "scene3d/model/s3d_phys_material_param.h"
#include "scene3d/model_files/gltf/s3d_gltf_animation.h"
#include "scene3d/model_files/gltf/s3d_gltf_node_entry.h"
#include "system/object/s_array.h"

namespace MovenaGL {

class S3DModelBoneSpace;

// One vertex as the engine's vertex pools hold it.
struct S3DGLTFVector {
  float v[4];
};

class S3DModelGLTFImporter : public S3DModelLoaderInterface {
 public:
  S3DModelGLTFImporter();
  ~S3DModelGLTFImporter() override;
  S3DModelGLTFImporter(const S3DModelGLTFImporter &) = delete;
  S3DModelGLTFImporter &operator=(const S3DModelGLTFImporter &) = delete;

  bool IsSupportedExtension(const wchar_t *extension) const override;
  bool IsSupportedMIME(const wchar_t *mimeType) const override;
  // 0 when the file parsed, 1 when it did not (the model is then untouched).
  int32_t ReadModel(S3DModelBuffer *model, SSystem::SFileInterface *stream) override;

  virtual void ReportError(const wchar_t *text) { (void)text; }
  virtual void ReportWarning(const wchar_t *text) { (void)text; }

  // Float VEC3 or VEC4 into vectors (VEC4 divided by a nonzero w, the fourth float 0). False
  // for any other form and for an accessor whose elements do not all lie inside its buffer.
  static bool ReadAccessorVectors(const std::vector<tinygltf::Buffer> &buffers,
                                  const std::vector<tinygltf::BufferView> &views, SSystem::SArray<S3DGLTFVector> &out,
                                  const tinygltf::Accessor &accessor);
  // Every component of a float or double accessor as doubles, matrices column by column;
  // other component types give zeros. False for an unknown element type or data outside.
  static bool ReadAccessorDoubles(const std::vector<tinygltf::Buffer> &buffers,
                                  const std::vector<tinygltf::BufferView> &views, SSystem::SArray<double> &out,
                                  const tinygltf::Accessor &accessor);
  // A number member of an extension object, or the fallback for anything else.
  static double GetNumberProperty(const tinygltf::Value &value, const char *key, double fallback);

 public:
  using NodeEntry = S3DGLTFNodeEntry;
  using MeshSkinData = S3DGLTFMeshSkinData;
  using ChannelTrack = S3DGLTFChannelTrack;
  using AnimationRecord = S3DGLTFAnimationRecord;

  // Node trees nest at most this deep; a deeper node is left out with its subtree.
  static constexpr uint32_t kMaxNodeDepth = 256;
  // What the skin binding may write in total, in weights (one a vertex a joint bound).
  static constexpr uint64_t kMaxSkinWeights = uint64_t{1} << 28;
  // What the animations of one file may read and sample in total: key values read, and
  // frames times (tracks sampled + values written a frame).
  static constexpr uint64_t kMaxAnimationKeyValues = uint64_t{1} << 26;
  static constexpr uint64_t kMaxAnimationSamples = uint64_t{1} << 27;
  // Blend shapes, binds, spring bones and colliders of the VRM extension together.
  static constexpr uint64_t kMaxVRMItems = uint64_t{1} << 16;
  // The last frame an animation may reach.
  static constexpr uint64_t kMaxAnimationFrames = 65536;

  // The node walk: one bone per node, the node's mesh converted, then its children. Each node is
  // walked once: a second parent or a cycle does not reach it again.
  int32_t ImportNode(int64_t index, const tinygltf::Node &node, const double parentMatrix[16],
                     S3DModelBoneSpace *parentBone, uint32_t depth = 0);
  // Handles of the bone and the bones below, and the skins of their nodes bound.
  int32_t BindSkin(S3DModelBoneSpace *bone);
  static void ApplyBonePhysicsMaterial(S3DModelBoneSpace *bone, const S3DPhysMaterialParam &material);
  void ImportVRM();
  void ImportAnimation(const tinygltf::Animation &animation);
  int32_t ImportMesh(int64_t node, int64_t mesh, const double matrix[16]);

 protected:
  int32_t BindSkinAt(S3DModelBoneSpace *bone, uint32_t depth);
  int32_t BindNodeSkin(int64_t nodeIndex, NodeEntry &entry);
  NodeEntry *EntryOfBone(const S3DModelBoneSpace *bone) const;
  NodeEntry *EntryAt(int64_t node) const;
  // The name itself when no bone has it, else the first free name with 1 to 9999 appended.
  SSystem::SString UniqueBoneName(SSystem::SString base);
  // The same for a pose id of the owner model's library (its reference libraries asked too).
  SSystem::SString UniquePoseId(SSystem::SString base, bool *renamed);
  // One more blend shape, bind, spring bone or collider within the file's total.
  bool TakeVRMItem();
  // The morph meshes listed on an engine mesh, in target order; null for no such mesh.
  const std::vector<SSystem::SString> *MorphNamesOf(int64_t mesh) const;
  void ReportNamed(const SSystem::SString &name, const wchar_t *suffix, bool warning);

  void ReportUTF8Error(const std::string &text);
  void ReportUTF8Warning(const std::string &text);

  bool loaded = false;
  tinygltf::Model gltfModel;
  S3DModelBuffer *targetModel = nullptr;
  double axisConversion[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
  float axisConversionMatrix[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
  float axisConversionInverse[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
  double frameRate = 60.0;
  std::vector<std::unique_ptr<NodeEntry>> nodeTable;
  std::vector<NodeEntry *> meshNodeTable;
  std::vector<int64_t> meshOwnerTable;
  std::vector<std::unique_ptr<MeshSkinData>> meshSkinTable;
  std::vector<std::unique_ptr<AnimationRecord>> animationTable;
  std::vector<uint8_t> nodeWalked;
  std::unordered_map<const S3DModelBoneSpace *, NodeEntry *> boneEntries;
  std::unordered_map<std::wstring, uint32_t> boneNameCounters;
  std::unordered_map<std::wstring, uint32_t> poseIdCounters;
  uint64_t vrmItemsLeft = kMaxVRMItems;  // a node already reached by the walk
  uint64_t skinWeightsLeft = kMaxSkinWeights;
  uint64_t animationKeyValuesLeft = kMaxAnimationKeyValues;
  uint64_t animationSamplesLeft = kMaxAnimationSamples;
};

}  // namespace MovenaGL
