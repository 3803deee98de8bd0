// PNG and JPEG for the graphics library: a decoder for its decoder list and an encoder the
// script resources call directly. PNG goes through the SDL layer's PNG reader and writer,
// JPEG through stb_image and stb_image_write; pixels are exchanged with the engine as 32-bit
// straight-alpha BGRA.
#pragma once

#include <SDL3/SDL_iostream.h>

#include <cstdint>
#include <vector>

#include "common/movenagl/image/mgl_image_memory_charge.h"
#include "common/movenagl/imageio/mgl_image_codec.h"

namespace MovenaGL {

class MGLSDLImageDecoder : public MGLImageDecoderInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLSDLImageDecoder)

 public:
  bool IsLoadableFileExtension(const char32_t *extension) override;
  bool IsLoadableMIMEType(const char32_t *mime) override;
  // 0 when the image holds the picture, 1 otherwise (SDL's error text says why).
  int32_t DecodeImage(MGLImageObject *image, SSystem::SFileInterface *file, uint32_t maxFrames) override;
};

class MGLSDLImageEncoder : public MGLImageEncoderInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLSDLImageEncoder)

 public:
  // "png" -> "image/png", "jpg" and "jpeg" -> "image/jpeg".
  bool IsSavableFileExtension(const char32_t *extension, SSystem::SString &mime) override;
  // "image/png" and "image/jpeg".
  bool IsSavableMIMEType(const char32_t *mime) override;
  // 0 written, 1 failed, -1 when the MIME type or the image's format is not accepted.
  int32_t EncodeImage(SSystem::SFileInterface *output, MGLImageObject *image, const char32_t *mime,
                      const MGLImageEncodeOptions *options) override;
};

}  // namespace MovenaGL

namespace kestrin::platform::sdl {

// Rows top to bottom without padding, each pixel R, G, B, A. A decoded picture's pixels count
// against the image memory budget while it lives.
struct RGBAImage {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
  MovenaGL::MGLImageMemoryCharge charge;
};

enum class ImageEncoding { png, jpeg };

inline constexpr int64_t kImageMaxSide = 32768;
inline constexpr int64_t kImageMaxPixels = 0x4000000;
inline constexpr uint64_t kImageMaxInput = 0x10000000;

// Reads the whole stream and decodes PNG or JPEG; false with SDL's error text set.
bool ReadRGBAImage(SDL_IOStream *source, RGBAImage &image);
bool DecodeRGBAImage(const uint8_t *data, size_t size, RGBAImage &image);
// quality 0..100 (JPEG). False with SDL's error text set.
bool WriteRGBAImage(SDL_IOStream *destination, const RGBAImage &image, ImageEncoding encoding, int quality);
// The JPEG quality of the encoder's options: 75 without, else (min(q, 256) x 100 + 128) / 256.
int JPEGQualityOf(const MovenaGL::MGLImageEncodeOptions *options);

// Appends the platform decoder to the graphics library's decoder list (once).
void InstallImageDecoder();

}  // namespace kestrin::platform::sdl
