// Helpers of the image codec tests: byte files in memory (positionable or not), images made
// from a fill rule, little-endian builders, and the standard codec lists set up per test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/imageio/mgl_image_codec.h"
#include "system/file/s_queue_buffer.h"
#include "system/file/s_smart_buffer.h"

namespace image_io_test {

using Bytes = std::vector<uint8_t>;

// Leaves the file at position 0, ready for a decoder. The seek needs a positionable file, which is
// why QueueFile writes its bytes itself.
inline void PutBytes(SSystem::SFileInterface &file, const Bytes &bytes) {
  file.Write(bytes.data(), bytes.size());
  file.Seek(0, SSystem::SeekBegin);
}

// A positionable file holding the bytes, positioned at 0.
struct MemoryFile {
  explicit MemoryFile(const Bytes &bytes = {}) { PutBytes(buffer, bytes); }
  Bytes Contents() {
    Bytes out(buffer.GetLength());
    // The position is put back after the read, so a test can look at the contents without
    // disturbing a stream in use.
    const uint64_t at = buffer.GetPosition();
    buffer.Seek(0, SSystem::SeekBegin);
    buffer.Read(out.data(), out.size());
    buffer.Seek(static_cast<int64_t>(at), SSystem::SeekBegin);
    return out;
  }
  SSystem::SSmartBuffer buffer;
};

// A stream that cannot be positioned (a queue), holding the bytes.
struct QueueFile {
  explicit QueueFile(const Bytes &bytes) { queue.Write(bytes.data(), bytes.size()); }
  SSystem::SQueueBuffer queue;
};

inline MovenaGL::MGLImageBufferInfo Info(uint32_t format, uint32_t depth, uint32_t width, uint32_t height) {
  // The members not set here, such as the pitches and the origin, stay zero.
  MovenaGL::MGLImageBufferInfo info{};
  info.format = format;
  info.depth = depth;
  info.width = width;
  info.height = height;
  return info;
}

// fill(x, y, pixel bytes) for every pixel of frame 0.
inline void Fill(MovenaGL::MGLImageObject &image, const std::function<void(uint32_t, uint32_t, uint8_t *)> &fill) {
  MovenaGL::MGLImageBufferInfo locked{};
  // The lock gives the selected frame, so a test with several frames calls SelectFrame before each
  // fill.
  auto *pixels = static_cast<uint8_t *>(image.LockBuffer(&locked, MovenaGL::lockReadWrite, nullptr));
  // A fatal assertion returns from the function it stands in and needs that function to return
  // void. The calling test goes on after it.
  ASSERT_NE(pixels, nullptr);
  // Pixels are reached through the pitches the lock reports, since rows may be padded. The
  // coordinates are widened to 64 bits before the multiplication.
  for (uint32_t y = 0; y < locked.height; ++y)
    for (uint32_t x = 0; x < locked.width; ++x)
      fill(x, y, pixels + int64_t{y} * locked.pitchLine + int64_t{x} * locked.pitchPixel);
  image.UnlockBuffer(MovenaGL::lockReadWrite);
}

inline void MakeImage(MovenaGL::MGLImage &image, uint32_t format, uint32_t depth, uint32_t width, uint32_t height,
                      const std::function<void(uint32_t, uint32_t, uint8_t *)> &fill) {
  const auto info = Info(format, depth, width, height);
  ASSERT_EQ(image.CreateBuffer(&info, 0, 1, 0), 0);
  Fill(image, fill);
}

// The pixel bytes of the selected frame, row after row without padding.
inline Bytes PixelBytes(MovenaGL::MGLImageObject &image, MovenaGL::MGLImageBufferInfo *infoOut = nullptr) {
  MovenaGL::MGLImageBufferInfo locked{};
  auto *pixels = static_cast<const uint8_t *>(image.LockBuffer(&locked, MovenaGL::lockRead, nullptr));
  Bytes out;
  // If the lock fails, nothing is unlocked and the result is empty.
  if (pixels != nullptr) {
    for (uint32_t y = 0; y < locked.height; ++y) {
      const uint8_t *row = pixels + int64_t{y} * locked.pitchLine;
      // Copies width x pitchPixel bytes, so a row of three 24-bit pixels gives 9 bytes whatever
      // pitchLine is. That makes images with different padding comparable.
      out.insert(out.end(), row, row + uint64_t{locked.width} * locked.pitchPixel);
    }
    image.UnlockBuffer(MovenaGL::lockRead);
  }
  if (infoOut != nullptr) *infoOut = locked;
  return out;
}

// The decoded picture as R, G, B, A bytes, whatever the image's layout.
inline Bytes DecodedAsRGBA(MovenaGL::MGLImage &image, MovenaGL::MGLImageBufferInfo *infoOut = nullptr) {
  uint32_t palette[256] = {};
  image.GetPaletteTable(palette, 256);
  MovenaGL::MGLImageBufferInfo info{};
  const Bytes pixels = image_io_test::PixelBytes(image, &info);
  if (infoOut != nullptr) *infoOut = info;
  Bytes out;
  const uint32_t bytes = info.pitchPixel;
  for (size_t i = 0; i + bytes <= pixels.size(); i += bytes) {
    const uint8_t *p = &pixels[i];
    uint8_t r, g, b, a = 255;
    // Grey has to be tested before the one-byte case: both have one byte per pixel, but a grey
    // value is the colour itself and not a palette index.
    if ((info.format & 0xFFFF) == MovenaGL::formatGray) {
      r = g = b = p[0];
    } else if (bytes == 1) {
      const uint32_t c = palette[p[0]];
      r = uint8_t(c >> 16), g = uint8_t(c >> 8), b = uint8_t(c);
    } else if (bytes == 2) {
      // 5-6-5 channels are stretched to 0 to 255 with the fraction dropped: 31 becomes 255, and 16
      // becomes 16 x 255 / 31 = 131.
      const uint32_t v = p[0] | (p[1] << 8);
      r = uint8_t((v >> 11) * 255 / 31), g = uint8_t(((v >> 5) & 63) * 255 / 63), b = uint8_t((v & 31) * 255 / 31);
    } else {
      b = p[0], g = p[1], r = p[2];
      // Without the alpha flag the fourth byte is ignored and the pixel counts as opaque, 255.
      if (bytes == 4 && (info.format & MovenaGL::formatFlagAlpha)) a = p[3];
    }
    out.insert(out.end(), {r, g, b, a});
  }
  return out;
}

// Takes the low 16 bits and drops the rest, so LE32 can pass its value unmasked for the first
// half.
inline void LE16(Bytes &b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void LE32(Bytes &b, uint32_t v) {
  LE16(b, v);
  LE16(b, v >> 16);
}
// Reads four bytes without a bounds check, so at + 3 must lie inside the vector.
inline uint32_t ReadLE32(const Bytes &b, size_t at) {
  return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}
inline uint32_t ReadBE32(const Bytes &b, size_t at) {
  return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | uint32_t(b[at + 3]);
}

inline Bytes ReadFixture(const std::string &name) {
  // A file that cannot be opened gives empty bytes and no error here.
  std::ifstream in(std::string(RUXAL_FIXTURE_DIR) + "/images/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The standard decoder and encoder lists for the length of a test.
struct StandardCodecs {
  // The lists are shared state outside the test. Releasing them in the destructor also covers a
  // test that a fatal assertion ends early.
  StandardCodecs() {
    MovenaGL::MGLImage::RegisterStandardDecoders();
    MovenaGL::MGLImage::RegisterStandardEncoders();
  }
  ~StandardCodecs() {
    MovenaGL::MGLImage::ReleaseStandardDecoders();
    MovenaGL::MGLImage::ReleaseStandardEncoders();
  }
};

}  // namespace image_io_test
