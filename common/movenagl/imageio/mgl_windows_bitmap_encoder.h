// Encoder of Windows bitmaps: the uncompressed layout of the image's depth with its palette.
#pragma once

#include "common/movenagl/imageio/mgl_image_codec.h"

namespace MovenaGL {

class MGLWindowsBitmapEncoder : public MGLImageEncoderInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLWindowsBitmapEncoder)

 public:
  bool IsSavableFileExtension(const char32_t *extension, SSystem::SString &mime) override;
  bool IsSavableMIMEType(const char32_t *mime) override;
  int32_t EncodeImage(SSystem::SFileInterface *output, MGLImageObject *image, const char32_t *mime,
                      const MGLImageEncodeOptions *options) override;
};

}  // namespace MovenaGL
