/*
 * Gives naked code its operations on Strings, each taking raw 64-bit arguments and returning null
 * for success or an error text. Every routine first resolves its first argument to a String
 * through references. Texts and numbers are built in a local EWideString and then set or appended
 * under the string length limit, so a refused text leaves the String as it was. Results, where
 * there are any, go into register 0. NakedCallAddress hands out the routines by table index.
 */
#include "lindrel/runtime/strings/string_natives.h"

#include <cstring>

#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/setup/script_runtime.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "vm/natives/native_call.h"
#include "system/thread/s_critical_section.h"

namespace BVSRuntime {

namespace {

using BVSMovena2::NativeArguments;
using Processor = BVSMovena2Processor::Context;

// Object code hands naked code its String variables as references to them (a String parameter
// is the caller's String, as between naked functions): a reference names the String it leads to.
BVSString *StringOf(Processor *context, uint64_t handle) {
  // Null when the handle does not lead to a String; each caller decides whether that is an error
  // or a call without effect.
  return BSLCast<BVSString>(FollowReferences(BVSMovena2::LookUpObject<BVSObject>(context, handle)));
}

// Fills `width` characters (or the natural length for width < 1) from the lowest digits.
bool DigitsText(uint64_t magnitude, uint32_t base, bool minus, int32_t width, EWideString &out) {
  // A 64-bit magnitude has at most 20 decimal digits, and 10 is the smallest base used here, so 24
  // places suffice. Digits are stored lowest first.
  wchar_t digits[24];
  uint32_t count = 0;
  // The loop runs at least once, so zero gives the single digit "0".
  do {
    const auto d = static_cast<uint32_t>(magnitude % base);
    digits[count++] = static_cast<wchar_t>(d < 10 ? L'0' + d : L'A' + d - 10);
    magnitude /= base;
  } while (magnitude != 0);
  const uint32_t length = width >= 1 ? static_cast<uint32_t>(width) : count + (minus ? 1 : 0);
  // A script chooses the width: beyond the cap nothing is appended rather than gigabytes of
  // zeros allocated.
  if (length > kMaxAppendWidth) return false;
  EWideString text;
  if (!text.Reserve(length)) return false;
  wchar_t *buffer = text.GetBuffer();
  for (uint32_t i = 0; i < length; ++i) {
    // Places beyond the number's own digits are filled with zeros, and digits that do not fit the
    // width are dropped from the left: 1234 at width 2 gives "34".
    const uint32_t place = length - 1 - i;  // digit position from the right
    buffer[i] = place < count ? digits[place] : L'0';
  }
  // The sign replaces the leftmost character and does not widen the text: -42 gives "-0042" at
  // width 5 but "-2" at width 2. At natural width one place was added for it, so the result is
  // "-42".
  if (minus && length != 0) buffer[0] = L'-';
  text.SetLength(length);
  out = static_cast<EWideString &&>(text);
  return true;
}

// What naked code sees when a text would pass the string length limit.
const wchar_t kNakedOutOfMemory[] = L"メモリが不足しています。";

// False, with the string unchanged, when the appended text would pass the length limit.
bool Append(BVSString *string, const EWideString &text) {
  BVSSourceStream &stream = string->Stream();
  // The sum is formed in 64 bits, so two long texts cannot wrap round and pass the limit.
  if (!BVSString::FitsLengthLimit(uint64_t{stream.GetLength()} + text.GetLength())) return false;
  // The read position is put back after the append, so parsing of the String continues where it
  // was.
  const uint32_t position = stream.GetPosition();
  stream.AppendChars(text.GetText(), text.GetLength());
  stream.SetPosition(position);
  return true;
}

// Arguments are the target String, the source address and a signed 32-bit length. The source is
// copied into `text` before the target changes, so it may lie in the target String itself.
const wchar_t *SetOrAppend(Processor *context, uint64_t *arguments, bool append) {
  const NativeArguments args(context, arguments);
  BVSString *string = StringOf(context, args[0]);
  if (string == nullptr) return L"Invalid String object";
  const auto length = static_cast<int32_t>(static_cast<uint32_t>(args[2]));
  EWideString text;
  bool read = false;
  {
    // The lock covers both finding the source object and copying from it, and is released before
    // the target is changed.
    SSystem::SCriticalSection::ScopedLock lock(ThreadListMutex());
    BVSObject *source = BVSMovena2::LookUpObject<BVSObject>(context, args[1]);
    BVSContextServices *services = ContextServicesOf(context);
    const auto offset = static_cast<uint32_t>(args[1]);
    if (source != nullptr && services != nullptr) {
      // A negative length reads up to the terminating zero. A length of 2^30 or more is refused
      // without calling the reader and ends in the memory range error below.
      read = length < 0 ? services->ReadNakedStringZ(text, source, offset)
                        : length < (1 << 30) &&
                              services->ReadNakedString(text, source, offset, static_cast<uint32_t>(length));
    }
  }
  if (!read) return L"Invalid UTF-16 memory range";
  if (append) {
    if (!Append(string, text)) return kNakedOutOfMemory;
  } else {
    if (!BVSString::FitsLengthLimit(text.GetLength())) return kNakedOutOfMemory;
    string->Stream() = text.GetText();  // a zero character ends the new text
  }
  context->ClearCaches();
  return nullptr;
}

}  // namespace

bool DecimalText(int64_t value, int32_t width, EWideString &out) {
  const bool minus = value < 0;
  // Negating in unsigned arithmetic also works for the lowest int64_t, whose magnitude 2^63 has no
  // signed counterpart.
  const uint64_t magnitude = minus ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  return DigitsText(magnitude, 10, minus, width, out);
}

// The value is taken as unsigned, so there is never a sign: 255 gives "FF", at width 4 "00FF" and
// at width 1 "F".
bool HexadecimalText(uint64_t value, int32_t width, EWideString &out) {
  return DigitsText(value, 16, false, width, out);
}

const wchar_t *StringGetLength(Processor *context, uint64_t *arguments) {
  const NativeArguments args(context, arguments);
  BVSString *string = StringOf(context, args[0]);
  // A missing String or an image that cannot be brought up to date gives length 0, not an error;
  // StringGetBuffer reports the same cases as errors.
  context->registers[0] = string != nullptr && string->MakeImageCurrent() ? string->ImageUnits() : 0;
  return nullptr;
}

const wchar_t *StringGetBuffer(Processor *context, uint64_t *arguments) {
  const NativeArguments args(context, arguments);
  BVSString *string = StringOf(context, args[0]);
  if (string == nullptr || !string->MakeImageCurrent()) return L"Invalid String buffer";
  context->ClearCaches();
  // The buffer's address is the handle that was passed in. The image is made current first, so
  // that naked code reads the present text through it.
  context->registers[0] = args[0];
  return nullptr;
}

const wchar_t *StringSetString(Processor *context, uint64_t *arguments) {
  return SetOrAppend(context, arguments, false);
}

const wchar_t *StringAppendString(Processor *context, uint64_t *arguments) {
  return SetOrAppend(context, arguments, true);
}

const wchar_t *StringAppendInteger(Processor *context, uint64_t *arguments) {
  const NativeArguments args(context, arguments);
  BVSString *string = StringOf(context, args[0]);
  EWideString text;
  // Only exceeding the string length limit is reported. A handle that is no String, or a width
  // above the cap, appends nothing and the call still succeeds.
  if (string != nullptr &&
      DecimalText(static_cast<int64_t>(args[1]), static_cast<int32_t>(static_cast<uint32_t>(args[2])), text) &&
      !Append(string, text)) {
    return kNakedOutOfMemory;
  }
  return nullptr;
}

const wchar_t *StringAppendHexInteger(Processor *context, uint64_t *arguments) {
  const NativeArguments args(context, arguments);
  BVSString *string = StringOf(context, args[0]);
  EWideString text;
  if (string != nullptr &&
      HexadecimalText(args[1], static_cast<int32_t>(static_cast<uint32_t>(args[2])), text) &&
      !Append(string, text)) {
    return kNakedOutOfMemory;
  }
  return nullptr;
}

const wchar_t *StringAppendReal(Processor *context, uint64_t *arguments) {
  const NativeArguments args(context, arguments);
  BVSString *string = StringOf(context, args[0]);
  if (string == nullptr) return nullptr;
  double value = 0;
  const uint64_t bits = args[1];
  static_assert(sizeof value == sizeof bits);
  // The argument slot carries the double's bit pattern, so the bits are copied; a cast would
  // convert the integer's numeric value instead.
  std::memcpy(&value, &bits, sizeof value);
  if (!Append(string, EWideString(value, static_cast<int32_t>(static_cast<uint32_t>(args[2]))))) {
    return kNakedOutOfMemory;
  }
  return nullptr;
}

const wchar_t *StringLockBuffer(Processor *context, uint64_t *arguments) {
  const NativeArguments args(context, arguments);
  BVSString *string = StringOf(context, args[0]);
  // A handle that is no String passes through without an error, and register 0 receives it as for
  // a successful lock. Only a refused lock on a real String fails.
  if (string != nullptr) {
    if (!string->LockImage(static_cast<int32_t>(static_cast<uint32_t>(args[1])))) {
      return L"Invalid String.LockBuffer";
    }
    context->ClearCaches();
  }
  context->registers[0] = args[0];
  return nullptr;
}

const wchar_t *StringUnlockBuffer(Processor *context, uint64_t *arguments) {
  const NativeArguments args(context, arguments);
  BVSString *string = StringOf(context, args[0]);
  if (string == nullptr) return nullptr;
  if (!string->UnlockImage(static_cast<int32_t>(static_cast<uint32_t>(args[1])))) {
    return L"Invalid String.UnlockBuffer";
  }
  context->ClearCaches();
  return nullptr;
}

void *NakedCallAddress(int index) {
  using Native = BVSMovena2::SystemCallFunction;
  // The order must follow the engine's table from index 17 (StringGetLength) to 25
  // (StringUnlockBuffer). The assertion below catches a missing or extra entry, but not two
  // swapped ones.
  static const Native kStringNatives[] = {
      StringGetLength,        StringGetBuffer,     StringSetString,
      StringAppendString,     StringAppendInteger, StringAppendHexInteger,
      StringAppendReal,       StringLockBuffer,    StringUnlockBuffer};
  static_assert(kFirstStringNakedCall + sizeof kStringNatives / sizeof kStringNatives[0] ==
                kNakedCallCount);
  if (index < kFirstStringNakedCall || index >= kNakedCallCount) return nullptr;
  return reinterpret_cast<void *>(kStringNatives[index - kFirstStringNakedCall]);
}

}  // namespace BVSRuntime
