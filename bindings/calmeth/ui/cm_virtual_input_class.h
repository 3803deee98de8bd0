// `VirtualInput`: a window's keys, mouse and joysticks as device-neutral input events, with
// key-assign filters, input maps and a queue of named commands.
#pragma once

#include "calmeth/corelib/native/cm_generic_native_object_class.h"

namespace Calmeth {

class CMVirtualInputClass : public CMGenericNativeObjectClass {
  BSL_DECLARE_RUNTIME_CLASS(CMVirtualInputClass)

 public:
  using CMGenericNativeObjectClass::CMGenericNativeObjectClass;

  class InputEventClass : public CMClass {
    BSL_DECLARE_RUNTIME_CLASS(InputEventClass)

   public:
    using CMClass::CMClass;
    void DeclareMembers(CMContext *ctx) override;
  };

  class CommandClass : public CMClass {
    BSL_DECLARE_RUNTIME_CLASS(CommandClass)

   public:
    using CMClass::CMClass;
    void DeclareMembers(CMContext *ctx) override;
  };

  void DeclareMembers(CMContext *ctx) override;
  bool CastNativeObject(BSLObject *object) override;
};

}  // namespace Calmeth
