// Built-in user texts in several languages, and the process-wide current language that picks
// one. A built-in text is a sequence of zero-terminated segments ended by an empty one; a
// segment that begins with ESC '[' carries a language tag up to the next ']':
//   L"\x1b[en]Should copy %(0) files\0%(0) 個のファイルを…\0"
// The untagged segment is the Japanese one.
#pragma once

#include <cstdint>
#include <string>

namespace SSystem {

// The process-wide current language code ("jp" at start); the script runtimes change it.
void SetCurrentLanguage(const wchar_t *code);
std::wstring GetCurrentLanguage();

// The process-wide pair of language codes: entry 0 is the current language above, entry 1 the
// second language ("en" at start). Other entries read as entry 0; setting them does nothing.
std::wstring CurrentLanguageCode(uint32_t entry);
void SetCurrentLanguageCode(uint32_t entry, const wchar_t *code);

// The segment of the text for the current language: the segment tagged with exactly that
// code, else an untagged segment after the tagged ones, else the one tagged "jp", else the
// first segment's text.
const wchar_t *SelectLocalizedText(const wchar_t *text);

}  // namespace SSystem
