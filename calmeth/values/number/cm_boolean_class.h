// The class object "boolean".
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

class CMBooleanClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMBooleanClass)

 public:
  CMBooleanClass(CMClass *metaClass, const wchar_t *name) : CMClass(metaClass, name) {}

  CMObject *NewInstance(CMContext *ctx, CMObject *arguments) override;
  CMObject *NewDefaultValue(CMContext *ctx) override;
  // Answers true whatever it is given; an implicit conversion can still be refused by CastObject.
  bool AcceptsValue(CMObject *value, bool explicitCast) override;
  // Null means refused; a value that stands for nothing gives false instead.
  CMObject *CastObject(CMContext *ctx, CMObject *value, bool explicitCast) override;
};

}  // namespace Calmeth
