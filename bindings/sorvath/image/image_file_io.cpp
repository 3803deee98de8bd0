/*
 * Decodes image files that a script names by path, and saves images to such paths. LoadImageFile
 * opens and decodes in one call, while StageImageFile and DecodeImageFile split the work so that a
 * caller can do the reading before it touches the image. Both routes end in DecodeImageFile, which
 * may go by the path's extension before it falls back to mglReadImage. Statuses are 0 for success;
 * StagedImage instead says where the bytes now are.
 */
#include "bindings/sorvath/image/image_file_io.h"

#include <memory>
#include <string>

#include "bindings/sorvath/hosting/s_sorvath_file.h"
#include "bindings/sorvath/hosting/script_file_hosting.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/imageio/mgl_image_codec.h"
#include "system/file/s_smart_buffer.h"
#include "system/platform/trace.h"

namespace Sorvath {

namespace {

const char32_t *ExtensionOf(const char32_t *path) {
  std::u32string_view text(path);
  const size_t dot = text.rfind(U'.');
  // "a/b.png" gives "png"; a path without a dot is handed on whole. The result points into path
  // and lives no longer than it.
  return dot == std::u32string_view::npos ? path : path + dot + 1;
}

}  // namespace

int32_t LoadImageFile(MovenaGL::MGLImageObject *image, const char32_t *path, const char32_t *mime,
                      uint32_t maxFrames) {
  if (image == nullptr || path == nullptr) return 1;
  std::shared_ptr<LPureFile> opened = OpenEngineFile(path, LPureFile::modeRead);
  if (!opened) return 1;
  SSorvathFile file(opened);
  return DecodeImageFile(image, file, path, mime, maxFrames);
}

StagedImage StageImageFile(const char32_t *path, SSystem::SSmartBuffer &staged,
                           std::shared_ptr<LPureFile> &streamed) {
  if (path == nullptr) return StagedImage::notOpened;
  std::shared_ptr<LPureFile> opened = OpenEngineFile(path, LPureFile::modeRead);
  if (!opened) return StagedImage::notOpened;
  // A positionable file past the bound is decoded from where it lies, never read in whole.
  const int64_t length = opened->GetLength();
  // A length equal to the bound still goes to memory. A negative length skips this branch and is
  // held to the bound by the running total below.
  if (length >= 0 && static_cast<uint64_t>(length) > MovenaGL::kMaxBufferedImageInput) {
    opened->Seek(0);
    streamed = std::move(opened);
    return StagedImage::streamed;
  }
  SSorvathFile file(opened);
  uint8_t page[SSystem::SSmartBuffer::PageSize];
  uint64_t total = 0;
  for (;;) {
    const uint64_t got = file.Read(page, sizeof page);
    if (got == 0) break;
    total += got;
    // Tested before the write, so staged never holds more than the bound.
    if (total > MovenaGL::kMaxBufferedImageInput) {
      // Grown past its length, or without one: what was read is gone unless it rewinds.
      if (opened->IsSeekable()) {
        opened->Seek(0);
        streamed = std::move(opened);
        return StagedImage::streamed;
      }
      SSystem::Trace("%s\n", "loadImage: a file that cannot be positioned is larger than 256 MiB; not loaded");
      return StagedImage::tooLarge;
    }
    if (staged.Write(page, got) != got) return StagedImage::tooLarge;
  }
  // The writes leave the position at the end of the bytes; the decoder has to start at the first
  // one.
  staged.Seek(0, SSystem::SeekBegin);
  return StagedImage::inMemory;
}

int32_t DecodeImageFile(MovenaGL::MGLImageObject *image, SSystem::SFileInterface &file, const char32_t *path,
                        const char32_t *mime, uint32_t maxFrames) {
  if (image == nullptr || path == nullptr) return 1;
  if ((mime == nullptr || *mime == 0) &&
      MovenaGL::mglDecodeWithChosenDecoder(image, &file, ExtensionOf(path), true, maxFrames) == 0) {
    return 0;
  }
  return MovenaGL::mglReadImage(image, &file, mime, maxFrames);
}

int32_t SaveImageFile(MovenaGL::MGLImageObject *image, const char32_t *path, const char32_t *mime,
                      const MovenaGL::MGLImageEncodeOptions *options) {
  // The engine's save: the encoder chosen first, the file replaced only once it is whole.
  return MovenaGL::MGLImage::SaveImage(image, path, mime, options);
}

}  // namespace Sorvath
