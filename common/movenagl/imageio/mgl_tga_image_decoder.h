// Decoder of Truevision TGA: colour-mapped and true-colour pictures, plain or run-length coded.
#pragma once

#include "common/movenagl/imageio/mgl_image_codec.h"

namespace MovenaGL {

class MGLTGAImageDecoder : public MGLImageDecoderInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLTGAImageDecoder)

 public:
  bool IsLoadableFileExtension(const char32_t *extension) override;
  bool IsLoadableMIMEType(const char32_t *mime) override;
  int32_t DecodeImage(MGLImageObject *image, SSystem::SFileInterface *file, uint32_t maxFrames) override;
};

}  // namespace MovenaGL
