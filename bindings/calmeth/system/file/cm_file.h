// The value of a script "File": a path and what the opener that knows it reported at the last
// refresh.
#pragma once

#include "calmeth/values/object/cm_object.h"
#include "system/file/s_file_status.h"

namespace Calmeth {

class CMFile : public CMObject {
  BSL_DECLARE_RUNTIME_CLASS(CMFile)

 public:
  explicit CMFile(CMClass *cls) : CMObject(kKindOther, cls), status_{} {}

  void SetPath(const SSystem::SString &path) {
    path_ = path;
    Refresh();
  }
  // The full path, the opener-found flag and the status, asked again.
  void Refresh();

  const SSystem::SString &GetPath() const { return path_; }
  const SSystem::SString &GetFullPath() const { return fullPath_; }
  bool IsFound() const { return found_; }
  const SSystem::FileStatus &GetStatus() const { return status_; }
  // The mode is valid and has any of the bits.
  bool HasMode(uint32_t bits) const {
    return (status_.flags & SSystem::FileStatusAttributes) != 0 && (status_.attributes & bits) != 0;
  }
  bool HasValidMode() const { return (status_.flags & SSystem::FileStatusAttributes) != 0; }

  // A File converts to its path wherever a text is expected.
  bool ToText(SSystem::SString &out) override;
  CMObject *CloneDeep(CMContext *ctx) override;

 private:
  SSystem::SString path_;
  SSystem::SString fullPath_;
  bool found_ = false;
  SSystem::FileStatus status_;
};

}  // namespace Calmeth
