// fuzz-libs: ruxal_platform_sdl ruxal_movenagl ruxal_vm ruxal_media ruxal_system ruxal_base ruxal_sdl3
// Font files from arbitrary bytes: registration (reading, validation, both faces), sizing
// through the registry at several sizes and styles, and glyphs for code points taken from the
// input, with and without a buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "common/movenagl/font/mgl_font.h"
#include "platform/sdl/fonts/opentype_font.h"
#include "system/file/s_memory_reference_file.h"
#include "tests/fuzz/fuzz_quiet_log.h"

namespace {

const uint8_t *g_fontFuzzData = nullptr;
size_t g_fontFuzzSize = 0;

SSystem::SFileInterface *OpenFuzzedFont(const wchar_t *) {
  return new SSystem::SMemoryReferenceFile(const_cast<uint8_t *>(g_fontFuzzData), g_fontFuzzSize);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::QuietLog();  // a refused face is logged once per input
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  g_fontFuzzData = data;
  g_fontFuzzSize = size;
  kestrin::platform::sdl::FontRegistrationResult result;
  kestrin::platform::sdl::RegisterFontFile(result, L"fuzz.ttf", L"", OpenFuzzedFont, L"Fuzzed", false);
  if (result.success) {
    // Code points from the input's last bytes, plus a few fixed ones.
    std::vector<uint32_t> codes = {0x20, 0x41, 0x414, 0x3042, 0xD800, 0x110000};
    for (size_t at = size >= 32 ? size - 32 : 0; at + 4 <= size; at += 4) {
      uint32_t code = 0;
      std::memcpy(&code, data + at, 4);
      codes.push_back(code % 0x110000);
    }
    std::vector<uint8_t> pixels(1 << 16);
    for (const MovenaGL::MGLFontStyle style :
         {MovenaGL::MGLFontStyle{0, 16, L"Fuzzed"}, MovenaGL::MGLFontStyle{0x3, 40, L"Fuzzed"},
          MovenaGL::MGLFontStyle{0x20000, 12, L"Fuzzed"}, MovenaGL::MGLFontStyle{0x10000, 9, L"Fuzzed"}}) {
      MovenaGL::MGLFont font;
      if (font.CreateFont(style) != 0) continue;
      MovenaGL::MGLGlyphMetrics metrics;
      for (uint32_t code : codes) {
        font.GetMetrics(nullptr, 0, metrics, code);
        font.GetMetrics(pixels.data(), pixels.size(), metrics, code);
      }
    }
  }
  MovenaGL::MGLFont::ReleaseAllFonts();
  return 0;
}
