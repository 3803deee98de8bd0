// The reference-counted object interface every RXS2 object answers.
#pragma once

#include <cstdint>

namespace RXS {

class iRXSDispatch2 {
 public:
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  virtual ~iRXSDispatch2() = default;
};

}  // namespace RXS
