// The class object of a wrapper class: one engine object per value, its own member table and
// the engine classes its values may hold.
#pragma once

#include "calmeth/corelib/native/cm_generic_native_object_class.h"

#define RUXAL_CM_WRAPPER_CLASS(Name)                              \
  class Name : public CMGenericNativeObjectClass {                \
    BSL_DECLARE_RUNTIME_CLASS(Name)                               \
                                                                  \
   public:                                                        \
    using CMGenericNativeObjectClass::CMGenericNativeObjectClass; \
    void DeclareMembers(CMContext *ctx) override;                 \
    bool CastNativeObject(BSLObject *object) override;            \
  };

// A wrapper class whose Initialize finds its script base (and interfaces) by name first.
#define RUXAL_CM_DERIVED_WRAPPER_CLASS(Name)                      \
  class Name : public CMGenericNativeObjectClass {                \
    BSL_DECLARE_RUNTIME_CLASS(Name)                               \
                                                                  \
   public:                                                        \
    using CMGenericNativeObjectClass::CMGenericNativeObjectClass; \
    void Initialize(CMContext *ctx) override;                     \
    void DeclareMembers(CMContext *ctx) override;                 \
    bool CastNativeObject(BSLObject *object) override;            \
  };
