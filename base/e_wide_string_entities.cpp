// The escaped forms of wide text in XML documents of description trees: entity
// references (&lt; &#32; ...) and backslash escapes (\n \x01 ...), each direction.
#include "base/e_wide_string.h"
#include "base/xml_entity_names.h"

namespace {

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  return -1;
}

bool IsBlank(wchar_t c) { return static_cast<std::int32_t>(c) <= 0x20; }

void AppendDecimal(EWideString& out, std::int32_t value) {
  wchar_t digits[16];
  int n = 0;
  std::int64_t v = value;
  const bool negative = v < 0;
  if (negative) v = -v;
  do {
    digits[n++] = static_cast<wchar_t>(L'0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (negative) out += L'-';
  while (n > 0) out += digits[--n];
}

}  // namespace

wchar_t NamedEntityCharacter(const EWideString& name) {
  if (name == L"lt") return L'<';
  if (name == L"gt") return L'>';
  if (name == L"quot") return L'"';
  if (name == L"amp") return L'&';
  if (name == L"nbsp") return L' ';
  return 0;
}

int EWideString::EncodeEntityReferences(const EWideString& source, int lineIndent) {
  EWideString out;
  out.Reserve(source.GetLength() + 16);
  const wchar_t* s = source.GetText();
  const std::uint32_t n = source.GetLength();
  for (std::uint32_t i = 0; i < n; ++i) {
    const wchar_t c = s[i];
    if (static_cast<std::int32_t>(c) > 0x20) {
      switch (c) {
        case L'<': out += L"&lt;"; break;
        case L'>': out += L"&gt;"; break;
        case L'"': out += L"&quot;"; break;
        case L'&': out += L"&amp;"; break;
        default: out += c; break;
      }
      continue;
    }
    out += L"&#";
    AppendDecimal(out, static_cast<std::int32_t>(c));
    out += L';';
    if (c == L'\n' && lineIndent >= 0 && i + 1 < n) {
      out += L"\r\n";
      for (int k = 0; k < lineIndent; ++k) out += L'\t';
    }
  }
  *this = out;
  return 0;
}

int EWideString::DecodeEntityReferences() {
  EWideString out;
  const wchar_t* s = GetText();
  const std::uint32_t n = GetLength();
  std::uint32_t copied = 0;  // s[copied..] is still to be copied
  std::uint32_t i = 0;
  bool changed = false;
  while (i < n) {
    if (s[i] != L'&') {
      ++i;
      continue;
    }
    std::uint32_t semicolon = i + 1;
    while (semicolon < n && s[semicolon] != L';') ++semicolon;
    if (semicolon >= n) break;  // no later ';' for this or any later '&'
    std::uint32_t a = i + 1, b = semicolon;
    while (a < b && IsBlank(s[a])) ++a;
    while (b > a && IsBlank(s[b - 1])) --b;
    const EWideString name = EWideString::FromChars(s + a, b - a);
    wchar_t ch = NamedEntityCharacter(name);
    const bool numeric = ch == 0 && b > a && s[a] == L'#';
    if (numeric) {
      std::uint32_t code = 0;
      for (std::uint32_t k = a + 1; k < b && s[k] >= L'0' && s[k] <= L'9'; ++k) {
        code = code * 10 + static_cast<std::uint32_t>(s[k] - L'0');
      }
      ch = static_cast<wchar_t>(code);
    }
    if (ch == 0 && !numeric) {
      ++i;
      continue;
    }
    out.AppendChars(s + copied, i - copied);
    out += ch;
    copied = semicolon + 1;
    i = semicolon + 1;
    changed = true;
  }
  if (!changed) return 0;
  out.AppendChars(s + copied, n - copied);
  *this = out;
  return 0;
}

int EWideString::EncodeEscapeSequence() {
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  EWideString out;
  const wchar_t* s = GetText();
  const std::uint32_t n = GetLength();
  for (std::uint32_t i = 0; i < n; ++i) {
    const wchar_t c = s[i];
    switch (c) {
      case L'"': out += L"\\\""; continue;
      case L'\'': out += L"\\'"; continue;
      case L'\\': out += L"\\\\"; continue;
      case L'\t': out += L"\\t"; continue;
      case L'\n': out += L"\\n"; continue;
      case L'\r': out += L"\\r"; continue;
      default: break;
    }
    if (static_cast<std::int32_t>(c) < 0x20) {
      out += L"\\x";
      if (i + 1 < n && HexValue(s[i + 1]) >= 0) out += L'0';
      const auto low = static_cast<std::uint32_t>(c) & 0xFF;
      out += kHex[low >> 4];
      out += kHex[low & 15];
    } else {
      out += c;
    }
  }
  *this = out;
  return 0;
}

int EWideString::DecodeEscapeSequence() {
  // A decoded text is never longer than its source, so it is written over itself, behind the
  // read; most texts have no escape at all and are left as they are.
  const std::uint32_t n = GetLength();
  std::uint32_t i = 0;
  while (i < n && GetRawText()[i] != L'\\') ++i;
  if (i == n) return 0;
  if (GetCapacity() == 0 && !Reserve(n)) return 0;  // a borrowed text is owned before the write
  wchar_t* s = GetBuffer();
  std::uint32_t o = i;
  while (i < n) {
    const wchar_t c = s[i];
    if (c != L'\\') {
      s[o++] = c;
      ++i;
      continue;
    }
    if (i + 1 >= n) break;  // a backslash at the end is dropped
    const wchar_t e = s[i + 1];
    i += 2;
    switch (e) {
      case L'n': s[o++] = L'\n'; continue;
      case L'r': s[o++] = L'\r'; continue;
      case L't': s[o++] = L'\t'; continue;
      case L'v': s[o++] = L'\v'; continue;
      case L'b': s[o++] = L'\b'; continue;
      case L'a': s[o++] = L'\a'; continue;
      case L'f': s[o++] = L'\f'; continue;
      default: break;
    }
    if (e >= L'0' && e <= L'7') {
      std::uint32_t code = static_cast<std::uint32_t>(e - L'0');
      for (int k = 0; k < 2 && i < n && s[i] >= L'0' && s[i] <= L'7'; ++k, ++i) {
        code = code * 8 + static_cast<std::uint32_t>(s[i] - L'0');
      }
      s[o++] = static_cast<wchar_t>(code);
      continue;
    }
    if (e == L'x') {
      std::uint32_t code = 0;
      for (int k = 0; k < 3 && i < n && HexValue(s[i]) >= 0; ++k, ++i) {
        code = code * 16 + static_cast<std::uint32_t>(HexValue(s[i]));
      }
      s[o++] = static_cast<wchar_t>(code);
      continue;
    }
    s[o++] = e;  // ?, \\, ", ' and any other character stand for themselves
  }
  SetLength(o);
  return 0;
}
