// Machine memory that the bindings' natives hand to engine code as pixel buffers.
#pragma once

#include <cstdint>

#include "common/movenagl/image/mgl_image_types.h"
#include "vm/natives/native_call.h"

namespace BVSMovena2 {

// Host address of the pixels at a machine address that `info` describes. Every byte the
// description spans (all rows and columns, whichever way the pitches point, 64-bit arithmetic)
// must lie in the region of the first pixel. A pixel address that lies in no region gives
// null and true; false when the address lies in one but the described area does not.
bool CheckPixelArea(ProcessorContext *context, const MovenaGL::MGLImageBufferInfo &info, uint64_t pixels,
                    uint8_t *&host);

}  // namespace BVSMovena2
