// The platform font provider: which real font files stand behind the Windows face names games
// ask for (custom font, four fallback slots), the glyph fallback list every OpenType face
// consults, and the process-wide text scale.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sdl/fonts/opentype_font.h"

namespace kestrin::platform::sdl {

// The host's settings, copied in by the session before ConfigureFonts.
void SetFontSettings(const std::string &customFontPath, const std::string &translationFontPath,
                     bool bitmapOverride);
// Replaces the host's list of system fallback font paths.
void SetSystemFallbackFonts(const std::vector<std::string> &paths);
// The text scale: non-finite or non-positive values become 1, others are clamped to 0.5..2.
void SetTextScale(float scale);
float GetTextScale();

// Rebuilds the configuration; answers the warnings in order. Host paths are opened with open
// (plain files when null).
std::vector<std::string> ConfigureFonts(const std::string &fallbackFolder,
                                        FontFileOpenFunction open = nullptr);
void ResetFontConfiguration();

// The custom face that replaces a registered face, or false.
bool GetCustomFontOverride(const wchar_t *face, bool bitmapFace, std::wstring &replacement);
// The configured face that stands in for an unregistered name, or false.
bool MapFaceName(const wchar_t *face, std::wstring &replacement);

// Appends a font file to the glyph fallback list (identical bytes are listed once); false when
// it cannot be read.
bool AddGlyphFallbackFont(const std::wstring &path, FontFileOpenFunction open = nullptr);
std::vector<FontBytes> SnapshotGlyphFallbackFonts();

// The custom face name and the four fallback slot names of the current configuration.
std::wstring GetCustomFaceName();
std::wstring GetFallbackSlotName(int slot);

// Installs the provider into the graphics library's face selection.
void InstallFontProvider();

// UTF-8 to 32-bit characters; false for invalid UTF-8.
bool WidenUtf8(const std::string &text, std::wstring &out);
std::string NarrowToUtf8(const std::wstring &text);

}  // namespace kestrin::platform::sdl
