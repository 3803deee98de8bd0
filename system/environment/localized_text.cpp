#include "system/environment/localized_text.h"

#include <cwchar>
#include <mutex>

namespace SSystem {

namespace {

std::mutex &LanguageMutex() {
  static std::mutex m;
  return m;
}

std::wstring &Language() {
  static auto *code = new std::wstring(L"jp");  // read until process end
  return *code;
}

std::wstring &SecondLanguage() {
  static auto *code = new std::wstring(L"en");  // read until process end
  return *code;
}

bool IsTagged(const wchar_t *segment) { return segment[0] == 0x1B && segment[1] == L'['; }

}  // namespace

void SetCurrentLanguage(const wchar_t *code) {
  std::lock_guard<std::mutex> guard(LanguageMutex());
  Language() = code != nullptr ? code : L"";
}

std::wstring GetCurrentLanguage() {
  std::lock_guard<std::mutex> guard(LanguageMutex());
  return Language();
}

std::wstring CurrentLanguageCode(uint32_t entry) {
  std::lock_guard<std::mutex> guard(LanguageMutex());
  return entry == 1 ? SecondLanguage() : Language();
}

void SetCurrentLanguageCode(uint32_t entry, const wchar_t *code) {
  if (entry > 1) return;
  std::lock_guard<std::mutex> guard(LanguageMutex());
  (entry == 0 ? Language() : SecondLanguage()) = code != nullptr ? code : L"";
}

const wchar_t *SelectLocalizedText(const wchar_t *text) {
  if (text == nullptr) return nullptr;
  const std::wstring language = GetCurrentLanguage();
  const wchar_t *fallback = nullptr;
  const wchar_t *segment = text;
  while (IsTagged(segment)) {
    const wchar_t *tag = segment + 2;
    const wchar_t *close = std::wcschr(tag, L']');
    // A tag without its bracket: the rest of the segment is its text.
    const wchar_t *body = close != nullptr ? close + 1 : tag + std::wcslen(tag);
    const size_t tagLength = close != nullptr ? static_cast<size_t>(close - tag) : 0;
    // A text without an untagged segment falls back to its first segment's text, never to
    // the tag itself.
    if (fallback == nullptr) fallback = body;
    if (tagLength == 2 && std::wcsncmp(tag, L"jp", 2) == 0) fallback = body;
    if (tagLength == language.size() && std::wcsncmp(tag, language.c_str(), tagLength) == 0) {
      return body;
    }
    const wchar_t *next = body + std::wcslen(body) + 1;
    if (IsTagged(next)) {
      segment = next;
      continue;
    }
    return next[0] == 0 ? fallback : next;
  }
  return segment;
}

}  // namespace SSystem
