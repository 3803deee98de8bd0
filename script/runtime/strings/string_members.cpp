// The String's member functions that are in place so far, its interface block.
#include <cwchar>

#include "base/e_wide_string.h"
#include "script/runtime/numbers/bvs_integer.h"
#include "script/runtime/objects/context_services.h"
#include "script/runtime/setup/member_names.h"
#include "script/runtime/strings/bvs_string.h"

namespace {

// The interface functions receive the address of interface_.functions[0], not the string. The
// owner pointer is read from the slot just before it, so owner must stay directly ahead of
// functions in the interface block.
wchar_t *InterfaceBuffer(void *self) {
  auto *owner = *reinterpret_cast<BVSString **>(static_cast<char *>(self) - sizeof(void *));
  return owner->Stream().GetBuffer();
}
// Ensures room for n characters and one more: with capacity 10, n = 10 reserves 11. The upper
// limit on n keeps n + 1 from wrapping. The buffer may move, so callers must use the returned
// pointer and not an earlier one.
wchar_t *InterfaceReserve(void *self, uint32_t n) {
  auto *owner = *reinterpret_cast<BVSString **>(static_cast<char *>(self) - sizeof(void *));
  // A script-sized request never throws: a failed reserve hands back the old storage.
  if (owner->Stream().GetCapacity() <= n && n < UINT32_MAX - 2) owner->Stream().Reserve(n + 1);
  return owner->Stream().GetBuffer();
}
// Lets a caller that wrote straight into the buffer bring the string's length up to date. Without
// storage nothing changes.
BVSString *InterfaceSetLength(void *self, int32_t n) {
  auto *owner = *reinterpret_cast<BVSString **>(static_cast<char *>(self) - sizeof(void *));
  BVSSourceStream &stream = owner->Stream();
  const uint32_t capacity = stream.GetCapacity();
  if (capacity == 0) return owner;
  if (n >= 0) {
    stream.SetLength(static_cast<uint32_t>(n) < capacity ? static_cast<uint32_t>(n) : capacity);
  } else {
    const wchar_t *text = stream.GetBuffer();
    // A negative n means measure the text. The scan stops at the terminator or one short of the
    // capacity: with capacity 8, "abc" gives 3, and a buffer without a terminator gives 7.
    uint32_t length = 0;
    while (length < capacity - 1 && text[length] != 0) ++length;
    stream.SetLength(length);
  }
  return owner;
}

}  // namespace

// The returned table lies inside this string, so it is valid only while the string lives. Other
// ids go to the base class.
void *BVSString::QueryInterface(const wchar_t *id) {
  if (InterfaceIdEquals(id, "BVS_STRING_INTERFACE")) {
    interface_.owner = this;
    interface_.functions[0] = reinterpret_cast<void *>(&InterfaceBuffer);
    interface_.functions[1] = reinterpret_cast<void *>(&InterfaceReserve);
    interface_.functions[2] = reinterpret_cast<void *>(&InterfaceSetLength);
    return &interface_.functions[0];
  }
  return BVSObject::QueryInterface(id);
}

const char *BVSString::InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                            ObjectList &arguments) {
  // The unsigned cast turns a negative index into a huge one, so a single comparison rejects both
  // ends.
  if (static_cast<uint32_t>(functionIndex) >=
      BVSRuntime::MemberCount(BVSRuntime::MemberTable::kString)) {
    return BVSMessage::kInvalidMember;
  }
  // Item 0 is not a script argument, so each count tested below is one more than the number of
  // arguments the member takes.
  const uint32_t count = arguments.count;
  const uint32_t length = GetLength();
  const wchar_t *text = GetText();
  // Both push helpers return null, the success result, so a case can push its value and return in
  // one statement.
  auto pushInteger = [&](int64_t v) {
    context->PushObject(BVSInteger::Create(context, v, BVSInteger::kFull));
    return nullptr;
  };
  auto pushString = [&](const EWideString &s) {
    context->PushObject(CreateString(context, s.GetText()));
    return nullptr;
  };
  int32_t a = 0, b = 0;
  switch (functionIndex) {
    case 0:  // GetLength
      if (count != 1) return BVSMessage::kArgumentCount;
      return pushInteger(length);
    case 1:  // Char
      if (count > 2) return BVSMessage::kArgumentCount;
      if (count == 2) {
        if (const char *m = ReadIntegerArgument(arguments.items[1], &a)) return m;
      }
      // Without an index a is still 0 and the first character is read. A negative or too large
      // index yields 0 rather than an error.
      return pushInteger(static_cast<uint32_t>(a) < length ? static_cast<int32_t>(text[a]) : 0);
    case 2:  // SetChar
      if (count != 3) return BVSMessage::kArgumentCount;
      if (const char *m = ReadIntegerArgument(arguments.items[1], &a)) return m;
      if (const char *m = ReadIntegerArgument(arguments.items[2], &b)) return m;
      // Writes in place and never lengthens the string; an index outside the text is ignored and
      // the call still succeeds.
      if (static_cast<uint32_t>(a) < length && stream_.GetBuffer() != nullptr) {
        stream_.GetBuffer()[a] = static_cast<wchar_t>(b);
      }
      return pushInteger(0);
    case 3:  // Left
    case 4:  // Right
      if (count != 2) return BVSMessage::kArgumentCount;
      if (const char *m = ReadIntegerArgument(arguments.items[1], &a)) return m;
      if (functionIndex == 4) return pushString(EWideString::Right(text, length, static_cast<uint32_t>(a)));
      // A negative count becomes a huge unsigned value and is cut to the length, so Left(-1) of
      // "abc" gives the whole "abc".
      return pushString(EWideString::FromChars(
          text, static_cast<uint32_t>(a) < length ? static_cast<uint32_t>(a) : length));
    case 5: {  // Middle
      if (count != 2 && count != 3) return BVSMessage::kArgumentCount;
      b = -1;
      if (const char *m = ReadIntegerArgument(arguments.items[1], &a)) return m;
      if (count == 3) {
        if (const char *m = ReadIntegerArgument(arguments.items[2], &b)) return m;
      }
      // Every negative length is passed as -1, the same value as when the argument is left out.
      return pushString(EWideString::Substring(text, a, b < 0 ? -1 : b));
    }
    case 15:  // ParseFileDrive
      if (count != 1) return BVSMessage::kArgumentCount;
      return pushString(EWideString::GetFileDrive(text));
    case 24: {  // Find
      if (count != 2 && count != 3) return BVSMessage::kArgumentCount;
      EWideString needle;
      if (const char *m = context->GetStringArgument(needle, arguments, 1, nullptr)) return m;
      if (count == 3) {
        if (const char *m = ReadIntegerArgument(arguments.items[2], &a)) return m;
      }
      // A start outside the text finds nothing, and that covers every start in an empty string.
      if (a < 0 || static_cast<uint32_t>(a) >= length) return pushInteger(-1);
      const uint32_t n = needle.GetLength();
      // An empty needle never enters the loop and gives -1. Finding "bc" in "abcabc" from 2 tries
      // 2 and 3, then matches at 4; the result counts from the start of the text, not from the
      // start position.
      for (uint32_t i = static_cast<uint32_t>(a); n != 0 && i + n <= length; ++i) {
        if (std::wmemcmp(text + i, needle.GetText(), n) == 0) return pushInteger(i);
      }
      return pushInteger(-1);
    }
    default:
      break;
  }
  // Members still to come answer like an undefined member: an Integer 0 for the caller.
  context->PushObject(BVSInteger::Create(context, 0, BVSInteger::kFull));
  // Here a value is pushed along with the error, while an index outside the table returns above
  // with nothing pushed.
  return BVSMessage::kUndefinedMember;
}
