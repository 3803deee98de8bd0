#include "system/environment/configuration_values.h"

#include <string>

namespace SSystem {

bool GetAttrFlag(const SXMLDocument &element, const wchar_t *name, bool defaultValue) {
  const SString *text = element.FindAttrText(name);
  return text == nullptr ? defaultValue : SameUnits(*text, L"true");
}

bool SameUnits(const SString &a, const SString &b) {
  return a.GetLength() == b.GetLength() &&
         std::char_traits<char16_t>::compare(a.GetText(), b.GetText(), a.GetLength()) == 0;
}

bool SameUnits(const SString &stored, const wchar_t *text) {
  const uint32_t n = stored.GetLength();
  uint32_t i = 0;
  if (text != nullptr) {
    for (; text[i] != 0; ++i) {
      if (i >= n || static_cast<uint32_t>(stored.GetText()[i]) != static_cast<uint32_t>(text[i])) return false;
    }
  }
  return i == n;
}

SString FileNameOf(const SString &path) {
  uint32_t start = 0;
  for (uint32_t i = 0; i < path.GetLength(); ++i) {
    if (path.GetText()[i] == u'/' || path.GetText()[i] == u'\\') start = i + 1;
  }
  SString name = path.Middle(start, path.GetLength() - start);
  return name.IsNull() ? SString(L"") : name;
}

}  // namespace SSystem
