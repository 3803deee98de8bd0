/*
 * Loads font files into memory, checks them with FreeType and registers them as faces the graphics
 * library can find by name. RegisterFontFile reads the bytes, probes them with a temporary
 * library, builds one or two OpenTypeFont objects and enters them in the face table under the
 * reference lock. CreateFontObject makes a sized font from such a face: it shares the bytes but
 * opens its own FreeType library and face in CreateFont, which also applies the font provider's
 * text scale.
 */
#include "platform/sdl/fonts/opentype_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "common/movenagl/font/mgl_font.h"
#include "common/movenagl/font/mgl_font_face_table.h"
#include "platform/sdl/fonts/font_provider.h"
#include "system/file/s_file.h"
#include "system/file/s_file_interface.h"
#include "system/platform/port_log.h"
#include "system/string/s_string.h"
#include "system/thread/system_locks.h"

namespace kestrin::platform::sdl {

namespace {

constexpr uint64_t kFontOpenMode = 18;
constexpr const char *kFontLogTag = "RuxalTez";

// A temporary FreeType library and face, closed on every exit.
struct OpenTypeProbe {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~OpenTypeProbe() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

// The caller must have checked family_name for null. The text is converted from UTF-8 to UTF-16
// and copied one unit per wchar_t; a null result gives an empty name, which RegisterFontFile
// refuses.
std::wstring OpenTypeFamilyOf(FT_Face face) {
  SSystem::SString utf16;
  utf16.AssignUTF8(face->family_name);
  std::wstring out;
  const char16_t *units = utf16.GetText();
  for (uint32_t i = 0; units != nullptr && i < utf16.GetLength(); ++i) out.push_back(static_cast<wchar_t>(units[i]));
  return out;
}

// Reads a big-endian value, as sfnt files store them: 00 01 00 00 gives 65536. There is no bounds
// check, so at + 3 must lie within the bytes.
uint32_t FontU32(const std::vector<uint8_t> &bytes, uint64_t at) {
  return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

// Whether every table the first face's directory names lies within the bytes. A file cut short
// keeps its directory and opens, and then its glyphs are read past the end (nothing is drawn):
// such a file is refused when it is registered, with the reason in the log.
bool SfntTablesWithinBytes(const std::vector<uint8_t> &bytes) {
  const uint64_t size = bytes.size();
  uint64_t directory = 0;
  if (size >= 16 && FontU32(bytes, 0) == 0x74746366) {  // "ttcf": the first face's directory
    directory = FontU32(bytes, 12);
  }
  if (directory > size || size - directory < 12) return false;
  const uint64_t tables = uint64_t{bytes[directory + 4]} << 8 | bytes[directory + 5];
  // The directory has a 12-byte header and 16 bytes per table. This bound must hold before the
  // loop reads the records: 300 bytes leave room for 288 / 16 = 18 of them.
  if ((size - directory - 12) / 16 < tables) return false;
  for (uint64_t i = 0; i < tables; ++i) {
    const uint64_t record = directory + 12 + 16 * i;
    const uint64_t offset = FontU32(bytes, record + 8), length = FontU32(bytes, record + 12);
    // Testing offset first keeps size - offset from wrapping below zero. In 1000 bytes, a table at
    // 900 with length 120 is refused because only 100 remain.
    if (offset > size || length > size - offset) return false;
  }
  return true;
}

bool SameFontBytes(const FontBytes &a, const FontBytes &b) {
  return a != nullptr && b != nullptr && a->size() == b->size() &&
         std::memcmp(a->data(), b->data(), a->size()) == 0;
}

}  // namespace

// The caller owns the returned file; one that fails to open is freed here.
SSystem::SFileInterface *OpenHostFontFile(const wchar_t *path) {
  auto file = std::make_unique<SSystem::SFile>();
  if (file->Open(path, kFontOpenMode) != 0) return nullptr;
  return file.release();
}

// Takes ownership of the file that open returns. A null open means SSystem::OpenFile here, whereas
// the font provider replaces null with OpenHostFontFile before calling.
FontBytes ReadFontFile(const std::wstring &path, FontFileOpenFunction open) {
  std::unique_ptr<SSystem::SFileInterface> file(open != nullptr ? open(path.c_str())
                                                                : SSystem::OpenFile(path.c_str(), kFontOpenMode));
  if (file == nullptr) return nullptr;
  const uint64_t length = file->GetLength();
  if (length == 0 || length > kMaxFontFileBytes) return nullptr;
  try {
    auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(length), 0);
    uint64_t done = 0;
    while (done < length) {
      const uint64_t want = length - done;
      const uint64_t got = file->Read(bytes->data() + done, want);
      // Reads may be partial, so the loop continues until length is reached. No progress, or a
      // count above the request, drops the whole file rather than keeping a partly filled buffer.
      if (got == 0 || got > want) return nullptr;
      done += got;
    }
    return bytes;
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

FontRegistrationResult &RegisterFontFile(FontRegistrationResult &result, const std::wstring &path,
                                         const std::wstring &requiredFamily,
                                         FontFileOpenFunction open, const std::wstring &name,
                                         bool ownCyrillic) {
  result = FontRegistrationResult{};
  // These own the new faces until release() passes them to the face table, so an early return or
  // exception frees them.
  std::unique_ptr<OpenTypeFont> faceA, faceB;
  try {
    auto fail = [&](const char *text) -> FontRegistrationResult & {
      result.error = text;
      LogMessage(3, kFontLogTag, "OpenType font %ls: %s", path.c_str(), text);
      return result;
    };
    FontBytes bytes = ReadFontFile(path, open);
    if (bytes == nullptr) return fail("font cannot be read or exceeds 64 MiB");
    // Declared after bytes so that it is destroyed first: FreeType reads from the memory it was
    // given and does not copy it.
    OpenTypeProbe probe;
    if (FT_Init_FreeType(&probe.library) != 0) return fail("invalid OpenType/TrueType font");
    FT_Open_Args args{};
    args.flags = FT_OPEN_MEMORY;
    args.memory_base = bytes->data();
    args.memory_size = static_cast<FT_Long>(bytes->size());
    if (FT_Open_Face(probe.library, &args, 0, &probe.face) != 0) {
      probe.face = nullptr;
      return fail("invalid OpenType/TrueType font");
    }
    // Only sfnt fonts have the table directory that this check walks.
    if (FT_IS_SFNT(probe.face) && !SfntTablesWithinBytes(*bytes)) return fail("invalid OpenType/TrueType font");
    if (!FT_IS_SCALABLE(probe.face) || probe.face->family_name == nullptr ||
        FT_Select_Charmap(probe.face, FT_ENCODING_UNICODE) != 0) {
      return fail("font lacks scalable Unicode glyphs or a family name");
    }
    result.family = OpenTypeFamilyOf(probe.face);
    if (result.family.empty()) return fail("font family is empty");
    if (!requiredFamily.empty() && result.family != requiredFamily) {
      return fail("font family does not match the required compatibility family");
    }
    result.name = name.empty() ? result.family : name;
    const MovenaGL::MGLFontStyle probeStyle{0, 16, nullptr};
    faceA = std::make_unique<OpenTypeFont>(bytes, result.name, ownCyrillic);
    MovenaGL::MGLFontStyle styleA = probeStyle;
    styleA.strFace = result.name.c_str();
    // A trial font with no styles at size 16 shows that the face can be opened and sized before
    // its name becomes visible to others.
    if (faceA->CreateFont(styleA) != 0) return fail("font cannot create a glyph rasterizer");
    // A face with a separate name is also offered under its family name, except when ownCyrillic
    // is set, as for the custom font, which is then reachable only by the given name.
    if (!ownCyrillic && result.name != result.family) {
      faceB = std::make_unique<OpenTypeFont>(bytes, result.family, false);
      MovenaGL::MGLFontStyle styleB = probeStyle;
      styleB.strFace = result.family.c_str();
      if (faceB->CreateFont(styleB) != 0) return fail("font family cannot create a glyph rasterizer");
    }
    {
      // Held from the lookup to the registration, so no other holder of this lock can claim the
      // name in between.
      SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
      MovenaGL::MGLFontFaceTable *table = MovenaGL::MGLFontFaceTable::GetOrCreate();
      if (MovenaGL::MGLFontObject *existing = table->FindFace(result.name.c_str())) {
        auto *same = dynamic_cast<OpenTypeFont *>(existing);
        // Registering the same bytes under the same name again succeeds and keeps the existing
        // face, which lets ConfigureFonts run repeatedly. Different bytes or another kind of face
        // are refused.
        if (same == nullptr || !SameFontBytes(same->GetBytes(), bytes)) {
          faceB.reset();
          return fail("configured font name is already used by a different face");
        }
        faceA.reset();
      } else {
        MovenaGL::MGLFont::RegisterFontFace(result.name.c_str(), faceA.release());
      }
      if (faceB != nullptr) {
        // A family name already taken is left to its present face and does not fail the call.
        if (table->FindFace(result.family.c_str()) == nullptr) {
          MovenaGL::MGLFont::RegisterFontFace(result.family.c_str(), faceB.release());
        } else {
          faceB.reset();
        }
      }
    }
    result.success = true;
    LogMessage(2, kFontLogTag, "SDL OpenType face available: %ls (family %ls), %zu bytes from %ls",
               result.name.c_str(), result.family.c_str(), bytes->size(), path.c_str());
  } catch (const std::exception &) {
    result.success = false;
    result.error = "font registration failed: out of memory";
    LogMessage(3, kFontLogTag, "OpenType font %ls: %s", path.c_str(), result.error.c_str());
  }
  return result;
}

// Only stores its arguments; FreeType is first started in CreateFont.
OpenTypeFont::OpenTypeFont(FontBytes bytes, std::wstring name, bool ownCyrillic)
    : bytes_(std::move(bytes)), name_(std::move(name)), ownCyrillic_(ownCyrillic) {}

// Faces must be closed before their library, since closing the library destroys the faces it still
// holds. The bytes outlive both, because members are destroyed after this body.
OpenTypeFont::~OpenTypeFont() {
  for (FallbackFace &entry : fallbacks_) {
    if (entry.face != nullptr) FT_Done_Face(entry.face);
  }
  if (face_ != nullptr) FT_Done_Face(face_);
  if (library_ != nullptr) FT_Done_FreeType(library_);
}

// The new font is independent of this one except for the shared bytes. The caller owns it, and
// null means the style was refused or memory ran out.
MovenaGL::MGLFontObject *OpenTypeFont::CreateFontObject(const MovenaGL::MGLFontStyle &style) {
  try {
    auto font = std::make_unique<OpenTypeFont>(bytes_, name_, ownCyrillic_);
    if (font->CreateFont(style) != 0) return nullptr;
    return font.release();
  } catch (const std::exception &) {
    return nullptr;
  }
}

// Answers 0 on success, 3 for a wrong face name or size, -1 for unknown style bits and 1 when
// FreeType fails. It can be called again with another style, reusing the opened face.
int32_t OpenTypeFont::CreateFont(const MovenaGL::MGLFontStyle &style) {
  std::lock_guard<std::mutex> hold(lock_);
  // Cleared before any check, so a failed call leaves the font marked as unsized and without glyph
  // coverage from the previous style.
  sized_ = false;
  cacheValid_ = false;
  cachedCoverage_.clear();
  if (style.strFace == nullptr || name_ != style.strFace) return 3;
  if (style.nSize < 1 || style.nSize > 4096) return 3;
  if ((style.nStyles & ~(kItalic | kBold | kMonochrome | kSupersample)) != 0) return -1;
  if (face_ == nullptr) {
    if (bytes_ == nullptr || bytes_->empty() || bytes_->size() > kMaxFontFileBytes) return 1;
    if (library_ == nullptr && FT_Init_FreeType(&library_) != 0) {
      library_ = nullptr;
      return 1;
    }
    FT_Open_Args args{};
    args.flags = FT_OPEN_MEMORY;
    args.memory_base = bytes_->data();
    args.memory_size = static_cast<FT_Long>(bytes_->size());
    if (FT_Open_Face(library_, &args, 0, &face_) != 0) {
      face_ = nullptr;
      return 1;
    }
    if (!FT_IS_SCALABLE(face_) || FT_Select_Charmap(face_, FT_ENCODING_UNICODE) != 0) {
      FT_Done_Face(face_);
      face_ = nullptr;
      return 1;
    }
  }
  flags_ = style.nStyles;
  // Supersampling doubles the raster size, but monochrome takes precedence and keeps the factor at
  // 1.
  factor_ = (flags_ & kSupersample) != 0 && (flags_ & kMonochrome) == 0 ? 2 : 1;
  int64_t pixels = style.nSize;
  const float scale = GetTextScale();
  if (scale != 1.0f && scale > 0.0f && std::isfinite(scale)) {
    // The limits apply to scaled sizes only: size 8 at scale 0.5 gives 4 and is raised to 6, while
    // size 4 at scale 1 stays 4.
    pixels = std::llround(static_cast<double>(scale) * static_cast<double>(style.nSize));
    if (pixels > 4096) pixels = 4096;
    if (pixels < 6) pixels = 6;
  }
  FT_Size_RequestRec request{};
  // Fits the span from ascender to descender to the height, not the em square. The height is in
  // 1/64 pixel: 16 pixels at factor 2 give 2048. Zero width follows the height, and zero
  // resolutions mean the values are already pixels.
  request.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
  request.width = 0;
  request.height = static_cast<FT_Long>(pixels * factor_ * 64);
  request.horiResolution = 0;
  request.vertResolution = 0;
  if (FT_Request_Size(face_, &request) != 0) return 1;
  requestedPixels_ = static_cast<uint32_t>(pixels * factor_);
  // Fallback faces stay open but still have the old size, so they are marked for sizing again.
  for (FallbackFace &entry : fallbacks_) entry.sized = false;
  sized_ = true;
  return 0;
}

}  // namespace kestrin::platform::sdl
