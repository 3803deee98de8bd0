#include "lindrel/compiler/text/name_text.h"

#include <cstring>
#include <vector>

#include "base/code_conversion.h"

std::string NameToUTF8(const wchar_t* name) {
  if (name == nullptr) return {};
  std::uint32_t n = 0;
  while (name[n] != 0) ++n;
  const std::uint32_t bytes = WideToUTF8(name, n, nullptr, 0);
  std::string out(bytes, '\0');
  WideToUTF8(name, n, out.data(), bytes);
  return out;
}

EWideString NameFromUTF8(const char* text) {
  if (text == nullptr) return EWideString();
  const auto n = static_cast<std::uint32_t>(std::strlen(text));
  const std::uint32_t units = UTF8ToWide(nullptr, 0, text, n);
  std::vector<wchar_t> wide(units + 1, 0);
  UTF8ToWide(wide.data(), units, text, n);
  return EWideString::FromChars(wide.data(), units);
}
