/*
 * Keeps the translations of the loaded patches in three maps (exact text, text stripped of markup,
 * hash) and answers lookups from them. InsertPatchFile fills a set of tables,
 * InstallTranslationTables moves it into the process-wide one, and LookupTranslation searches
 * that. A lookup tries the whole text first, then its body without the message escapes at the
 * ends. The install, clear and lookup functions each take TranslationPatchMutex themselves, so
 * their caller must not already hold it.
 */
#include "bindings/lindrel/objects/translation/translation_tables.h"

#include <utility>
#include <vector>

#include "bindings/lindrel/objects/translation/acr_patch_file.h"
#include "bindings/lindrel/objects/translation/translation_text.h"

namespace BVSTranslation {

std::mutex TranslationPatchMutex;

namespace {

// Patch entries are hashed over UTF-16LE bytes, so a wide string has to be encoded back to that
// form before the numbers compare.
std::uint32_t TranslationTextHash(const std::wstring &text) {
  const std::vector<std::uint8_t> bytes = EncodeUtf16LE(text);
  return BKDRHash(bytes.data(), bytes.size());
}

// Positions of the next semicolon and colon at or after each index (text length: none), so
// that markup without its closing character costs one pass, not one per backslash.
struct TranslationMarkIndex {
  std::vector<std::size_t> nextSemicolon, nextColon;
  explicit TranslationMarkIndex(const std::wstring &text)
      : nextSemicolon(text.size() + 1, text.size()), nextColon(text.size() + 1, text.size()) {
    // Filled from the end, each slot taking its own index or its successor's answer; the extra
    // last slot lets i + 3 and a + 1 be looked up at the very end of the text.
    for (std::size_t i = text.size(); i-- > 0;) {
      nextSemicolon[i] = text[i] == L';' ? i : nextSemicolon[i + 1];
      nextColon[i] = text[i] == L':' ? i : nextColon[i + 1];
    }
  }
};

}  // namespace

std::wstring NormalizeTranslationKey(const std::wstring &text) {
  const std::size_t n = text.size();
  const TranslationMarkIndex marks(text);
  std::wstring key;
  key.reserve(n);
  std::size_t i = 0;
  while (i < n) {
    const wchar_t ch = text[i];
    if (ch == L'\n' || ch == L'\r') {
      ++i;
      continue;
    }
    const bool twoMore = i + 2 < n;
    // "//;base;reading:" and "\r;base;reading:" (a backslash and an r) both give "base". Without
    // the second semicolon, or a colon after it, the opening characters are kept as ordinary text.
    const bool rubyLike = twoMore && text[i + 2] == L';' &&
                          ((ch == L'/' && text[i + 1] == L'/') ||
                           (ch == L'\\' && text[i + 1] == L'r'));
    if (rubyLike) {
      // The base text stays; the reading up to the closing colon goes.
      const std::size_t a = marks.nextSemicolon[i + 3];
      const std::size_t b = a < n ? marks.nextColon[a + 1] : n;
      if (a < n && b < n) {
        key.append(text, i + 3, a - (i + 3));
        i = b + 1;
        continue;
      }
      if (ch == L'/') {
        key.push_back(ch);
        ++i;
        continue;
      }
    }
    if (ch == L'\\' && twoMore && text[i + 1] == L'n') {
      if (text[i + 2] == L':') {
        i += 3;
        continue;
      }
      if (text[i + 2] == L';') {
        const std::size_t b = marks.nextColon[i + 3];
        if (b < n) {
          // The content stays without its semicolons: \n;ab;c: adds "abc".
          for (std::size_t k = i + 3; k < b; ++k) {
            if (text[k] != L';') key.push_back(text[k]);
          }
          i = b + 1;
          continue;
        }
      }
    }
    key.push_back(ch);
    ++i;
  }
  return key;
}

std::size_t MessageEscapeEnd(const std::wstring &text, std::size_t index) {
  const std::size_t n = text.size();
  const std::size_t i = index;
  if (i >= n || i + 1 >= n || text[i] != L'\\') return i;
  const wchar_t c = text[i + 1];
  if (c == L'b' || c == L'i') return i + 2;
  if (c == L'n' && i + 2 < n && (text[i + 2] == L'b' || text[i + 2] == L'i')) return i + 3;
  // The words are tried before the single letters, since \center: and \style; begin with c and s,
  // and the letter rule would refuse them. An escape with a parameter needs its closing colon, or
  // none starts here. \f also takes any other third character, so \f3 ends at index + 3.
  if (text.compare(i + 1, 6, L"right:") == 0) return i + 7;
  if (text.compare(i + 1, 7, L"center:") == 0) return i + 8;
  if (text.compare(i + 1, 6, L"style;") == 0) {
    const std::size_t colon = text.find(L':', i + 7);
    return colon == std::wstring::npos ? i : colon + 1;
  }
  if (c == L'c' || c == L'f' || c == L'h' || c == L's' || c == L'v') {
    if (i + 2 >= n) return i;
    if (text[i + 2] == L':') return i + 3;
    if (text[i + 2] == L';') {
      const std::size_t colon = text.find(L':', i + 3);
      return colon == std::wstring::npos ? i : colon + 1;
    }
    return c == L'f' ? i + 3 : i;
  }
  return i;
}

std::optional<std::wstring> TranslationTables::FindText(const std::wstring &text) const {
  if (text.empty()) return std::nullopt;
  if (auto it = byText.find(text); it != byText.end()) return it->second;
  // Both text maps come before the hashes, because a match by 31 bits can be another text's. The
  // key without markup is hashed first, then the text as given.
  const std::wstring key = NormalizeTranslationKey(text);
  if (!key.empty()) {
    if (auto it = byNormalizedText.find(key); it != byNormalizedText.end()) return it->second;
    if (auto it = byHash.find(TranslationTextHash(key)); it != byHash.end()) return it->second;
  }
  if (auto it = byHash.find(TranslationTextHash(text)); it != byHash.end()) return it->second;
  return std::nullopt;
}

std::optional<std::wstring> TranslationTables::Translate(const std::wstring &text) const {
  if (Empty() || text.empty()) return std::nullopt;
  if (auto found = FindText(text)) return found;
  const std::size_t length = text.size();
  std::size_t start = 0;
  while (start < length) {
    const std::size_t e = MessageEscapeEnd(text, start);
    if (e == start) break;
    start = e;
  }
  std::size_t end = length;
  // Trailing escapes are found by trying each backslash from the back for one whose escape ends
  // exactly at end. In \bHello\nb, start is 2 and end goes from 10 to 7, so Hello is looked up and
  // \b and \nb are put round its translation.
  while (end > start) {
    std::size_t found = end;
    for (std::size_t p = end; p-- > start;) {
      if (text[p] == L'\\' && MessageEscapeEnd(text, p) == end) {
        found = p;
        break;
      }
    }
    if (found == end) break;
    end = found;
  }
  // Nothing was peeled off, so the body is the text that has already failed.
  if (start == 0 && end == length) return std::nullopt;
  if (start >= end) return std::nullopt;
  auto found = FindText(text.substr(start, end - start));
  if (!found) return std::nullopt;
  return text.substr(0, start) + *found + text.substr(end);
}

std::uint64_t TranslationTables::InsertPatchFile(const AcrPatchFile &patch) {
  const std::size_t count = patch.entries.size();
  byText.reserve(byText.size() + count);
  byNormalizedText.reserve(byNormalizedText.size() + count);
  byHash.reserve(byHash.size() + count);
  std::uint64_t inserted = 0;
  for (const AcrPatchEntry &entry : patch.entries) {
    // An untranslated entry is passed over, so it does not erase a translation from an earlier
    // file.
    if (entry.newLength == 0) continue;
    std::wstring translated = patch.NewText(entry);
    if (translated.empty()) continue;
    const std::wstring original = entry.oldLength != 0 ? patch.OldText(entry) : std::wstring();
    // An entry's stored hash serves texts the patch does not carry (text-less entries, or a
    // hash the tool computed from something else). The hash of the entry's own text is not
    // kept: 31 bits over millions of entries would now and then translate an unrelated text,
    // and the text itself is found through the two text maps.
    if (original.empty() || entry.hash != BKDRHash(patch.OldBytes(entry), entry.oldLength)) {
      byHash[entry.hash] = translated;
    }
    if (!original.empty()) {
      std::wstring key = NormalizeTranslationKey(original);
      if (!key.empty()) byNormalizedText[std::move(key)] = translated;
      // The move comes last, after the other maps have had their copies.
      byText[original] = std::move(translated);
    }
    // Counts entries, not map slots: one that overwrites an earlier text counts again, so
    // entryCount can exceed the maps' sizes.
    ++inserted;
  }
  entryCount += inserted;
  return inserted;
}

void TranslationTables::Clear() {
  byText.clear();
  byNormalizedText.clear();
  byHash.clear();
  entryCount = 0;
}

TranslationTables &ProcessTranslationTables() {
  static TranslationTables tables;
  return tables;
}

void InstallTranslationTables(TranslationTables &&tables) {
  std::lock_guard<std::mutex> lock(TranslationPatchMutex);
  TranslationTables &installed = ProcessTranslationTables();
  installed.byText = std::move(tables.byText);
  installed.byNormalizedText = std::move(tables.byNormalizedText);
  installed.byHash = std::move(tables.byHash);
  installed.entryCount = tables.entryCount;
}

void ClearTranslationTable() {
  std::lock_guard<std::mutex> lock(TranslationPatchMutex);
  ProcessTranslationTables().Clear();
}

std::optional<std::wstring> LookupTranslation(const std::wstring &text) {
  std::lock_guard<std::mutex> lock(TranslationPatchMutex);
  // The result is a copy made under the lock, so a later install or clear leaves it untouched.
  return ProcessTranslationTables().Translate(text);
}

}  // namespace BVSTranslation
