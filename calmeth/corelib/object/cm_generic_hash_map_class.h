// A typed hash map, "HashMap<T>": made on demand for one value class, whose "get", "put" and
// "remove" are declared with that class.
#pragma once

#include "calmeth/corelib/object/cm_dynamic_object_class.h"

namespace Calmeth {

class CMGenericHashMapClass : public CMDynamicObjectClass {
  BSL_DECLARE_RUNTIME_CLASS(CMGenericHashMapClass)

 public:
  CMGenericHashMapClass(CMClass *metaClass, const wchar_t *name, CMClass *valueClass)
      : CMDynamicObjectClass(metaClass, name), valueClass_(valueClass) {}

  // Not counted: classes live as long as their machine.
  CMClass *GetValueClass() const { return valueClass_; }
  void DeclareMembers(CMContext *ctx) override;

 private:
  CMClass *valueClass_;
};

}  // namespace Calmeth
