// The class objects "Number", "float" and "double": doubles made, defaulted and converted.
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

class CMNumberClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMNumberClass)

 public:
  CMNumberClass(CMClass *metaClass, const wchar_t *name) : CMClass(metaClass, name) {}

  CMObject *NewInstance(CMContext *ctx, CMObject *arguments) override;
  void DeclareMembers(CMContext *ctx) override;
  CMObject *NewDefaultValue(CMContext *ctx) override;
  bool AcceptsValue(CMObject *value, bool explicitCast) override;
  CMObject *CastObject(CMContext *ctx, CMObject *value, bool explicitCast) override;
};

// The messages of the scalar constructors: the class's own name, then the fixed text.
void RaiseWithClassName(CMContext *ctx, CMClass *cls, const wchar_t *suffix);
// The one argument of a scalar constructor, with a reference; false (raised) for two or more.
bool ScalarArgument(CMContext *ctx, CMClass *cls, CMObject *arguments, CMObject *&argument);

}  // namespace Calmeth
