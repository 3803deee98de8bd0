// One named member of a member table.
#pragma once

#include <cstdint>

#include "system/string/s_string.h"

namespace Calmeth {

class CMObject;

struct CMMemberEntry {
  SSystem::SString name;
  // An entry kept for reuse is out of the table, its value gone: it links the next one.
  union {
    CMObject *value = nullptr;
    CMMemberEntry *nextSpare;
  };
  // The name's hash (CMMemberIndex::HashOf), set while the entry is in an indexed table.
  uint32_t hash = 0;
};

}  // namespace Calmeth
