// fuzz-libs: ruxal_vm ruxal_media ruxal_system ruxal_base
// Bitmap font files from arbitrary bytes: opening, size selection, glyph metrics and pixels,
// and scaled glyphs of reference fonts.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "vm/fonts/bitmap_font_loader.h"
#include "system/file/s_memory_reference_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  auto loader = std::make_unique<MovenaGL::MGLBitmapFontLoader>();
  loader->SetMaxBlocks(2);
  if (loader->Open(new SSystem::SMemoryReferenceFile(const_cast<uint8_t *>(data), size)) != 0) {
    return 0;
  }
  std::vector<uint8_t> pixels(4096);
  MovenaGL::MGLGlyphMetrics metrics;
  for (uint32_t fontSize : {8u, 16u, 24u, 40u}) {
    std::unique_ptr<MovenaGL::MGLFontObject> font(loader->CreateFontObject({0, fontSize, 0}));
    for (uint32_t code : {0x20u, 0x41u, 0x3042u, 0xFFFFFu}) {
      font->GetMetrics(nullptr, 0, metrics, code);
      font->GetMetrics(pixels.data(), pixels.size(), metrics, code);
    }
  }
  return 0;
}
