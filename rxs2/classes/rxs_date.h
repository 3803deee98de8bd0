// The script class Date: one point in time in whole seconds since the epoch, read and changed
// in the local calendar through the C library.
#pragma once

#include <cstdint>

#include "rxs2/core/rxs_native_class.h"

namespace RXS {

class tRXSNI_Date : public iRXSNativeInstance {
 public:
  // Seconds since 1970-01-01 00:00:00 UTC; the constructor always sets it.
  int64_t Timestamp = 0;

  int32_t Construct(int32_t, tRXSVariant **, iRXSDispatch2 *) override { return Ok; }
  void Invalidate() override {}
  void Destroy() override { delete this; }
};

class tRXSNC_Date : public tRXSNativeClass {
 public:
  tRXSNC_Date();
  iRXSNativeInstance *MakeNativeInstance() override { return new tRXSNI_Date; }
};

}  // namespace RXS
