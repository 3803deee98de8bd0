// An open file of the Sorvath standard library, as far as the text layer reads it.
#pragma once

#include <cstdint>

#include "sorvath/objects/object.h"
#include "sorvath/text/l_string.h"
#include "sorvath/vm/l_array_buf_storage.h"

namespace Sorvath {

class LPureFile : public Object {
 public:
  enum OpenMode : uint32_t { modeRead = 0x1000 };

  ~LPureFile() override;
  // Reads the whole content into `out`. False, with `out` untouched, when it cannot be read or
  // holds more than `maxBytes` bytes.
  virtual bool ReadAll(LArrayBufStorage &out, uint64_t maxBytes) = 0;
  // The path of the open file as the file system names it; may be empty.
  virtual LString GetFullPath() const = 0;
};

}  // namespace Sorvath
