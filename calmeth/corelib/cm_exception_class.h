// The class of exception values; one per exception name, made on demand, all deriving from
// "Exception" and sharing its constructor.
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

class CMExceptionClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMExceptionClass)

 public:
  CMExceptionClass(CMClass *metaClass, const wchar_t *name) : CMClass(metaClass, name) {}

  void DeclareMembers(CMContext *ctx) override;
  // new of an exception class: no argument or one with a text form.
  CMObject *NewInstance(CMContext *ctx, CMObject *arguments) override;
};

}  // namespace Calmeth
