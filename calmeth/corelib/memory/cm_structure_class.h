// The class object "Structure": the base of every structure class, declaring the members
// they all share (constructors over new or existing bytes, byte comparison, sizeof).
#pragma once

#include "calmeth/corelib/cm_structured_pointer_class.h"

namespace Calmeth {

class CMStructureClass : public CMStructuredPointerClass {
  BSL_DECLARE_RUNTIME_CLASS(CMStructureClass)

 public:
  CMStructureClass(CMClass *metaClass, const wchar_t *name) : CMStructuredPointerClass(metaClass, name) {}

  // Declares the shared members; the template stays the one copied from "Uint8Pointer".
  void DeclareMembers(CMContext *ctx) override;
};

}  // namespace Calmeth
