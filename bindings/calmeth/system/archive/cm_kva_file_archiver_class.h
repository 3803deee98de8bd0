// The class object "KvaFileArchiver": ".kva" archives read and written over a script's
// RandomAccessFile, with the record class "KvaFileArchiver.FileInfo".
#pragma once

#include "bindings/calmeth/system/stream/cm_derived_stream_class.h"

namespace OLBIN {
class MGLArchiveDirectory;
}

namespace Calmeth {

class CMKvaFileArchiverClass : public CMDerivedStreamClass {
  BSL_DECLARE_RUNTIME_CLASS(CMKvaFileArchiverClass)

 public:
  // The plain record of one entry: size, attributes, encoding, time stamp and name.
  class CMFileInfoClass : public CMClass {
    BSL_DECLARE_RUNTIME_CLASS(CMFileInfoClass)

   public:
    using CMClass::CMClass;
    void DeclareMembers(CMContext *ctx) override;
  };

  CMKvaFileArchiverClass(CMClass *metaClass, const wchar_t *name)
      : CMDerivedStreamClass(metaClass, name, L"RandomAccessFile") {}

  void DeclareMembers(CMContext *ctx) override;
  bool CastNativeObject(BSLObject *object) override;

  // The directory's entries from a FileInfo[] value (null: none).
  static void FillDirectory(CMContext *ctx, OLBIN::MGLArchiveDirectory &directory, CMObject *infos);
};

}  // namespace Calmeth
