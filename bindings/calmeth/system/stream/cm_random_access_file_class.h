// The class object "RandomAccessFile": one unbuffered file a script reads, writes, positions
// and resizes, with buffered stream views of it; the base of "SmartBufferFile" and
// "KvaFileArchiver".
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

class CMContext;
class CMNativeDeclarer;

class CMRandomAccessFileClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMRandomAccessFileClass)

 public:
  using CMClass::CMClass;
  void DeclareMembers(CMContext *ctx) override;
  bool CastNativeObject(BSLObject *object) override;

  // The file methods from "readLine" to "getOutputStream", then the reads and writes; printf
  // declares the given result. The subclasses declare the same after their own.
  static void DeclareFileMembers(CMNativeDeclarer &declare, const wchar_t *printfResult);
};

}  // namespace Calmeth
