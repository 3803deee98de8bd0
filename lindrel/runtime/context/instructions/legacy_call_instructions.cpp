// Opcodes 8, 17, 19, 20, 28 and 29: calls by name (with the tail and throw forms), direct,
// member, class-member, indirect and native calls.
#include <cwchar>
#include "lindrel/runtime/context/hot_code.h"
#include <string>

#include "lindrel/runtime/context/context_text.h"
#include "lindrel/runtime/context/instructions/legacy_handlers.h"
#include "lindrel/runtime/context/instructions/legacy_instruction_support.h"
#include "lindrel/runtime/context/instructions/member_calls_in_place.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/strings/plain_member_calls.h"
#include "lindrel/runtime/structures/member_calls.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "system/platform/port_log.h"

namespace BVSLegacy {

namespace {

const char kUnhandledThrow[] = "処理されない例外が投げられました。";
const char kUnsupportedCall[] = "未サポートの Call 命令です。";
const char kUnsupportedTarget[] = "サポートされない呼び出し関数型です。";
const char kExternalCall[] = "外部 API 呼び出しで例外エラーが発生しました。";
const char kNoMemberThis[] = "メンバ関数の呼び出しに this オブジェクトが見つかりません。";
const char kNoMemberClass[] = "メンバ関数の呼び出しにクラス情報が見つかりません。";
const char kNoDerivedClass[] = "メンバ関数の呼び出しに派生クラス情報が見つかりません。";
const char kNotDerived[] = "メンバ関数の呼び出しでオブジェクトが派生クラスではありません。";
const char kNoFunctionInfo[] = "関数情報が見つかりませんでした。";
const char kBadNativeCall[] = "不正なネイティブコールです。";
const char kNoFunctionPointer[] = "間接関数呼び出しで関数ポインタが見つかりません";
const char kBadFunctionAddress[] = "呼び出し関数アドレスが不正です";

enum CallKind : uint8_t { kMemberCall = 2, kThisCall = 5 };
enum CallTarget : uint8_t { kTargetAddress = 4, kTargetName = 6 };

const wchar_t *TypeNameOf(BVSObject *object) {
  BVSObject *target = FollowReferences(object);
  const wchar_t *name = target != nullptr ? target->GetTypeName() : nullptr;
  return name != nullptr ? name : L"<unknow>";
}

// Argument 0 removed and released; the others move down.
void DropFirstArgument(BVSContext &c) {
  ObjectList &list = c.arguments.Elements();
  if (list.count == 0) return;
  BVSObject *first = list.items[0];
  for (uint32_t i = 1; i < list.count; ++i) list.items[i - 1] = list.items[i];
  list.items[--list.count] = nullptr;
  c.ReleaseTemporary(first);
}

bool InsertFirstArgument(BVSContext &c, BVSObject *object) {
  ObjectList &list = c.arguments.Elements();
  if (object == nullptr || list.Add(nullptr) < 0) return false;
  for (uint32_t i = list.count - 1; i > 0; --i) list.items[i] = list.items[i - 1];
  list.items[0] = object;
  return true;
}

// A member call through argument 0 (kind 2) or the this slot (kind 5). *found is false when
// the receiver has no member function of that name.
const char *CallMemberByName(BVSContext &c, uint8_t kind, const wchar_t *name, bool *found) {
  *found = true;
  BVSObject *receiver = c.arguments.Elements().GetAt(0);
  int32_t index = 0;
  if (receiver->ResolveMemberFunction(&c, &index, name) != nullptr) {
    *found = false;
    return nullptr;
  }
  const uint32_t noted = c.ip;
  BVSObject *invoked = kind == kThisCall ? ThisSlot(c) : c.arguments.Elements().GetAt(0);
  const char *failed = invoked != nullptr
                           ? invoked->InvokeMemberFunction(&c, index, c.arguments.Elements())
                           : kNoThis;
  if (failed != nullptr) {
    // A failed load has let go of the arguments, the receiver among them: the message then
    // names the member alone.
    Message message;
    if (c.arguments.Elements().GetAt(0) == receiver) message.Add(TypeNameOf(receiver)).Add("::");
    failed = message.Add(name).Add(" の呼び出し\n").AddResult(failed).Store(c);
  }
  // A member that ran to completion natively leaves its arguments for nobody.
  if (c.ip == noted) c.ClearArguments();
  return failed;
}

// An uncaught Throw ends the run with one fixed text: the values it threw go to the log, so
// that the game's author sees what was thrown.
void LogUncaughtThrow(BVSContext &c) {
  constexpr std::size_t kThrowValueMax = 512;
  std::string values;
  const ObjectList &list = c.arguments.Elements();
  for (uint32_t i = 0; i < list.count; ++i) {
    if (i != 0) values += ", ";
    BVSObject *object = FollowReferences(list.items[i]);
    EWideString text;
    std::string piece;
    if (object == nullptr) {
      piece = "null";
    } else if (object->ToString(&text) == nullptr) {
      piece = BVSContextText::ToUtf8(text.GetText() != nullptr ? text.GetText() : L"");
      if (piece.size() > kThrowValueMax) piece = piece.substr(0, kThrowValueMax) + "...";
      if (object->GetKind() == BVSKind::kString) piece = "\"" + piece + "\"";
    } else {
      piece = BVSContextText::ToUtf8(TypeNameOf(object));
    }
    values += piece;
  }
  kestrin::platform::sdl::LogMessage(4, "LegacyLindrel", "Uncaught Throw( %s )", values.c_str());
}

}  // namespace

const char *OpCall(BVSContext &c) {
  CodeReader in = Operands(c);
  uint8_t kind = 0;
  uint32_t count = 0;
  const wchar_t *name = nullptr;
  if (!in.Byte(kind) || !in.UInt32(count) || !ReadName(c, in, name)) return OutsideCode();
  // The following instruction decides the form: a return of form 2 makes a tail call, of
  // form 3 a throw.
  uint32_t probe = c.ip;
  CodeReader ahead = OperandsAt(c, probe);
  uint8_t next = 0;
  uint8_t form = 0;
  const bool returnFollows = ahead.Byte(next) && next == kOpReturn && ahead.Byte(form);
  const bool tail = returnFollows && form == 2;
  const bool isThrow = returnFollows && form == 3;

  if (const char *failed = CollectArguments(c, count, tail)) return failed;
  if (isThrow) {
    bool caught = false;
    if (const char *failed = ThrowToTryFrame(c, &caught)) return failed;
    if (caught) return nullptr;
    LogUncaughtThrow(c);
    return kUnhandledThrow;
  }
  if (tail) {
    UnwindToCaller(c);
    bool present = false;
    int64_t address = 0;
    if (const char *failed = PopReturnAddress(c, &present, &address)) return failed;
    if (!present) {
      BVSObject *previous = c.resultObject;
      c.resultObject = NewInteger(c, 0);
      c.ReleaseTemporary(previous);
      c.SetExecutionState(BVSContext::kHalt);
      return nullptr;
    }
    const auto target = static_cast<uint32_t>(address);
    if (!c.IsCodeAddress(target)) return OutsideCode();
    c.ip = target;
  }

  if (kind == kThisCall) {
    BVSObject *self = ThisSlot(c);
    if (self == nullptr || !InsertFirstArgument(c, NewReference(c, self))) {
      return c.CallNativeByName(name);
    }
    bool found = false;
    const char *result = CallMemberByName(c, kind, name, &found);
    if (found) return result;
    DropFirstArgument(c);
    return c.CallNativeByName(name);
  }
  if (kind == kMemberCall) {
    if (c.arguments.Elements().GetAt(0) == nullptr) {
      return Message().Add("メンバ関数").Add(name).Add(" の呼び出しで、this オブジェクトが不正です。").Store(c);
    }
    bool found = false;
    const char *result = CallMemberByName(c, kind, name, &found);
    if (found) return result;
    return Message()
        .Add(TypeNameOf(c.arguments.Elements().GetAt(0)))
        .Add("::")
        .Add(name)
        .Add(" 関数が見つかりません。")
        .Store(c);
  }
  return c.CallNativeByName(name);
}

// Dispatched, the call traces itself (BVSContext::TracesOwnStep): the quick path below in one
// slot with the callee's entry, every other way as the dispatcher would, before anything of it
// runs.
RUXAL_LINDREL_HOT const char *OpCallDirect(BVSContext &c) {
  const uint32_t call = c.ip - 1;
  CodeReader in = Operands(c);
  uint32_t count = 0;
  uint8_t flags = 0;
  uint8_t target = 0;
  if (!in.UInt32(count) || !in.Byte(flags) || !in.Byte(target)) {
    c.NoteOwnStep(call, kOpCallDirect);
    return OutsideCode();
  }
  if (flags == 0 && target == kTargetAddress) {
    // Most calls pass numbers worked out for them to functions of Integer parameters.
    const uint32_t operand = c.ip;
    uint32_t address = 0;
    const char *result = nullptr;
    if (in.UInt32(address) && CallWithPlainIntegers(c, call, count, address, &result)) return result;
    c.ip = operand;
  }
  c.NoteOwnStep(call, kOpCallDirect);
  if (const char *failed = CollectArguments(c, count, false)) return failed;
  if (flags != 0) return kUnsupportedCall;
  if (target == kTargetAddress) {
    uint32_t address = 0;
    if (!in.UInt32(address)) return OutsideCode();
    if (const char *failed = EnterCall(c, address)) return failed;
    // The callee's entry runs with the call, in the call's slot of the trace.
    return NextIs(c, kOpEnterNamespace) ? RunJoinedAfter(c, call, kOpEnterNamespace, OpEnterNamespace) : nullptr;
  }
  if (target == kTargetName) {
    const wchar_t *name = nullptr;
    if (!ReadName(c, in, name)) return OutsideCode();
    return c.CallNativeByName(name);
  }
  return kUnsupportedTarget;
}

RUXAL_LINDREL_HOT const char *OpCallMember(BVSContext &c) {
  CodeReader in = Operands(c);
  uint32_t count = 0;
  uint32_t index = 0;
  if (!in.UInt32(count) || !in.Skip(4) || !in.UInt32(index)) return OutsideCode();
  MemberFunctionHandle record = {};
  InPlaceRefusal refusal = InPlaceRefusal::kBefore;
  if (const char *result = nullptr; CallMemberInPlace(c, count, index, &result, &record, &refusal)) return result;
  // Strings and Reals take a way of their own, out of the Integers' one.
  if (const char *result = nullptr;
      (refusal == InPlaceRefusal::kOtherArguments || refusal == InPlaceRefusal::kOtherParameters) &&
      CallMemberWithValuesInPlace(c, count, index, &result, &record, &refusal)) {
    return result;
  }
  if (const char *failed = CollectArguments(c, count, false)) return failed;
  ObjectList &arguments = c.arguments.Elements();
  BVSObject *receiver = arguments.GetAt(0);
  if (receiver == nullptr) return kNoMemberThis;
  // The same receiver the in-place path looked the member up on, where it did.
  if (refusal != InPlaceRefusal::kLookedUp) {
    record = {};
    if (const char *failed = receiver->GetMemberFunctionAt(&c, &record, static_cast<int32_t>(index))) {
      return failed;
    }
  }
  // Argument 0 becomes a reference to the record's object, seen through the record's view. A
  // receiver that is no reference is held by the new reference, so nothing it owns goes away
  // while the member runs.
  if (receiver->GetKind() == BVSKind::kReference) {
    auto *self = static_cast<BVSReference *>(receiver);
    BVSObject *held = self->GetHeld();
    if (held != nullptr && held != record.Object()) {
      self->SetOwnedTarget(held, &c, record.memberOffset, record.memberCount, record.functionOffset);
    } else {
      self->SetReference(record.Object(), &c, record.memberOffset, record.memberCount,
                         record.functionOffset);
    }
  } else {
    BVSReference *self = NewReference(c, nullptr);
    if (self == nullptr) return kOutOfMemory;
    arguments.items[0] = self;
    self->SetOwnedTarget(receiver, &c, record.memberOffset, record.memberCount, record.functionOffset);
  }
  switch (record.kind) {
    case 0:
    case 2:  // native members are reached through the object's own member table
      return record.Object() != nullptr
                 ? record.Object()->InvokeMemberFunction(&c, record.functionIndex, arguments)
                 : kNoMemberThis;
    case 1:
      return EnterCall(c, static_cast<uint32_t>(record.functionIndex));
    case 3:
      BVSContext::MarshalStdcallArguments(arguments);
      return kExternalCall;
    default:
      return nullptr;
  }
}

const char *OpCallClassMember(BVSContext &c) {
  const uint32_t site = c.ip;
  CodeReader in = Operands(c);
  uint32_t count = 0;
  uint32_t classIndex = 0;
  uint32_t functionIndex = 0;
  if (!in.UInt32(count) || !in.UInt32(classIndex) || !in.UInt32(functionIndex)) return OutsideCode();
  if (const char *failed = nullptr; CallRememberedMemberInPlace(c, site, count, &failed)) return failed;
  if (const char *failed = CollectArguments(c, count, false)) return failed;
  ObjectList &arguments = c.arguments.Elements();
  BVSObject *receiver = FollowReferences(arguments.GetAt(0));
  if (receiver == nullptr) return kNoMemberThis;

  BVSClassInfo *info = receiver->GetClassInfo();
  if (info != nullptr) {
    // A site called again on a receiver of the class it resolved for takes the same member.
    const RememberedMemberCall *known = c.MemberCalls().Find(c.GetCode(), site);
    if (known != nullptr && known->info == info && known->kind == receiver->GetKind()) {
      return BVSPlainMembers::InvokeResolved(&c, receiver, known->member, arguments);
    }
  }
  if (info == nullptr) {
    BVSClassInfo *given = ClassAt(c, classIndex);
    if (given == nullptr) return kNoMemberClass;
    const wchar_t *typeName = receiver->GetTypeName();
    if (typeName != nullptr && given->FullName == typeName) {
      info = given;
    } else {
      BVSClassInfo *derived = c.GetImage()->FindClassInfo(typeName != nullptr ? typeName : L"");
      if (derived == nullptr) return kNoDerivedClass;
      if (derived->FindCastInfo(given->FullName.GetText()) == nullptr) return kNotDerived;
      info = derived;
    }
    receiver->SetClassInfo(info);
  }

  BVSClassInfo::MemberFunction *function = info->MemberFunctions.GetAt(functionIndex);
  if (function == nullptr) return kNoFunctionInfo;
  switch (function->Kind) {
    case 0:
      return receiver->InvokeMemberFunction(&c, static_cast<int32_t>(functionIndex), arguments);
    case 2:  // native members are reached by name through their receiver member
    case 4: {
      MemberFunctionHandle record = {};
      if (info->IsNativeClass()) {
        // An object of a native class (a String, a Thread) answers for its own members.
        RememberedMemberCall call{c.GetCode(), site, info, receiver->GetKind(), {}};
        const char *failed = BVSPlainMembers::Call(&c, receiver, *function, arguments, &call.member);
        // Remembered once resolved, a failure of the member itself included: the member it
        // found stays the member of the site (the receiver may be gone by now).
        if (call.member.index >= 0) c.MemberCalls().Remember(call);
        return failed;
      }
      auto *owner = static_cast<BVSArray *>(receiver->DynamicCast(BSL_RUNTIME_CLASS(BVSArray)));
      if (owner == nullptr) return kBadNativeCall;
      if (const char *failed = BVSMemberCalls::ResolveNativeMember(&c, *owner, *function, &record)) {
        return failed;
      }
      return record.Object()->InvokeMemberFunction(&c, record.functionIndex, arguments);
    }
    default:
      return kBadNativeCall;
  }
}

const char *OpCallIndirect(BVSContext &c) {
  BVSObject *function = c.PopAboveFrame();
  if (function == nullptr) return kNoFunctionPointer;
  BVSObject *value = FollowReferences(function);
  if (value == nullptr) {
    c.ReleaseTemporary(function);
    return kNoFunctionPointer;
  }
  CodeReader in = Operands(c);
  uint32_t count = 0;
  const char *failed = in.UInt32(count) ? CollectArguments(c, count, false) : OutsideCode();
  if (failed != nullptr) {
    c.ReleaseTemporary(function);
    return failed;
  }
  if (value->GetKind() == BVSKind::kString) {
    // The name is copied: releasing the operand may free the string that holds it.
    const EWideString name(static_cast<BVSString *>(value)->GetText());
    c.ReleaseTemporary(function);
    return c.CallNativeByName(name.GetText());
  }
  int64_t address = 0;
  if (const char *converted = value->ToInteger(&address)) {
    c.ReleaseTemporary(function);
    return converted;
  }
  if (static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32) != BVSContext::kLegacyCodeSegment) {
    c.ReleaseTemporary(function);
    return kBadFunctionAddress;
  }
  failed = EnterCall(c, static_cast<uint32_t>(address));
  c.ReleaseTemporary(function);
  return failed;
}

const char *OpCallNative(BVSContext &c) {
  CodeReader in = Operands(c);
  uint32_t count = 0;
  uint32_t index = 0;
  if (!in.UInt32(count) || !in.UInt32(index)) return OutsideCode();
  if (const char *failed = CollectArguments(c, count, false)) return failed;
  return c.CallNative(index);
}

}  // namespace BVSLegacy
