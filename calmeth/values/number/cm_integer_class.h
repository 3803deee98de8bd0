// The class objects "Integer", "byte", "short", "char", "int" and "long", each making Integers
// of its own integer kind.
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

class CMIntegerClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMIntegerClass)

 public:
  CMIntegerClass(CMClass *metaClass, const wchar_t *name, int32_t integerKind)
      : CMClass(metaClass, name), integerKind_(integerKind) {}

  int32_t GetIntegerKind() const { return integerKind_; }

  CMObject *NewInstance(CMContext *ctx, CMObject *arguments) override;
  void DeclareMembers(CMContext *ctx) override;
  CMObject *NewDefaultValue(CMContext *ctx) override;
  bool AcceptsValue(CMObject *value, bool explicitCast) override;
  CMObject *CastObject(CMContext *ctx, CMObject *value, bool explicitCast) override;

 private:
  // An Integer of the own kind with this class, unless the context makes Numbers only.
  CMObject *Make(CMContext *ctx, int64_t value);

  int32_t integerKind_;
};

}  // namespace Calmeth
