// A module built at run time by the compiler of another script language rather than read
// from a file: an identifier of its own, and the table that maps its code offsets back to
// places in the source it was compiled from.
#pragma once

#include <cstdint>
#include <vector>

#include "vm/module/executable_module.h"

namespace BVSMovena2 {

class ExecutableModuleMaker : public ExecutableModule {
  BSL_DECLARE_RUNTIME_CLASS(ExecutableModuleMaker)

 public:
  struct SourcePosition {
    uint64_t codeOffset = 0;
    uint64_t codeGroup = 0;       // the maker's own handle of a piece of source
    uint64_t characterIndex = 0;  // in that piece
  };

  uint32_t GetIdentifier() const { return identifier_; }
  void SetIdentifier(uint32_t identifier) { identifier_ = identifier; }

  // Kept sorted by code offset; a later entry of an equal offset goes after the earlier.
  void AddSourcePosition(uint64_t codeOffset, uint64_t codeGroup, uint64_t characterIndex);
  const std::vector<SourcePosition> &GetSourcePositions() const { return positions_; }
  // The entry of the last offset not above the given one, the first entry when all are
  // above; false for an empty table.
  bool FindSourcePosition(uint64_t codeOffset, SourcePosition &out) const;

 private:
  uint32_t identifier_ = 0;
  std::vector<SourcePosition> positions_;
};

}  // namespace BVSMovena2
