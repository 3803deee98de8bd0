// Encoder of the engine's OLB raster files: one image with its frames, palettes, sequence and hot spot in a media container, coded losslessly or, for a valid quality, with the lossy presets.
#pragma once

#include "common/movenagl/codec/mgl_image_encoder.h"
#include "common/movenagl/imageio/mgl_image_codec.h"

namespace MovenaGL {

class MGLOLBImageEncoder : public MGLImageEncoderInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLOLBImageEncoder)

 public:
  bool IsSavableFileExtension(const char32_t *extension, SSystem::SString &mime) override;
  bool IsSavableMIMEType(const char32_t *mime) override;
  int32_t EncodeImage(SSystem::SFileInterface *output, MGLImageObject *image, const char32_t *mime,
                      const MGLImageEncodeOptions *options) override;

  // The coding the encoder picks for a MIME type and options: the record's version, coding
  // (lossless or lossy preset) and entropy coder, with the preset's parameters and sampling.
  struct Coding {
    uint32_t version;
    uint32_t transformation;
    int32_t architecture;
    uint32_t sampling;
    bool lossy;
    OLBIN::MGLImageEncoder::Parameters parameters;
  };
  static Coding ChooseCoding(const char32_t *mime, const MGLImageEncodeOptions *options);
};

}  // namespace MovenaGL
