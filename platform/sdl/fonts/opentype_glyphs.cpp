// Glyph lookup and rendering of OpenType faces: own face or the glyph fallback faces, Cyrillic
// preferring a Latin sans-serif fallback, synthetic bold and italic, 2x supersampling.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "platform/sdl/fonts/font_provider.h"
#include "platform/sdl/fonts/opentype_font.h"

namespace kestrin::platform::sdl {

namespace {

constexpr uint64_t kMaxCoverageBytes = 67108864;
constexpr int64_t kMaxBitmapSide = 16384;

// C++ division truncates toward zero, so the quotient is lowered by one when there is a remainder
// and the signs differ: -3 / 2 gives -1 with remainder -1, and the result is -2. Glyph offsets
// left of the origin or above the line top are negative and rely on this.
int64_t GlyphFloorDivide(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
int64_t GlyphCeilDivide(int64_t a, int64_t b) { return -GlyphFloorDivide(-a, b); }

// U+0400 to U+052F, the Cyrillic and Cyrillic Supplement blocks; Cyrillic letters encoded
// elsewhere take the ordinary fallback path.
bool IsGlyphCyrillicCode(uint32_t code) { return code >= 0x400 && code <= 0x52F; }

std::string GlyphLowerAsciiFamily(FT_Face face) {
  std::string family = face->family_name != nullptr ? face->family_name : "";
  for (char &c : family) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return family;
}

// One coverage value of the rendered bitmap; 0 outside it.
uint8_t GlyphCoverageAt(const FT_Bitmap &bitmap, int64_t x, int64_t y) {
  if (x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.rows) return 0;
  const int64_t pitch = bitmap.pitch;
  // A negative pitch means the rows are stored bottom first, so row y is counted from the end and
  // the stride is the pitch without its sign.
  const int64_t rowIndex = pitch < 0 ? static_cast<int64_t>(bitmap.rows) - 1 - y : y;
  const int64_t stride = pitch < 0 ? -pitch : pitch;
  const uint8_t *row = bitmap.buffer + rowIndex * stride;
  if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
    // One bit per pixel, leftmost pixel in the highest bit: x = 10 tests byte 1 with mask 0x20.
    return (row[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0;
  }
  // Guards the division below, which stretches 0..num_grays - 1 to 0..255.
  if (bitmap.num_grays < 2) return 0;
  return static_cast<uint8_t>(uint32_t{row[x]} * 255 / (bitmap.num_grays - 1u));
}

}  // namespace

bool OpenTypeFont::HasGlyph(FT_Face face, uint32_t code) const {
  const FT_UInt index = FT_Get_Char_Index(face, code);
  // Index 0 is the missing-glyph box. A damaged character map can also name an index past the
  // glyph count, which counts as missing too.
  return index != 0 && static_cast<FT_Long>(index) < face->num_glyphs;
}

void OpenTypeFont::FillFallbackList() {
  // Filled on the first search and kept for the life of the font; the snapshot's order is the
  // search order.
  if (!fallbacks_.empty()) return;
  for (FontBytes &bytes : SnapshotGlyphFallbackFonts()) {
    FallbackFace entry;
    entry.bytes = std::move(bytes);
    fallbacks_.push_back(std::move(entry));
  }
}

bool OpenTypeFont::OpenFallback(FallbackFace &entry) {
  // A failure is remembered, so an unusable file is not parsed again for every missing glyph.
  if (entry.failed) return false;
  if (entry.face != nullptr) return true;
  FT_Open_Args args{};
  args.flags = FT_OPEN_MEMORY;
  // FreeType reads from this memory for as long as the face is open and takes no copy; the share
  // held in entry.bytes keeps it valid.
  args.memory_base = entry.bytes->data();
  args.memory_size = static_cast<FT_Long>(entry.bytes->size());
  if (FT_Open_Face(library_, &args, 0, &entry.face) != 0) {
    entry.face = nullptr;
    entry.failed = true;
    return false;
  }
  // Lookups pass Unicode code points, so a face without a Unicode character map is useless here,
  // as is one with bitmap strikes only.
  if (!FT_IS_SCALABLE(entry.face) || FT_Select_Charmap(entry.face, FT_ENCODING_UNICODE) != 0) {
    FT_Done_Face(entry.face);
    entry.face = nullptr;
    entry.failed = true;
    return false;
  }
  return true;
}

bool OpenTypeFont::SizeFallback(FallbackFace &entry) {
  if (entry.sized) return true;
  FT_Size_RequestRec request{};
  request.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
  request.width = 0;
  // The em of the own face in 26.6 pixels, so fallback glyphs match its size. With 1000 units per
  // em at 20 pixels, y_scale is about 83886 and the product is 1280, which is 20 * 64. The own
  // face must therefore be sized first.
  request.height = FT_MulFix(face_->units_per_EM, face_->size->metrics.y_scale);
  if (FT_Request_Size(entry.face, &request) != 0) return false;
  entry.sized = true;
  return true;
}

FT_Face OpenTypeFont::FindFallback(uint32_t code) {
  FillFallbackList();
  for (FallbackFace &entry : fallbacks_) {
    if (!OpenFallback(entry)) continue;
    if (HasGlyph(entry.face, code) && SizeFallback(entry)) return entry.face;
  }
  return nullptr;
}

FT_Face OpenTypeFont::FindCyrillicFallback(uint32_t code) {
  FillFallbackList();
  for (FallbackFace &entry : fallbacks_) {
    if (!OpenFallback(entry)) continue;
    const std::string family = GlyphLowerAsciiFamily(entry.face);
    // Needed before the name test below, since a family such as "Noto Sans CJK" also contains
    // "noto sans".
    if (family.find("cjk") != std::string::npos) continue;
    if (family.find("roboto") == std::string::npos && family.find("noto sans") == std::string::npos &&
        family.find("helvetica") == std::string::npos && family.find("arial") == std::string::npos) {
      continue;
    }
    if (HasGlyph(entry.face, code) && SizeFallback(entry)) return entry.face;
  }
  return nullptr;
}

int32_t OpenTypeFont::RenderGlyph(FT_Face face, uint32_t code) {
  const bool mono = (flags_ & kMonochrome) != 0;
  // Embedded bitmaps are ignored, so bold, slant and scaling work on outlines.
  FT_Int32 loadFlags = FT_LOAD_NO_BITMAP;
  if (mono) loadFlags |= FT_LOAD_TARGET_MONO;
  if (FT_Load_Glyph(face, FT_Get_Char_Index(face, code), loadFlags) != 0) return 1;
  // Only synthesised when the face is not bold already, otherwise the weight would be applied
  // twice; the slant below follows the same rule.
  if ((flags_ & kBold) != 0 && (face->style_flags & FT_STYLE_FLAG_BOLD) == 0) {
    FT_GlyphSlot_Embolden(face->glyph);
  }
  if ((flags_ & kItalic) != 0 && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0) {
    FT_GlyphSlot_Oblique(face->glyph);
  }
  // The bitmap limits below, checked on the outline's box first: an outsized glyph of a
  // hostile font is refused before FreeType spends time rendering it.
  if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_BBox box;
    FT_Outline_Get_CBox(&face->glyph->outline, &box);
    const int64_t boxWidth = (GlyphCeilDivide(box.xMax, 64) - GlyphFloorDivide(box.xMin, 64));
    const int64_t boxRows = (GlyphCeilDivide(box.yMax, 64) - GlyphFloorDivide(box.yMin, 64));
    // One pixel of slack is left on each side, and the strict limits are applied to the rendered
    // bitmap. Dividing by the rows avoids a large product: a bitmap 16384 wide may have 4096 rows.
    if (boxWidth > kMaxBitmapSide + 1 || boxRows > kMaxBitmapSide + 1 ||
        (boxRows > 1 && boxWidth - 1 > static_cast<int64_t>(kMaxCoverageBytes) / (boxRows - 1))) {
      return 1;
    }
  }
  if (FT_Render_Glyph(face->glyph, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return 1;
  const FT_Bitmap &bitmap = face->glyph->bitmap;
  const int64_t width = bitmap.width, rows = bitmap.rows;
  if (width > kMaxBitmapSide || rows > kMaxBitmapSide) return 1;
  if (rows != 0 && width > static_cast<int64_t>(kMaxCoverageBytes) / rows) return 1;
  if (width != 0 && rows != 0 &&
      (bitmap.buffer == nullptr ||
       (bitmap.pixel_mode != FT_PIXEL_MODE_MONO && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY))) {
    return -1;
  }

  const int64_t F = factor_;
  // Line metrics come from the own face even when a fallback draws the glyph, so all glyphs of a
  // font share one baseline and line height.
  const FT_Size_Metrics &size = face_->size->metrics;
  const int64_t A = GlyphCeilDivide(size.ascender, 64);
  const int64_t D = GlyphCeilDivide(-static_cast<int64_t>(size.descender), 64);
  const int64_t H = GlyphFloorDivide(size.height + 32, 64);
  // Leading left after ascent and descent, never negative. Ascender 1000, descender -300 and
  // height 1450 in 26.6 units give A = 16, D = 5, H = 23 and L = 2.
  const int64_t L = std::max<int64_t>(H - A - D, 0);
  const int64_t advance = GlyphFloorDivide(face->glyph->advance.x + 32, 64);
  const int64_t left = face->glyph->bitmap_left;
  const int64_t T = A - face->glyph->bitmap_top;

  MovenaGL::MGLGlyphMetrics record;
  record.words[0] = 0;
  record.words[1] = static_cast<int32_t>(A / F);
  record.words[2] = static_cast<int32_t>(D / F);
  record.words[3] = static_cast<int32_t>(L / F);
  record.words[4] = static_cast<int32_t>(advance / F);
  // Divided after adding, so it can differ from the sum of words 1 and 2: A = 31 and D = 9 at
  // factor 2 give 15 and 4, but 20 here.
  record.words[5] = static_cast<int32_t>((A + D) / F);
  int64_t originX = left, originY = T, outWidth = width, outHeight = rows;
  if (F == 2) {
    // The origin at the requested size also for a glyph without a bitmap (a space).
    originX = GlyphFloorDivide(left, 2);
    originY = GlyphFloorDivide(T, 2);
    // Both edges are rounded outward so no covered pixel is lost: left = -3 and width = 10 give
    // originX = -2 and outWidth = 4 + 2 = 6.
    outWidth = GlyphCeilDivide(left + width, 2) - originX;
    outHeight = GlyphCeilDivide(T + rows, 2) - originY;
  }
  if (width == 0 || rows == 0) {
    outWidth = 0;
    outHeight = 0;
  }
  if (static_cast<uint64_t>(outWidth) * static_cast<uint64_t>(outHeight) > kMaxCoverageBytes) return 1;
  record.words[6] = static_cast<int32_t>(originX);
  record.words[7] = static_cast<int32_t>(originY);
  record.words[8] = static_cast<int32_t>(outWidth);
  record.words[9] = static_cast<int32_t>(outHeight);
  try {
    cachedCoverage_.assign(static_cast<size_t>(outWidth * outHeight), 0);
  } catch (const std::bad_alloc &) {
    return 1;
  }
  for (int64_t y = 0; y < outHeight; ++y) {
    uint8_t *out = cachedCoverage_.data() + y * outWidth;
    if (F == 1) {
      for (int64_t x = 0; x < outWidth; ++x) out[x] = GlyphCoverageAt(bitmap, x, y);
    } else {
      // Maps the output row back to bitmap rows. With T = 5 the origin is 2 and the first row
      // samples -1 and 0; samples outside the bitmap count as 0.
      const int64_t sy = 2 * (originY + y) - T;
      for (int64_t x = 0; x < outWidth; ++x) {
        const int64_t sx = 2 * (originX + x) - left;
        const uint32_t sum = uint32_t{GlyphCoverageAt(bitmap, sx, sy)} + GlyphCoverageAt(bitmap, sx + 1, sy) +
                             GlyphCoverageAt(bitmap, sx, sy + 1) + GlyphCoverageAt(bitmap, sx + 1, sy + 1);
        // Average of a 2x2 block, rounded: two full and two empty samples give (510 + 2) / 4 =
        // 128.
        out[x] = static_cast<uint8_t>((sum + 2) / 4);
      }
    }
  }
  cachedMetrics_ = record;
  cachedCode_ = code;
  cacheValid_ = true;
  return 0;
}

int32_t OpenTypeFont::GetMetrics(uint8_t *pixels, uint64_t capacity, MovenaGL::MGLGlyphMetrics &metrics,
                                 uint32_t code) {
  // Held for the whole call, because the FreeType faces, their glyph slots, the fallback list and
  // the cache are all changed below.
  std::lock_guard<std::mutex> hold(lock_);
  if (!sized_) return 1;
  if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 3;
  if (!cacheValid_ || cachedCode_ != code) {
    // Cleared first because RenderGlyph overwrites the cached coverage before it can still fail; a
    // failed code must not be served from the cache.
    cacheValid_ = false;
    FT_Face chosen = nullptr;
    try {
      const bool cyrillic = IsGlyphCyrillicCode(code);
      // With ownCyrillic_ the own face wins. Otherwise Cyrillic goes to a Latin sans-serif
      // fallback first, even if the own face has the letter.
      if (ownCyrillic_) {
        if (HasGlyph(face_, code)) chosen = face_;
        if (chosen == nullptr && cyrillic) chosen = FindCyrillicFallback(code);
      } else {
        if (cyrillic) chosen = FindCyrillicFallback(code);
        if (chosen == nullptr && HasGlyph(face_, code)) chosen = face_;
      }
      if (chosen == nullptr) chosen = FindFallback(code);
    } catch (const std::bad_alloc &) {
      return 1;
    }
    if (chosen == nullptr) return 1;
    if (const int32_t result = RenderGlyph(chosen, code); result != 0) return result;
  }
  // A null buffer asks for the metrics only. The rendered glyph stays cached, so the following
  // call for its pixels does not render again.
  if (pixels == nullptr) {
    metrics = cachedMetrics_;
    return 0;
  }
  // Rows are packed without padding, so the need is width times height. The cache survives this
  // refusal and a retry with a larger buffer is cheap.
  if (capacity < cachedCoverage_.size()) return 3;
  metrics = cachedMetrics_;
  if (!cachedCoverage_.empty()) std::memcpy(pixels, cachedCoverage_.data(), cachedCoverage_.size());
  return 0;
}

}  // namespace kestrin::platform::sdl
