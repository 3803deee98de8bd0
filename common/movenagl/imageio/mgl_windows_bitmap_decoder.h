// Decoder of Windows bitmaps: the uncompressed 8-, 16-, 24- and 32-bit layouts with a 40-byte information header.
#pragma once

#include "common/movenagl/imageio/mgl_image_codec.h"

namespace MovenaGL {

class MGLWindowsBitmapDecoder : public MGLImageDecoderInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLWindowsBitmapDecoder)

 public:
  bool IsLoadableFileExtension(const char32_t *extension) override;
  bool IsLoadableMIMEType(const char32_t *mime) override;
  int32_t DecodeImage(MGLImageObject *image, SSystem::SFileInterface *file, uint32_t maxFrames) override;
};

}  // namespace MovenaGL
