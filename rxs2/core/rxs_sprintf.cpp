// The String "sprintf" formatter: printf conversions over script values.
#include <fmt/printf.h>

#include <cstdlib>
#include <string>

#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_message.h"
#include "rxs2/core/rxs_text_format.h"
#include "rxs2/core/rxs_variant.h"

namespace RXS {

namespace {

[[noreturn]] void InvalidFormat() { ThrowVariantError(RXSInvalidFormatString().GetText()); }

// Digits of a width or precision; saturates far above any accepted value.
int64_t ReadDigits(const char16_t *&p) {
  int64_t v = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p)
    if (v < 1000000000) v = v * 10 + (*p - u'0');
  return v;
}

// Collects the result, testing the total length before each growth so that an oversized width
// fails before its spaces are built.
class Output {
 public:
  void Append(const char16_t *text, size_t n) {
    CheckStringLength(uint64_t(text_.size()) + n);
    text_.append(text, n);
  }
  void Fill(uint64_t n) {
    CheckStringLength(uint64_t(text_.size()) + n);
    text_.append(size_t(n), u' ');
  }
  void AppendNarrow(const std::string &utf8) {
    tRXSString s(utf8);
    Append(s.c_str(), s.Length());
  }
  tRXSString Take() { return tRXSString(text_.c_str()); }

 private:
  std::u16string text_;
};

}  // namespace

// A conversion reads as percent, at most one of # + -, an optional 0, width, precision and letter.
// Arguments are used strictly in order and surplus ones are ignored; running out of them throws.
tRXSString SprintfString(const char16_t *format, size_t count, const tRXSVariant *args) {
  if (!format) return tRXSString();
  Output out;
  size_t next = 0;
  auto take = [&]() -> const tRXSVariant & {
    if (next >= count) ThrowVariantError(RXSBadParamCount().GetText());
    return args[next++];
  };
  const char16_t *p = format;
  while (*p) {
    if (*p != u'%') {
      const char16_t *start = p;
      while (*p && *p != u'%') ++p;
      out.Append(start, size_t(p - start));
      continue;
    }
    const char16_t *percent = p++;
    char flag = 0;
    if (*p == u'#' || *p == u'+' || *p == u'-') flag = char(*p++);
    bool zero = false;
    if (*p == u'0') {
      zero = true;
      ++p;
    }
    bool widthStar = false, hasWidth = false;
    int64_t width = 0;
    if (*p == u'*') {
      widthStar = true;
      ++p;
    } else if (*p >= u'0' && *p <= u'9') {
      hasWidth = true;
      width = ReadDigits(p);
    }
    bool precisionStar = false, hasPrecision = false;
    int64_t precision = 0;
    if (*p == u'.') {
      ++p;
      if (*p == u'*') {
        precisionStar = true;
        ++p;
      } else if (*p >= u'0' && *p <= u'9') {
        hasPrecision = true;
        precision = ReadDigits(p);
        if (!*p) break;  // a template ending right after precision digits ends the output
      } else {
        InvalidFormat();
      }
    }
    if (!*p) InvalidFormat();
    // Arguments for "*" are not yet taken at this point, so "%*%" prints a percent sign and uses
    // up none.
    char16_t conv = *p;
    if (conv == u'%') {
      out.Append(u"%", 1);
      ++p;
      continue;
    }
    bool isInteger = conv == u'd' || conv == u'i' || conv == u'o' || conv == u'u' || conv == u'x' || conv == u'X';
    bool isReal = conv == u'e' || conv == u'E' || conv == u'f' || conv == u'g' || conv == u'G';
    bool isText = conv == u's' || conv == u'c';
    if (!isInteger && !isReal && !isText) continue;  // dropped; the character is copied as text
    ++p;
    // "*" values are taken as 32-bit integers; a negative width left-justifies, a negative
    // precision is none.
    if (widthStar) {
      // The order of taking is width, precision, value: "%*.*f" uses three arguments.
      width = int32_t(take().AsInteger());
      hasWidth = true;
    }
    if (precisionStar) {
      precision = int32_t(take().AsInteger());
      hasPrecision = true;
    }
    bool left = flag == '-';
    // Only a "*" width can be negative. Being held in 64 bits, even the smallest 32-bit value can
    // be negated.
    if (width < 0) {
      left = true;
      width = -width;
    }
    if (precision < 0) {
      hasPrecision = false;
      precision = 0;
    }
    const tRXSVariant &value = take();
    // Void and empty values print nothing, not even padding. A precision of 0 means the whole
    // text, and "c" takes the first unit only. "%-5s" with "ab" has n 2 and pad 3, so three spaces
    // follow the text; padding is spaces even when the 0 flag is given.
    if (isText) {
      if (value.Type() == tRXSVariant::kVoid) continue;
      tRXSString text = value.AsStringValue();
      if (text.IsEmpty()) continue;
      uint64_t n = conv == u'c' ? 1 : (precision != 0 && uint64_t(precision) < text.Length() ? uint64_t(precision)
                                                                                            : text.Length());
      uint64_t pad = uint64_t(width) > n ? uint64_t(width) - n : 0;
      CheckStringLength(n + pad);
      if (!left) out.Fill(pad);
      out.Append(text.c_str(), size_t(n));
      if (left) out.Fill(pad);
      continue;
    }
    // This limit is for numbers only; a text field may be wider.
    if (width + precision > 900 || (p - percent) > (isInteger ? 65 : 67)) InvalidFormat();
    // The format is rebuilt with "*" values written as digits and "ll" added to match the 64-bit
    // argument: "%*d" with width -6 becomes "%-6lld".
    std::string narrow = "%";
    if (left) narrow += '-';
    if (flag && flag != '-') narrow += flag;
    if (zero) narrow += '0';
    if (hasWidth) narrow += std::to_string(width);
    if (hasPrecision) narrow += "." + std::to_string(precision);
    if (isInteger) {
      narrow += "ll";
      narrow += char(conv);
      out.AppendNarrow(fmt::sprintf(narrow, static_cast<long long>(value.AsInteger())));
    } else {
      narrow += char(conv);
      out.AppendNarrow(fmt::sprintf(narrow, value.AsReal()));
    }
  }
  return out.Take();
}

}  // namespace RXS
