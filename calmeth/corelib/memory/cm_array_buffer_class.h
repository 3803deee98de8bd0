// The class object "ArrayBuffer": byte buffers scripts size, fill and copy.
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

class CMArrayBuffer;

// Grows the buffer's owned block to bytes and views all of it; a negative size, or more than
// an owned block holds (4,294,967,295 bytes) or the script heap allows, raises and changes
// nothing.
bool ResizeBufferOrRaise(CMContext *ctx, CMArrayBuffer *buffer, int64_t bytes);

class CMArrayBufferClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMArrayBufferClass)

 public:
  CMArrayBufferClass(CMClass *metaClass, const wchar_t *name) : CMClass(metaClass, name) {}

  void DeclareMembers(CMContext *ctx) override;
};

}  // namespace Calmeth
