// Decoder of Photoshop documents: the merged image, or one frame per layer on a canvas-sized picture.
#pragma once

#include "common/movenagl/imageio/mgl_image_codec.h"

namespace MovenaGL {

class MGLPSDImageDecoder : public MGLImageDecoderInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLPSDImageDecoder)

 public:
  bool IsLoadableFileExtension(const char32_t *extension) override;
  bool IsLoadableMIMEType(const char32_t *mime) override;
  int32_t DecodeImage(MGLImageObject *image, SSystem::SFileInterface *file, uint32_t maxFrames) override;
};

}  // namespace MovenaGL
