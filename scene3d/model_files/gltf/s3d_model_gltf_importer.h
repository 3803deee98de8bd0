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
#include "scene3d/model/s3d_model_memory.h"
#include "scene3d/model_files/gltf/s3d_gltf_name_counter.h"
#include "system/object/s_array.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class MGLImage;
class S3DMaterial;
class S3DModelBoneSpace;
struct S3DPhysMaterialParam;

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

  // To the report sink, when the caller gave one.
  virtual void ReportError(const wchar_t *text) {
    if (reportSink_ != nullptr && text != nullptr) reportSink_->ReportModelError(text);
  }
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
  // Every component of an integer accessor (BYTE to UNSIGNED_INT), widened as unsigned; false
  // for other component types and for data outside the buffer.
  static bool ReadAccessorUnsigned(const std::vector<tinygltf::Buffer> &buffers,
                                   const std::vector<tinygltf::BufferView> &views, std::vector<uint32_t> &out,
                                   const tinygltf::Accessor &accessor);
  // The components of data that glTF allows as fractions in integers: FLOAT as it stands,
  // normalised UNSIGNED_BYTE and UNSIGNED_SHORT (texture coordinates, weights) and, when signed
  // forms are allowed (animated rotations and weights), BYTE and SHORT, as the fractions they
  // stand for (what gltfpack writes). False for other forms.
  static bool ReadAccessorFractions(const std::vector<tinygltf::Buffer> &buffers,
                                    const std::vector<tinygltf::BufferView> &views, SSystem::SArray<double> &out,
                                    const tinygltf::Accessor &accessor, bool signedForms);
  // What one file may bring in total, over every primitive and every node instancing it.
  static constexpr uint64_t kMaxFileVertices = uint64_t{1} << 23;
  static constexpr uint64_t kMaxFileIndices = uint64_t{1} << 25;
  static constexpr uint64_t kMaxFileMorphVertices = uint64_t{1} << 23;
  // Images, materials, meshes and morph meshes of one file, each kind counted on its own.
  static constexpr uint64_t kMaxFileItems = uint64_t{1} << 14;

  // A number member of an extension object, or the fallback for anything else.
  static double GetNumberProperty(const tinygltf::Value &value, const char *key, double fallback);

 // The records the conversion steps share (s3d_gltf_conversion_steps.h).
  struct NodeEntry;
  struct MeshSkinData;
  struct AnimationRecord;
  struct ImageEntry {
    const wchar_t *textureId = nullptr;  // the library's own copy
    MGLImage *image = nullptr;
  };
  struct TextureEntry {
    const ImageEntry *image = nullptr;
    uint64_t flags = 0;
    uint32_t width = 0;
    uint32_t height = 0;
  };
  struct MaterialEntry {
    S3DMaterial *material = nullptr;
    float textureWidth = 1.0f;
    float textureHeight = 1.0f;
  };

 protected:
  void ReportUTF8Error(const std::string &text);
  void ReportUTF8Warning(const std::string &text);
  // The subject's name (UTF-8) followed by a fixed suffix.
  void ReportNamed(const std::string &name, const wchar_t *suffix);

  // Steps of the import, in the order ReadModel runs them.
  void ImportImages();
  void ImportTextures();
  void ImportMaterials();
  // The node walk: an entry, a bone and the meshes for the node, then its children. 0, or the
  // first nonzero result below. depth counts from 0 at the scene's roots.
  int32_t ImportNode(int64_t nodeIndex, const tinygltf::Node &node, const double parentMatrix[16],
                     S3DModelBoneSpace *parentBone, uint32_t depth);
  // Every primitive of the glTF mesh into meshes, groups and morph meshes: 0, or 3 when one
  // was refused (and reported).
  int32_t ImportMesh(int64_t nodeIndex, int64_t meshIndex, const double nodeMatrix[16]);
  // Handles and the skins of the bone's subtree: 0, or nonzero when a bone has no entry or a
  // skin could not be bound.
  int32_t BindSkin(S3DModelBoneSpace *bone);
  void ApplyBonePhysicsMaterial(S3DModelBoneSpace *bone, const S3DPhysMaterialParam &material);
  void ImportVRM();
  int32_t ImportAnimation(const tinygltf::Animation &animation);
  static void DeleteAnimationRecord(AnimationRecord *record);
  // The entry of the node, or null.
  NodeEntry *FindNodeEntry(int64_t nodeIndex) const;
  // The model whose libraries, groups and morph meshes the import fills: the shared source,
  // or the target itself.
  S3DModelBuffer *OwnerModel() const;

  // Limits on what one file may make, over all its nodes, skins, animations and VRM items.
  // Node trees nest at most this deep; a deeper node is left out with its subtree.
  static constexpr uint32_t kMaxNodeDepth = 256;
  // Weights the skin binding writes: one a vertex for every joint a mesh names.
  static constexpr uint64_t kMaxSkinWeights = uint64_t{1} << 28;
  // Key values the animations read, and what their sampling computes and stores (frames times
  // the values of a frame).
  static constexpr uint64_t kMaxAnimationKeyValues = uint64_t{1} << 26;
  static constexpr uint64_t kMaxAnimationSamples = uint64_t{1} << 27;
  // The last frame an animation may reach.
  static constexpr uint64_t kMaxAnimationFrames = 65536;
  // Blend shapes, binds, spring bones and colliders of the VRM extension together.
  static constexpr uint64_t kMaxVRMItems = uint64_t{1} << 16;

  int32_t BindSkinAt(S3DModelBoneSpace *bone, uint32_t depth);
  int32_t BindNodeSkin(int64_t nodeIndex, NodeEntry &entry);
  NodeEntry *EntryOfBone(const S3DModelBoneSpace *bone) const;
  // The morph meshes listed on an engine mesh, in target order; null for no such mesh.
  const std::vector<SSystem::SString> *MorphNamesOf(int64_t mesh) const;
  void ReportNamedWarning(const std::string &name, const wchar_t *suffix);
  // The name itself when no bone has it, else the first free name with 1 to 9999 appended.
  SSystem::SString UniqueBoneName(SSystem::SString base);
  // The same for a pose id of the owner model's library (its reference libraries asked too).
  SSystem::SString UniquePoseId(SSystem::SString base, bool *renamed);
  // One more blend shape, bind, spring bone or collider within the file's total.
  bool TakeVRMItem();

  bool loaded = false;
  tinygltf::Model gltfModel;
  S3DModelBuffer *targetModel = nullptr;
  double axisConversion[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
  float axisConversionMatrix[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
  float axisConversionInverse[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
  double frameRate = 60.0;
  std::vector<ImageEntry> imageTable;
  std::vector<TextureEntry> textureTable;
  std::vector<MaterialEntry> materialTable;
  std::vector<std::unique_ptr<NodeEntry>> nodeTable;  // per glTF node, made on the first visit
  std::vector<NodeEntry *> meshNodeTable;               // per glTF mesh: the node that last instanced it
  std::vector<int64_t> meshOwnerTable;                  // per engine mesh: its glTF node
  std::vector<std::unique_ptr<MeshSkinData>> meshSkinTable;  // per engine mesh
  std::vector<AnimationRecord *> animationTable;        // freed by DeleteAnimationRecord
  // The totals' limits (tests lower them).
  uint64_t maxFilePixels = uint64_t{128} << 20;
  uint64_t maxFileVertices = kMaxFileVertices;
  uint64_t maxFileIndices = kMaxFileIndices;
  uint64_t maxFileMorphVertices = kMaxFileMorphVertices;
  uint64_t maxFileItems = kMaxFileItems;
  uint64_t importedMeshes = 0;
  uint64_t importedMorphMeshes = 0;
  S3DGLTFNameCounter textureIds, materialIds, groupNames, morphNames;
  uint64_t importedVertices = 0;
  uint64_t importedIndices = 0;
  uint64_t importedMorphVertices = 0;
  std::vector<uint8_t> nodeWalked;                      // per glTF node: reached by the walk
  std::unordered_map<const S3DModelBoneSpace *, NodeEntry *> boneEntries;
  S3DGLTFNameCounter boneNames, poseIds;
  uint64_t skinWeightsLeft = kMaxSkinWeights;
  uint64_t animationKeyValuesLeft = kMaxAnimationKeyValues;
  uint64_t animationSamplesLeft = kMaxAnimationSamples;
  uint64_t vrmItemsLeft = kMaxVRMItems;
  // Decoded pixels the parse counted to the image memory total, kept (and counted) with the
  // parsed file until the importer goes.
  uint64_t chargedImageBytes = 0;
  void ReleaseDecodedImages();
  // Vertices, indices and animation keys this load counted to the model memory total.
  S3DModelMemoryCharge modelMemory;
};

}  // namespace MovenaGL
