// The class of exception values; one per exception name, made on demand.
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

class CMExceptionClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMExceptionClass)

 public:
  CMExceptionClass(CMClass *metaClass, const wchar_t *name) : CMClass(metaClass, name) {}
};

}  // namespace Calmeth
