#include "common/movenagl/imageio/mgl_psd_image_decoder.h"

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/imageio/image_io_bytes.h"
#include "common/movenagl/psd/psd_file_reader.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLPSDImageDecoder, "MovenaGL::MGLPSDImageDecoder", MGLImageDecoderInterface)

namespace {
// Frames of a layered document are canvas-sized: their sum is bounded as well.
constexpr uint64_t kPsdMaxFramePixels = uint64_t{1} << 28;
constexpr uint64_t kPsdFrameMilliseconds = 33;
}  // namespace

bool MGLPSDImageDecoder::IsLoadableFileExtension(const char32_t *extension) { return mglEqualsNoCase(extension, "PSD"); }

bool MGLPSDImageDecoder::IsLoadableMIMEType(const char32_t *mime) { return mglEqualsNoCase(mime, "image/x-photoshop"); }

int32_t MGLPSDImageDecoder::DecodeImage(MGLImageObject *image, SSystem::SFileInterface *file, uint32_t maxFrames) {
  if (image == nullptr) return 1;
  PSD::FileReader reader;
  if (reader.Open(file, false) != 0) return 1;
  const uint32_t layers = reader.GetLayerCount();
  if (layers == 0) return reader.ReadMergedImage(image, nullptr);
  const uint32_t frames = maxFrames != 0 && maxFrames <= layers ? maxFrames : layers;
  if (!imageio::SizeWithinLimits(reader.GetWidth(), reader.GetHeight()) ||
      uint64_t{reader.GetWidth()} * reader.GetHeight() * frames > kPsdMaxFramePixels)
    return 1;
  MGLImageBufferInfo info{};
  info.format = formatRGB | formatFlagAlpha;
  info.depth = 32;
  info.width = reader.GetWidth();
  info.height = reader.GetHeight();
  info.pitchPixel = 4;
  info.pitchLine = static_cast<int32_t>(info.width * 4);
  if (const int32_t result = image->CreateBuffer(&info, 0, frames, frames * kPsdFrameMilliseconds)) return result;
  for (uint32_t i = 0; i < frames; ++i) {
    MGLImage layer;
    // A layer the reader cannot decode (a compression other than raw and PackBits, rows cut
    // short) fails the document: an empty frame in its place would pass for a picture.
    if (const int32_t result = reader.ReadLayerImage(&layer, i, nullptr)) return result;
    PSD::LayerInfo placed;
    if (reader.GetLayerInfo(placed, i) != 0) placed.left = placed.top = 0;
    if (image->SelectFrame(i, 0) != 0) continue;
    // A grey layer has no alpha channel: converted straight into the canvas its grey level
    // would become its coverage too. As colour without alpha it covers its rectangle.
    MGLImageBufferInfo read{};
    if (layer.GetImageInfo(&read) == 0 && (read.format & formatTypeMask) == formatGray) {
      layer.NormalizeFormat(formatRGB, 32, 0, 0, 0);
    }
    if (placed.width > 0 && placed.height > 0) MGLImage::ConvertImage(image, &layer, placed.left, placed.top, nullptr);
  }
  image->SelectFrame(0, 0);
  return 0;
}

}  // namespace MovenaGL
