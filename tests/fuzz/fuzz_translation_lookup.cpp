// fuzz-libs: ruxal_media ruxal_system ruxal_base
// fuzz-sources: bindings/lindrel/objects/translation/acr_patch_file.cpp bindings/lindrel/objects/translation/translation_text.cpp bindings/lindrel/objects/translation/translation_tables.cpp
// The translation lookup over arbitrary text, against tables holding entries with the markup
// the lookup knows (escapes, ruby, line marks). Each input byte is a Latin-1 character, except
// that 0xFF and the two bytes after it give one 16-bit character (kana, surrogates, ...).
#include <cstddef>
#include <cstdint>
#include <string>

#include "bindings/lindrel/objects/translation/translation_tables.h"
#include "bindings/lindrel/objects/translation/translation_text.h"

namespace {

const BVSTranslation::TranslationTables &LookupFuzzTables() {
  static const BVSTranslation::TranslationTables tables = [] {
    BVSTranslation::TranslationTables t;
    const wchar_t *const entries[][2] = {
        {L"Hello", L"Bonjour"},
        {L"\\r;漢字;かんじ:を読む", L"read kanji"},
        {L"\\style;big:", L"styled"},
        {L"a\\n;b;c:d", L"marked"},
        {L"//;x;y:z", L"slashes"},
    };
    for (const auto &entry : entries) {
      t.byText[entry[0]] = entry[1];
      t.byNormalizedText[BVSTranslation::NormalizeTranslationKey(entry[0])] = entry[1];
    }
    t.byHash[BVSTranslation::BKDRHash(reinterpret_cast<const std::uint8_t *>("secret"), 6)] =
        L"hidden";
    return t;
  }();
  return tables;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 4096) return 0;
  std::wstring text;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF && i + 2 < size) {
      text.push_back(static_cast<wchar_t>(data[i + 1] | (data[i + 2] << 8)));
      i += 2;
    } else {
      text.push_back(static_cast<wchar_t>(data[i]));
    }
  }
  const auto &tables = LookupFuzzTables();
  const auto found = tables.Translate(text);
  if (found && found->empty()) __builtin_trap();  // every stored translation is non-empty
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (BVSTranslation::MessageEscapeEnd(text, i) > text.size()) __builtin_trap();
  }
  BVSTranslation::NormalizeTranslationKey(text);
  return 0;
}
