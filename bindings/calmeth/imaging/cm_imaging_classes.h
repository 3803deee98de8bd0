// The class objects of the 2D value structures (their members live in one file each).
#pragma once

#include "bindings/calmeth/cm_structure_class_macro.h"

namespace Calmeth {

RUXAL_CM_STRUCTURE_CLASS(CMPointClass)
RUXAL_CM_STRUCTURE_CLASS(CMSizeClass)
RUXAL_CM_STRUCTURE_CLASS(CMRectClass)
RUXAL_CM_STRUCTURE_CLASS(CMRGBColorClass)
RUXAL_CM_STRUCTURE_CLASS(CMVector2DClass)
RUXAL_CM_STRUCTURE_CLASS(CMAffineClass)

}  // namespace Calmeth

namespace Calmeth {

// `isEmpty` of Size and Rect: members w and h read by name, empty only when both are 0.
CMObject *SizeIsEmptyByName(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count);

}  // namespace Calmeth
