// Poses stored under ids, with a parent library and reference libraries searched after the
// own entries ("name#id" asks the reference libraries of that name for id). Read and written
// as binary pose library files and as XML. The model buffer holds one by value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scene3d/model/pose/s3d_model_pose.h"
#include "system/object/s_smart_reference.h"
#include "system/string/s_string.h"

namespace SSystem {
class SChunkFile;
class SFileInterface;
class SXMLDocument;
}  // namespace SSystem

namespace MovenaGL {

class S3DModelPoseLibrary : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(S3DModelPoseLibrary)

 public:
  struct Entry {
    SSystem::SString id;
    S3DModelPose *pose = nullptr;  // owned
  };
  static constexpr uint32_t kFileID = 0x3001400;

  S3DModelPoseLibrary() = default;
  // Copies every pose and links the same reference libraries; parent and name start empty.
  S3DModelPoseLibrary(const S3DModelPoseLibrary &source);
  S3DModelPoseLibrary &operator=(const S3DModelPoseLibrary &) = delete;
  ~S3DModelPoseLibrary() override;

  // Takes the pose; answers its index (in front of every equal id).
  uint32_t AddPoseAs(const wchar_t *id, S3DModelPose *pose);
  // Clamped to the table; the poses are deleted.
  void RemovePoseRange(uint32_t index, uint32_t count);
  // Deletes the own entry of that id that GetPoseAs finds (the newest of equal ids); false
  // when there is none.
  bool RemovePoseAs(const wchar_t *id);
  uint32_t GetPoseCount() const { return static_cast<uint32_t>(entries_.size()); }
  // The own entry, then (unless local only) the parent and the reference libraries; each
  // library is asked once for one id, so linked cycles end.
  S3DModelPose *GetPoseAs(const wchar_t *id, bool localOnly = false) const;
  // The id that very pose is stored under, searched the same way, or null.
  const wchar_t *GetPoseIdentityOf(const S3DModelPose *pose, bool localOnly = false) const;
  const Entry *GetEntryAt(uint32_t index) const { return index < entries_.size() ? entries_[index] : nullptr; }

  void SetParentLibrary(S3DModelPoseLibrary *library) { parent = library; }
  S3DModelPoseLibrary *GetParentLibrary() const { return parent.Get(); }
  int64_t AddReferenceLibrary(S3DModelPoseLibrary *library);
  uint32_t GetReferenceLibraryCount() const { return static_cast<uint32_t>(references_.size()); }
  S3DModelPoseLibrary *GetReferenceLibraryAt(uint32_t index) const;
  void DetachReferenceLibraryOf(S3DModelPoseLibrary *library);
  void DetachReferenceLibraryAt(uint32_t index);
  void DetachAllReferenceLibraries() { references_.clear(); }
  // Drops every pose's model binding (and, recursive, those of the linked libraries, each once).
  void ResetPoseBindings(bool recursive);

  // Files: 0, or 1 for failure. Paths open only through the process's open chain.
  int32_t LoadLibrary(const wchar_t *path);
  int32_t ReadLibrary(SSystem::SChunkFile &file);
  int32_t SaveLibrary(const wchar_t *path);
  int32_t WriteLibrary(SSystem::SFileInterface *stream);
  int32_t WriteLibraryRecords(SSystem::SChunkFile &file);
  int32_t LoadLibraryXML(const wchar_t *path);
  void ReadLibraryXML(const SSystem::SXMLDocument &element);
  void SaveLibraryXML(SSystem::SXMLDocument &element) const;

  SSystem::SSmartReference<S3DModelPoseLibrary> parent;
  SSystem::SString name;

 private:
  using Asked = std::vector<std::pair<const S3DModelPoseLibrary *, std::wstring>>;
  S3DModelPose *FindPose(const wchar_t *id, bool localOnly, Asked &asked) const;
  // Halving search of the own table: the index of the equal entry it meets (met true), or
  // where the key would go. Among equal ids it meets the one that lookups, removals and
  // insertions of this id have always acted on, so tables read the same everywhere.
  size_t SearchId(const wchar_t *key, bool &met) const;
  const wchar_t *FindIdentity(const S3DModelPose *pose, bool localOnly,
                              std::vector<const S3DModelPoseLibrary *> &asked) const;
  int64_t IndexOfReference(const S3DModelPoseLibrary *library) const;

  std::vector<Entry *> entries_;  // owned, sorted by id
  std::vector<std::unique_ptr<SSystem::SSmartReference<S3DModelPoseLibrary>>> references_;
};

}  // namespace MovenaGL
