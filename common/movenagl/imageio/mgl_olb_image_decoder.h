// Decoder of The engine's own OLB raster files: a media container of coded frames, with palettes, a frame sequence, a hot spot and an optional reference picture the frames are added to.
#pragma once

#include "common/movenagl/imageio/mgl_image_codec.h"

namespace MovenaGL {

class MGLOLBImageDecoder : public MGLImageDecoderInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLOLBImageDecoder)

 public:
  bool IsLoadableFileExtension(const char32_t *extension) override;
  bool IsLoadableMIMEType(const char32_t *mime) override;
  int32_t DecodeImage(MGLImageObject *image, SSystem::SFileInterface *file, uint32_t maxFrames) override;
};

}  // namespace MovenaGL
