// The class object "AudioPlayer": sound files played through an engine audio player, with
// per-channel volumes, timed fades and the process-wide volume lines.
#pragma once

#include "bindings/calmeth/cm_wrapper_class_macro.h"

namespace Calmeth {

RUXAL_CM_WRAPPER_CLASS(CMAudioPlayerClass)

}  // namespace Calmeth
