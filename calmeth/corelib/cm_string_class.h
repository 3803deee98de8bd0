// The class object "String": its instances are String values.
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

class CMStringClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMStringClass)

 public:
  CMStringClass(CMClass *metaClass, const wchar_t *name) : CMClass(metaClass, name) {}

  // An empty String, or the text of the one argument.
  CMObject *NewInstance(CMContext *ctx, CMObject *arguments) override;
};

}  // namespace Calmeth
