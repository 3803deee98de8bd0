// The class object "MediaOptionalInfo": a plain object carrying a media file's loop points
// and descriptive texts, and its conversions to and from the engine's record.
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace MovenaGL {
class MGLMediaOptionalInfo;
}

namespace Calmeth {

class CMMediaOptionalInfoClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMMediaOptionalInfoClass)

 public:
  using CMClass::CMClass;
  void DeclareMembers(CMContext *ctx) override;
};

// Members present with a value replace the record's fields; the others keep them.
void ReadOptionalInfo(CMContext *ctx, CMObject *object, MovenaGL::MGLMediaOptionalInfo &info);
// Every member set from the record, whatever its flags say; each failing store is dropped.
void WriteOptionalInfo(CMContext *ctx, CMObject *object, const MovenaGL::MGLMediaOptionalInfo &info);

}  // namespace Calmeth
