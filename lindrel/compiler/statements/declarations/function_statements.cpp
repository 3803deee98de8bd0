// Prototype, Function and EndFunc: function declarations, the start of a body (checked
// against an earlier declaration or the class's member) and its end, which supplies the
// return a body without one falls off into.
#include <cwchar>
#include <memory>
#include <utility>

#include "lindrel/compiler/declarations/declaration_codes.h"
#include "lindrel/compiler/encoder/machine_registers.h"
#include "lindrel/compiler/statements/declarations/statement_support.h"
#include "lindrel/compiler/text/name_text.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"

using namespace stmtdecl;

namespace {

using P = BVSPrototypeInfo;
using C = BVSClassInfo;

constexpr char kMemberOutsideClass[] = "メンバ関数を宣言する場合は Class 構文ブロック内でなければなりません。";
constexpr char kDeclaredTwice[] = "既に同名の関数が定義されています。";
constexpr char kVariadic[] = "可変長引数が定義されています。";
constexpr char kFunctionInFunction[] = "関数が関数内に記述されています";
constexpr char kNoInlineClass[] = "内部エラー：インライン関数のクラス情報を取得出来ませんでした";
constexpr char kScopedInlineName[] = "インライン関数名に名前空間が含まれています";
constexpr char kAbstractInline[] = "インライン関数に abstract が指定されています";
constexpr char kUndefinedClassTail[] = " は定義されていないクラス名です。";
constexpr char kAbstractBody[] = "abstract 関数の実体を定義しようとしています。";
constexpr char kModifiersDiffer[] = "関数修飾子が一致しません。";
constexpr char kResultDiffers[] = "返り値の型が一致しません。";
constexpr char kNativeMember[] = "Native クラスのメンバ関数を実装しようとしています。";
constexpr char kUndeclaredMember[] = "定義されていないメンバ関数です。";
constexpr char kOperatorWordName[] = "演算子がユーザー定義名に使用されています。";
constexpr char kTypeWordName[] = "予約語がユーザー定義名に指定されています。";
constexpr char kNoPrototype[] = "内部エラー：プロトタイプが取得できません。";
constexpr char kDiffersFromDeclaration[] = "関数のプロトタイプが宣言と異なります。";
constexpr char kEndFuncMismatch[] = "EndFunc 文が Function 文と対応していません。";
constexpr char kNakedWithoutPrototype[] = "内部エラー：naked モードの関数のプロトタイプがありません";
constexpr char kNoReturn[] = "関数の終端に Return 文が見つかりません。";
constexpr char kDestructorReturned[] = "naked クラスのデストラクタが途中で return されています";
constexpr char kUnhandledHead[] = "例外 '";
constexpr char kUnhandledTail[] = "' は処理されません";

constexpr std::uint32_t kResultBits = BVSTypeInfo::kConst | BVSTypeInfo::kNaked;
constexpr std::uint8_t kReturnValueOpcode = 9;
constexpr std::uint8_t kReturnOpcode = 18;
constexpr std::uint8_t kJumpOpcode = 6;
constexpr std::uint8_t kLoadOpcode = 2;
using machine_registers::kThisRegister;
constexpr std::int32_t kFunctionStatement = 26;
constexpr std::int32_t kEndFuncStatement = 27;

// Walks the open blocks outwards up to a Template nest; the first class block, or null.
BVSCompiler::EControlNest* InnermostClassNest(BVSCompiler& c) {
  for (std::uint32_t i = c.ControlNests.GetLength(); i-- > 0;) {
    BVSCompiler::EControlNest* nest = c.ControlNests.GetAt(i);
    if (nest == nullptr) continue;
    if (nest->Kind == kTemplateNest) return nullptr;
    if (IsClassKind(nest->Kind)) return nest;
  }
  return nullptr;
}

bool InsideFunctionNest(const BVSCompiler& c) {
  for (std::uint32_t i = c.ControlNests.GetLength(); i-- > 0;) {
    const BVSCompiler::EControlNest* nest = c.ControlNests.GetAt(i);
    if (nest == nullptr) continue;
    if (nest->Kind == kTemplateNest) return false;
    if (nest->Kind == kFunctionNest) return true;
  }
  return false;
}

bool SameResult(const P& a, const P& b) {
  return (a.ResultType.Flags & kResultBits) == (b.ResultType.Flags & kResultBits) &&
         BVSTypeInfo::IsSameType(a.ResultType.TypeObject, b.ResultType.TypeObject);
}

bool SameDeclaration(const P& a, const P& b) {
  if (a.Flags != b.Flags || !SameResult(a, b)) return false;
  if (a.ArgumentTypes.GetLength() != b.ArgumentTypes.GetLength()) return false;
  for (std::uint32_t i = 0; i < a.ArgumentTypes.GetLength(); ++i) {
    const BVSTypeInfo* x = a.ArgumentTypes.GetAt(i);
    const BVSTypeInfo* y = b.ArgumentTypes.GetAt(i);
    if (!BVSTypeInfo::IsSameType(x != nullptr ? x->TypeObject : nullptr, y != nullptr ? y->TypeObject : nullptr)) {
      return false;
    }
  }
  return true;
}

// A reference without a target, or one whose target is such a reference: what an object-form
// function may return implicitly.
bool IsPureReference(BVSObject* type) {
  if (type == nullptr || type->GetKind() != BVSKind::kReference) return false;
  BVSObject* target = static_cast<BVSReference*>(type)->GetTarget();
  if (target == nullptr) return true;
  return target->GetKind() == BVSKind::kReference && static_cast<BVSReference*>(target)->GetTarget() == nullptr;
}

// A new entry made of the prototype's own records, which leaves the prototype empty.
P* MovedPrototype(P& prototype) {
  auto* entry = new P;
  entry->TakeFrom(prototype);
  return entry;
}

// The entry of a top-level function in its table, inserted when new. A new entry is the
// prototype itself, moved in when that gives what a copy would (`moved` tells which): the
// prototype is then empty and the entry stands for it.
P* DeclaredPrototype(BVSCompiler& c, P& prototype, bool* moved) {
  *moved = false;
  EWStrTagArray<P>& table = (prototype.Flags & P::kNakedCall) != 0 ? c.NakedFunctions : c.ObjectFunctions;
  P* found = table.FindValue(prototype.Name.GetText());
  if (found == nullptr) {
    *moved = prototype.CopiesAsItIs();
    found = *moved ? MovedPrototype(prototype) : new P(prototype);
    table.InsertElement(found->Name.GetText(), found);
  }
  return found;
}

// A top-level function's name must not be read by an expression as a basic type word or a
// prefix operator, both matched without regard to letter case there: a function named
// "Double" or "Float" would be unreachable, every call being read as the conversion.
const char* CheckCallableName(BVSCompiler& c, const wchar_t* name) {
  if (std::unique_ptr<BVSObject> type(c.CreateBasicTypeObject(name)); type != nullptr) return kTypeWordName;
  BVSOperatorToken token;
  if (c.ParseOperator(token, name, 1) == nullptr) return kOperatorWordName;
  return nullptr;
}

// A body written into the module's own code sits between its top-level statements: the
// module's initialisation jumps over it. The jump's field, or -1 for a body of its own writer.
std::int32_t WriteSkipJump(BVSCompiler& c, const P& prototype) {
  if ((prototype.Flags & P::kInline) != 0) return -1;
  BVSExecutionImageCompiler& module = c.ModuleCode;
  c.ReportEncoderResult(module.FlushRegisterCache());
  c.ReportEncoderResult(module.WriteOpcode(kJumpOpcode));
  const std::uint32_t field = module.GetCodeLength();
  c.ReportEncoderResult(module.WriteBytes("\0\0\0\0", 4));
  return static_cast<std::int32_t>(field);
}

// Starts the body and remembers the jump over it.
const char* OpenBody(BVSCompiler& c, BVSClassInfo* info, P& prototype, const EObjArray<EWideString>& names) {
  const std::int32_t skip = WriteSkipJump(c, prototype);
  if (const char* m = c.BeginFunction(info, prototype, names, 0)) return m;
  TopNest(c)->SkipJumpField = skip;
  return nullptr;
}

}  // namespace

const char* BVSCompiler::StatementPrototype(BVSSourceStream& statement) {
  if (Recorded(*this, statement, 25, 0)) return nullptr;
  P prototype;
  if (const char* m = ParsePrototype(prototype, statement)) return m;
  if (EControlNest* nest = InnermostClassNest(*this)) {
    if (!(prototype.FullName == prototype.Name)) {
      // A scoped name must name the block's class or one that encloses it.
      const EWideString wanted = ScopePart(prototype.FullName);
      EWideString rest = ScopePart(nest->ScopeName);
      while (rest.GetLength() != 0 && !(rest == wanted)) rest = ScopePart(rest);
      if (rest.GetLength() == 0) return kMemberOutsideClass;
      prototype.SetFullName(LastPart(prototype.FullName).GetText());
    }
    if (const char* m = DeclareMemberFunction(prototype, *nest, false)) return m;
    C* info = FindClassInfo(nest->ScopeName.GetText());
    if (info == nullptr) return kNoInlineClass;
    // The prototype is not needed again: its entry may take its records.
    if (const char* m = info->DefineMemberFunctionTaking(prototype)) return m;
    return nullptr;
  }
  if (!(prototype.FullName == prototype.Name)) return kMemberOutsideClass;
  prototype.Flags &= ~P::kVirtual;
  const bool naked = (prototype.Flags & P::kNakedCall) != 0;
  EWStrTagArray<P>& table = naked ? NakedFunctions : ObjectFunctions;
  if (table.FindValue(prototype.Name.GetText()) != nullptr) return kDeclaredTwice;
  if (const char* m = CheckSymbolName(prototype.Name.GetText())) return m;
  if (const char* m = CheckCallableName(*this, prototype.Name.GetText())) return m;
  if ((prototype.Flags & P::kVariadic) != 0 && (prototype.Flags & P::kNative) == 0) return kVariadic;
  if ((prototype.Flags & P::kStatic) != 0) {
    prototype.SetFullName((L"<" + NameFromUTF8(FileName.GetText()) + L">::" + prototype.Name).GetText());
  }
  if (naked) prototype.MakeNaked();
  table.InsertElement(prototype.Name.GetText(), new P(prototype));
  return nullptr;
}

const char* BVSCompiler::StatementFunction(BVSSourceStream& statement) {
  if (Recorded(*this, statement, 26, 0)) return nullptr;
  const std::uint32_t header = statement.GetPosition();
  P prototype;
  if (const char* m = ParsePrototype(prototype, statement)) return m;
  if (InsideFunctionNest(*this)) return kFunctionInFunction;

  if (EControlNest* nest = InnermostClassNest(*this)) {
    // A body written inside its class block.
    C* info = FindClassInfo(nest->ScopeName.GetText());
    if (info == nullptr) return kNoInlineClass;
    if (!(prototype.FullName == prototype.Name) && std::wcschr(info->FullName.GetText(), L'<') == nullptr) return kScopedInlineName;
    if ((prototype.Flags & P::kAbstract) != 0) return kAbstractInline;
    if (const char* m = DeclareMemberFunction(prototype, *nest, true)) return m;
    prototype.Flags |= P::kInline;
    if (C::MemberFunction* member = info->FindOwnMemberFunction(prototype)) {
      member->Flags |= P::kInline;
    } else if (const char* m = info->DefineMemberFunction(prototype)) {
      return m;
    }
    if (nest->ClassComplete == 0 && nest->BeingCompleted == 0) {
      // The body waits for the class's completion: this statement is the first one recorded.
      auto* delayed = new EDelayImplementation;
      delayed->Name = prototype.FullName;
      delayed->EndCode = kEndFuncStatement;
      nest->DelayedImplementations.Add(delayed);
      BeginRecording(delayed, kEndFuncStatement);
      statement.SetPosition(header);
      Recorded(*this, statement, kFunctionStatement);
      return nullptr;
    }
  } else {
    prototype.Flags &= ~P::kVirtual;
  }

  const EWideString classPart = ScopePart(prototype.FullName);
  if (classPart.GetLength() == 0) {
    if ((prototype.Flags & P::kStatic) != 0) {
      prototype.SetFullName((L"<" + NameFromUTF8(FileName.GetText()) + L">::" + prototype.Name).GetText());
    }
    if ((prototype.Flags & P::kNakedCall) != 0) prototype.MakeNaked();
    if (const char* m = CheckCallableName(*this, prototype.Name.GetText())) return m;
    bool moved = false;
    P* declared = DeclaredPrototype(*this, prototype, &moved);
    // A moved entry is this declaration: nothing to compare it with.
    if (!moved && !SameDeclaration(prototype, *declared)) return kDiffersFromDeclaration;
    const EObjArray<EWideString>& names = moved ? declared->ArgumentNames : prototype.ArgumentNames;
    if (const char* m = OpenBody(*this, nullptr, *declared, names)) return m;
    return nullptr;
  }

  C* info = FindClassInfo(classPart.GetText());
  if (info == nullptr) return Compose("", classPart.GetText(), kUndefinedClassTail);
  if ((info->Flags & C::kNamespace) != 0) prototype.Flags = (prototype.Flags | P::kStatic) & ~P::kMember;
  if (info->IsNaked() && (Options & kTacitlyNakedCall) != 0) prototype.Flags |= P::kNakedCall;
  if ((prototype.Flags & P::kObjected) != 0) {
    prototype.Flags &= ~P::kNakedCall;
  } else if ((prototype.Flags & P::kNakedCall) != 0) {
    if (info->IsNativeClass()) prototype.Flags &= ~P::kVirtual;
    prototype.MakeNaked();
  }
  C::MemberFunction* member = info->FindOwnMemberFunction(prototype);
  if (member != nullptr) {
    if ((member->Flags & P::kAbstract) != 0) return kAbstractBody;
    constexpr std::uint32_t kCompared = P::kConst | P::kAbstract | P::kVariadic;
    if ((member->Flags & kCompared) != (prototype.Flags & kCompared)) return kModifiersDiffer;
    if (!SameResult(*member, prototype)) return kResultDiffers;
    if (info->IsNativeClass()) return kNativeMember;
  } else {
    if ((Options & kStrictType) != 0 && (info->Flags & C::kNamespace) == 0 && WarningLevel >= 2) {
      if (const char* stop = Warn(kUndeclaredMember, FileName.GetText(), LineNumber)) return stop;
    }
    if (const char* m = info->DefineMemberFunction(prototype)) return m;
    member = info->FindOwnMemberFunction(prototype);
    if (info->IsNativeClass()) return kNativeMember;
    if (member == nullptr) return kNoPrototype;
  }
  if (const char* m = OpenBody(*this, info, *member, prototype.ArgumentNames)) return m;
  // A constructor: the member initialiser list after its header.
  if (prototype.Name == info->Name) return CompileConstructorInitializers(info, statement);
  return nullptr;
}

const char* BVSCompiler::StatementEndFunc(BVSSourceStream& statement) {
  if (Recorded(*this, statement, 27, 0)) return nullptr;
  if (CurrentBlock != kFunctionNest && CurrentBlock != kLabelNest) return kEndFuncMismatch;
  const bool returned = TopNest(*this)->BranchReturned != 0;
  if (CurrentBlock == kLabelNest) {
    // The label region's own objects go before the function ends.
    if (NakedMode != 0) {
      if (const char* m = EmitScopeExit(TopNest(*this), 0)) ReportError(ResultText(m), FileName.GetText(), LineNumber);
    }
    CloseControlNest(nullptr);
  }
  EControlNest* function = TopNest(*this);
  if (function == nullptr || function->Kind != kFunctionNest) return kEndFuncMismatch;
  BVSExecutionImageCompiler& out = *Output;

  if (C* info = FindClassInfo(function->ClassName.GetText()); info != nullptr && info->IsNaked()) {
    const EWideString destructor = function->ClassName + L"::~" + info->Name;
    if (function->ScopeName == destructor) {
      if (returned) Warn(kDestructorReturned, FileName.GetText(), LineNumber);
      if (info->NeedsDestructorCall(NakedMode == 0)) {
        // `this` into a new temporary (naked) or on top (object form) for the members'
        // and parents' destruction.
        if (NakedMode != 0) {
          const std::int32_t self = AllocTempRegister();
          ReportEncoderResult(out.EmitMove(static_cast<std::uint32_t>(self), kThisRegister));
        } else {
          const std::uint8_t loadThis[] = {1, 4, 0, 0, 0, 0};
          ReportEncoderResult(out.WriteOpcode(kLoadOpcode));
          ReportEncoderResult(out.WriteBytes(loadThis, sizeof loadThis));
        }
        if (const char* m = EmitMemberDestruction(info)) ReportError(ResultText(m), FileName.GetText(), LineNumber);
        PopValue();
      }
    }
  }

  ResolveFunctionLabels(*function);
  if (NakedMode != 0) PlaceTemporarySlots(*function);
  // Locals that lived in registers all through, with no slot ever read or written, leave a
  // frame without locals: its exits can then skip setting sp. (The locals' scope closing at a
  // Return-less end counts their size again; the frame stays patched without them.)
  const bool slotsUnread = NakedMode != 0 && function->FrameSizeOffset >= 0 && function->FrameSize > 0 &&
                           function->FrameImage == &out &&
                           out.FrameSlotsUnread(static_cast<std::uint32_t>(function->FrameSizeOffset) + 4);
  if (slotsUnread) function->FrameSize = 0;
  if (NakedMode != 0 && function->FrameSizeOffset >= 0) {
    out.PatchDword(static_cast<std::uint32_t>(function->FrameSizeOffset),
                   static_cast<std::uint32_t>(-static_cast<std::int64_t>(function->FrameSize)));
  }

  if (!returned) {
    const P* prototype = function->Prototype;
    if (prototype == nullptr) {
      if (NakedMode != 0) {
        CloseControlNest(nullptr);
        return kNakedWithoutPrototype;
      }
      ReportEncoderResult(out.FlushRegisterCache());
      EmitIntegerConstant(0);
      ReportEncoderResult(out.WriteOpcode(kReturnValueOpcode));
      ReportEncoderResult(out.WriteByte(0));
    } else if (prototype->ResultType.TypeObject == nullptr) {
      if (NakedMode != 0) {
        if (const char* m = EmitFunctionReturn(nullptr)) {
          CloseControlNest(nullptr);
          return m;
        }
      } else {
        ReportEncoderResult(out.FlushRegisterCache());
        ReportEncoderResult(out.WriteOpcode(kReturnOpcode));
        ReportEncoderResult(out.WriteByte(0));
      }
    } else if (NakedMode == 0 && IsPureReference(prototype->ResultType.TypeObject) && (Options & kStrictType) == 0) {
      ReportEncoderResult(out.FlushRegisterCache());
      EmitIntegerConstant(0);
      ReportEncoderResult(out.WriteOpcode(kReturnValueOpcode));
      ReportEncoderResult(out.WriteByte(0));
    } else {
      CloseControlNest(nullptr);
      return kNoReturn;
    }
  }

  // A frame without locals: exits that find sp at bp already need not set it.
  if (NakedMode != 0 && function->FrameSizeOffset >= 0 && (function->FrameSize == 0 || slotsUnread)) {
    out.DropNeedlessFrameExits(static_cast<std::uint32_t>(function->FrameSizeOffset) + 4);
  }
  if (FunctionEntry* entry = out.FindFunction(function->ScopeName.GetText())) {
    entry->entry.size = out.GetCodeLength() - entry->entry.address;
    if (NakedMode != 0) {
      out.RecordCallEffects(function->ScopeName.GetText(), entry->entry.address, out.GetCodeLength());
    }
  }
  if (function->SkipJumpField >= 0) {
    const auto field = static_cast<std::uint32_t>(function->SkipJumpField);
    ModuleCode.PatchDword(field, ModuleCode.GetCodeLength() - (field + 4));
  }
  if (function->Prototype != nullptr) {
    const EObjArray<EWideString>& handled = function->Prototype->ThrowList;
    for (const EWideString* name : function->PendingNames) {
      if (name == nullptr || HoldsName(handled, *name)) continue;
      if (const char* stop = ReportError(Compose(kUnhandledHead, name->GetText(), kUnhandledTail),
                                         FileName.GetText(), LineNumber)) {
        CloseControlNest(nullptr);
        return stop;
      }
    }
  }
  CloseControlNest(nullptr);
  return nullptr;
}
