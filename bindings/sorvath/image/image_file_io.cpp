#include "bindings/sorvath/image/image_file_io.h"

#include <memory>
#include <string>

#include "bindings/sorvath/hosting/s_sorvath_file.h"
#include "bindings/sorvath/hosting/script_file_hosting.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/imageio/mgl_image_codec.h"
#include "sorvath/stdlib/file/l_buffered_file.h"
#include "sorvath/vm/l_array_buf_storage.h"

namespace Sorvath {

namespace {

const char32_t *ExtensionOf(const char32_t *path) {
  std::u32string_view text(path);
  const size_t dot = text.rfind(U'.');
  return dot == std::u32string_view::npos ? path : path + dot + 1;
}

}  // namespace

int32_t LoadImageFile(MovenaGL::MGLImageObject *image, const char32_t *path, const char32_t *mime,
                      uint32_t maxFrames) {
  if (image == nullptr || path == nullptr) return 1;
  std::shared_ptr<LPureFile> opened = OpenEngineFile(path, LPureFile::modeRead);
  if (!opened) return 1;
  SSorvathFile file(opened);
  if ((mime == nullptr || *mime == 0) &&
      MovenaGL::mglDecodeWithChosenDecoder(image, &file, ExtensionOf(path), true, maxFrames) == 0) {
    return 0;
  }
  return MovenaGL::mglReadImage(image, &file, mime, maxFrames);
}

int32_t SaveImageFile(MovenaGL::MGLImageObject *image, const char32_t *path, const char32_t *mime,
                      const MovenaGL::MGLImageEncodeOptions *options) {
  if (image == nullptr || path == nullptr) return 1;
  auto bytes = LArrayBufStorage::Make(0);
  auto memory = std::make_shared<LBufferedFile>(LPureFile::modeReadWrite, bytes, nullptr, U"", nullptr);
  SSorvathFile staged(memory);
  int32_t encoded = 1;
  if (mime != nullptr && *mime != 0) {
    encoded = MovenaGL::MGLImage::WriteImage(&staged, image, mime, options);
  } else {
    SSystem::SString found;
    if (MovenaGL::MGLImageEncoderInterface *encoder = MovenaGL::mglFindEncoderByExtension(ExtensionOf(path), found)) {
      const std::u32string chosen(reinterpret_cast<const char32_t *>(found.GetWideCharArray()));
      encoded = encoder->EncodeImage(&staged, image, chosen.c_str(), options);
    }
  }
  if (encoded != 0) return encoded;
  // Missing folders are made only where the opener lets the path be written.
  std::shared_ptr<LPureFile> target = OpenEngineFile(path, LPureFile::modeCreate);
  if (!target) return 1;
  const uint64_t size = bytes->size();
  return target->Write(bytes->data(), size) == size ? 0 : 1;
}

}  // namespace Sorvath
