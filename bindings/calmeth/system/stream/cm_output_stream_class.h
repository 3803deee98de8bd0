// The class object "OutputStream": bytes, typed values and text written to an engine stream;
// the base of the enciphering streams.
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

class CMOutputStreamClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMOutputStreamClass)

 public:
  using CMClass::CMClass;
  void DeclareMembers(CMContext *ctx) override;
  bool CastNativeObject(BSLObject *object) override;
};

}  // namespace Calmeth
