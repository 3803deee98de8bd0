// Poses stored under ids, with a parent library searched after the own entries. The model
// buffer holds one by value; the poses themselves and their files are built on this.
#pragma once

#include <cstdint>
#include <vector>

#include "scene3d/model/pose/s3d_model_pose.h"
#include "system/object/s_smart_reference.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DModelPoseLibrary : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(S3DModelPoseLibrary)

 public:
  struct Entry {
    SSystem::SString id;
    S3DModelPose *pose = nullptr;  // owned
  };

  S3DModelPoseLibrary() = default;
  S3DModelPoseLibrary(const S3DModelPoseLibrary &) = delete;
  S3DModelPoseLibrary &operator=(const S3DModelPoseLibrary &) = delete;
  ~S3DModelPoseLibrary() override;

  // Takes the pose; answers its index (in front of an equal id).
  uint32_t AddPoseAs(const wchar_t *id, S3DModelPose *pose);
  // Clamped to the table; the poses are deleted.
  void RemovePoseRange(uint32_t index, uint32_t count);
  uint32_t GetPoseCount() const { return static_cast<uint32_t>(entries_.size()); }
  // The own entry of the id, or null.
  S3DModelPose *GetPoseAs(const wchar_t *id) const;
  const Entry *GetEntryAt(uint32_t index) const { return index < entries_.size() ? entries_[index] : nullptr; }

  SSystem::SSmartReference<S3DModelPoseLibrary> parent;

 private:
  std::vector<Entry *> entries_;  // owned, sorted by id
};

}  // namespace MovenaGL
