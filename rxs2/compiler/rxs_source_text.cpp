#include "rxs2/compiler/rxs_source_text.h"

#include <algorithm>

#include "rxs2/core/rxs_message.h"
#include "rxs2/core/rxs_text_format.h"

namespace RXS {

namespace {

bool Continuation(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

// The length of the UTF-8 sequence at `at` and its unit, or 0 when it is not one.
size_t DecodeOne(std::string_view bytes, size_t at, char16_t &unit) {
  const auto byte = [&](size_t i) { return at + i < bytes.size() ? static_cast<unsigned char>(bytes[at + i]) : 0; };
  const unsigned char b0 = byte(0);
  if (b0 < 0x80) {
    unit = b0;
    return 1;
  }
  if (b0 >= 0xC2 && b0 <= 0xDF && Continuation(byte(1))) {
    unit = char16_t((b0 & 0x1F) << 6 | (byte(1) & 0x3F));
    return 2;
  }
  // Neither overlong forms nor halves of surrogate pairs.
  if (b0 >= 0xE0 && b0 <= 0xEF && Continuation(byte(1)) && !(b0 == 0xE0 && byte(1) < 0xA0) &&
      !(b0 == 0xED && byte(1) > 0x9F) && Continuation(byte(2))) {
    unit = char16_t((b0 & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F));
    return 3;
  }
  return 0;
}

}  // namespace

bool DecodeSourceBytes(std::string_view bytes, std::u16string &text, tRXSSourceFault &fault) {
  text.clear();
  text.reserve(bytes.size());
  int32_t line = 1;
  for (size_t at = 0; at < bytes.size();) {
    char16_t unit = 0;
    const size_t n = DecodeOne(bytes, at, unit);
    if (n == 0) {
      fault.Line = line;
      fault.Message = tRXSString(RXSNarrowToWideConversionError().GetText());
      text.clear();
      return false;
    }
    if (unit == u'\n') ++line;
    text.push_back(unit);
    at += n;
  }
  if (CheckSourceUnits(text, fault)) return true;
  text.clear();
  return false;
}

bool CheckSourceUnits(std::u16string_view text, tRXSSourceFault &fault) {
  const size_t nul = text.find(u'\0');
  if (nul == std::u16string_view::npos) return true;
  fault.Line = int32_t(1 + std::count(text.begin(), text.begin() + std::ptrdiff_t(nul), u'\n'));
  fault.Message = tRXSString(RXSInvalidChar().GetText());
  ReplaceMessagePlaceholder(fault.Message, tRXSString(u"%1"), tRXSString(u"\\0"), false);
  return false;
}

}  // namespace RXS
