// Anything a thread can wait for with a time-out in milliseconds (-1 forever, 0 try once).
#pragma once

#include <cstdint>

namespace SSystem {

class SSynchronismInterface {
 public:
  virtual ~SSynchronismInterface() = default;
  // 0 once acquired, 4 on time-out.
  virtual int32_t Wait(int64_t timeout_ms) = 0;
};

}  // namespace SSystem
