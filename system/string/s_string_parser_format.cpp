// The printf-like formatting engine of the string parser.
#include <string>

#include "system/string/s_string_format_supplier.h"
#include "system/string/s_string_parser.h"

namespace SSystem {

namespace {

// Widths and precisions come from format texts that scripts may supply: beyond this they
// would only serve to exhaust memory.
constexpr uint32_t kMaxWidth = 4096;
// Longest output: a short format of many wide fields would otherwise grow hundreds of times
// its own length. The output is cut here.
constexpr size_t kMaxOutputUnits = size_t{1} << 22;

void AppendAscii(std::u16string &out, const char *text, size_t n) {
  // The step through unsigned char keeps a negative char from being widened to a unit above 0xFF.
  for (size_t i = 0; i < n; ++i) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
}

// Digits of the magnitude in the radix, upper-case letters, most significant first.
size_t Digits(uint64_t magnitude, uint32_t radix, char *buffer) {
  // 64 places hold the longest case, a 64-bit value in radix 2; the caller's buffer needs as many.
  char reversed[64];
  size_t n = 0;
  // The body runs at least once, so that zero gives the digit 0 and not empty text.
  do {
    reversed[n++] = "0123456789ABCDEF"[magnitude % radix];
    magnitude /= radix;
  } while (magnitude != 0);
  for (size_t i = 0; i < n; ++i) buffer[i] = reversed[n - 1 - i];
  return n;
}

// With zeros the sign goes before the padding, with spaces after it: -42 in width 5 gives -0042 or
// two spaces and -42.
void AppendNumber(std::u16string &out, bool negative, uint64_t magnitude, uint32_t radix,
                  uint32_t width, bool zero, bool cut) {
  char digits[64];
  const size_t n = Digits(magnitude, radix, digits);
  const size_t used = n + (negative ? 1 : 0);
  if (zero && width >= 1) {
    if (negative) out.push_back(u'-');
    for (size_t i = used; i < width; ++i) out.push_back(u'0');
    // Cutting applies only to zero-padded fields: 12345 in width 3 gives 345. Otherwise a number
    // wider than its field is written whole.
    if (cut && used > width) {
      // Exactly width characters, the sign among them: the lowest digits that fit.
      const size_t room = width - (negative ? 1 : 0);
      AppendAscii(out, digits + (n - room), room);
      return;
    }
  } else {
    for (size_t i = used; i < width; ++i) out.push_back(u' ');
    if (negative) out.push_back(u'-');
  }
  AppendAscii(out, digits, n);
}

}  // namespace

// Reads this parser's own text as the format and moves its position. The mark shows where literal
// text not yet copied begins, so a mark set by the caller is lost. Text and length are taken once,
// so the supplier must not give this parser a new text meanwhile.
const wchar_t *SStringParser::FormatString(SString &output, SStringFormatSupplier &supplier) {
  std::u16string out;
  const char16_t *text = GetText();
  const uint64_t length = GetLength();
  auto appendRange = [&](uint64_t from, uint64_t to) {
    if (from < to && to <= length) out.append(text + from, text + to);
  };
  auto next = [&]() -> uint32_t {
    const uint64_t p = GetPosition();
    // Returns 0 at the end without moving, which ends the loops below and falls to the default
    // case.
    if (p >= length) return 0;
    SetPosition(p + 1);
    return text[p];
  };
  SaveIndex();
  while (GetPosition() < length && out.size() < kMaxOutputUnits) {
    if (text[GetPosition()] != u'%') {
      // Literal units are only stepped over, then copied in one piece at the next percent sign or
      // at the end.
      SetPosition(GetPosition() + 1);
      continue;
    }
    appendRange(GetMarkIndex(), GetPosition());
    SetPosition(GetPosition() + 1);
    uint32_t c = next();
    SaveIndex();
    if (c == '%') {
      out.push_back(u'%');
      SaveIndex();
      continue;
    }
    bool zero = false;
    while (c == ' ' || c == '#' || c == '+' || c == '-' || c == '0') {
      // Only the 0 flag has an effect; the others are passed and ignored.
      if (c == '0') zero = true;
      c = next();
    }
    uint32_t width = 0;
    while (c >= '0' && c <= '9') {
      // Limiting after each digit also keeps the multiplication from overflowing, however many
      // digits follow.
      width = std::min(kMaxWidth, width * 10 + (c - '0'));
      c = next();
    }
    uint32_t precision = 0;
    if (c == '.') {
      c = next();
      while (c >= '0' && c <= '9') {
        precision = std::min(kMaxWidth, precision * 10 + (c - '0'));
        c = next();
      }
    }
    while (c == 'L' || c == 'h' || c == 'l') c = next();
    switch (c) {
      case 'e': case 'f': case 'g': case 'E': case 'G': {
        SString number;
        // The letters e, f and g share this one conversion, and a missing precision arrives as 0.
        // Padding is always spaces here.
        number.SetRealNumber(supplier.NextReal(), static_cast<int32_t>(precision));
        for (uint32_t i = number.GetLength(); i < width; ++i) out.push_back(u' ');
        if (number.GetLength() != 0) out.append(number.GetText(), number.GetLength());
        break;
      }
      case 'd': case 'i': case 'o': {
        const int64_t value = supplier.NextInteger();
        // Negated as unsigned, because the lowest 64-bit value has no positive signed counterpart.
        const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        AppendNumber(out, value < 0, magnitude, c == 'o' ? 8 : 10, width, zero, supplier.CutsToWidth());
        break;
      }
      case 'x': case 'X':
        // Hexadecimal shows the bits without a sign, so -1 gives sixteen F digits, while octal
        // above writes a minus.
        AppendNumber(out, false, static_cast<uint64_t>(supplier.NextInteger()), 16, width, zero,
                     supplier.CutsToWidth());
        break;
      case 's': case 'S': {
        SString holder;
        // A null argument adds nothing. Width and precision do not apply to strings.
        if (const wchar_t *argument = supplier.NextString(holder)) {
          for (const wchar_t *p = argument; *p != 0; ++p) out.push_back(static_cast<char16_t>(*p));
        }
        break;
      }
      case 'c': case 'C':
        out.push_back(static_cast<char16_t>(supplier.NextCharacter()));
        break;
      default:
        appendRange(GetMarkIndex(), GetPosition());
        break;
    }
    SaveIndex();
  }
  appendRange(GetMarkIndex(), GetPosition());
  SaveIndex();
  // The loop checks the size only between items, so one long string or literal run can exceed the
  // limit and is cut here.
  if (out.size() > kMaxOutputUnits) out.resize(kMaxOutputUnits);
  output.AssignUTF16(out.data(), static_cast<int64_t>(out.size()));
  return output.GetWideCharArray();
}

}  // namespace SSystem
