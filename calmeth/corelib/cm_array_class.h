// The class of arrays: "Array" itself (no element class) and, derived from it, the typed
// array classes of one element class each.
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

class CMArrayClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMArrayClass)

 public:
  CMArrayClass(CMClass *metaClass, const wchar_t *name, CMClass *elementClass = nullptr)
      : CMClass(metaClass, name), elementClass_(elementClass) {}

  // Null for "Array"; not counted (classes live as long as their machine).
  CMClass *GetElementClass() const { return elementClass_; }
  bool IsArrayClass() const override { return true; }
  // An empty array of this class's element class.
  CMObject *NewInstance(CMContext *ctx, CMObject *arguments) override;

 private:
  CMClass *elementClass_;
};

}  // namespace Calmeth
