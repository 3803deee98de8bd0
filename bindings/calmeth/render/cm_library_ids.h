// Texts scripts hand to the engine (library ids, paths, MIME types), and the removal of one id
// from a texture or material library's own table.
#pragma once

#include <cstdint>

#include "system/string/s_string.h"

namespace MovenaGL {
class S3DLibraryEntryTable;
}

namespace Calmeth {

class CMNativeArguments;

// Argument i as engine text: null when absent or not convertible.
class CMTextArgument {
 public:
  CMTextArgument(const CMNativeArguments &arguments, uint32_t i);
  const wchar_t *Wide() { return present_ ? text_.GetWideCharArray() : nullptr; }
  const SSystem::SString &Text() const { return text_; }

 private:
  SSystem::SString text_;
  bool present_ = false;
};

// Bisects the own table for the id (a missing id is the empty one) and removes the entry met.
void RemoveLibraryEntry(MovenaGL::S3DLibraryEntryTable &table, const SSystem::SString &id);

}  // namespace Calmeth
