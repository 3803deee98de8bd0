// A typed array class, made on demand for one element class and named after it with "[]". Its
// methods are the ones of "Array", inherited.
#pragma once

#include "calmeth/corelib/cm_array_class.h"

namespace Calmeth {

class CMGenericArrayClass : public CMArrayClass {
  BSL_DECLARE_RUNTIME_CLASS(CMGenericArrayClass)

 public:
  CMGenericArrayClass(CMClass *metaClass, const wchar_t *name, CMClass *elementClass)
      : CMArrayClass(metaClass, name, elementClass) {}

  void DeclareMembers(CMContext *ctx) override;
};

}  // namespace Calmeth
