// The class object "StringParser": its constants and the methods that take a text apart.
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

class CMStringParserClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMStringParserClass)

 public:
  CMStringParserClass(CMClass *metaClass, const wchar_t *name) : CMClass(metaClass, name) {}

  void DeclareMembers(CMContext *ctx) override;
};

}  // namespace Calmeth
