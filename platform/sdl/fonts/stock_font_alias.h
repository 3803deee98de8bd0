// Alias faces: a face name served by another registered face (the launch configuration's font
// aliases and the compatibility profile's default faces), and the one compatibility profile.
#pragma once

#include <string>

#include "system/font/mgl_font_object.h"
#include "system/object/s_smart_reference.h"

namespace kestrin::platform::sdl {

class StockFontAlias : public MovenaGL::MGLFontObject {
 public:
  StockFontAlias(MovenaGL::MGLFontObject *target, std::wstring targetName);
  ~StockFontAlias() override;
  StockFontAlias(const StockFontAlias &) = delete;
  StockFontAlias &operator=(const StockFontAlias &) = delete;

  MovenaGL::MGLFontObject *CreateFontObject(const MovenaGL::MGLFontStyle &style) override;
  int32_t CreateFont(const MovenaGL::MGLFontStyle &style) override;
  int32_t GetMetrics(uint8_t *pixels, uint64_t capacity, MovenaGL::MGLGlyphMetrics &metrics,
                     uint32_t code) override;

 private:
  MovenaGL::MGLFontObject *Target() const;

  // Empty once the target object is destroyed.
  SSystem::SSmartReference<MovenaGL::MGLFontObject> target_;
  std::wstring targetName_;
  MovenaGL::MGLFontObject *instance_ = nullptr;
};

bool RegisterFontAlias(const std::wstring &alias, const std::wstring &target);
bool IsFaceRegistered(const std::wstring &face);
bool IsSupportedCompatibilityProfile(const std::string &profile);
bool ApplyCompatibilityProfileFonts(const std::string &profile);

}  // namespace kestrin::platform::sdl
