// fuzz-libs: ruxal_platform_sdl
// Decoding by content with every decoder registered: the OLB front (sequence, palette and
// reference chunks), bitmaps, TGA, PSD and the platform's PNG and JPEG.
#include <cstddef>
#include <cstdint>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/imageio/mgl_image_codec.h"
#include "platform/sdl/image/mgl_sdl_image_codec.h"
#include "system/file/s_smart_buffer.h"
#include "system/file/url_roots.h"
#include "tests/fuzz/fuzz_quiet_log.h"
#include "tests/fuzz/fuzz_system_paths.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::QuietLog();
  // Reference pictures are looked up beside the input, through the confined roots.
  fuzz::UseTemporarySystemPaths("fuzz_image_content");
  SSystem::RegisterURLRoots();
  MovenaGL::MGLImage::RegisterStandardDecoders();
  kestrin::platform::sdl::InstallImageDecoder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  SSystem::SSmartBuffer file;
  file.Write(data, size);
  file.Seek(0, SSystem::SeekBegin);
  MovenaGL::MGLImage image;
  if (MovenaGL::mglDecodeImageByContent(&image, &file, 2) == 0) {
    for (uint32_t f = 0; f < image.GetFrameCount(); ++f) {
      image.SelectFrame(f, 0);
      uint32_t pixel = 0;
      MovenaGL::MGLImage::GetPixel(&image, &pixel, 0, 0);
    }
  }
  return 0;
}
