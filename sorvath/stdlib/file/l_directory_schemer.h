// A directory that routes a path by its first path element to a named directory.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "sorvath/text/l_directory.h"

namespace Sorvath {

class LDirectorySchemer : public LDirectory {
 public:
  std::shared_ptr<LPureFile> OpenFile(const char32_t *path, uint32_t mode) override;
  std::shared_ptr<LDirectory> Duplicate() const override;
  bool QueryFileState(LFileState *state, const char32_t *path) override;
  void ListFiles(std::vector<LString> &names, const char32_t *path) override;
  bool DeleteFile(const char32_t *path) override;
  bool RenameFile(const char32_t *pathOld, const char32_t *pathNew) override;
  bool CreateDirectory(const char32_t *path) override;
  bool DeleteDirectory(const char32_t *path) override;

  // The text before the first slash or backslash, index just past it; without one the empty
  // scheme and the whole path. The caller sets index to 0.
  static LString ParseScheme(const char32_t *path, size_t &index);

  // Filled by the owner before use; keys compare as exact text.
  std::map<std::u32string, std::shared_ptr<LDirectory>> m_schemes;

 protected:
  // The scheme's directory and the rest of the path, or null for an unregistered scheme.
  LDirectory *Route(const char32_t *path, size_t &index) const;
  virtual LString SplitScheme(const char32_t *path, size_t &index) const;
};

}  // namespace Sorvath
