// The class object "InputStream": bytes, typed values and text lines read from an engine
// stream; the base of the HTTP and deciphering streams.
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

class CMInputStreamClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMInputStreamClass)

 public:
  using CMClass::CMClass;
  void DeclareMembers(CMContext *ctx) override;
  bool CastNativeObject(BSLObject *object) override;
};

}  // namespace Calmeth
