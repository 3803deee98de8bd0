// Anything a thread can wait for with a time-out in milliseconds (-1 forever, 0 try once).
#pragma once

#include <cstdint>

#include "base/bsl_object.h"

namespace SSystem {

class SSynchronismInterface : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(SSynchronismInterface)

 public:
  // 0 once acquired, 4 on time-out.
  virtual int32_t Wait(int64_t timeout_ms) = 0;
};

}  // namespace SSystem
