// The class object "String": its instances are String values. It declares the encoding
// constants and the members scripts take texts apart with, and decides how other values are
// accepted by and cast to String.
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

class CMStringClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMStringClass)

 public:
  CMStringClass(CMClass *metaClass, const wchar_t *name) : CMClass(metaClass, name) {}

  void DeclareMembers(CMContext *ctx) override;
  // new String(...): an empty String given to the matching constructor.
  CMObject *NewInstance(CMContext *ctx, CMObject *arguments) override;
  bool AcceptsValue(CMObject *value, bool explicitCast) override;
  // An explicit cast gives any value's text form; null becomes "null".
  CMObject *CastObject(CMContext *ctx, CMObject *value, bool explicitCast) override;
};

}  // namespace Calmeth
