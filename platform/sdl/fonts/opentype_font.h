// Scalable faces read from OpenType and TrueType files and rendered with FreeType. A file is
// read once into a shared buffer; the registered face and every sized font made from it share
// those bytes, and each sized font owns its own FreeType library and face.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "system/font/mgl_font_object.h"

namespace SSystem {
class SFileInterface;
}

typedef struct FT_LibraryRec_ *FT_Library;
typedef struct FT_FaceRec_ *FT_Face;

namespace kestrin::platform::sdl {

using FontBytes = std::shared_ptr<const std::vector<uint8_t>>;

// Opens a font file for reading (owned by the caller), or null.
using FontFileOpenFunction = SSystem::SFileInterface *(*)(const wchar_t *path);

// Largest font file read.
constexpr uint64_t kMaxFontFileBytes = 64ull << 20;

struct FontRegistrationResult {
  bool success = false;
  std::wstring family;
  std::wstring name;
  std::string error;
};

// The whole file, or null when it cannot be opened, is empty, exceeds 64 MiB or reads short.
// Without an open function the process-wide open chain (URL roots) is used.
FontBytes ReadFontFile(const std::wstring &path, FontFileOpenFunction open);

// Plain host files (paths the host hands in): opened as native files.
SSystem::SFileInterface *OpenHostFontFile(const wchar_t *path);

// Reads, validates and registers a font file under name (or its family when name is empty),
// and also under its family when the two differ and ownCyrillic is off.
FontRegistrationResult &RegisterFontFile(FontRegistrationResult &result, const std::wstring &path,
                                         const std::wstring &requiredFamily,
                                         FontFileOpenFunction open, const std::wstring &name,
                                         bool ownCyrillic);

class OpenTypeFont : public MovenaGL::MGLFontObject {
 public:
  // Style bits this face accepts.
  static constexpr uint32_t kItalic = 0x1, kBold = 0x2, kMonochrome = 0x10000,
                            kSupersample = 0x20000;

  OpenTypeFont(FontBytes bytes, std::wstring name, bool ownCyrillic);
  ~OpenTypeFont() override;
  OpenTypeFont(const OpenTypeFont &) = delete;
  OpenTypeFont &operator=(const OpenTypeFont &) = delete;

  MovenaGL::MGLFontObject *CreateFontObject(const MovenaGL::MGLFontStyle &style) override;
  // 0 sized; 1 the face cannot be opened or sized; 3 invalid style; -1 unsupported flags.
  int32_t CreateFont(const MovenaGL::MGLFontStyle &style) override;
  // 0 done; 1 no glyph or failure; 3 invalid code point or short buffer (record untouched);
  // -1 a bitmap that is neither 1-bit nor 8-bit grey.
  int32_t GetMetrics(uint8_t *pixels, uint64_t capacity, MovenaGL::MGLGlyphMetrics &metrics,
                     uint32_t code) override;

  const FontBytes &GetBytes() const { return bytes_; }
  const std::wstring &GetFaceName() const { return name_; }
  // The pixel size last requested from FreeType (after text scale and supersampling).
  uint32_t GetRequestedPixelSize() const { return requestedPixels_; }
  int GetSupersamplingFactor() const { return factor_; }

 private:
  struct FallbackFace {
    FontBytes bytes;
    FT_Face face = nullptr;
    bool sized = false;
    bool failed = false;
  };

  bool HasGlyph(FT_Face face, uint32_t code) const;
  // Opens the entry's face when needed; false when it is unusable.
  bool OpenFallback(FallbackFace &entry);
  bool SizeFallback(FallbackFace &entry);
  void FillFallbackList();
  FT_Face FindFallback(uint32_t code);
  FT_Face FindCyrillicFallback(uint32_t code);
  int32_t RenderGlyph(FT_Face face, uint32_t code);

  FontBytes bytes_;
  std::wstring name_;
  bool ownCyrillic_ = false;
  std::vector<FallbackFace> fallbacks_;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  std::mutex lock_;
  bool sized_ = false;
  bool cacheValid_ = false;
  uint32_t cachedCode_ = 0;
  uint32_t flags_ = 0;
  int factor_ = 1;
  uint32_t requestedPixels_ = 0;
  MovenaGL::MGLGlyphMetrics cachedMetrics_;
  std::vector<uint8_t> cachedCoverage_;
};

}  // namespace kestrin::platform::sdl
