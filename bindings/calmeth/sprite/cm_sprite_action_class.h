// `SpriteAction`: a timed animation of a sprite's draw parameters, built by a script and
// handed to a sprite, which then owns and runs it.
#pragma once

#include "bindings/calmeth/cm_wrapper_class_macro.h"

namespace Calmeth {

RUXAL_CM_WRAPPER_CLASS(CMSpriteActionClass)

}  // namespace Calmeth
