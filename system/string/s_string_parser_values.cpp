// Separated values and lists of hexadecimal integers read with the string parser.
#include <string>

#include "system/string/s_string_array.h"
#include "system/string/s_string_parser.h"

namespace SSystem {

namespace {

bool InSet(const wchar_t *set, uint32_t u) {
  for (; set != nullptr && *set != 0; ++set) {
    if (static_cast<uint32_t>(*set) == u) return true;
  }
  return false;
}

bool IsHexDigit(uint32_t u) {
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
}

}  // namespace

int32_t SStringParser::SplitSeparatedValues(SStringArray &fields, uint32_t flags, wchar_t separator,
                                            const wchar_t *quotes) {
  fields.DeleteAll();
  int32_t result = 0;
  const uint32_t s = static_cast<uint32_t>(separator);
  const char16_t *text = GetText();
  const uint64_t length = GetLength();
  auto at = [&](uint64_t p) -> uint32_t { return p < length ? text[p] : 0; };
  for (;;) {
    uint64_t p = GetPosition();
    if (p >= length) return result;
    const uint32_t u = text[p];
    if (u == 0x0D || u == 0x0A) {
      SetPosition(p + ((u == 0x0D && at(p + 1) == 0x0A) ? 2 : 1));
      return result;
    }
    if (u == s) {
      SetPosition(p + 1);
      fields.AddCopy(SString());
      continue;
    }
    if (InSet(quotes, u)) {
      const uint64_t start = p;
      SetPosition(p + 1);
      if (u == '"' && (flags & ctrlEscCSVInDQuote) != 0) {
        // A doubled quote stands for one quote and does not end the field.
        for (;;) {
          SeekChar(static_cast<wchar_t>(u), flags);
          const uint64_t q = GetPosition();
          if (q + 1 < length && text[q] == u && text[q + 1] == u) {
            SetPosition(q + 2);
            continue;
          }
          break;
        }
      } else {
        SeekChar(static_cast<wchar_t>(u), flags);
      }
      p = GetPosition();
      if (p < length && text[p] == u) {
        SetPosition(++p);
      } else {
        result = 1;
      }
      fields.AddCopy(Range(start, p));
      if (p >= length || text[p] != s) result = 1;
    } else {
      const uint64_t start = p;
      while (p < length && text[p] != s && text[p] != 0x0D && text[p] != 0x0A) ++p;
      SetPosition(p);
      fields.AddCopy(Range(start, p));
    }
    // Whatever follows a field up to the next separator is dropped.
    p = GetPosition();
    while (p < length && text[p] != s && text[p] != 0x0D && text[p] != 0x0A) ++p;
    if (p < length && text[p] == s) ++p;
    SetPosition(p);
    if (p >= length) return result;
  }
}

int32_t SStringParser::ParseCommaSeparatedValues(SStringArray &fields) {
  const int32_t result = SplitSeparatedValues(fields, ctrlEscCSVInDQuote, L',', L"\"");
  for (uint32_t i = 0; i < fields.GetLength(); ++i) {
    SString *field = fields[i];
    if (field == nullptr || field->GetLength() == 0 || field->GetText()[0] != u'"') continue;
    const char16_t *units = field->GetText();
    uint32_t end = field->GetLength();
    if (end >= 2 && units[end - 1] == u'"') --end;
    std::u16string plain;
    for (uint32_t k = 1; k < end; ++k) {
      plain.push_back(units[k]);
      if (units[k] == u'"' && k + 1 < end && units[k + 1] == u'"') ++k;
    }
    field->AssignUTF16(plain.data(), static_cast<int64_t>(plain.size()));
  }
  return result;
}

uint64_t SStringParser::ParseHexIntegerArray(int64_t *values, uint64_t count, const wchar_t *separators) {
  if (count == 0 || values == nullptr) return 0;
  uint64_t n = 0;
  for (;;) {
    if (!PassSpace() || !IsHexDigit(CurrentChar())) break;
    values[n++] = ParseIntegerDigits(numberRadix16);
    if (n == count) break;
    if (separators != nullptr && HasNextChars(separators) == 0) break;
  }
  return n;
}

}  // namespace SSystem
