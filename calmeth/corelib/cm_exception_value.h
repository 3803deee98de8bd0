// An exception value: its class and message. Its script members come with the core
// library's "Exception" class.
#pragma once

#include "calmeth/values/object/cm_object.h"

namespace Calmeth {

class CMExceptionValue : public CMObject {
  BSL_DECLARE_RUNTIME_CLASS(CMExceptionValue)

 public:
  CMExceptionValue(CMClass *cls, const wchar_t *message)
      : CMObject(kKindGenericObject, cls), message_(message) {}

  SSystem::SString &GetMessage() { return message_; }

  bool ToText(SSystem::SString &out) override;
  CMObject *CloneDeep(CMContext *ctx) override;

 private:
  SSystem::SString message_;
};

}  // namespace Calmeth
