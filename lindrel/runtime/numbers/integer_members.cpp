// The Integer's member functions (Char ... ShiftRight) and its text forms.
#include <cwchar>

#include "base/e_wide_string.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/strings/string_members.h"

// On a failed conversion *value is left as it was. The narrowing drops the high half without a
// range check: 0x100000005 gives 5, and 0xFFFFFFFF gives -1.
const char *ReadIntegerArgument(BVSObject *argument, int32_t *value) {
  BVSObject *object = FollowReferences(argument);
  if (object == nullptr) {
    *value = 0;
    return nullptr;
  }
  int64_t wide = 0;
  if (object->GetKind() == BVSKind::kInteger) {
    wide = static_cast<BVSInteger *>(object)->GetValue();
  } else if (object->ToInteger(&wide) != nullptr) {
    return BVSMessage::kIntegerArgument;
  }
  *value = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
  return nullptr;
}

// A radix above 1 prints the raw 64 bits as unsigned, while one below -1 uses its absolute value
// and keeps the sign; 0, 1 and -1 fall back to signed decimal. So -1 in radix 16 gives sixteen F
// digits, and -255 in radix -16 gives -FF.
uint32_t BVSInteger::FormatInto(wchar_t (&out)[kFormatRoom], int64_t value, int32_t radix, bool hasRadix,
                                int32_t width) {
  bool showSign = true;
  uint32_t base = 10;
  if (hasRadix) {
    if (radix > 1) {
      showSign = false;
      base = static_cast<uint32_t>(radix);
    } else if (radix < -1) {
      // Widening before the negation matters for the lowest 32-bit radix, whose positive
      // counterpart does not fit in int32_t.
      base = static_cast<uint32_t>(-static_cast<int64_t>(radix));
    }
  }
  const bool negative = showSign && value < 0;
  // Negating in unsigned arithmetic also covers the lowest 64-bit value, giving 2^63 where a
  // signed negation would overflow.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  wchar_t digits[72];
  uint32_t count = 0;
  // Digits are collected lowest first, and the do loop makes zero yield one digit. Base 2 needs at
  // most 64 places, so the buffer suffices for any base. Digit values of 16 and more have no
  // letter and show as a question mark.
  do {
    const uint64_t digit = magnitude % base;
    digits[count++] = digit < 10 ? static_cast<wchar_t>(L'0' + digit)
                      : digit < 16 ? static_cast<wchar_t>(L'A' + digit - 10)
                                   : L'?';
    magnitude /= base;
  } while (magnitude != 0 && count < 70);
  // A fixed width pads with zeros or cuts off the high digits, and the minus sign takes the first
  // place rather than adding one: in width 3, 7 gives 007, -5 gives -05 and -123 gives -23. A
  // width outside 1 to 256 means natural length.
  if (width >= 1 && width <= static_cast<int32_t>(kFormatRoom)) {
    for (int32_t i = 0; i < width; ++i) {
      const uint32_t from = static_cast<uint32_t>(width - 1 - i);  // digit position
      out[i] = from < count ? digits[from] : L'0';
    }
    if (negative) out[0] = L'-';
    return static_cast<uint32_t>(width);
  }
  uint32_t n = 0;
  if (negative) out[n++] = L'-';
  while (count > 0) out[n++] = digits[--count];
  return n;
}

EWideString BVSInteger::FormatValue(int64_t value, int32_t radix, bool hasRadix, int32_t width) {
  wchar_t text[kFormatRoom];
  return EWideString::FromChars(text, FormatInto(text, value, radix, hasRadix, width));
}

const char *BVSInteger::InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                             ObjectList &arguments) {
  if (static_cast<uint32_t>(functionIndex) >= 10) return BVSMessage::kInvalidMember;
  const uint32_t count = arguments.count;
  auto push = [&](int64_t v) {
    context->PushNewInteger(v);
    return nullptr;
  };
  if (functionIndex == 0 || functionIndex == 2) {  // Char, Abs
    if (count != 1) return BVSMessage::kArgumentCount;
    if (functionIndex == 0) {
      // A String ends at its first zero code: Char of 0 is the empty text.
      const wchar_t c = static_cast<wchar_t>(static_cast<uint32_t>(value_));
      return BVSStringMembers::PushString(context, &c, c != 0 ? 1 : 0);
    }
    // Abs pushes its result without changing value_. The lowest 64-bit value has no positive
    // counterpart and comes back unchanged.
    return push(value_ < 0 ? static_cast<int64_t>(0 - static_cast<uint64_t>(value_)) : value_);
  }
  if (functionIndex == 1) {  // Format
    if (count > 3) return BVSMessage::kArgumentCount;
    int32_t radix = 0, width = 0;
    if (count >= 2) {
      if (const char *m = ReadIntegerArgument(arguments.items[1], &radix)) return m;
    }
    if (count >= 3) {
      if (const char *m = ReadIntegerArgument(arguments.items[2], &width)) return m;
    }
    // Straight into the pooled String: no text of its own in between.
    wchar_t text[kFormatRoom];
    const uint32_t length = FormatInto(text, value_, radix, count >= 2, count >= 3 ? width : 0);
    return BVSStringMembers::PushString(context, text, length);
  }
  if (count != 2) return BVSMessage::kArgumentCount;
  int32_t n = 0;
  if (const char *m = ReadIntegerArgument(arguments.items[1], &n)) return m;
  const uint64_t v = static_cast<uint64_t>(value_);
  const uint32_t shift = static_cast<uint32_t>(n) & 63;  // counts taken modulo 64
  switch (functionIndex) {
    case 3:  // TestBit
      // Unlike the bit changes below, a position outside 0 to 63 is not wrapped but answers 0. A
      // set bit answers -1, the script's true.
      return push(n >= 0 && n <= 63 && ((v >> n) & 1) != 0 ? -1 : 0);
    // From here on the object itself is modified, then its new value pushed. Normalize drops bits
    // outside the kind: setting bit 8 of a uint8 leaves it unchanged.
    case 4: value_ = Normalize(static_cast<int64_t>(v | (uint64_t{1} << shift)), mask_); break;
    case 5: value_ = Normalize(static_cast<int64_t>(v & ~(uint64_t{1} << shift)), mask_); break;
    case 6:
    case 7: {
      const int32_t w = RotationWidth();
      const int32_t k = n % w;  // signed remainder: takes the sign of the count
      const uint32_t left = static_cast<uint32_t>(k) & 63, right = static_cast<uint32_t>(w - k) & 63;
      const uint32_t a = functionIndex == 6 ? left : right, b = functionIndex == 6 ? right : left;
      const uint64_t r = (v << a) | static_cast<uint64_t>(value_ >> b);
      value_ = Normalize(static_cast<int64_t>(r), mask_);
      break;
    }
    case 8: value_ = Normalize(static_cast<int64_t>(v << shift), mask_); break;
    // The shift works on the signed value, so the sign is kept: -8 shifted by 1 gives -4.
    default: value_ = Normalize(value_ >> shift, mask_); break;
  }
  return push(value_);
}
