// The code of a call whose prototype is chosen and whose arguments are in place: object-mode
// calls (typed, native, member dispatch), naked calls by name, the virtual-function vector of
// naked classes, and the crossings between the two back ends.
#include <cwchar>

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/calls/call_support.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"

using namespace BVSCalls;
using namespace BVSExpressions;
using P = BVSPrototypeInfo;

namespace {

constexpr char kConstObject[] = "constなオブジェクトの非constなメンバ関数を呼び出しています。";
constexpr char kStaticThroughObject[] = "内部エラー：static なメンバ関数をthis オブジェクトを通じて呼び出しています。";
constexpr char kPrivateMember[] = "private なメンバ関数は呼び出すことが出来ません。";
constexpr char kProtectedMember[] = "protected なメンバ関数は呼び出すことが出来ません。";
// Head and tail are joined around the looked-up name by Compose; the messages without such a pair
// are returned as they stand.
constexpr char kNoMemberIndexHead[] = "内部エラー：メンバ関数 ";
constexpr char kNoMemberIndexTail[] = " インデックスが見つかりません。";
constexpr char kNoClassIndexHead[] = "内部エラー：";
constexpr char kNoClassIndexTail[] = " クラスインデックスが見つかりません。";
constexpr char kUncallableMember[] = "呼び出せないメンバ関数です";
constexpr char kNakedNativeOperation[] = "naked モードで未対応の native オブジェクト操作です";
constexpr char kBadNativeOperator[] = "Native なクラスの不正な operator を呼び出そうとしています。";
constexpr char kNativeAssignmentCount[] = "内部エラー：Native なオブジェクトの不正な代入 operator 呼び出しです。";
constexpr char kNativeIndexCount[] = "内部エラー：Native なオブジェクトの不正な operator [] 呼び出しです。";
constexpr char kNativeComparisonCount[] = "内部エラー：Native なオブジェクトの不正な比較 operator 呼び出しです。";
constexpr char kNativeUnaryCount[] = "内部エラー：Native なオブジェクトの不正な単項 operator 呼び出しです。";
constexpr char kNativeBinaryCount[] = "内部エラー：Native なオブジェクトの不正な２項 operator 呼び出しです。";
constexpr char kNativeOtherOperator[] = "内部エラー：Native なオブジェクトの不正な operator 呼び出しです。";
constexpr char kObjectReturnFromObject[] = "object モードから直接オブジェクトを返す naked 関数を呼び出すことは出来ません";
constexpr char kObjectReturnOutside[] =
    "naked 関数内部でなければ、オブジェクトを直接返す naked 関数を呼び出すことは出来ません";

// The two access bits are compared as one number, so a larger value means a more restricted
// member: 0x200 is private, 0x100 protected, 0 open to everyone.
constexpr std::uint32_t kAccessMask = 0x300;
// Naked calls and pops from the object stack both leave a result here. It is moved to a temporary
// soon after, because system calls answer in this register too.
constexpr std::uint32_t kResultRegister = 0;
constexpr std::uint8_t kLinearAddress = 25;

// The name under which the image refers to the function: the full name, or the simple one when no
// full name is set.
const wchar_t* ImageName(const P* prototype) {
  return prototype->FullName.GetLength() != 0 ? prototype->FullName.GetText() : prototype->Name.GetText();
}

bool IsNaked(const P* prototype) { return (prototype->Flags & P::kNakedCall) != 0; }

// Object code called from naked code may write the naked memory it was handed (a local passed
// by reference or by address): the cached locals go to their slots before the call and are
// read from them again after it.
void WriteBackBeforeObjectCall(BVSCompiler& c) {
  if (c.NakedMode) c.ReportEncoderResult(c.Output->FlushRegisterCache());
}
void ReloadAfterObjectCall(BVSCompiler& c) {
  if (c.NakedMode) c.ReportEncoderResult(c.Output->ReloadRegisters());
}


}  // namespace

// Decides whether a naked function's result needs a hidden argument. Object functions, functions
// without a result and primitive results need none and leave *hidden at 0. Otherwise the caller
// must itself be naked code inside a function, and *hidden becomes 1. Null means success, whatever
// *hidden says.
const char* BVSCompiler::PrepareObjectReturn(const BVSPrototypeInfo* prototype, std::int32_t* hidden) {
  *hidden = 0;
  const BVSObject* result = prototype->ResultType.TypeObject;
  if (!IsNaked(prototype) || result == nullptr || BVSTypeInfo::IsPrimitiveObject(const_cast<BVSObject*>(result))) {
    return nullptr;
  }
  if (!NakedMode) return kObjectReturnFromObject;
  if (ControlNests.GetLength() == 0 || ControlNests.GetAt(ControlNests.GetLength() - 1) == nullptr) {
    return kObjectReturnOutside;
  }
  // The temporary lies in the function's frame: code written elsewhere (a static local's
  // initial value) has no such frame. An argument trial writes into a scratch image.
  const std::int32_t function = FindFunctionNestIndex();
  // During a trial Output is a scratch image and can't equal the function's own, so only the
  // existence of an enclosing function is checked then.
  if (function < 0 ||
      (TrialMode == 0 && ControlNests.GetAt(static_cast<std::uint32_t>(function))->FrameImage != Output)) {
    return kObjectReturnOutside;
  }
  *hidden = 1;
  // Strings have their own preparation and skip the general temporary below.
  if (result->GetKind() == BVSKind::kString) {
    PrepareTextReturn(prototype->ResultType);
    return nullptr;
  }
  // The receiving temporary's address is the hidden first argument; a trial only counts its
  // register.
  if (const BVSTypeInfo* temporary = MakeTemporary(prototype->ResultType)) {
    if (TrialMode != 0) {
      AllocTempRegister();
    } else {
      BVSTypeInfo address;
      ConstructNakedObject(address, *temporary, false);
    }
  }
  return nullptr;
}

// Covers four ways from the caller's mode to the callee's. Into an object function, naked
// arguments are first pushed to the object stack and the result is popped back; into a naked
// function, object arguments are first popped into registers. When both sides share a mode nothing
// crosses. The arguments must already be in place, and count includes the receiver of a member
// call. Null means success.
const char* BVSCompiler::EmitFunctionCall(const BVSPrototypeInfo* prototype, EObjArray<BVSTypeInfo>& arguments,
                                          std::int32_t count) {
  const wchar_t* name = ImageName(prototype);
  const bool hasResult = prototype->ResultType.TypeObject != nullptr;
  if (!IsNaked(prototype)) {
    if (NakedMode) {
      if (const char* m = EmitPushArgumentsToObjects(prototype, count)) return m;
    }
    WriteBackBeforeObjectCall(*this);
    if ((prototype->Flags & P::kNative) != 0) {
      ReportEncoderResult(Output->WriteOpcode(BVSLegacy::kOpCallNative));
      Write32(*this, static_cast<std::uint32_t>(count));
      ReportEncoderResult(Output->WriteNativeFunctionReference(name));
    } else {
      ReportEncoderResult(Output->WriteOpcode(BVSLegacy::kOpCallDirect));
      Write32(*this, static_cast<std::uint32_t>(count));
      const std::uint8_t target[2] = {0, 4};
      ReportEncoderResult(Output->WriteBytes(target, 2));
      // The recorded offset is that of the four zero bytes written next, so the reference must be
      // added before them; after them it would point 4 bytes too far.
      Output->AddFunctionReference(name, Output->GetCodeSize());
      Write32(*this, 0);
    }
    ReloadAfterObjectCall(*this);
    // Only brings the result into register 0; the end of the method moves it to a temporary, as
    // for a naked callee.
    if (NakedMode && hasResult) {
      EmitObjectPop(prototype->ResultType.Flags, prototype->ResultType.TypeObject, kResultRegister);
    }
  } else {
    // Read before NakedEmission sets NakedMode to 1; inside that scope the mode no longer tells
    // where the call came from.
    const bool fromObject = NakedMode == 0;
    // Filled while the arguments are popped and handed to the cleanup after the call, which needs
    // it to give back what was made for them.
    std::int32_t made = 0;
    if (fromObject) {
      if (const char* m = EmitPopArgumentsFromObjects(prototype, arguments, count, &made)) return m;
    }
    {
      NakedEmission naked(*this);
      if ((prototype->Flags & P::kNative) != 0) {
        EmitPushArgumentRegisters(count);
        ReportEncoderResult(Output->EmitSyscall(name));
        // A system call leaves its arguments on the stack, 8 bytes each: three arguments move sp
        // up by 24.
        if (count != 0) ReportEncoderResult(Output->EmitAddSP(8 * count));
      } else {
        // The live temporaries below the arguments are saved around the call. The locals the
        // call writes back go first, so that the push of the arguments is right before the call
        // (the machine runs the two as one step).
        // A local nothing reads after the call needs no store before it.
        if (!fromObject) Output->ForgetSlotValues(SlotsNotReadAgain());
        ReportEncoderResult(Output->WriteBackBeforeCall(name));
        // Registers popped or loaded after the call (live temporaries, a saved block): the
        // result is taken before them, which leave its register alone.
        const bool taking = !fromObject && hasResult && (TempRegisterCount > count || Output->HasSavedBlock());
        // The temporaries to keep are those below the arguments: with 5 registers in use and 2
        // arguments, 3 are live across the call. Frame slots are used only if there is such a
        // temporary and the frame allows it; otherwise they are pushed together with the
        // arguments.
        const bool inFrame = !fromObject && TempRegisterCount > count && KeepsTemporariesInFrame();
        if (inFrame) {
          EmitTemporariesToFrame(TempRegisterCount - count, true);
          EmitPushArgumentRegisters(count);
        } else {
          EmitSaveAndPushArguments(count);
        }
        ReportEncoderResult(Output->EmitCallKeepingRegisters(name));
        // Must receive the same inFrame as the save above, so that each temporary is restored from
        // where it was put.
        EmitRestoreAfterCall(count, taking, inFrame);
        // EmitRestoreAfterCall has already taken the result, so the allocation only claims its
        // register. The early return skips the move at the end, which would read register 0 after
        // the restore, and therefore merges the throw list itself.
        if (taking) {
          MergeThrowList(prototype->ThrowList);
          AllocTempRegister();
          return nullptr;
        }
      }
    }
    // The emission scope has closed, so NakedMode and Output are the caller's again when the
    // cleanup is written.
    if (fromObject) {
      if (const char* m = EmitObjectCallCleanup(prototype, made)) return m;
    }
  }
  if (NakedMode) {
    MergeThrowList(prototype->ThrowList);
    if (hasResult) {
      // Register 0 doesn't outlive the next call, so the result goes to a fresh temporary, which
      // becomes the top one and stands for the value of the call.
      const std::int32_t reg = AllocTempRegister();
      ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(reg), kResultRegister));
    }
  }
  return nullptr;
}

namespace {

// One object-mode instruction for an operator member of a native class.
const char* EmitNativeOperator(BVSCompiler& c, const P* prototype, std::int32_t count) {
  if (c.NakedMode) return kNakedNativeOperation;
  // Skips the 8 letters of "operator". For "operator +" this lands on the blank, and the next line
  // moves on to "+".
  const wchar_t* text = prototype->Name.GetText() + 8;
  if (*text != 0) ++text;  // the blank after "operator"
  BVSOperatorToken token;
  // The last argument tells the parser that there is no operand besides the receiver, which
  // separates a unary minus from a binary one.
  if (c.ParseOperator(token, text, count == 0 ? 1 : 0) != nullptr) return kBadNativeOperator;
  using T = BVSOperatorToken;
  // Operands besides the receiver: a + b has 1, -a has 0. Only the unary case changes the default.
  std::int32_t expected = 1;
  const char* wrongCount = nullptr;
  switch (token.Class) {
    case T::kAssignment:
      c.EmitStoreOperator(static_cast<std::uint8_t>(token.Arithmetic));
      wrongCount = kNativeAssignmentCount;
      break;
    case T::kElement:
      c.ReportEncoderResult(c.Output->WriteOpcode(BVSLegacy::kOpIndirectElementReference));
      wrongCount = kNativeIndexCount;
      break;
    case T::kComparison:
      c.EmitCompareCode(static_cast<std::uint8_t>(token.Comparison));
      wrongCount = kNativeComparisonCount;
      break;
    case T::kUnary:
      c.EmitOpcodeAndByte(BVSLegacy::kOpUnaryOperate, static_cast<std::uint8_t>(token.Unary));
      expected = 0;
      wrongCount = kNativeUnaryCount;
      break;
    case T::kBinary:
      c.EmitOperate(static_cast<std::uint8_t>(token.Arithmetic));
      wrongCount = kNativeBinaryCount;
      break;
    default: return kNativeOtherOperator;
  }
  return count == expected ? nullptr : wrongCount;
}

}  // namespace

// Checks the call, then chooses a way: a direct call, a single instruction for some members of
// native classes, or a dispatched call. The receiver lies below the arguments; count leaves it
// out, total includes it.
const char* BVSCompiler::EmitMemberFunctionCall(BVSClassInfo* info, const BVSTypeInfo& object,
                                                const BVSPrototypeInfo* prototype, EObjArray<BVSTypeInfo>& arguments,
                                                std::int32_t count, std::uint32_t access, bool nonVirtual) {
  const std::uint32_t flags = prototype->Flags;
  // A static function passes this test on purpose, so that the next line can refuse it with its
  // own message.
  if ((object.Flags & BVSTypeInfo::kConst) != 0 && (flags & (P::kConst | P::kStatic)) == 0) return kConstObject;
  if ((flags & P::kStatic) != 0) return kStaticThroughObject;
  // For example, access 0x100 reaches a protected member (0x100 is not below 0x100) but not a
  // private one (0x200).
  if (access < (flags & kAccessMask)) return (flags & 0x200) != 0 ? kPrivateMember : kProtectedMember;
  // The position serves twice: to find the entry that names the defining class, and as an operand
  // of the dispatched call.
  const std::int32_t index =
      info->MemberFunctions.IndexOf(prototype);
  if (index < 0) return Compose(kNoMemberIndexHead, ImageName(prototype), kNoMemberIndexTail);
  // Only the dispatched call writes this symbol, but a class without one is refused for direct
  // calls as well.
  const std::int32_t classSymbol =
      TargetImage != nullptr ? static_cast<std::int32_t>(TargetImage->FindSymbol(info->FullName.GetText()))
                             : Output->FindClassIndex(info->FullName.GetText());
  if (classSymbol < 0) return Compose(kNoClassIndexHead, info->FullName.GetText(), kNoClassIndexTail);
  const std::int32_t total = count + 1;
  const BVSClassInfo::MemberFunction* entry = info->MemberFunctions.GetAt(static_cast<std::uint32_t>(index));
  HoldTemporaryReceiver(*this, *prototype, object, count);
  // A caller passing nonVirtual gets exactly this function, even if it is virtual.
  const bool dispatch = (flags & P::kVirtual) != 0 && !nonVirtual;
  // An object class's member call is resolved by the run time, which starts object code only:
  // a naked function there has no dispatched way in (called directly, it crosses over).
  if (dispatch && IsNaked(prototype) && !info->IsNativeClass() && !info->IsNaked()) return kUncallableMember;

  // A native class's function that is neither an operator, a one-argument constructor nor naked
  // returns from none of these tests. It goes on to the dispatched part below and is called
  // through the member table, though it isn't virtual.
  if (!dispatch && info->IsNativeClass()) {
    const wchar_t* simple = prototype->Name.GetText();
    if (simple != nullptr && std::wcsncmp(simple, L"operator", 8) == 0) {
      return EmitNativeOperator(*this, prototype, count);
    }
    // A function named like its class and given one argument is written as a plain store into the
    // receiver. The store leaves a value, which is popped because the call yields none.
    if (prototype->Name == info->Name && count == 1) {
      if (NakedMode) return kNakedNativeOperation;
      EmitStoreOperator(kPlainStore);
      PopValue();
      return nullptr;
    }
    if (IsNaked(prototype)) return EmitFunctionCall(prototype, arguments, total);
  } else if (!dispatch) {
    if (entry->DefiningClass.GetLength() != 0 && !(entry->DefiningClass == info->FullName)) {
      // An inherited function takes the object as its own class.
      BVSTypeInfo copy(object);
      std::int32_t g = -1;
      if (!NakedMode) {
        // Brings the receiver to the top, where the cast works. The same exchange after the cast
        // puts it back under the arguments.
        if (count != 0) EmitSwap(count);
      } else {
        // The receiver's register, counted back from the last argument; the converted address must
        // end up here, where the call expects it.
        g = GetTempRegister(count);
        if (count != 0) {
          // With arguments above it, the receiver is copied to a new top register for the cast,
          // and the copy's location is changed to match. Without arguments it is already on top.
          const std::int32_t t = AllocTempRegister();
          ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(g)));
          copy.ResetLocation();
          OperandLocation::SetInRegister(copy, t);
        }
      }
      BVSClassInfo* declaring = FindClassInfo(entry->DefiningClass.GetText());
      // The target is const when the function is, so that a const receiver, accepted above for
      // such a function, isn't converted to a non-const class.
      BVSTypeInfo target((flags & P::kConst) != 0 ? BVSTypeInfo::kConst : 0,
                         declaring != nullptr ? static_cast<BVSObject*>(new BVSStructure(declaring)) : nullptr);
      BVSTypeInfo converted;
      if (target.TypeObject != nullptr) {
        if (const char* m = CompileCast(converted, target, copy, BVSCompiler::ConvertAsReference, access)) {
          RaiseError(ResultText(m), FileName.GetText(), LineNumber);
        }
      } else {
        // With no class information for the defining class, the receiver goes on unconverted.
        converted = copy;
      }
      if (NakedMode) {
        AllocOperandRegister(converted);
        // The converted value sits in a register above g if the receiver was copied or wasn't in a
        // register before. It is moved down and the extra register released, which leaves the
        // arguments as the top temporaries again. Otherwise the cast worked in g itself.
        if (count != 0 || !OperandLocation::InRegister(object)) {
          ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(g),
                                               static_cast<std::uint32_t>(OperandLocation::ValueRegister(converted))));
          ReleaseTempRegister();
        }
      } else if (count != 0) {
        EmitSwap(count);
      }
    }
    return EmitFunctionCall(prototype, arguments, total);
  }

  // Dispatched: through the object's class, a native class's member table, or a naked
  // class's virtual-function vector.
  const bool hasResult = prototype->ResultType.TypeObject != nullptr;
  if (info->IsNativeClass() || !info->IsNaked()) {
    if (NakedMode) {
      if (const char* m = EmitPushArgumentsToObjects(prototype, total)) return m;
    }
    WriteBackBeforeObjectCall(*this);
    ReportEncoderResult(Output->WriteOpcode(info->IsNativeClass() ? BVSLegacy::kOpCallClassMember
                                                                  : BVSLegacy::kOpCallMember));
    Write32(*this, static_cast<std::uint32_t>(total));
    ReportEncoderResult(Output->WriteRelocatedDword(static_cast<std::uint32_t>(classSymbol)));
    Write32(*this, static_cast<std::uint32_t>(index));
    ReloadAfterObjectCall(*this);
    if (NakedMode && hasResult) {
      EmitObjectPop(prototype->ResultType.Flags, prototype->ResultType.TypeObject, kResultRegister);
    }
  } else {
    // Entries of the vector are 8 bytes wide and only virtual functions have one: a count of 2
    // gives offset 16.
    const std::int32_t slot = 8 * info->CountVirtualFunctions(index);
    std::int32_t address = kResultRegister;
    if (NakedMode) {
      // Two loads: the vector's address from the start of the object, then the function's address
      // from its slot. The second stays in register 0, so nothing up to the call may overwrite
      // that register.
      EmitLoadIndirect(kResultRegister, 0, GetTempRegister(count), 0, -1);
      EmitLoadIndirect(kResultRegister, slot != 0 ? 1 : 0, kResultRegister, slot, -1);
    } else {
      // Works on a copy of the receiver, because the original must stay under the arguments for
      // the call.
      DuplicateValue(count);
      EmitAddressOf(0);
      EmitNakedDereference(4);
      if (IsNaked(prototype)) {
        NakedEmission naked(*this);
        // The function's address waits in a temporary instead of register 0, since popping the
        // arguments uses system calls that answer there. It is taken before the arguments and so
        // lies below them; it is released after the cleanup.
        address = AllocTempRegister();
        ReportEncoderResult(Output->EmitSyscall(L"object_pop_int"));
        EmitLoadIndirect(address, slot != 0 ? 1 : 0, kResultRegister, slot, -1);
        const std::int32_t top = GetTempRegister(0);
        if (address != top) {
          ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(top), static_cast<std::uint32_t>(address)));
          address = top;
        }
      } else {
        // For an object function the address is worked out on the object stack and stays on top of
        // the arguments, where the indirect call finds it.
        ReportEncoderResult(Output->WriteOpcode(kLinearAddress));
        EmitIntegerConstant(slot);
        EmitOperate(0);
        EmitNakedDereference(4);
      }
    }
    if (IsNaked(prototype)) {
      const bool fromObject = NakedMode == 0;
      NakedEmission naked(*this);
      std::int32_t made = 0;
      if (fromObject) {
        if (const char* m = EmitPopArgumentsFromObjects(prototype, arguments, total, &made)) return m;
      }
      ReportEncoderResult(Output->WriteBackRegisters());  // before the push, as for a direct call
      EmitSaveAndPushArguments(total);
      ReportEncoderResult(Output->EmitCallIndirect(static_cast<std::uint32_t>(address)));
      EmitRestoreAfterCall(total);
      if (fromObject) {
        if (const char* m = EmitObjectCallCleanup(prototype, made)) return m;
        ReleaseTempRegister();
      }
    } else {
      if (NakedMode) {
        // The crossing's system calls answer in register 0: the address waits on the stack.
        ReportEncoderResult(Output->EmitPush(kResultRegister));
        if (const char* m = EmitPushArgumentsToObjects(prototype, total)) return m;
        ReportEncoderResult(Output->EmitPop(kResultRegister));
        // The address is pushed last, as an integer, so that it lies above the arguments just as
        // it does when the caller is object code.
        BVSInteger integer;
        if (const char* m = EmitObjectPush(0, &integer, kResultRegister)) return m;
      }
      WriteBackBeforeObjectCall(*this);
      ReportEncoderResult(Output->WriteOpcode(BVSLegacy::kOpCallIndirect));
      // The count covers the receiver and the arguments but not the address on top of them.
      Write32(*this, static_cast<std::uint32_t>(total));
      ReloadAfterObjectCall(*this);
      if (NakedMode && hasResult) {
        EmitObjectPop(prototype->ResultType.Flags, prototype->ResultType.TypeObject, kResultRegister);
      }
    }
  }
  if (NakedMode && hasResult) {
    const std::int32_t reg = AllocTempRegister();
    ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(reg), kResultRegister));
  }
  return nullptr;
}
