/*
 * Keeps a path together with a snapshot of what its opener reported. SetPath and CloneDeep both
 * lead to Refresh, and the getters answer from that snapshot without asking the opener again.
 */
#include "bindings/calmeth/system/file/cm_file.h"

#include "system/file/s_file_opener.h"
#include "system/file/s_virtual_url_opener.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMFile, "Calmeth::CMFile", CMObject)

void CMFile::Refresh() {
  fullPath_ = path_;
  found_ = false;
  status_ = SSystem::FileStatus{};
  if (path_.GetLength() == 0) return;
  const SSystem::SFileOpenerHandle opener = SSystem::FindFileOpener(path_.GetWideCharArray(), false);
  found_ = opener != nullptr;
  if (opener == nullptr) return;
  // A failed query may have filled part of status_, so it is emptied again and the mode questions
  // answer false.
  if (opener->GetFileStatus(path_.GetWideCharArray(), status_) != 0) status_ = SSystem::FileStatus{};
  SSystem::SString full;
  if (opener->GetFullPath(full, path_.GetWideCharArray()) == 0) fullPath_ = full;
}

bool CMFile::ToText(SSystem::SString &out) {
  out = path_;
  return true;
}

CMObject *CMFile::CloneDeep(CMContext *) {
  auto *copy = new CMFile(GetClassField());
  copy->SetPath(path_);
  return copy;
}

}  // namespace Calmeth
