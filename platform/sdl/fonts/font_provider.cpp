/*
 * Decides which registered face answers a requested face name, and holds the font files used as
 * glyph fallbacks. Settings are stored first; ConfigureFonts then installs the two hooks, copies
 * the settings, registers the custom and slot fonts, refills the glyph list and publishes the
 * resulting names in one locked step. From then on the hooks GetCustomFontOverride and MapFaceName
 * look names up in what was published. Names and glyph bytes have separate locks, never held
 * together here, and the text scale is an atomic read without either.
 */
#include "platform/sdl/fonts/font_provider.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

#include "common/movenagl/font/mgl_font.h"
#include "system/platform/port_log.h"

namespace kestrin::platform::sdl {

namespace {

constexpr const char *kProviderLogTag = "RuxalTez";
constexpr int kFallbackSlots = 4;
// The position is the slot number MapFaceName computes: base 0 or 2, plus 1 when a name matches
// its second word list. Reordering this array changes which font a face name gets.
constexpr const char *kSlotFiles[kFallbackSlots] = {"KonatuTohaba.ttf", "Konatu.ttf", "ume-tmo3.ttf",
                                                    "ume-pmo3.ttf"};
constexpr const char *kCjkFontFile = "NotoSansCJKsc-Regular.otf";
// 8 MiB per file and 16 MiB together, applied to the host's list in ConfigureFonts. The fixed
// /system/fonts candidates count toward kMaxGlyphFallbacks but not toward these sizes.
constexpr uint64_t kMaxSystemFontBytes = 8388608;
constexpr uint64_t kMaxSystemFontTotal = 16777216;
constexpr int kMaxGlyphFallbacks = 24;

// Holds inputs and results side by side. The paths and systemFonts take effect at the next
// ConfigureFonts, which writes slotNames and customName; bitmapOverride is read on each lookup and
// so takes effect at once.
struct FontConfiguration {
  std::mutex lock;
  std::wstring slotNames[kFallbackSlots];
  std::wstring customName;
  std::string customPath;
  bool bitmapOverride = false;
  std::string translationPath;
  // Face names already reported. Both lookup functions share it, so a name is logged once per
  // configuration, whichever function sees it first.
  std::set<std::wstring> logged;
  std::vector<std::string> systemFonts;
  // Not cleared by ResetFontConfiguration: faces registered under earlier numbers stay in the face
  // table, and reusing a number for another file would be refused as a name already in use.
  uint64_t customCounter = 0;
};

// The object is never deleted, so a lookup made while the process exits still finds a live lock.
FontConfiguration &FontConfigurationOf() {
  static FontConfiguration *configuration = new FontConfiguration;
  return *configuration;
}

struct GlyphFallbackList {
  std::mutex lock;
  std::vector<FontBytes> fonts;
};

GlyphFallbackList &GlyphFallbackListOf() {
  static GlyphFallbackList *list = new GlyphFallbackList;
  return *list;
}

std::atomic<float> g_textScale{1.0f};

// The error_code overload turns a missing or inaccessible path into false instead of an exception.
bool IsRegularFontFile(const std::filesystem::path &path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// Invalid UTF-8 becomes an empty path, which AddGlyphFallbackFont then reports as unreadable.
std::wstring WideFontPathOrEmpty(const std::string &utf8) {
  std::wstring wide;
  if (!WidenUtf8(utf8, wide)) return {};
  return wide;
}

// Changes only A to Z, independent of the locale; the bytes of multi-byte UTF-8 characters are all
// 0x80 or above and pass through.
std::string ProviderLowerAscii(std::string text) {
  for (char &c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::wstring ProviderLowerAsciiWide(const wchar_t *text) {
  std::wstring out = text != nullptr ? text : L"";
  for (wchar_t &c : out) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return out;
}

bool AddFallbackPath(const std::filesystem::path &path, FontFileOpenFunction open) {
  return AddGlyphFallbackFont(WideFontPathOrEmpty(path.string()), open);
}

// Canonical form for the used-path set; the entry unchanged when none can be made.
std::string CanonicalFontPath(const std::string &entry) {
  std::error_code error;
  // Resolves links and dot segments, so two spellings of one file compare equal.
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(entry, error);
  if (error || canonical.empty()) return entry;
  return canonical.string();
}

}  // namespace

// Decodes one sequence per round: the lead byte gives the number of continuation bytes, each
// adding six bits. E6 98 8E has two: 0x6, then 0x198, then 0x660E. On failure out keeps the
// characters decoded so far, so callers must test the result.
bool WidenUtf8(const std::string &text, std::wstring &out) {
  out.clear();
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
    // A two-byte lead at the last index has i + 1 == size and is refused as cut short. For a
    // single byte the added 1 makes the bound pass, since the loop already keeps i inside the
    // text.
    if (extra < 0 || i + static_cast<size_t>(extra) >= text.size() + (extra == 0 ? 1 : 0)) return false;
    uint32_t code = extra == 0 ? lead : lead & (0x3Fu >> extra);
    for (int k = 1; k <= extra; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3Fu);
    }
    // Surrogate halves and values past the Unicode range are not characters, even when the byte
    // pattern is well formed.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    out.push_back(static_cast<wchar_t>(code));
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

// Treats each wchar_t as a whole code point and picks the shortest form by range: 0x660E lies
// below 0x10000 and becomes the three bytes E6 98 8E.
std::string NarrowToUtf8(const std::wstring &text) {
  std::string out;
  for (wchar_t wc : text) {
    const uint32_t c = static_cast<uint32_t>(wc);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

void SetFontSettings(const std::string &customFontPath, const std::string &translationFontPath,
                     bool bitmapOverride) {
  FontConfiguration &configuration = FontConfigurationOf();
  std::lock_guard<std::mutex> hold(configuration.lock);
  configuration.customPath = customFontPath;
  configuration.translationPath = translationFontPath;
  configuration.bitmapOverride = bitmapOverride;
}

void SetSystemFallbackFonts(const std::vector<std::string> &paths) {
  FontConfiguration &configuration = FontConfigurationOf();
  std::lock_guard<std::mutex> hold(configuration.lock);
  configuration.systemFonts = paths;
}

void SetTextScale(float scale) {
  // Must come before the clamp, because std::clamp hands NaN back unchanged.
  if (!std::isfinite(scale) || scale <= 0.0f) scale = 1.0f;
  g_textScale.store(std::clamp(scale, 0.5f, 2.0f), std::memory_order_relaxed);
}

float GetTextScale() { return g_textScale.load(std::memory_order_relaxed); }

void InstallFontProvider() {
  MovenaGL::MGLFontPlatformHooks hooks;
  hooks.customFontOverride = GetCustomFontOverride;
  hooks.mapFaceName = MapFaceName;
  MovenaGL::mglSetFontPlatformHooks(hooks);
}

// Problems with single fonts become warnings and the rebuild goes on, so the caller gets whatever
// could be loaded. The order of the steps matters: the slots and the custom name must be known
// before the glyph list is filled and the names are published.
std::vector<std::string> ConfigureFonts(const std::string &fallbackFolder, FontFileOpenFunction open) {
  InstallFontProvider();
  if (open == nullptr) open = OpenHostFontFile;
  FontConfiguration &configuration = FontConfigurationOf();
  std::string customPath, translationPath;
  std::vector<std::string> systemFonts;
  {
    std::lock_guard<std::mutex> hold(configuration.lock);
    // Until the new names are published, lookups run without a custom font and with the previous
    // slot names.
    configuration.customName.clear();
    customPath = configuration.customPath;
    translationPath = configuration.translationPath;
    systemFonts = configuration.systemFonts;
  }
  // Registration runs outside the configuration lock (the registry lock comes first
  // everywhere); the results are published at the end.
  std::vector<std::string> warnings;
  std::wstring customName;
  if (!customPath.empty()) {
    if (!IsRegularFontFile(customPath)) {
      warnings.emplace_back("Configured custom font path is not a readable file");
    } else {
      uint64_t number = 0;
      {
        std::lock_guard<std::mutex> hold(configuration.lock);
        number = ++configuration.customCounter;
      }
      // A generated name, such as PDCustomFont#1 and then PDCustomFont#2, lets a changed custom
      // file register beside the face of an earlier configuration.
      const std::wstring name = L"PDCustomFont#" + std::to_wstring(number);
      FontRegistrationResult result;
      RegisterFontFile(result, WideFontPathOrEmpty(customPath), L"", open, name, true);
      if (result.success) {
        customName = result.name;
      } else {
        warnings.push_back("Cannot load the custom font: " + result.error);
      }
    }
  }
  std::wstring slots[kFallbackSlots];
  std::filesystem::path folder(fallbackFolder);
  if (!fallbackFolder.empty()) {
    for (int slot = 0; slot < kFallbackSlots; ++slot) {
      FontRegistrationResult result;
      // With no name given, the face is registered under the family name found in the file, and
      // that name goes into the slot.
      RegisterFontFile(result, WideFontPathOrEmpty((folder / kSlotFiles[slot]).string()), L"", open, L"", false);
      if (result.success) {
        slots[slot] = result.name;
      } else {
        warnings.push_back(std::string("Cannot load the fallback font ") + kSlotFiles[slot] + ": " +
                           result.error);
      }
    }
  }
  {
    GlyphFallbackList &list = GlyphFallbackListOf();
    std::lock_guard<std::mutex> hold(list.lock);
    // The list is refilled in steps from here, so a snapshot taken during the rebuild can hold
    // only part of it.
    list.fonts.clear();
  }
  bool cjkFound = false;
  // A translation font equal to the custom font is skipped. One that loads also counts as the CJK
  // font for the warning below, though the bundled CJK file is still looked for.
  if (!translationPath.empty() && translationPath != customPath && IsRegularFontFile(translationPath)) {
    cjkFound = AddGlyphFallbackFont(WideFontPathOrEmpty(translationPath), open);
  }
  // A trailing slash leaves an empty last component: "data/fonts/" has the parent "data/fonts".
  // Dropping it here makes parent_path() below answer "data", where the sibling folders are
  // searched.
  if (!fallbackFolder.empty() && !folder.has_filename()) folder = folder.parent_path();
  // With a custom font, MapFaceName sends other names to it instead of the slots, so these two
  // slot fonts are kept reachable as glyph fallbacks.
  if (!customName.empty() && !fallbackFolder.empty()) {
    for (const char *companion : {"Konatu.ttf", "ume-pmo3.ttf"}) {
      if (IsRegularFontFile(folder / companion)) AddFallbackPath(folder / companion, open);
    }
  }
  if (!fallbackFolder.empty()) {
    const std::filesystem::path candidates[] = {folder / kCjkFontFile,
                                                folder.parent_path() / "translation" / kCjkFontFile,
                                                folder.parent_path() / "TranslationFonts" / kCjkFontFile};
    // The first candidate that exists and can be read ends the search.
    for (const std::filesystem::path &candidate : candidates) {
      if (IsRegularFontFile(candidate) && AddFallbackPath(candidate, open)) {
        cjkFound = true;
        break;
      }
    }
  }
  int added = 0;
  uint64_t total = 0;
  std::set<std::string> used;
  for (const std::string &entry : systemFonts) {
    if (added >= kMaxGlyphFallbacks || entry.empty()) break;
    const std::filesystem::path path(entry);
    const std::string extension = ProviderLowerAscii(path.extension().string());
    const std::string fileName = ProviderLowerAscii(path.filename().string());
    if (extension != ".ttf" && extension != ".otf") continue;
    if (fileName.find("notosanscjk") != std::string::npos ||
        fileName.find("notoserifcjk") != std::string::npos) {
      continue;
    }
    if (!IsRegularFontFile(path)) continue;
    std::error_code error;
    const uint64_t size = std::filesystem::file_size(path, error);
    // A file over budget is skipped and the loop goes on, so a smaller one can still fit: with 12
    // MiB used, 5 MiB is refused but a later 3 MiB is taken.
    if (error || size < 1 || size > kMaxSystemFontBytes || total + size > kMaxSystemFontTotal) continue;
    const std::string canonical = CanonicalFontPath(entry);
    if (!used.insert(canonical).second) continue;
    if (AddGlyphFallbackFont(WideFontPathOrEmpty(entry), open)) {
      ++added;
      total += size;
    }
  }
  // Adds a fixed system path unless the count is full or the host's list already used that file.
  // It answers false in each such case, which makes the callers below try their next candidate.
  auto addSystemFont = [&](const char *candidate) {
    if (added > kMaxGlyphFallbacks - 1 || !IsRegularFontFile(candidate)) return false;
    const std::string canonical = CanonicalFontPath(candidate);
    if (used.count(canonical) != 0) return false;
    used.insert(canonical);
    if (!AddGlyphFallbackFont(WideFontPathOrEmpty(candidate), open)) return false;
    ++added;
    return true;
  };
  for (const char *latin : {"/system/fonts/Roboto-VF.ttf", "/system/fonts/RobotoStatic-Regular.ttf",
                            "/system/fonts/Roboto-Regular.ttf", "/system/fonts/NotoSans-Regular.ttf"}) {
    if (addSystemFont(latin)) break;
  }
  if (!addSystemFont("/system/fonts/NotoNaskhArabic-Regular.ttf")) {
    addSystemFont("/system/fonts/NotoSansArabic-Regular.ttf");
  }
  if (!cjkFound) {
    warnings.push_back(std::string("Cannot find the glyph fallback font NotoSansCJKsc-Regular.otf near ") +
                       (fallbackFolder.empty() ? std::string() : folder.string()));
  }
  // Slot 0 is filled first from the lowest slot that loaded, then serves the remaining gaps. If
  // only slot 2 loaded, all four slots end up with its name; if none did, all stay empty.
  if (slots[0].empty()) {
    for (int slot = 1; slot < kFallbackSlots && slots[0].empty(); ++slot) slots[0] = slots[slot];
  }
  for (int slot = 1; slot < kFallbackSlots; ++slot) {
    if (slots[slot].empty()) slots[slot] = slots[0];
  }
  {
    // All names change under one lock, so a lookup cannot mix old and new ones. Clearing the log
    // set lets the new choices be reported again.
    std::lock_guard<std::mutex> hold(configuration.lock);
    configuration.customName = customName;
    for (int slot = 0; slot < kFallbackSlots; ++slot) configuration.slotNames[slot] = slots[slot];
    configuration.logged.clear();
  }
  return warnings;
}

// Clears settings, results, glyph list and text scale, but leaves the installed hooks and the
// faces already registered in place.
void ResetFontConfiguration() {
  FontConfiguration &configuration = FontConfigurationOf();
  {
    std::lock_guard<std::mutex> hold(configuration.lock);
    for (std::wstring &name : configuration.slotNames) name.clear();
    configuration.customName.clear();
    configuration.customPath.clear();
    configuration.translationPath.clear();
    configuration.logged.clear();
    configuration.systemFonts.clear();
    configuration.bitmapOverride = false;
  }
  {
    GlyphFallbackList &list = GlyphFallbackListOf();
    std::lock_guard<std::mutex> hold(list.lock);
    list.fonts.clear();
  }
  g_textScale.store(1.0f, std::memory_order_relaxed);
}

bool GetCustomFontOverride(const wchar_t *face, bool bitmapFace, std::wstring &replacement) {
  const wchar_t *asked = face != nullptr ? face : L"";
  FontConfiguration &configuration = FontConfigurationOf();
  std::lock_guard<std::mutex> hold(configuration.lock);
  // Asking for the custom face by its own name is not an override; otherwise the replacement would
  // be replaced by itself.
  if (configuration.customName.empty() || configuration.customName == asked) return false;
  if (bitmapFace && !configuration.bitmapOverride) return false;
  replacement = configuration.customName;
  if (configuration.logged.insert(asked).second) {
    LogMessage(2, kProviderLogTag, "Font %ls overridden by custom font %ls (bitmap=%d)", asked,
               configuration.customName.c_str(), bitmapFace ? 1 : 0);
  }
  return true;
}

// With a custom font set, any other name maps to it. Without one, or when the custom name itself
// is asked for, words in the name choose a slot. A null face is treated as an empty name, which
// matches no word and gets slot 0.
bool MapFaceName(const wchar_t *face, std::wstring &replacement) {
  const wchar_t *asked = face != nullptr ? face : L"";
  FontConfiguration &configuration = FontConfigurationOf();
  std::lock_guard<std::mutex> hold(configuration.lock);
  if (!configuration.customName.empty() && configuration.customName != asked) {
    replacement = configuration.customName;
    if (configuration.logged.insert(asked).second) {
      LogMessage(2, kProviderLogTag, "Font %ls uses the custom font %ls", asked, configuration.customName.c_str());
    }
    return true;
  }
  const std::wstring lowered = ProviderLowerAsciiWide(asked);
  auto contains = [&lowered](const wchar_t *word) { return lowered.find(word) != std::wstring::npos; };
  // "MS PMincho" is lowered to "ms pmincho": "mincho" sets slot 2 and "pmincho" adds 1, giving
  // slot 3. "MS PGothic" matches only the second list and gives slot 1. The break there keeps two
  // matches from adding 2.
  int slot = 0;
  for (const wchar_t *word : {L"明朝", L"mincho", L"serif", L"教科書", L"楷書"}) {
    if (contains(word)) slot = 2;
  }
  for (const wchar_t *word : {L"\uFF30", L"pgothic", L"pmincho", L" ui ", L"メイリオ", L"meiryo", L"游", L"yu "}) {
    if (contains(word)) {
      slot += 1;
      break;
    }
  }
  const std::wstring &name = configuration.slotNames[slot];
  if (name.empty() || name == asked) return false;
  replacement = name;
  if (configuration.logged.insert(asked).second) {
    LogMessage(2, kProviderLogTag, "Font %ls uses the fallback font %ls", asked, name.c_str());
  }
  return true;
}

// Reads the file before taking the list lock, so slow input does not block snapshots. The bytes
// are stored without being parsed, and a duplicate counts as success.
bool AddGlyphFallbackFont(const std::wstring &path, FontFileOpenFunction open) {
  FontBytes bytes = path.empty() ? nullptr : ReadFontFile(path, open != nullptr ? open : OpenHostFontFile);
  if (bytes == nullptr) {
    LogMessage(3, kProviderLogTag, "Glyph fallback font %ls cannot be read", path.c_str());
    return false;
  }
  GlyphFallbackList &list = GlyphFallbackListOf();
  std::lock_guard<std::mutex> hold(list.lock);
  for (const FontBytes &listed : list.fonts) {
    if (listed->size() == bytes->size() && std::memcmp(listed->data(), bytes->data(), bytes->size()) == 0) {
      return true;
    }
  }
  list.fonts.push_back(std::move(bytes));
  LogMessage(2, kProviderLogTag, "Glyph fallback font: %ls", path.c_str());
  return true;
}

// Hands out a copy of the list, so a later rebuild does not change what the caller is walking
// through.
std::vector<FontBytes> SnapshotGlyphFallbackFonts() {
  GlyphFallbackList &list = GlyphFallbackListOf();
  std::lock_guard<std::mutex> hold(list.lock);
  return list.fonts;
}

std::wstring GetCustomFaceName() {
  FontConfiguration &configuration = FontConfigurationOf();
  std::lock_guard<std::mutex> hold(configuration.lock);
  return configuration.customName;
}

std::wstring GetFallbackSlotName(int slot) {
  if (slot < 0 || slot >= kFallbackSlots) return {};
  FontConfiguration &configuration = FontConfigurationOf();
  std::lock_guard<std::mutex> hold(configuration.lock);
  return configuration.slotNames[slot];
}

}  // namespace kestrin::platform::sdl
