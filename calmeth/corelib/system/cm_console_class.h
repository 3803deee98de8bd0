// The class object "Console": formatted output to the process's standard output and line
// input from its standard input, in a chosen text encoding.
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

class CMConsoleClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMConsoleClass)

 public:
  CMConsoleClass(CMClass *metaClass, const wchar_t *name) : CMClass(metaClass, name) {}

  void DeclareMembers(CMContext *ctx) override;
};

}  // namespace Calmeth
