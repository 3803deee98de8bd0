// The plain record classes through which scripts describe drawn text: "FontStyle",
// "LetteringContext" and "LetteringDecoration". They have no methods; their members map to the
// engine's text style (see cm_text_style_mapping.h).
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

#define RUXAL_CM_STYLE_CLASS(Name)              \
  class Name : public CMClass {                 \
    BSL_DECLARE_RUNTIME_CLASS(Name)             \
                                                \
   public:                                      \
    using CMClass::CMClass;                     \
    void DeclareMembers(CMContext *ctx) override; \
  };

RUXAL_CM_STYLE_CLASS(CMFontStyleClass)
RUXAL_CM_STYLE_CLASS(CMLetteringContextClass)
RUXAL_CM_STYLE_CLASS(CMLetteringDecorationClass)

#undef RUXAL_CM_STYLE_CLASS

}  // namespace Calmeth
