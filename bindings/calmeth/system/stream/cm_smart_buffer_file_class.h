// The class object "SmartBufferFile": a RandomAccessFile whose file is a growable buffer in
// memory.
#pragma once

#include "bindings/calmeth/system/stream/cm_derived_stream_class.h"

namespace Calmeth {

class CMSmartBufferFileClass : public CMDerivedStreamClass {
  BSL_DECLARE_RUNTIME_CLASS(CMSmartBufferFileClass)

 public:
  CMSmartBufferFileClass(CMClass *metaClass, const wchar_t *name)
      : CMDerivedStreamClass(metaClass, name, L"RandomAccessFile") {}

  void DeclareMembers(CMContext *ctx) override;
  bool CastNativeObject(BSLObject *object) override;
};

}  // namespace Calmeth
