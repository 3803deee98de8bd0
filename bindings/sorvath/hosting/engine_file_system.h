// The File class's static operations when the engine hosts Sorvath: a path's state, its
// listing and the changes to its folder go through the engine's file services (the opener that
// has the path, else the URL roots and the confined plain folders), the very routes its opens
// take (OpenEngineFile). Only a path the engine cannot serve falls back to the root schemer,
// under the same conditions as an open.
#pragma once

#include <memory>
#include <vector>

#include "sorvath/text/l_directory.h"

namespace Sorvath {

class LEngineFileSystem : public LDirectory {
 public:
  // The one instance the hosting installs as g_pHostFileSystem, kept to process exit.
  static LEngineFileSystem &Instance();

  std::shared_ptr<LPureFile> OpenFile(const char32_t *path, uint32_t mode) override;
  std::shared_ptr<LDirectory> Duplicate() const override;
  bool QueryFileState(LFileState *state, const char32_t *path) override;
  void ListFiles(std::vector<LString> &names, const char32_t *path) override;
  bool DeleteFile(const char32_t *path) override;
  bool RenameFile(const char32_t *pathOld, const char32_t *pathNew) override;
  bool CreateDirectory(const char32_t *path) override;
  bool DeleteDirectory(const char32_t *path) override;
};

}  // namespace Sorvath
