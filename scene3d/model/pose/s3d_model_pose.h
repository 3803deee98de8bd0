// The pose and key-framed animation of one model, keyed by joint, morphing and mesh names so
// that one pose fits every model with the same names. Applying it, and the binding caches it
// keeps for the last model, belong to the pose application.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "system/object/s_object.h"
#include "system/object/s_smart_reference.h"
#include "system/string/s_string.h"
#include "system/string/wide_name_order.h"
#include "system/thread/s_critical_section.h"

namespace SSystem {
class SChunkFile;
class SFileInterface;
class SXMLDocument;
}  // namespace SSystem

namespace MovenaGL {

class S3DMaterial;
class S3DModelBoneSpace;
class S3DModelBuffer;
struct S3DMatrixDecomposition;
struct S3DModelDivision;

class S3DModelPose : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(S3DModelPose)

 public:
  // Exchanged whole as three little-endian words.
  struct MetaInfo {
    uint32_t reserved = 0;   // carried from file to file
    uint32_t duration = 0;   // milliseconds
    uint32_t frameRate = 0;  // frames per second, 16.16 fixed point
  };

  struct AnimationEntry {
    enum : uint32_t { flagOriginalMatrix = 0x1 };
    double rotation[4] = {1, 0, 0, 0};  // w, x, y, z
    double zoom[3] = {1, 1, 1};
    double offset[3] = {0, 0, 0};
    double boneHandle[3] = {0, 0, 0};
    double zRotationAngle = 0;
    double physicsBlendWeight = 1.0;
    uint32_t flags = 0;
    float originalMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool disabled = false;
    std::vector<std::array<float, 16>> matrixTrack;  // row by row, translation in 3, 7, 11
    std::vector<std::array<double, 4>> rotationTrack;
    std::vector<std::array<double, 3>> offsetTrack;
    std::vector<std::array<double, 3>> zoomTrack;
    std::vector<float> physicsBlendTrack;
  };

  struct MorphingEntry {
    bool disabled = false;
    SSystem::SString target;
    std::vector<SSystem::SString> targetMeshes;
    std::vector<float> weights;  // key-major: key k, target t at k * targets + t
  };

  struct MeshSelectorEntry {
    bool disabled = false;
    bool visible = true;
    std::vector<uint8_t> sequence;  // 0 or 1 a key
  };

  struct MaterialSelectorEntry {
    bool disabled = false;
    std::vector<SSystem::SString> materialIds;
    // Resolved when the pose is bound, not owned: a material its library removes meanwhile
    // empties here and is set on no mesh.
    std::vector<SSystem::SSmartReference<S3DMaterial>> materials;
    std::vector<uint32_t> sequence;        // an index into materialIds a key
  };

  // One entry of a table bound to one mesh name: the entry itself, or one split mesh of the
  // division named like it.
  struct BindingItem {
    uint64_t entryIndex = 0;
    uint64_t splitIndex = 0;
    const S3DModelDivision *division = nullptr;  // not owned
    const void *splitMesh = nullptr;             // the division's split-mesh record, not owned
  };
  // The meshes a name resolved to (first .. first + count - 1).
  struct GroupTarget {
    bool found = false;
    int64_t firstMesh = 0;
    int64_t meshCount = 0;
  };
  struct MorphBinding {
    uint64_t targetMeshCount = 0;
    int64_t targetIndex = -1;
    std::vector<int64_t> targetMeshIndices;  // in the mesh's morph target names, or -1
    std::vector<float> weights;              // one a target mesh
    GroupTarget group;
    int64_t mesh = -1;  // the group's first mesh, -1 when it has no record
  };
  enum class MorphMode { blend, product };

  // Entries sorted by name (UTF-16 units, the key in the units it is stored as, a prefix
  // first); equal names stand side by side.
  template <class T>
  class EntryTable {
   public:
    struct Entry {
      SSystem::SString name;
      T value;
    };

    EntryTable() = default;
    EntryTable(const EntryTable &) = delete;
    EntryTable &operator=(const EntryTable &) = delete;

    uint32_t GetCount() const { return static_cast<uint32_t>(entries_.size()); }
    Entry *GetAt(uint32_t index) const { return index < entries_.size() ? entries_[index].get() : nullptr; }
    // The search's meeting point, or the insertion index with *found false.
    uint32_t Search(const wchar_t *name, bool *found) const;
    // In front of the equal entry the search meets, never replacing it.
    uint32_t Insert(const wchar_t *name, const T &value);
    T *Find(const wchar_t *name) const {
      bool found = false;
      const uint32_t at = Search(name, &found);
      return found ? &entries_[at]->value : nullptr;
    }
    // Moves the value of the entry the search meets out of the table; false without one.
    bool Take(const wchar_t *name, T &value) {
      bool found = false;
      const uint32_t at = Search(name, &found);
      if (!found) return false;
      value = std::move(entries_[at]->value);
      entries_.erase(entries_.begin() + at);
      return true;
    }
    void RemoveAt(uint32_t index) {
      if (index < entries_.size()) entries_.erase(entries_.begin() + index);
    }
    void Clear() { entries_.clear(); }
    void CopyFrom(const EntryTable &other);

   private:
    std::vector<std::unique_ptr<Entry>> entries_;
  };

  S3DModelPose();
  S3DModelPose(const S3DModelPose &source);
  S3DModelPose &operator=(const S3DModelPose &) = delete;
  ~S3DModelPose() override;

  // Whether the address is that of a pose alive now (null counts as one): pose values also
  // travel as bytes, which a script may have made up.
  static bool IsLivePose(const void *address);

  // Copies tables and meta information; the caches stay until the next application.
  void Assign(const S3DModelPose &source);
  void Clear();

  AnimationEntry *FindAnimationEntry(const wchar_t *name);
  MorphingEntry *FindMorphingEntry(const wchar_t *name);
  MeshSelectorEntry *FindMeshSelectorEntry(const wchar_t *name);
  uint32_t AddAnimationEntry(const wchar_t *name, const AnimationEntry &entry);
  uint32_t AddMorphingEntry(const wchar_t *name, const MorphingEntry &entry);
  uint32_t AddMeshSelectorEntry(const wchar_t *name, const MeshSelectorEntry &entry);
  uint32_t AddMaterialSelectorEntry(const wchar_t *name, const MaterialSelectorEntry &entry);

  SSystem::SCriticalSection &GetLock() const { return poseLock; }

  // The binary pose file: 0, or 1 for failure. Paths open only through the process's open
  // chain. Readers clear the pose first (a file that is not a pose leaves it unchanged).
  static constexpr uint32_t kFileID = 0x03001300;
  virtual int32_t LoadFile(const wchar_t *path);
  virtual int32_t ReadFile(SSystem::SFileInterface *stream);
  virtual int32_t ReadRecords(SSystem::SChunkFile &file);
  virtual int32_t ReadMetaInfo(SSystem::SChunkFile &file);
  virtual int32_t ReadPoseRecord(SSystem::SChunkFile &file);
  virtual int32_t ReadMorphingRecord(SSystem::SChunkFile &file);
  virtual int32_t ReadMeshSelectorRecord(SSystem::SChunkFile &file);
  virtual int32_t ReadMaterialRecord(SSystem::SChunkFile &file);
  virtual int32_t SkipRecord(SSystem::SChunkFile &file);
  virtual int32_t SaveFile(const wchar_t *path);
  virtual int32_t WriteFile(SSystem::SFileInterface *stream);
  virtual int32_t WriteRecords(SSystem::SChunkFile &file);
  virtual int32_t WriteMetaInfo(SSystem::SChunkFile &file);
  virtual int32_t WritePoseRecord(SSystem::SChunkFile &file);
  virtual int32_t WriteMorphingRecord(SSystem::SChunkFile &file);
  virtual int32_t WriteMeshSelectorRecord(SSystem::SChunkFile &file);
  virtual int32_t WriteMaterialRecord(SSystem::SChunkFile &file);

  // The XML form: the pose's content as child elements of an element. Both always answer 0;
  // elements that cannot be read are skipped.
  static constexpr uint32_t kMaxXMLKeys = 1u << 20;  // a larger "frame_count" reads no keys
  // All tracks and weights one ReadXML makes; a track past what is left stays empty.
  static constexpr uint64_t kMaxXMLKeyBytes = uint64_t{256} << 20;
  int32_t ReadXML(const SSystem::SXMLDocument &element);
  // As above, drawing the keys from a budget shared by every pose of one file (a library or a
  // model): what the pose takes is gone from *keyBytesLeft afterwards.
  int32_t ReadXML(const SSystem::SXMLDocument &element, uint64_t *keyBytesLeft);
  int32_t WriteXML(SSystem::SXMLDocument &element) const;
  // One element each; 1 when refused (nothing added).
  static int32_t ReadJointXML(S3DModelPose &pose, const SSystem::SXMLDocument &element);
  static int32_t ReadMorphingXML(S3DModelPose &pose, const SSystem::SXMLDocument &element);
  static int32_t ReadMeshSelectorXML(S3DModelPose &pose, const SSystem::SXMLDocument &element);
  static int32_t ReadMaterialSelectorXML(S3DModelPose &pose, const SSystem::SXMLDocument &element);

  MetaInfo metaInfo;
  EntryTable<AnimationEntry> animationTable;
  EntryTable<MorphingEntry> morphingTable;
  EntryTable<MeshSelectorEntry> meshSelectorTable;
  EntryTable<MaterialSelectorEntry> materialSelectorTable;
  // Putting the pose onto a model: `ApplyPoseTo` blends it over what the model holds,
  // `ProductPoseTo` composes it onto that. Weights below 1e-8 do nothing at all.
  void ApplyPoseTo(S3DModelBuffer *model, double weight, double seconds);
  void ProductPoseTo(S3DModelBuffer *model, double weight, double seconds);
  void BindToModel(S3DModelBuffer *model);
  void BindMorphingTargets(MorphBinding &binding, const MorphingEntry &entry, const BindingItem &item,
                           const S3DModelBuffer &model) const;
  // The joint's transform, offset and physics blend at the time (times are clamped).
  void EvaluateJoint(const AnimationEntry &entry, double seconds, S3DMatrixDecomposition &transform,
                     double offset[3], double &physicsBlend) const;
  void EvaluateMorphing(MorphBinding &binding, const MorphingEntry &entry, double seconds) const;
  void BlendJoints(S3DModelBuffer *model, double weight, double seconds);
  void MultiplyJoints(S3DModelBuffer *model, double weight, double seconds);
  void ApplyMorphing(S3DModelBuffer *model, double weight, double seconds, MorphMode mode);
  void ApplyMeshSelectors(S3DModelBuffer *model, double seconds);
  void ApplyMaterialSelectors(S3DModelBuffer *model, double seconds);
  // Keyframe baking: entries of the other pose this one lacks, one frame of every morphing and
  // material selector, and the other pose's state at `sourceSeconds` written at `targetSeconds`.
  void AddMissingEntriesFrom(S3DModelPose &other);
  void PrepareSingleFrame();
  void BakePoseAt(S3DModelPose &other, double targetSeconds, double sourceSeconds, double weight);

  void RemoveMeshSelectorEntry(const wchar_t *name);
  MaterialSelectorEntry *FindMaterialSelectorEntry(const wchar_t *name);
  // The caller owns what comes back; null when there is no entry of the name.
  MaterialSelectorEntry *DetachMaterialSelectorEntry(const wchar_t *name);
  // The binding is rebuilt on the next application.
  void ResetBinding() { boundModel = nullptr; }

  // The model the caches were built for; null (stale) after any change of a table. With its
  // binding serial: another model may later live at the same address.
  S3DModelBuffer *boundModel = nullptr;
  uint64_t boundSerial = 0;
  // The binding caches, index by index with their tables (never copied, never shrunk).
  std::vector<S3DModelBoneSpace *> jointTargets;
  std::vector<std::unique_ptr<MorphBinding>> morphBindings;
  std::vector<BindingItem> morphBindingItems;
  std::vector<GroupTarget> meshSelectorTargets;
  std::vector<BindingItem> meshSelectorBindingItems;
  std::vector<GroupTarget> materialSelectorTargets;
  std::vector<BindingItem> materialSelectorBindingItems;
  // What the XML readers may still allocate for keys (reset by ReadXML).
  uint64_t xmlKeyBytesLeft = kMaxXMLKeyBytes;

 private:
  mutable SSystem::SCriticalSection poseLock;
};

static_assert(sizeof(S3DModelPose::MetaInfo) == 12, "the meta record is three words");

template <class T>
uint32_t S3DModelPose::EntryTable<T>::Search(const wchar_t *name, bool *found) const {
  *found = false;
  if (entries_.empty()) return 0;
  int64_t low = 0, high = static_cast<int64_t>(entries_.size()) - 1;
  while (low <= high) {
    const int64_t middle = (low + high) / 2;
    const int32_t order = SSystem::CompareStoredName(entries_[middle]->name, name);
    if (order == 0) {
      *found = true;
      return static_cast<uint32_t>(middle);
    }
    if (order > 0) {
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  return static_cast<uint32_t>(low);
}

template <class T>
uint32_t S3DModelPose::EntryTable<T>::Insert(const wchar_t *name, const T &value) {
  bool found = false;
  const uint32_t at = Search(name, &found);
  auto entry = std::make_unique<Entry>(Entry{SSystem::SString(), value});
  entry->name.AssignWide(name != nullptr ? name : L"");
  entries_.insert(entries_.begin() + std::min<size_t>(at, entries_.size()), std::move(entry));
  return at;
}

template <class T>
void S3DModelPose::EntryTable<T>::CopyFrom(const EntryTable &other) {
  if (this == &other) return;
  std::vector<std::unique_ptr<Entry>> copies;
  copies.reserve(other.entries_.size());
  for (const auto &entry : other.entries_) copies.push_back(std::make_unique<Entry>(*entry));
  entries_.swap(copies);
}

}  // namespace MovenaGL
