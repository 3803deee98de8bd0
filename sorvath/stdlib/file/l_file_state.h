// What a directory reports of one path: the fields of the script structure File.State.
#pragma once

#include <cstdint>

#include "sorvath/stdlib/time/l_date_time.h"

namespace Sorvath {

struct LFileState {
  enum Fields : uint32_t {
    stateHasAttribute = 0x1,
    stateHasFileSize = 0x2,
    stateHasModifiedDate = 0x4,
    stateHasCreatedDate = 0x8,
    stateHasAccessedDate = 0x10,
  };
  enum Attributes : uint32_t {
    attrPermissionMask = 0x1ff,
    attrDirectory = 0x10000,
    attrHidden = 0x20000,
  };

  uint32_t fields = 0;
  uint32_t attributes = 0;
  uint64_t fileSizeInBytes = 0;
  LDateTime dateModified;
  LDateTime dateCreated;
  LDateTime dateAccessed;
};

}  // namespace Sorvath
