// "HashMap": a string-keyed map whose entries are the members of a dynamic object, each
// stored as a pointer to the value put under its key.
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

class CMDynamicObjectClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMDynamicObjectClass)

 public:
  using CMClass::CMClass;

  void DeclareMembers(CMContext *ctx) override;
  CMObject *NewInstanceWithoutScript(CMContext *ctx) override;
};

}  // namespace Calmeth
