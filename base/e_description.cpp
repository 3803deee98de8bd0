/*
 * Keeps attributes as text in a table sorted by name and converts them to numbers only when a
 * getter asks, so a malformed text shows at the read, not when it was stored. The integer and real
 * getters walk the text twice: the first walk takes the radix from the letter behind the digits,
 * the second builds the value with it. The setters format their value and share one store method.
 * Children belong to their node, and one that cannot be stored is deleted at once.
 */
#include "base/e_description.h"

#include <new>

#include "base/decimal_real.h"
#include "base/e_string.h"

BSL_IMPLEMENT_RUNTIME_CLASS(EDescription, "EDescription", BSLObject)

namespace {

// Gives the digit's value, or -1. A to F count as digits whatever the radix; the integer and real
// getters turn them down later by comparing with the radix.
int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  return -1;
}

// The signed comparison makes control characters and values from 0x80000000 up blank too, not just
// the space.
bool IsBlank(wchar_t c) { return static_cast<std::int32_t>(c) <= 0x20; }

// First walk over a number text: the radix that its letter selects, or 0 when the text is
// no number. With allowPoint, one decimal point may be passed over.
int SelectRadix(const EWideString& text, bool allowPoint) {
  bool digit = false;
  bool sign = false;
  bool point = false;
  for (std::uint32_t i = 0; i < text.GetLength(); ++i) {
    const wchar_t c = text.GetText()[i];
    if (HexDigit(c) >= 0) {
      digit = true;
      continue;
    }
    if ((c == L'+' || c == L'-') && !digit && !sign) {
      sign = true;
      continue;
    }
    if (IsBlank(c)) continue;
    if (allowPoint && c == L'.' && !point) {
      point = true;
      continue;
    }
    // The first character that is no digit, leading sign, blank or permitted point decides: "1FH"
    // gives 16, "17O" gives 8, and "12px" gives 10 with the rest ignored. Met before any digit, it
    // means the text is no number.
    if (!digit) return 0;
    if (c == L'H' || c == L'h') return 16;
    if (c == L'O' || c == L'o') return 8;
    return 10;
  }
  return digit ? 10 : 0;
}

bool TagsEqualNoCase(const EWideString& a, const wchar_t* b) {
  if (b == nullptr) b = L"";
  const wchar_t* s = a.GetText();
  std::uint32_t i = 0;
  for (; i < a.GetLength() && b[i] != 0; ++i) {
    wchar_t x = s[i], y = b[i];
    if (x >= L'a' && x <= L'z') x -= L'a' - L'A';
    if (y >= L'a' && y <= L'z') y -= L'a' - L'A';
    if (x != y) return false;
  }
  return i == a.GetLength() && b[i] == 0;
}

}  // namespace

EDescription::~EDescription() = default;

EDescription* EDescription::CreateDescription() { return new (std::nothrow) EDescription; }

int EDescription::ReportError(const char*) { return 0; }

int EDescription::ReportWarning(const char*) { return 0; }

const EWideString* EDescription::FindAttribute(const wchar_t* name) const {
  return attributes_.FindValue(name);
}

void EDescription::StoreAttribute(const wchar_t* name, const EWideString& value) {
  auto* copy = new (std::nothrow) EWideString(value);
  // When memory runs out, the call ends silently and a previous value stays in the table.
  if (copy == nullptr) return;
  attributes_.InsertElement(name, copy);
}

std::int32_t EDescription::GetAttrInteger(const wchar_t* name, std::int32_t defaultValue) {
  const EWideString* text = FindAttribute(name);
  if (text == nullptr) return defaultValue;
  const int radix = SelectRadix(*text, false);
  if (radix == 0) return defaultValue;
  // Unsigned arithmetic wraps modulo 2^32, so "0FFFF7FFFH" yields the bit pattern of -32769, which
  // is how SetAttrInteger writes that number.
  std::uint32_t value = 0;
  bool negative = false, digit = false, sign = false;
  for (std::uint32_t i = 0; i < text->GetLength(); ++i) {
    const wchar_t c = text->GetText()[i];
    const int d = HexDigit(c);
    if (d >= 0) {
      // One digit too large for the radix spoils the whole text: "12AB" has no H, is taken as
      // decimal and gives the default.
      if (d >= radix) return defaultValue;
      value = value * static_cast<std::uint32_t>(radix) + static_cast<std::uint32_t>(d);
      digit = true;
      continue;
    }
    if ((c == L'+' || c == L'-') && !digit && !sign) {
      sign = true;
      negative = c == L'-';
      continue;
    }
    if (IsBlank(c)) continue;
    break;
  }
  return static_cast<std::int32_t>(negative ? 0u - value : value);
}

std::int32_t EDescription::GetAttrHexInteger(const wchar_t* name, std::int32_t defaultValue) {
  const EWideString* text = FindAttribute(name);
  if (text == nullptr) return defaultValue;
  // This start value survives only when the text has no digit. The first digit multiplies it by
  // 16, which pushes its single set bit out of the 32 bits: "12" goes from 0x80000000 to 1 and
  // then to 0x12.
  std::uint32_t value = 0x80000000u;
  for (std::uint32_t i = 0; i < text->GetLength(); ++i) {
    const wchar_t c = text->GetText()[i];
    const int d = HexDigit(c);
    if (d >= 0) {
      value = value * 16u + static_cast<std::uint32_t>(d);
    } else if (!IsBlank(c)) {
      break;
    }
  }
  return static_cast<std::int32_t>(value);
}

double EDescription::GetAttrReal(const wchar_t* name, double defaultValue) {
  const EWideString* text = FindAttribute(name);
  if (text == nullptr) return defaultValue;
  const int radix = SelectRadix(*text, true);
  if (radix == 0) return defaultValue;
  double sum = 0.0, sign = 1.0, scale = 1.0;
  bool digit = false, signSeen = false, fraction = false;
  // Decimal text gives the nearest double to all its digits, not a sum of rounded parts.
  DecimalDigits decimal;
  for (std::uint32_t i = 0; i < text->GetLength(); ++i) {
    const wchar_t c = text->GetText()[i];
    const int d = HexDigit(c);
    if (d >= 0) {
      if (d >= radix) return defaultValue;
      if (radix == 10) {
        decimal.Add(static_cast<std::uint32_t>(c), fraction);
      } else if (fraction) {
        // Each place is worth the previous one divided by the radix: "1.8H" adds 8 × 1/16 to 1 and
        // gives 1.5.
        scale /= radix;
        sum += d * scale;
      } else {
        sum = sum * radix + d;
      }
      digit = true;
      continue;
    }
    if (c == L'.' && !fraction) {
      fraction = true;
      continue;
    }
    if ((c == L'+' || c == L'-') && !digit && !signSeen) {
      signSeen = true;
      sign = c == L'-' ? -1.0 : 1.0;
      continue;
    }
    if (IsBlank(c)) continue;
    break;
  }
  if (radix == 10) sum = decimal.Value();
  return digit ? sign * sum : defaultValue;
}

EWideString EDescription::GetAttrString(const wchar_t* name, const wchar_t* defaultValue) {
  const EWideString* text = FindAttribute(name);
  if (text != nullptr) return EWideString(*text);
  return EWideString(defaultValue != nullptr ? defaultValue : L"");
}

void EDescription::SetAttrInteger(const wchar_t* name, std::int32_t value) {
  if (value >= -32768 && value <= 32768) {
    const EString digits(value, 0);
    StoreAttribute(name, EWideString(digits.GetText(), static_cast<int>(digits.GetLength())));
    return;
  }
  const auto pattern = static_cast<std::uint32_t>(value);
  EWideString text;
  // Patterns from 0xA0000000 up would begin with a letter; the extra 0 puts a decimal digit in
  // front and does not change the value read back.
  if (pattern > 0x9FFFFFFFu) text += L'0';
  text += EWideString(pattern, 8);
  text += L'H';
  StoreAttribute(name, text);
}

void EDescription::SetAttrHexInteger(const wchar_t* name, std::int32_t value) {
  StoreAttribute(name, EWideString(static_cast<unsigned int>(value), 8));
}

void EDescription::SetAttrReal(const wchar_t* name, double value) {
  StoreAttribute(name, EWideString(value, 0));
}

void EDescription::SetAttrString(const wchar_t* name, const wchar_t* text) {
  StoreAttribute(name, EWideString(text != nullptr ? text : L""));
}

EDescription* EDescription::GetOrCreateDescription(int start, const wchar_t* tag) {
  // A negative start counts as 0. Matches before start are not considered, so a new child may
  // repeat an earlier tag.
  for (std::uint32_t i = start < 0 ? 0 : static_cast<std::uint32_t>(start);
       i < children_.GetLength(); ++i) {
    EDescription* child = children_.GetAt(i);
    if (child != nullptr && TagsEqualNoCase(child->tag_, tag)) return child;
  }
  EDescription* child = CreateDescription();
  if (child == nullptr) return nullptr;
  child->tag_ = EWideString(tag != nullptr ? tag : L"");
  // On failure AppendChild has already deleted the child, so it must not be used or freed here.
  if (!AppendChild(child)) return nullptr;
  return child;
}

void EDescription::ClearAttributesAndChildren() {
  // Tag, contents and parent stay, which lets LoadXML refill a node in place.
  attributes_.RemoveAll();
  children_.RemoveAll();
}

bool EDescription::AppendChild(EDescription* child) {
  if (child == nullptr) return false;
  child->parent_ = this;
  if (children_.Add(child) == nullptr) {
    delete child;
    return false;
  }
  return true;
}
