// The opener whose files are fragment lists: OpenFile opens the named list and returns the
// fragment file it describes; every other request acts on the list files themselves. The
// "fragments://" root is one over the packaged assets.
#pragma once

#include <cstdint>

#include "system/file/s_offset_file_opener.h"

namespace SSystem {

class SFragmentFileOpener : public SOffsetFileOpener {
  BSL_DECLARE_RUNTIME_CLASS(SFragmentFileOpener)

 public:
  // Lists and fragments are opened through `parent` (an empty base, separator '/');
  // `cacheLimit` -1: the fragment files keep their default limit.
  SFragmentFileOpener(SFileOpener *parent, bool ownsParent, int64_t cacheLimit);
  ~SFragmentFileOpener() override;

  // A new fragment file, or null when the list cannot be opened or loaded. Fragments are
  // read relative to the list's directory.
  SFileInterface *OpenFile(const wchar_t *path, uint64_t flags) override;

  int64_t GetCacheLimit() const { return cacheLimit_; }

 private:
  SOffsetFileOpener inner_;
  int64_t cacheLimit_;
};

}  // namespace SSystem
