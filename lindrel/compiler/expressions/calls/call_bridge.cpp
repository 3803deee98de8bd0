// Calls between naked code and object code. Values cross through the system calls
// "object_push_*" and "object_pop_*": each argument is one 8-byte word on the machine stack,
// removed by the caller with add.sp; a native's result comes back in register 0.
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/calls/call_support.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"

using namespace BVSCalls;
using namespace BVSExpressions;

namespace {

constexpr char kVoidToObject[] = "void を object に変換しようとしました";
constexpr char kArgumentCount[] = "内部エラー：関数の引数の数が一致しません";
constexpr char kNoArgumentType[] = "内部エラー：関数の引数型がありません";
constexpr char kUnreachableResult[] = "object モードから呼び出すことのできない naked 関数の返り値型です";
constexpr char kPopReference[] = "object 参照型を naked モードで変換しています";
constexpr char kPopPointer[] = "object ポインタ型を naked モードで変換しています";
constexpr char kPopObject[] = "object を naked モードで変換しています";

constexpr std::uint32_t kResultRegister = 0;
constexpr std::uint32_t kZeroRegister = 240;
constexpr std::uint32_t kOneRegister = 241;
constexpr std::uint8_t kNakedDereference = 26;

bool TakesThis(const BVSPrototypeInfo* prototype) {
  return prototype != nullptr && (prototype->Flags & BVSPrototypeInfo::kMember) != 0;
}

// A reference with a target, or a type that is a pointer once references are skipped.
bool IsReferenceOrPointer(BVSObject* type) {
  if (IsTypedReference(type)) return true;
  BVSObject* stripped = SkipTypeReferences(type);
  return stripped != nullptr && stripped->GetKind() == BVSKind::kPointer;
}

}  // namespace

namespace {

// push reg; syscall native; add.sp 8.
void CallWithWord(BVSCompiler& c, std::uint32_t reg, const wchar_t* native) {
  c.ReportEncoderResult(c.Output->EmitPush(reg));
  c.ReportEncoderResult(c.Output->EmitSyscall(native));
  c.ReportEncoderResult(c.Output->EmitAddSP(8));
}

}  // namespace

const char* BVSCompiler::EmitObjectPush(std::uint32_t flags, BVSObject* type, std::int32_t reg) {
  if (type == nullptr) return kVoidToObject;
  const auto r = static_cast<std::uint32_t>(reg);
  const bool naked = (flags & BVSTypeInfo::kNaked) != 0;
  // An enumeration's value is a number of its base kind, in a register as in an object.
  if (const BVSClassInfo* info = type->GetClassInfo()) {
    if (info->IsIntegerClass()) {
      CallWithWord(*this, r, L"object_push_int");
      return nullptr;
    }
    if (info->IsRealClass()) {
      CallWithWord(*this, r, L"object_push_double");
      return nullptr;
    }
  }
  switch (type->GetKind()) {
    case BVSKind::kReference: {
      if (naked) {
        CallWithWord(*this, r, L"object_push_int");
        return nullptr;
      }
      const std::int32_t storage = BVSTypeInfo::GetValueCode(SkipTypeReferences(type));
      if (storage == 0 || !IsTypedReference(type)) {
        CallWithWord(*this, r, L"object_push_reference");
        return nullptr;
      }
      CallWithWord(*this, r, L"object_push_pointer");
      EmitOpcodeAndByte(kNakedDereference, static_cast<std::uint8_t>(storage));
      return nullptr;
    }
    case BVSKind::kInteger: CallWithWord(*this, r, L"object_push_int"); return nullptr;
    case BVSKind::kReal: CallWithWord(*this, r, L"object_push_double"); return nullptr;
    case BVSKind::kString: CallWithWord(*this, r, L"object_push_string"); return nullptr;
    case BVSKind::kPointer: CallWithWord(*this, r, naked ? L"object_push_int" : L"object_push_pointer"); return nullptr;
    default: CallWithWord(*this, r, L"object_push_reference"); return nullptr;
  }
}

namespace {

enum class Pop { kInteger, kReal, kMade };

// How an object of the declared type comes off the object stack into a register.
Pop PopFor(std::uint32_t flags, BVSObject* type) {
  const BVSClassInfo* info = type != nullptr ? type->GetClassInfo() : nullptr;
  const std::int32_t kind = type != nullptr ? type->GetKind() : BVSKind::kNone;
  const bool naked = (flags & BVSTypeInfo::kNaked) != 0;
  if ((info != nullptr && info->IsIntegerClass()) || kind == BVSKind::kInteger ||
      ((kind == BVSKind::kReference || kind == BVSKind::kPointer) && naked)) {
    return Pop::kInteger;
  }
  if ((info != nullptr && info->IsRealClass()) || kind == BVSKind::kReal) return Pop::kReal;
  return Pop::kMade;
}

}  // namespace

bool BVSCalls::PopsMadeObject(std::uint32_t flags, BVSObject* type) { return PopFor(flags, type) == Pop::kMade; }

void BVSCompiler::EmitObjectPop(std::uint32_t flags, BVSObject* type, std::int32_t reg) {
  const wchar_t* native = L"object_pop_new";
  const char* warning = kPopObject;
  const std::int32_t kind = type != nullptr ? type->GetKind() : BVSKind::kNone;
  const Pop pop = PopFor(flags, type);
  if (pop == Pop::kInteger) {
    native = L"object_pop_int";
    warning = nullptr;
  } else if (pop == Pop::kReal) {
    native = L"object_pop_double";
    warning = nullptr;
  } else if (kind == BVSKind::kReference) {
    warning = kPopReference;
  } else if (kind == BVSKind::kPointer) {
    warning = kPopPointer;
  }
  ReportEncoderResult(Output->EmitSyscall(native));
  if (warning != nullptr && WarningLevel > 3) Warn(warning, FileName.GetText(), LineNumber);
  if (reg != static_cast<std::int32_t>(kResultRegister)) {
    ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(reg), kResultRegister));
  }
}

const char* BVSCompiler::EmitPushArgumentsToObjects(const BVSPrototypeInfo* prototype, std::int32_t count) {
  std::int32_t remaining = count;
  if (TakesThis(prototype)) {
    if (NakedMode && TempRegisterCount < count) RaiseError(kBadRegisterUse, FileName.GetText(), LineNumber);
    CallWithWord(*this, static_cast<std::uint32_t>(kFirstTempRegister + TempRegisterCount - count),
                 L"object_push_reference");
    --remaining;
  }
  if (prototype == nullptr || remaining != static_cast<std::int32_t>(prototype->ArgumentTypes.GetLength())) {
    return kArgumentCount;
  }
  for (std::int32_t i = 0; i < remaining; ++i) {
    const BVSTypeInfo* parameter = prototype->ArgumentTypes.GetAt(static_cast<std::uint32_t>(i));
    if (parameter == nullptr || parameter->TypeObject == nullptr) return kNoArgumentType;
    const std::int32_t reg = kFirstTempRegister + TempRegisterCount - remaining + i;
    if (const char* m = EmitObjectPush(parameter->Flags, parameter->TypeObject, reg)) return m;
  }
  for (std::int32_t i = 0; i < count; ++i) ReleaseTempRegister();
  return nullptr;
}

const char* BVSCompiler::EmitPopArgumentsFromObjects(const BVSPrototypeInfo* prototype,
                                                     const EObjArray<BVSTypeInfo>& arguments, std::int32_t count,
                                                     std::int32_t* made) {
  NakedEmission naked(*this);
  *made = 0;
  for (std::int32_t i = 0; i < count; ++i) AllocTempRegister();
  BVSObject* result = prototype->ResultType.TypeObject;
  if (result != nullptr && !BVSTypeInfo::IsPrimitiveObject(result)) return kUnreachableResult;
  const std::int32_t parameters = static_cast<std::int32_t>(prototype->ArgumentTypes.GetLength());
  for (std::int32_t j = 0; j < parameters; ++j) {
    const std::uint32_t index = static_cast<std::uint32_t>(parameters - 1 - j);
    const BVSTypeInfo* parameter = prototype->ArgumentTypes.GetAt(index);
    const BVSTypeInfo* argument = index < arguments.GetLength() ? arguments.GetAt(index) : nullptr;
    if (parameter == nullptr || parameter->TypeObject == nullptr || argument == nullptr ||
        argument->TypeObject == nullptr) {
      return kNoArgumentType;
    }
    const auto reg = static_cast<std::uint32_t>(kFirstTempRegister + TempRegisterCount - 1 - j);
    if (IsReferenceOrPointer(parameter->TypeObject) && IsReferenceOrPointer(argument->TypeObject) &&
        (argument->Flags & BVSTypeInfo::kNaked) == 0) {
      // An object handed to naked code by address: a made object, deleted after the call.
      ReportEncoderResult(Output->EmitSyscall(L"object_pop_new"));
      ReportEncoderResult(Output->EmitPush(kResultRegister));
      ReportEncoderResult(Output->EmitMove(reg, kResultRegister));
      ++*made;
    } else {
      EmitObjectPop(parameter->Flags, parameter->TypeObject, static_cast<std::int32_t>(reg));
    }
  }
  if (TakesThis(prototype)) {
    CallWithWord(*this, kZeroRegister, L"object_get_stack_last");
    ReportEncoderResult(
        Output->EmitMove(static_cast<std::uint32_t>(kFirstTempRegister + TempRegisterCount - count), kResultRegister));
  }
  return nullptr;
}

const char* BVSCompiler::EmitObjectCallCleanup(const BVSPrototypeInfo* prototype, std::int32_t made) {
  NakedEmission naked(*this);
  const BVSTypeInfo& result = prototype->ResultType;
  // A reference or pointer result is an address, which may name the object made for an
  // argument or the `this` entry: it goes to the object caller as a reference or pointer,
  // made while they are still there (it then names the caller's object they stand for, not
  // them), never as the bare address (object code would read that word as the object).
  const bool addressed = result.TypeObject != nullptr && IsReferenceOrPointer(result.TypeObject);
  const std::uint32_t flags = addressed ? result.Flags & ~BVSTypeInfo::kNaked : result.Flags;
  if (TakesThis(prototype) && !addressed) CallWithWord(*this, kOneRegister, L"object_stack_free");
  if (result.TypeObject != nullptr) {
    if (const char* m = EmitObjectPush(flags, result.TypeObject, static_cast<std::int32_t>(kResultRegister))) return m;
  }
  if (TakesThis(prototype) && addressed) {
    EmitSwap(1);
    CallWithWord(*this, kOneRegister, L"object_stack_free");
  }
  for (std::int32_t i = 0; i < made; ++i) {
    ReportEncoderResult(Output->EmitSyscall(L"object_delete"));
    ReportEncoderResult(Output->EmitAddSP(8));
  }
  return nullptr;
}

void BVSCompiler::EmitPushArgumentRegisters(std::int32_t count) {
  NakedEmission naked(*this);
  if (count == 1) {
    ReportEncoderResult(Output->EmitPushOfSpent(static_cast<std::uint32_t>(GetTempRegister(0))));
  } else if (count > 1) {
    ReportEncoderResult(
        Output->EmitPushRange(static_cast<std::uint32_t>(kFirstTempRegister + TempRegisterCount - count), count));
  }
  for (std::int32_t i = 0; i < count; ++i) ReleaseTempRegister();
}

void BVSCompiler::EmitSaveAndPushArguments(std::int32_t count) {
  NakedEmission naked(*this);
  const std::int32_t below = TempRegisterCount - count;
  // One or two live temporaries below the arguments: their copies go into the registers just
  // past the arguments, and one push takes the arguments and the copies, which leaves the words
  // the temporaries' push and the arguments' push would leave (the temporaries above, popped
  // after the call as before). A copy is a register step where a push is a stack step, and the
  // one push goes with the call. Only for three or four words: the machine's push joined with
  // a call copies up to four without a loop, and with two (one value, one argument) the copy and
  // a block's push cost what the value's push and the argument's push with its call cost.
  constexpr std::int32_t kCopiedTemporaries = 2, kFewestJoinedWords = 3, kMostJoinedWords = 4;
  const std::int32_t words = count + below;
  if (below >= 1 && below <= kCopiedTemporaries && count >= 1 && words >= kFewestJoinedWords &&
      words <= kMostJoinedWords && TempRegisterCount + below <= kMaxTempRegisters) {
    for (std::int32_t i = 0; i < below; ++i) {
      ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(kFirstTempRegister + TempRegisterCount + i),
                                           static_cast<std::uint32_t>(kFirstTempRegister + i)));
    }
    ReportEncoderResult(Output->EmitPushRange(static_cast<std::uint32_t>(kFirstTempRegister + below), words));
    for (std::int32_t i = 0; i < count; ++i) ReleaseTempRegister();
    return;
  }
  if (below < 0) {
    RaiseError(kBadRegisterUse, FileName.GetText(), LineNumber);
  } else if (below == 1) {
    ReportEncoderResult(Output->EmitPush(kFirstTempRegister));
  } else if (below > 1) {
    ReportEncoderResult(Output->EmitPushRange(kFirstTempRegister, below));
  }
  EmitPushArgumentRegisters(count);
}

void BVSCompiler::EmitRestoreAfterCall(std::int32_t words, bool taking, bool fromFrame) {
  NakedEmission naked(*this);
  if (words > 0) ReportEncoderResult(Output->EmitAddSP(8 * words));
  const std::int32_t live = TempRegisterCount;
  const auto take = [&] {
    if (taking && live < kMaxTempRegisters) {
      ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(kFirstTempRegister + live), 0));
    }
  };
  if (live >= kMaxTempRegisters) RaiseError(kBadRegisterUse, FileName.GetText(), LineNumber);
  if (fromFrame && live == RightOperandAt) {
    // `t + Call( )`: the slots' loads leave the result's register alone, and taken after them
    // the result is read by the operation where the call left it. Elsewhere it is taken first,
    // with the return's step.
    EmitTemporariesToFrame(live, false);
    take();
  } else if (fromFrame) {
    take();
    EmitTemporariesToFrame(live, false);
  } else {
    // Taken before the pops, which fold the copy into an operation after them (FoldCopyAcrossPop).
    take();
    if (live == 1) {
      ReportEncoderResult(Output->EmitPop(kFirstTempRegister));
    } else if (live > 1) {
      ReportEncoderResult(Output->EmitPopRange(kFirstTempRegister, live));
    }
  }
  ReportEncoderResult(Output->RestoreSavedBlock());
  ReportEncoderResult(Output->ReloadRegisters());
}
