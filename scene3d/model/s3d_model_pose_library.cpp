#include "scene3d/model/s3d_model_pose_library.h"

#include <algorithm>

#include "common/movenagl/render/sorted_names.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DModelPoseLibrary, "MovenaGL::S3DModelPoseLibrary", SSystem::SObject)

namespace {

const SSystem::SString &IdOf(const S3DModelPoseLibrary::Entry *entry) { return entry->id; }

}  // namespace

S3DModelPoseLibrary::~S3DModelPoseLibrary() {
  parent.Detach();
  RemovePoseRange(0, GetPoseCount());
}

uint32_t S3DModelPoseLibrary::AddPoseAs(const wchar_t *id, S3DModelPose *pose) {
  uint32_t at = 0;
  const int64_t found = FindSortedName(entries_.data(), GetPoseCount(), id, IdOf, &at);
  if (found >= 0) at = static_cast<uint32_t>(found);
  auto *entry = new Entry;
  entry->id.AssignWide(id != nullptr ? id : L"");
  entry->pose = pose;
  entries_.insert(entries_.begin() + at, entry);
  return at;
}

void S3DModelPoseLibrary::RemovePoseRange(uint32_t index, uint32_t count) {
  if (index >= entries_.size()) return;
  const uint32_t n = std::min<uint32_t>(count, GetPoseCount() - index);
  std::vector<Entry *> removed(entries_.begin() + index, entries_.begin() + index + n);
  entries_.erase(entries_.begin() + index, entries_.begin() + index + n);
  for (Entry *entry : removed) {
    delete entry->pose;
    delete entry;
  }
}

S3DModelPose *S3DModelPoseLibrary::GetPoseAs(const wchar_t *id) const {
  const int64_t found = FindSortedName(entries_.data(), GetPoseCount(), id, IdOf);
  return found >= 0 ? entries_[static_cast<size_t>(found)]->pose : nullptr;
}

}  // namespace MovenaGL
