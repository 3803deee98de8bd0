#include "common/movenagl/codec/mgl_image_encoder.h"

namespace OLBIN {

int32_t MGLImageEncoder::InitializeLossy() { return 1; }

int32_t MGLImageEncoder::EncodeLossy(const MovenaGL::MGLImageBufferInfo &, const uint8_t *, MGLEncodeBitStream *, uint32_t) {
  return 1;
}

}  // namespace OLBIN
