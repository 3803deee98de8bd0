// The script class Exception: plain objects carrying "message" and "trace".
#pragma once

#include "rxs2/core/rxs_native_class.h"

namespace RXS {

class tRXSNC_Exception : public tRXSNativeClass {
 public:
  tRXSNC_Exception();
};

}  // namespace RXS
