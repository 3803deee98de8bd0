// The String's member table, its dispatch, the members completed later through hooks
// (Calculate, Execute), the shared argument and result helpers, and the interface block.
#include "lindrel/runtime/strings/string_members.h"

#include <atomic>
#include <cwchar>

#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/objects/script_type_part.h"

namespace BVSRuntime {
namespace {
// Both hooks are null until a subsystem installs them, and Calculate and Execute test for that.
// They are atomic, so one thread may install a hook while another is calling a member.
std::atomic<CalculateHook> g_calculate{nullptr};
std::atomic<ExecuteHook> g_execute{nullptr};
}  // namespace
void InstallCalculateHook(CalculateHook hook) { g_calculate.store(hook); }
void InstallExecuteHook(ExecuteHook hook) { g_execute.store(hook); }
}  // namespace BVSRuntime

namespace BVSStringMembers {

// The position in this table is the function index that InvokeMemberFunction receives, so the
// order is a contract: 0 is GetLength, 27 is Calculate, 41 is Call. Inserting or swapping a row
// silently redirects calls.
const Member kMembers[42] = {
    GetLength, Char, SetChar, Left, Right, Middle, MakeUpper, MakeLower, TrimLeft, TrimRight,
    Compare, CompareNoCase, CompareLeft, CompareLeftNoCase, OffsetFilePath, ParseFileDrive,
    ParseFileDirectory, ParseFileName, ParseFileTitle, ParseFileExtension, GetCEncoded,
    GetCDecoded, GetXMLEncoded, GetXMLDecoded, Find, Replace, Separate, Calculate, Execute,
    IsMatchUsage, GetIndex, SeekIndex, SeekNext, NextChar, NextInteger, NextRealNumber,
    NextNeedChar, NextString, NextToken, NextEnclosedString, NextMatchUsage, Call};

// A null return means success here, as in the other members; a non-null return is the error
// message.
const char *PushInteger(BVSContextServices *context, int64_t value) {
  context->PushNewInteger(value);
  return nullptr;
}

const char *PushString(BVSContextServices *context, const wchar_t *text, uint32_t length) {
  // Escapes and entities grow a text up to six times: the result obeys the limit as well.
  if (!BVSString::FitsLengthLimit(length)) return BVSString::kOutOfMemory;
  context->PushNewString(text, length);
  return nullptr;
}

const char *TextArgument::Read(BVSContextServices *context, const ObjectList &arguments, uint32_t i) {
  BVSObject *object = Argument(arguments, i);
  if (object != nullptr && object->GetKind() == BVSKind::kString) {
    // A String is read where it lies, without a copy, and cut at its first zero character: five
    // units "ab", zero, "cd" give length 2. Changing or deleting the argument while `text` is in
    // use would leave the pointer stale.
    const auto *string = static_cast<BVSString *>(object);
    text = string->GetText();
    const wchar_t *end = std::wmemchr(text, 0, string->GetLength());
    length = end != nullptr ? static_cast<uint32_t>(end - text) : string->GetLength();
    return nullptr;
  }
  // Other values are converted into `converted`, a field of this struct, so `text` is valid only
  // as long as the TextArgument itself lives.
  if (const char *m = context->GetStringArgument(converted, arguments, i, nullptr)) return m;
  text = converted.GetText();
  length = converted.GetLength();
  return nullptr;
}

BVSObject *Argument(const ObjectList &arguments, uint32_t i) {
  return i < arguments.count ? FollowReferences(arguments.items[i]) : nullptr;
}

// An absent argument and one of another class both give null, so an output of the wrong type is
// ignored instead of reported.
BVSInteger *OutputInteger(const ObjectList &arguments, uint32_t i) {
  BVSObject *object = Argument(arguments, i);
  return object != nullptr
             ? static_cast<BVSInteger *>(object->DynamicCast(BSL_RUNTIME_CLASS(BVSInteger)))
             : nullptr;
}

namespace {
// The optional String argument that receives an error text.
BVSString *ErrorString(const ObjectList &arguments) {
  return AsScriptNative<BVSString>(Argument(arguments, 1), L"String");
}
}  // namespace

// Script arguments start at index 1, so a count of 2 means one argument: the optional error
// String. Without a hook the call fails with a message, unlike Execute, which then still answers a
// value.
const char *Calculate(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  if (arguments.count > 2) return BVSMessage::kArgumentCount;
  const BVSRuntime::CalculateHook hook = BVSRuntime::g_calculate.load();
  if (hook == nullptr) return "String.Calculate requires an execution image";
  return hook(self, context, ErrorString(arguments));
}

const char *Execute(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  if (arguments.count > 2) return BVSMessage::kArgumentCount;
  // The error String is looked up before the hook is loaded, because it is also needed when there
  // is no hook: its text is then emptied here.
  BVSString *error = ErrorString(arguments);
  const BVSRuntime::ExecuteHook hook = BVSRuntime::g_execute.load();
  // The hook empties the error text once the text has run: the text may be that very String.
  BVSObject *value = hook != nullptr ? hook(self, context, error) : nullptr;
  if (hook == nullptr && error != nullptr) error->Stream() = static_cast<const wchar_t *>(nullptr);
  // A null value becomes an empty reference, so the call leaves one object as its result in either
  // case.
  context->PushObject(value != nullptr ? value : new BVSReference());
  return nullptr;
}

}  // namespace BVSStringMembers

namespace {

// `self` is the address of interface_.functions[0] that QueryInterface returned. The owner pointer
// is read from the pointer-sized slot just before it, so `owner` must stay directly in front of
// `functions` in that structure, with no field between them.
wchar_t *InterfaceBuffer(void *self) {
  auto *owner = *reinterpret_cast<BVSString **>(static_cast<char *>(self) - sizeof(void *));
  return owner->Stream().GetBuffer();
}
wchar_t *InterfaceReserve(void *self, uint32_t n) {
  // Storage grows only when it cannot hold n characters and one more: with capacity 16, n = 15
  // changes nothing and n = 16 reserves 17. The upper bound on n keeps n + 1 from wrapping round
  // to zero.
  auto *owner = *reinterpret_cast<BVSString **>(static_cast<char *>(self) - sizeof(void *));
  // A script-sized request never throws: a failed reserve hands back the old storage.
  if (owner->Stream().GetCapacity() <= n && n < UINT32_MAX - 2) owner->Stream().Reserve(n + 1);
  return owner->Stream().GetBuffer();
}
BVSString *InterfaceSetLength(void *self, int32_t n) {
  auto *owner = *reinterpret_cast<BVSString **>(static_cast<char *>(self) - sizeof(void *));
  BVSSourceStream &stream = owner->Stream();
  const uint32_t capacity = stream.GetCapacity();
  // Without storage there is no text to measure, and capacity - 1 in the scan below would wrap to
  // a huge limit.
  if (capacity == 0) return owner;
  if (n >= 0) {
    // Clamped to the storage: never a write beyond it.
    stream.SetLength(static_cast<uint32_t>(n) < capacity ? static_cast<uint32_t>(n) : capacity);
  } else {
    // A negative n asks for the length to be measured, for a caller that wrote a zero-terminated
    // text into the buffer. The scan ends at capacity - 1 even when no zero is found.
    const wchar_t *text = stream.GetBuffer();
    uint32_t length = 0;
    while (length < capacity - 1 && text[length] != 0) ++length;
    stream.SetLength(length);
  }
  return owner;
}

}  // namespace

// The returned pointer leads into this object's own interface_ block, so it is usable only while
// the String lives. Ids other than the String's own go to the base class.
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
  // The cast turns a negative index into a large unsigned number, so this one comparison refuses
  // both ends of the range.
  if (static_cast<uint32_t>(functionIndex) >= 42) return BVSMessage::kInvalidMember;
  return BVSStringMembers::kMembers[functionIndex](this, context, arguments);
}
