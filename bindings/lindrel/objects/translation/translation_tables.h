// The translation tables of the installed patch and the lookup every shown text goes through.
// Lookups tolerate message markup: line breaks, ruby annotations and escapes at either end of
// a text do not prevent a match, and the escapes at the ends surround the translation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace BVSTranslation {

struct AcrPatchFile;

struct TranslationHashIdentity {
  std::size_t operator()(std::uint32_t value) const noexcept { return value; }
};

class TranslationTables {
 public:
  using TextMap = std::unordered_map<std::wstring, std::wstring>;
  using HashMap = std::unordered_map<std::uint32_t, std::wstring, TranslationHashIdentity>;

  TextMap byText;            // untranslated text exactly as decoded
  TextMap byNormalizedText;  // NormalizeTranslationKey of the untranslated text
  HashMap byHash;            // 31-bit BKDRHash values
  std::uint64_t entryCount = 0;

  // The lookup with the escape rule: the whole text first, then its body between leading and
  // trailing message escapes, which then surround the translation.
  std::optional<std::wstring> Translate(const std::wstring &text) const;
  // One text in the three maps.
  std::optional<std::wstring> FindText(const std::wstring &text) const;
  // Adds the translated entries of one validated file, later ones over earlier ones; returns
  // how many were inserted.
  std::uint64_t InsertPatchFile(const AcrPatchFile &patch);
  // Empties the maps. Callers of the process-wide tables hold TranslationPatchMutex.
  void Clear();
  bool Empty() const { return byText.empty() && byNormalizedText.empty() && byHash.empty(); }
};

// The one plain mutex guarding ProcessTranslationTables(); no other lock is taken under it.
extern std::mutex TranslationPatchMutex;

// The process-wide tables, empty until a patch is installed. Hold TranslationPatchMutex.
TranslationTables &ProcessTranslationTables();

// Replaces the process-wide tables' maps by `tables`' (moved) under TranslationPatchMutex.
void InstallTranslationTables(TranslationTables &&tables);
// Empties the process-wide tables under TranslationPatchMutex.
void ClearTranslationTable();

// The translation of a shown text, or nothing when the installed patch has none.
std::optional<std::wstring> LookupTranslation(const std::wstring &text);

// The key a text is matched by when it differs only by markup: line breaks dropped, ruby
// annotations reduced to their base text, the "\n:" and "\n;...:" marks removed.
std::wstring NormalizeTranslationKey(const std::wstring &text);

// Where the message escape starting at `index` ends, or `index` when none starts there.
std::size_t MessageEscapeEnd(const std::wstring &text, std::size_t index);

}  // namespace BVSTranslation
