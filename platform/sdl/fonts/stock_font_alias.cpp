/*
 * Forwards font creation and glyph requests made under an alias name to another face. The alias in
 * the face table holds just a reference to the target and its name; CreateFontObject makes a
 * further alias, whose CreateFont obtains a sized font from the target and keeps it as instance_
 * for GetMetrics. Table lookups and alias registration run under ReferenceLock. The compatibility
 * profile uses the same path to bind its default names, then looks for a Traditional Chinese face.
 */
#include "platform/sdl/fonts/stock_font_alias.h"

#include "common/movenagl/font/mgl_font.h"
#include "common/movenagl/font/mgl_font_face_table.h"
#include "platform/sdl/fonts/opentype_font.h"
#include "system/platform/port_log.h"
#include "system/thread/system_locks.h"

namespace kestrin::platform::sdl {

namespace {

constexpr const char *kAliasLogTag = "RuxalTez";
constexpr const char *kCompatibilityProfile = "kestrin-vantle-r18";

}  // namespace

StockFontAlias::StockFontAlias(MovenaGL::MGLFontObject *target, std::wstring targetName)
    : targetName_(std::move(targetName)) {
  target_ = target;
}

StockFontAlias::~StockFontAlias() {
  // The sized instance is owned and deleted here; the target is merely referenced and is detached,
  // not deleted.
  delete instance_;
  instance_ = nullptr;
  target_.Detach();
}

MovenaGL::MGLFontObject *StockFontAlias::Target() const { return target_.Get(); }

MovenaGL::MGLFontObject *StockFontAlias::CreateFontObject(const MovenaGL::MGLFontStyle &style) {
  auto *alias = new StockFontAlias(Target(), targetName_);
  if (alias->CreateFont(style) != 0) {
    delete alias;
    return nullptr;
  }
  return alias;
}

int32_t StockFontAlias::CreateFont(const MovenaGL::MGLFontStyle &style) {
  // The old instance goes first, so after a failed call the alias is unsized and GetMetrics
  // returns 1.
  delete instance_;
  instance_ = nullptr;
  if (style.nSize == 0) return 3;
  MovenaGL::MGLFontObject *target = Target();
  if (target == nullptr) return 1;
  MovenaGL::MGLFontStyle request = style;
  // The target is asked under its own name, not the alias. The pointer stays valid because
  // targetName_ outlives both calls.
  request.strFace = targetName_.c_str();
  MovenaGL::MGLFontObject *duplicate = target->CreateFontObject(request);
  if (duplicate == nullptr) return 1;
  // If the target is itself an alias, this replaces the instance its CreateFontObject already
  // made.
  if (const int32_t result = duplicate->CreateFont(request); result != 0) {
    delete duplicate;
    return result;
  }
  instance_ = duplicate;
  return 0;
}

int32_t StockFontAlias::GetMetrics(uint8_t *pixels, uint64_t capacity, MovenaGL::MGLGlyphMetrics &metrics,
                                   uint32_t code) {
  if (Target() == nullptr || instance_ == nullptr) return 1;
  MovenaGL::MGLGlyphMetrics record;
  if (const int32_t result = instance_->GetMetrics(nullptr, 0, record, code); result != 0) return result;
  // Filled before the capacity check, so a caller that gets 3 still learns the size: 12 by 16
  // needs 192 bytes.
  metrics = record;
  if (pixels == nullptr) return 0;
  const int64_t width = record.words[MovenaGL::MGLGlyphMetrics::kWidth];
  const int64_t height = record.words[MovenaGL::MGLGlyphMetrics::kHeight];
  if (width < 0 || height < 0) return 1;
  if (capacity < static_cast<uint64_t>(width * height)) return 3;
  return instance_->GetMetrics(pixels, capacity, metrics, code);
}

bool IsFaceRegistered(const std::wstring &face) {
  if (face.empty()) return false;
  SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
  MovenaGL::MGLFontFaceTable *table = MovenaGL::MGLFontFaceTable::Get();
  return table != nullptr && table->FindFace(face.c_str()) != nullptr;
}

bool RegisterFontAlias(const std::wstring &alias, const std::wstring &target) {
  if (alias.empty() || target.empty()) return false;
  {
    SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
    MovenaGL::MGLFontFaceTable *table = MovenaGL::MGLFontFaceTable::Get();
    // An existing face keeps its name and counts as success, even if the target is unknown. Lookup
    // and registration share one lock hold, so no other holder of the lock can take the name in
    // between.
    if (table != nullptr && table->FindFace(alias.c_str()) != nullptr) return true;
    MovenaGL::MGLFontObject *face = table != nullptr ? table->FindFace(target.c_str()) : nullptr;
    if (face == nullptr) return false;
    MovenaGL::MGLFont::RegisterFontFace(alias.c_str(), new StockFontAlias(face, target));
  }
  LogMessage(2, kAliasLogTag, "SDL font alias: %ls -> %ls", alias.c_str(), target.c_str());
  return true;
}

bool IsSupportedCompatibilityProfile(const std::string &profile) {
  return profile.empty() || profile == kCompatibilityProfile;
}

bool ApplyCompatibilityProfileFonts(const std::string &profile) {
  if (profile.empty()) return true;
  if (profile != kCompatibilityProfile) return false;
  // Fails when a target is not registered yet, so the bitmap fonts must be registered before the
  // profile is applied.
  if (!RegisterFontAlias(L"Default", L"MsgFont") || !RegisterFontAlias(L"@Default", L"@MsgFont")) {
    LogMessage(4, kAliasLogTag,
               "kestrin-vantle-r18 profile: configured MsgFont/@MsgFont bitmap fonts are unavailable");
    return false;
  }
  if (IsFaceRegistered(L"Noto Serif CJK TC")) return true;
  for (const wchar_t *path : {L"assets://fonts/NotoSerifCJKtc-Bold.otf",
                              L"storage://game/SETUP_ZHTW/NotoSerifCJKtc-Bold.otf"}) {
    FontRegistrationResult result;
    // The first file that registers ends the search. If none does, the profile still succeeds with
    // a warning, since the default aliases are already in place.
    if (RegisterFontFile(result, path, L"Noto Serif CJK TC", nullptr, L"", false).success) return true;
  }
  LogMessage(3, kAliasLogTag,
             "kestrin-vantle-r18 profile: Traditional Chinese requires Noto Serif CJK TC; provide the game's "
             "SETUP_ZHTW font or the optional compatibility font asset");
  return true;
}

}  // namespace kestrin::platform::sdl
