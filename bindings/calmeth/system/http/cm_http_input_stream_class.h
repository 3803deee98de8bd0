// The class object "HttpInputStream": one plain-http request a script makes, its response
// head queried and its body read through the InputStream methods.
#pragma once

#include "bindings/calmeth/system/stream/cm_derived_stream_class.h"

namespace Calmeth {

class CMHttpInputStreamClass : public CMDerivedStreamClass {
  BSL_DECLARE_RUNTIME_CLASS(CMHttpInputStreamClass)

 public:
  CMHttpInputStreamClass(CMClass *metaClass, const wchar_t *name)
      : CMDerivedStreamClass(metaClass, name, L"InputStream") {}

  void DeclareMembers(CMContext *ctx) override;
};

}  // namespace Calmeth
