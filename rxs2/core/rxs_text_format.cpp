/*
 * Turns numbers, octets and texts into readable UTF-16 texts and fills placeholders in messages.
 * Both real formatters first ask one shared helper for NaN, infinities and zeros, and format the
 * bits or digits only when it returns null. Results that grow with their input pass
 * CheckStringLength, so an overlong one raises the string allocation error.
 */
#include "rxs2/core/rxs_text_format.h"

#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <string>

#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_message.h"
#include "rxs2/core/rxs_variant.h"

namespace RXS {

namespace {

bool IsHexDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Special reals share their texts between the plain and the hexadecimal form.
const char16_t *SpecialRealText(double x) {
  if (std::isnan(x)) return u"NaN";
  if (std::isinf(x)) return x > 0 ? u"+Infinity" : u"-Infinity";
  // Both zeros compare equal to 0.0, so only the sign bit tells them apart.
  if (x == 0.0) return std::signbit(x) ? u"-0.0" : u"+0.0";
  return nullptr;
}

}  // namespace

tRXSString RealToString(double x) {
  if (const char16_t *t = SpecialRealText(x)) return tRXSString(t);
  // Fifteen significant digits, trailing zeros dropped: 1.0 gives 1.
  return tRXSString(fmt::format("{:.15g}", x));
}

tRXSString RealToHexString(double x) {
  if (const char16_t *t = SpecialRealText(x)) return tRXSString(t);
  uint64_t bits;
  std::memcpy(&bits, &x, 8);
  // The stored exponent is biased by 1023: -2.5 is -1.25 * 2^1, stored as 1024, and gives
  // -0x1.4000000000000p1.
  int exponent = int((bits >> 52) & 0x7FF) - 1023;
  return tRXSString(fmt::format("{}0x1.{:013X}p{}", (bits >> 63) ? "-" : "", bits & ((uint64_t(1) << 52) - 1), exponent));
}

char16_t *Int64ToString(int64_t v, char16_t *buffer) {
  char16_t digits[20];
  int n = 0;
  // Negated as unsigned, since -INT64_MIN does not fit int64_t; its 19 digits, sign and terminator
  // fill the 21 units exactly.
  uint64_t magnitude = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
  do {
    digits[n++] = char16_t(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  char16_t *p = buffer;
  if (v < 0) *p++ = u'-';
  while (n) *p++ = digits[--n];
  *p = 0;
  return buffer;
}

tRXSString Int64ToVariantString(int64_t v) {
  char16_t buffer[21];
  return tRXSString(Int64ToString(v, buffer));
}

tRXSString OctetToHexString(const tRXSOctetBlock *block) {
  if (!block || block->Length == 0) return tRXSString();
  static const char16_t kHex[] = u"0123456789ABCDEF";
  // Two digits a byte and a space between bytes: 0A FF takes 2 * 3 - 1 = 5 units. Widened first,
  // so a large block cannot wrap 32 bits.
  uint64_t length = uint64_t(block->Length) * 3 - 1;
  CheckStringLength(length);
  tRXSString s = tRXSString::Adopt(AllocVariantStringLength(length));
  char16_t *t = s.Record()->MutableText();
  for (uint32_t i = 0; i < block->Length; ++i) {
    if (i) *t++ = u' ';
    *t++ = kHex[block->Bytes[i] >> 4];
    *t++ = kHex[block->Bytes[i] & 15];
  }
  return s;
}

tRXSString EscapeString(const tRXSString &s) {
  if (s.IsEmpty()) return tRXSString();
  std::u16string out;
  const char16_t *t = s.c_str();
  // Set while the last output was a hexadecimal escape. A hex digit right after one would read as
  // part of it, so it is escaped too: unit 1 then A gives \x01\x41, and a following g ends the
  // run.
  bool hexRun = false;
  for (size_t i = 0; i < s.Length(); ++i) {
    char16_t c = t[i];
    const char16_t *simple = nullptr;
    switch (c) {
      case 7: simple = u"\\a"; break;
      case 8: simple = u"\\b"; break;
      case 9: simple = u"\\t"; break;
      case 10: simple = u"\\n"; break;
      case 11: simple = u"\\v"; break;
      case 12: simple = u"\\f"; break;
      case 13: simple = u"\\r"; break;
      case 34: simple = u"\\\""; break;
      case 39: simple = u"\\'"; break;
      case 92: simple = u"\\\\"; break;
      default: break;
    }
    if (simple) {
      out += simple;
      hexRun = false;
    } else if (c < 32 || (hexRun && IsHexDigit(c))) {
      std::string hex = fmt::format("\\x{:02x}", unsigned(c));
      out.append(hex.begin(), hex.end());
      hexRun = true;
    } else {
      out += c;
      hexRun = false;
    }
    CheckStringLength(out.size());
  }
  // Zero units were written as \x00, so the terminated copy loses nothing.
  return tRXSString(out.c_str());
}

void ReplaceMessagePlaceholder(tRXSString &message, const tRXSString &placeholder, const tRXSString &replacement,
                               bool every) {
  if (message.IsEmpty() || placeholder.IsEmpty()) return;
  std::u16string text = message.ToU16();
  std::u16string what = placeholder.ToU16();
  std::u16string with = replacement.ToU16();
  size_t at = text.find(what);
  if (at == std::u16string::npos) return;
  while (at != std::u16string::npos) {
    // Checked before the text grows; the match lies inside it, so the subtraction cannot wrap.
    CheckStringLength(uint64_t(text.size()) - what.size() + with.size());
    text.replace(at, what.size(), with);
    if (!every) break;
    at = text.find(what, at + with.size());
  }
  message = tRXSString(text.c_str());
}

}  // namespace RXS
