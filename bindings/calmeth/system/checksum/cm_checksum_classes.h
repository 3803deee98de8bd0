// The class objects "CRC32Context" and "MD5DigestContext".
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

// DeclareMembers installs a CMCRC32Context as the instance template, the type the native members
// require as this.
class CMCRC32ContextClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMCRC32ContextClass)

 public:
  using CMClass::CMClass;
  void DeclareMembers(CMContext *ctx) override;
};

// Arranged like the CRC class, with CMMD5DigestContext as the required type.
class CMMD5DigestContextClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMMD5DigestContextClass)

 public:
  using CMClass::CMClass;
  void DeclareMembers(CMContext *ctx) override;
};

}  // namespace Calmeth
