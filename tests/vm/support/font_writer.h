// Test-side writer of bitmap font files: size entries and the glyph data chunk.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "media/s_chunk_file.h"
#include "system/file/s_smart_buffer.h"

namespace vmtest {

struct FontGlyph {
  uint32_t code;
  uint32_t position;
};
struct FontEntry {
  uint32_t size;
  uint32_t bitsPerPixel = 8;
  int32_t defaults[10] = {};  // metrics words 0-9 as stored in header bytes 8-47
  std::vector<FontGlyph> glyphs{};
};

// A glyph at `at` in the data: 20-byte header (word, origin x, y, width, height), then pixels.
inline void PutGlyph(std::vector<uint8_t> &data, uint32_t at, int32_t word, int32_t x, int32_t y,
                     int32_t width, int32_t height, uint8_t fill) {
  const int32_t header[5] = {word, x, y, width, height};
  if (data.size() < at + 20 + static_cast<size_t>(width * height)) {
    data.resize(at + 20 + static_cast<size_t>(width * height));
  }
  std::memcpy(data.data() + at, header, 20);
  std::memset(data.data() + at + 20, fill, static_cast<size_t>(width * height));
}

inline void WriteFont(const std::vector<FontEntry> &entries, const std::vector<uint8_t> &data,
                      SSystem::SSmartBuffer &out, bool withData = true) {
  SSystem::SChunkFile file;
  SSystem::SChunkFile::FileHeader header;
  SSystem::SChunkFile::MakeFileHeader(header, 0, "font");
  file.Open(&out, false, 1, &header);
  for (const FontEntry &entry : entries) {
    file.DescendChunk("fontentr");
    uint32_t words[15] = {};
    words[0] = entry.size;
    std::memcpy(&words[2], entry.defaults, 40);
    words[13] = entry.bitsPerPixel;
    words[14] = static_cast<uint32_t>(entry.glyphs.size());
    file.Write(words, sizeof words);
    for (const FontGlyph &glyph : entry.glyphs) file.Write(&glyph, 8);
    file.AscendChunk();
  }
  if (withData) {
    file.DescendChunk("fontgrph");
    file.Write(data.data(), data.size());
    file.AscendChunk();
  }
  file.Close();
  out.Seek(0, SSystem::SeekBegin);
}

}  // namespace vmtest
