// A directory that routes a path by its URL scheme (the text before "://"), and the one root
// schemer of the process with the path text functions scripts use.
#pragma once

#include "sorvath/stdlib/file/l_directory_schemer.h"

namespace Sorvath {

class LURLSchemer : public LDirectorySchemer {
 public:
  std::shared_ptr<LDirectory> Duplicate() const override;

  // The text before the first ":" followed by "//", index just past the "://"; without one
  // the empty scheme and index 0.
  static LString ParseURLScheme(const char32_t *path, size_t &index);
  // Adds the pair to the root schemer unless the name is there already (the first stays).
  static void RegisterScheme(const char32_t *name, std::shared_ptr<LDirectory> directory);
  // The default file opener: the root schemer's directory for the path's scheme.
  static std::shared_ptr<LPureFile> OpenURLFile(const char32_t *path, uint32_t mode);
  // The default saver of whole files: a system path (no scheme, or "file") is replaced as
  // LStdFileDirectory::ReplaceFile does; another scheme's folder has no rename, so the file is
  // written in place through it.
  static bool ReplaceURLFile(const char32_t *path, const void *bytes, uint64_t size);

  static LString GetDirectoryOf(const char32_t *path);
  static LString GetFileNameOf(const char32_t *path);
  static LString GetFileTitleOf(const char32_t *path);
  static LString GetFileExtensionOf(const char32_t *path);
  static LString CatenatePath(const char32_t *base, const char32_t *offset, char32_t deli);

 protected:
  LString SplitScheme(const char32_t *path, size_t &index) const override;
};

// The root schemer: made on first use (so static initialisers of other files may register
// schemes) with the system's files under "" and "file", kept to process exit.
LURLSchemer &GetRootSchemer();

}  // namespace Sorvath
