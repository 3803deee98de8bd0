// `SkinManager`: a loaded skin, from which scripts take images, text styles and page sprites.
#pragma once

#include "bindings/calmeth/cm_wrapper_class_macro.h"

namespace Calmeth {

RUXAL_CM_WRAPPER_CLASS(CMSkinManagerClass)

}  // namespace Calmeth
