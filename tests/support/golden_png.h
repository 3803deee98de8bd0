// Golden pictures of the pixel tests: PNG files read and written through libpng's simplified
// interface, as straight RGBA bytes or as 0xAARRGGBB words, rows top first. The tests link
// libpng; nothing in the engine does.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace golden_png {

// The file's pixels as RGBA bytes; empty when it cannot be read or is not width x height.
inline std::vector<uint8_t> ReadRGBA(const std::string &path, uint32_t width, uint32_t height) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return {};
  png.format = PNG_FORMAT_RGBA;
  if (png.width != width || png.height != height) {
    png_image_free(&png);
    return {};
  }
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) return {};
  return rgba;
}

inline bool WriteRGBA(const std::string &path, uint32_t width, uint32_t height, const std::vector<uint8_t> &rgba) {
  if (rgba.size() != size_t{width} * height * 4) return false;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = width;
  png.height = height;
  png.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&png, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

inline std::vector<uint32_t> ReadARGB(const std::string &path, uint32_t width, uint32_t height) {
  const std::vector<uint8_t> rgba = ReadRGBA(path, width, height);
  std::vector<uint32_t> argb(rgba.size() / 4);
  for (size_t i = 0; i < argb.size(); ++i) {
    argb[i] = (uint32_t{rgba[4 * i + 3]} << 24) | (uint32_t{rgba[4 * i]} << 16) | (uint32_t{rgba[4 * i + 1]} << 8) |
              rgba[4 * i + 2];
  }
  return argb;
}

// ARGB words as the bytes R, G, B, A a pixel.
inline std::vector<uint8_t> ToRGBA(const std::vector<uint32_t> &argb) {
  std::vector<uint8_t> rgba(argb.size() * 4);
  for (size_t i = 0; i < argb.size(); ++i) {
    rgba[4 * i] = (argb[i] >> 16) & 0xFF;
    rgba[4 * i + 1] = (argb[i] >> 8) & 0xFF;
    rgba[4 * i + 2] = argb[i] & 0xFF;
    rgba[4 * i + 3] = argb[i] >> 24;
  }
  return rgba;
}

inline bool WriteARGB(const std::string &path, uint32_t width, uint32_t height, const std::vector<uint32_t> &argb) {
  return WriteRGBA(path, width, height, ToRGBA(argb));
}

// Whether the environment variable asks for the goldens to be written again ("1").
inline bool RewriteRequested(const char *variable) {
  const char *value = std::getenv(variable);
  return value != nullptr && value[0] == '1' && value[1] == '\0';
}

// How many 0xAARRGGBB pixels of the range a and b share have every channel within tolerance.
inline size_t MatchingPixels(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, int tolerance) {
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  size_t matching = 0;
  for (size_t i = 0; i < common; ++i) {
    bool near = true;
    for (int shift = 0; shift < 32 && near; shift += 8) {
      const int ca = static_cast<int>((a[i] >> shift) & 0xFF), cb = static_cast<int>((b[i] >> shift) & 0xFF);
      near = std::abs(ca - cb) <= tolerance;
    }
    matching += near ? 1 : 0;
  }
  return matching;
}

// How many pixels of a and b have a channel further apart than tolerance; a pixel only one of
// them has counts as differing, so an empty (missing) golden never matches.
inline size_t DifferingPixels(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, int tolerance) {
  const size_t longer = a.size() > b.size() ? a.size() : b.size();
  return longer - MatchingPixels(a, b, tolerance);
}

}  // namespace golden_png
