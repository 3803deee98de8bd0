// The class objects of the media streams: decoded audio and video read from an engine
// source, and PCM and pictures handed to an engine sink. None has a constructor: a working
// value always wraps an engine stream.
#pragma once

#include "bindings/calmeth/cm_wrapper_class_macro.h"

namespace Calmeth {

RUXAL_CM_WRAPPER_CLASS(CMAudioInputStreamClass)
RUXAL_CM_WRAPPER_CLASS(CMAudioOutputStreamClass)
RUXAL_CM_WRAPPER_CLASS(CMVideoInputStreamClass)
RUXAL_CM_WRAPPER_CLASS(CMVideoOutputStreamClass)

}  // namespace Calmeth
