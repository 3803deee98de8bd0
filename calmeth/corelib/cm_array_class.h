// The class of arrays: "Array" itself (no element class), which declares every array method,
// and, derived from it, the typed array classes of one element class each.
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
  void DeclareMembers(CMContext *ctx) override;
  // The methods whose prototypes name the element type: "Object" for "Array"; a class with an
  // element class drops the inherited ones and declares them with its element class.
  void DeclareElementMethods(CMContext *ctx);
  // An empty array of this class's element class.
  CMObject *NewInstance(CMContext *ctx, CMObject *arguments) override;
  bool AcceptsValue(CMObject *value, bool explicitCast) override;
  // An explicit cast converts an array of another element class element by element.
  CMObject *CastObject(CMContext *ctx, CMObject *value, bool explicitCast) override;

 private:
  // Whether an array of that element class fits this class as it is.
  bool Fits(CMClass *arrayElementClass) const;

  CMClass *elementClass_;
};

}  // namespace Calmeth
