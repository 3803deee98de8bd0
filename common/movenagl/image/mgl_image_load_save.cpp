// Loading and saving whole images: by path (the process's confined open chain; a save replaces
// its target only once it is whole), by stream, choosing the codec by extension, MIME type or
// content.
#include <string>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_multi_image.h"
#include "common/movenagl/imageio/mgl_image_codec.h"
#include "system/file/s_replacing_file.h"

namespace MovenaGL {

namespace {

// The text after the last '.', or the whole path when it has none.
const char32_t *ImageFileExtension(const char32_t *path) {
  const char32_t *extension = path;
  for (const char32_t *p = path; *p != 0; ++p)
    if (*p == U'.') extension = p + 1;
  return extension;
}

bool ImageMimeGiven(const char32_t *mime) { return mime != nullptr && *mime != 0; }

}  // namespace

int32_t mglReadImage(MGLImageObject *image, SSystem::SFileInterface *file, const char32_t *mime, uint32_t maxFrames) {
  if (image == nullptr || file == nullptr) return 1;
  if (ImageMimeGiven(mime) && mglDecodeWithChosenDecoder(image, file, mime, false, maxFrames) == 0) return 0;
  return mglDecodeImageByContent(image, file, maxFrames);
}

int32_t MGLImage::ReadImage(SSystem::SFileInterface *file, const char32_t *mime, uint32_t maxFrames) {
  if (inner_ == nullptr) Attach(new MGLMultiImage(), true);
  return mglReadImage(inner_, file, mime, maxFrames);
}

int32_t MGLImage::LoadImage(MGLImageObject *image, const char32_t *path, const char32_t *mime, uint32_t maxFrames) {
  if (image == nullptr || path == nullptr) return 1;
  SSystem::SFileInterface *file = SSystem::OpenFile(reinterpret_cast<const wchar_t *>(path), 18);
  if (file == nullptr) return 1;
  int32_t result = 0;
  if (ImageMimeGiven(mime) ||
      mglDecodeWithChosenDecoder(image, file, ImageFileExtension(path), true, maxFrames) != 0)
    result = mglReadImage(image, file, mime, maxFrames);
  delete file;
  return result;
}

int32_t MGLImage::SaveImage(MGLImageObject *image, const char32_t *path, const char32_t *mime,
                            const MGLImageEncodeOptions *options) {
  if (image == nullptr || path == nullptr) return 1;
  // The encoder is chosen before the path is touched: a type that no encoder takes leaves the
  // path as it was.
  std::u32string chosen;
  MGLImageEncoderInterface *encoder = mglChooseSaveEncoder(path, mime, chosen);
  if (encoder == nullptr) return 1;
  // Written beside the target and renamed over it, so a failed save keeps the previous copy.
  return SSystem::SReplacingFile::Save(reinterpret_cast<const wchar_t *>(path), [&](SSystem::SFileInterface *file) {
    return encoder->EncodeImage(file, image, chosen.c_str(), options);
  });
}

}  // namespace MovenaGL
