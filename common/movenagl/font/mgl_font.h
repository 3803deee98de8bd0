// The font handle the rest of the engine draws text with: given a font style it selects a
// registered face (directly, through the platform's custom-font override or its fallback face
// name), asks it for a sized font object and forwards every glyph request to it. The static
// members are the face registry and the alias map.
#pragma once

#include <cstdint>
#include <string>

#include "system/font/mgl_font_object.h"

namespace SSystem {
class SStringArray;
}

namespace MovenaGL {

class MGLImageObject;

// How the platform above the graphics library takes part in face selection. Both answers are
// copies; false means no replacement.
struct MGLFontPlatformHooks {
  // The custom face that replaces a registered face (bitmap: the face is a bitmap-font face).
  bool (*customFontOverride)(const wchar_t *face, bool bitmap, std::wstring &replacement) = nullptr;
  // The configured face that stands in for a name that is not registered.
  bool (*mapFaceName)(const wchar_t *face, std::wstring &replacement) = nullptr;
};
void mglSetFontPlatformHooks(const MGLFontPlatformHooks &hooks);
MGLFontPlatformHooks mglGetFontPlatformHooks();

// Installs the machine's font hooks (face registration, aliases, plain fonts) and the system
// end's release of the registry.
void mglInstallFontHooks();

class MGLFont : public MGLFontObject {
 public:
  static const BSLClassRecord kClassRecord;
  const BSLClassRecord *GetRuntimeClass() const override;
  const char *GetClassName() const override;

  // Alias resolution stops after this many steps (and at a repeated name).
  static constexpr int kMaxAliasSteps = 256;

  MGLFont() = default;
  ~MGLFont() override;
  MGLFont(const MGLFont &) = delete;
  MGLFont &operator=(const MGLFont &) = delete;

  // Its own classes, else the selected font's answer.
  bool IsKindOf(const BSLClassRecord *cls) const override;
  void *DynamicCast(const BSLClassRecord *cls) override;

  // A new MGLFont made for the style, also when the style cannot be served.
  MGLFontObject *CreateFontObject(const MGLFontStyle &style) override;
  // 0 when a face serves the style, 1 otherwise (the font then has no selection).
  int32_t CreateFont(const MGLFontStyle &style) override;
  int32_t GetMetrics(uint8_t *pixels, uint64_t capacity, MGLGlyphMetrics &metrics,
                     uint32_t code) override;

  MGLFontObject *GetSelectedFont() const { return selected_; }

  // Registry. Each takes the registry lock.
  static void RegisterFontFace(const wchar_t *name, MGLFontObject *face);
  static void SetFontAlias(const wchar_t *alias, const wchar_t *target);
  // The name at the end of the alias chain (name itself when it is no alias, when a name
  // repeats or after kMaxAliasSteps steps). A returned alias value lives until the map changes.
  static const wchar_t *ResolveFontAlias(const wchar_t *name);
  // Alias names in map order, then face names in table order.
  static void EnumerateFonts(SSystem::SStringArray *names);
  static void ReleaseAllFonts();

 private:
  void ReleaseSelection();

  MGLFontObject *selected_ = nullptr;
  bool ownsSelected_ = false;
};

// Renders one character into image as a premultiplied ARGB picture of the glyph's size,
// tinted with argb. 0 success, else the failing step's code.
uint32_t mglCreateCharacterImage(MGLFontObject *font, MGLImageObject *image,
                                 MGLGlyphMetrics *metrics, uint32_t code, uint32_t argb);

}  // namespace MovenaGL
