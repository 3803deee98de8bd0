// Reading and writing a structure's members by name, the way native code and the system
// objects do: numbers and texts converted to and from whatever value the member holds.
#include <cwchar>
#include <new>

#include "base/decimal_real.h"
#include "base/e_stream_wide_string.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/structures/member_text.h"

namespace BVSMemberText {
namespace {

bool IsHexLetter(wchar_t c) { return (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f'); }

}  // namespace

// Characters up to 0x20 are skipped wherever they stand, even between digits, so "- 1 2" gives
// -12. Other characters end the number: "3-4" gives 3. Null or digitless text gives -2147483648,
// with or without a minus sign, so callers can't tell it from that number written out.
int32_t ParseInteger(const wchar_t *text) {
  // 0x80000000 times ten is 0 in 32 bits: the first digit starts from 0 by itself, and a text
  // without digits gives the accumulator's start.
  uint32_t accumulator = 0x80000000u;
  bool negative = false;
  bool signAccepted = true;
  for (const wchar_t *p = text != nullptr ? text : L""; *p != 0; ++p) {
    const wchar_t c = *p;
    if (c >= L'0' && c <= L'9') {
      // Unsigned arithmetic wraps modulo 2^32 instead of overflowing, so "4294967297" gives 1.
      accumulator = accumulator * 10u + static_cast<uint32_t>(c - L'0');
      signAccepted = false;
    } else if (IsHexLetter(c)) {
      break;
    } else if ((c == L'+' || c == L'-') && signAccepted) {
      // One sign is taken, and only before the first digit; a second one falls through to the last
      // test and ends the scan.
      negative = c == L'-';
      signAccepted = false;
    } else if (static_cast<uint32_t>(c) > 0x20) {
      break;
    }
  }
  // Negating while still unsigned keeps "-2147483648" well defined: 0 - 0x80000000 is 0x80000000
  // again, which the cast turns into the lowest int32_t.
  return static_cast<int32_t>(negative ? 0u - accumulator : accumulator);
}

// Follows the scanning rules of ParseInteger, plus one decimal point: "1.2.3" gives 1.2. Exponents
// are not read, because E counts as a hex letter and ends the number: "1.5e3" gives 1.5.
double ParseReal(const wchar_t *text) {
  // The nearest double to all the digits, not a sum of rounded parts.
  DecimalDigits digits;
  double sign = 1.0;
  bool signAccepted = true, fraction = false;
  for (const wchar_t *p = text != nullptr ? text : L""; *p != 0; ++p) {
    const wchar_t c = *p;
    if (c >= L'0' && c <= L'9') {
      digits.Add(static_cast<std::uint32_t>(c), fraction);
      signAccepted = false;
    } else if (IsHexLetter(c)) {
      break;
    } else if (c == L'.' && !fraction) {
      fraction = true;
    } else if ((c == L'+' || c == L'-') && signAccepted) {
      sign = c == L'-' ? -1.0 : 1.0;
      signAccepted = false;
    } else if (static_cast<uint32_t>(c) > 0x20) {
      break;
    }
  }
  return sign * digits.Value();
}

EWideString Decimal(int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters and a terminator, so 24 are
  // enough.
  wchar_t digits[24];
  std::swprintf(digits, 24, L"%lld", static_cast<long long>(value));
  return EWideString(digits);
}

}  // namespace BVSMemberText

using BVSMemberText::Decimal;
using BVSMemberText::ParseInteger;
using BVSMemberText::ParseReal;

// Takes ownership of the member: a non-null result from AddMember is a failure, and the object is
// deleted here. A null member, left by a failed allocation, is ignored, so the setters then change
// nothing and report nothing.
void BVSStructure::AddNewMember(const wchar_t *name, BVSObject *member) {
  if (member != nullptr && AddMember(name, member) != nullptr) delete member;
}

// The default covers a missing member or one of another kind, not unreadable text: a String
// without digits gives ParseInteger's -2147483648.
int32_t BVSStructure::GetMemberInteger(const wchar_t *name, int32_t defaultValue) {
  BVSObject *member = FindMember(name);
  if (member == nullptr) return defaultValue;
  switch (member->GetKind()) {
    case BVSKind::kString: return ParseInteger(static_cast<BVSString *>(member)->GetText());
    case BVSKind::kReal:
      // Rounded first, then narrowed: a result outside the int32_t range loses its upper bits.
      return static_cast<int32_t>(BVSReal::RoundToInteger(static_cast<BVSReal *>(member)->GetValue()));
    case BVSKind::kInteger: return static_cast<int32_t>(static_cast<BVSInteger *>(member)->GetValue());
    default: return defaultValue;
  }
}

double BVSStructure::GetMemberReal(const wchar_t *name, double defaultValue) {
  BVSObject *member = FindMember(name);
  if (member == nullptr) return defaultValue;
  switch (member->GetKind()) {
    case BVSKind::kString: return ParseReal(static_cast<BVSString *>(member)->GetText());
    case BVSKind::kReal: return static_cast<BVSReal *>(member)->GetValue();
    case BVSKind::kInteger: return static_cast<double>(static_cast<BVSInteger *>(member)->GetValue());
    default: return defaultValue;
  }
}

// An existing member keeps its kind and the value is converted to it. An unknown name adds an
// Integer to a dynamic structure; on a static one, whose names belong to its class, the call does
// nothing.
void BVSStructure::SetMemberInteger(const wchar_t *name, int32_t value) {
  BVSObject *member = FindMember(name);
  if (member == nullptr) {
    if (!IsStatic()) AddNewMember(name, new (std::nothrow) BVSInteger(value, BVSInteger::kFull));
    return;
  }
  switch (member->GetKind()) {
    case BVSKind::kString: static_cast<BVSString *>(member)->Stream() = Decimal(value).GetText(); break;
    case BVSKind::kReal: static_cast<BVSReal *>(member)->SetValue(value); break;
    case BVSKind::kInteger: static_cast<BVSInteger *>(member)->SetValue(value); break;
    default: break;
  }
}

void BVSStructure::SetMemberReal(const wchar_t *name, double value) {
  BVSObject *member = FindMember(name);
  if (member == nullptr) {
    if (!IsStatic()) AddNewMember(name, new (std::nothrow) BVSReal(value, BVSReal::kPlain));
    return;
  }
  switch (member->GetKind()) {
    case BVSKind::kString: static_cast<BVSString *>(member)->Stream() = EWideString(value, 0).GetText(); break;
    case BVSKind::kReal: static_cast<BVSReal *>(member)->SetValue(value); break;
    case BVSKind::kInteger:
      // The member stays an Integer, so the fraction is lost and GetMemberReal later returns a
      // whole number.
      static_cast<BVSInteger *>(member)->SetValue(BVSReal::RoundToInteger(value));
      break;
    default: break;
  }
}

// An empty String member gives empty text, not the default; a null default also becomes empty
// text.
EWideString BVSStructure::GetMemberText(const wchar_t *name, const wchar_t *defaultText) {
  BVSObject *member = FindMember(name);
  if (member != nullptr) {
    switch (member->GetKind()) {
      case BVSKind::kString: return EWideString(static_cast<BVSString *>(member)->GetText());
      case BVSKind::kReal: return EWideString(static_cast<BVSReal *>(member)->GetValue(), 0);
      case BVSKind::kInteger: return Decimal(static_cast<BVSInteger *>(member)->GetValue());
      default: break;
    }
  }
  return EWideString(defaultText != nullptr ? defaultText : L"");
}

void BVSStructure::SetMemberText(const wchar_t *name, const wchar_t *text) {
  BVSObject *member = FindMember(name);
  if (member == nullptr) {
    if (!IsStatic()) AddNewMember(name, new (std::nothrow) BVSString(text));
    return;
  }
  switch (member->GetKind()) {
    case BVSKind::kString: {
      BVSSourceStream &stream = static_cast<BVSString *>(member)->Stream();
      // Compares addresses, not contents: a caller may pass the member's own buffer, which an
      // assignment would be replacing while reading from it. Rewinding alone leaves the same state
      // as assigning.
      if (text != nullptr && text == stream.GetText()) {
        stream.SetPosition(0);
      } else {
        stream = text;  // position back to 0; null empties
      }
      break;
    }
    case BVSKind::kReal: {
      // Numbers are read here by the stream's reader, not by ParseReal or ParseInteger, so a
      // change to those two doesn't affect this method. Null is read as empty text.
      EStreamWideString reader(text != nullptr ? text : L"");
      static_cast<BVSReal *>(member)->SetValue(reader.ReadRealNumber(0));
      break;
    }
    case BVSKind::kInteger: {
      EStreamWideString reader(text != nullptr ? text : L"");
      static_cast<BVSInteger *>(member)->SetValue(reader.ReadInteger(0));
      break;
    }
    default: break;
  }
}
