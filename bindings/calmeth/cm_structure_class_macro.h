// The class object of a native structure: a structure class whose DeclareMembers is its own.
#pragma once

#include "calmeth/corelib/cm_structured_pointer_class.h"

#define RUXAL_CM_STRUCTURE_CLASS(Name)                     \
  class Name : public CMStructuredPointerClass {           \
    BSL_DECLARE_RUNTIME_CLASS(Name)                        \
                                                           \
   public:                                                 \
    using CMStructuredPointerClass::CMStructuredPointerClass; \
    void DeclareMembers(CMContext *ctx) override;          \
  };
