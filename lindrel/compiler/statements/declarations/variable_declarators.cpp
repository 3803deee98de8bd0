// Where one declared variable goes: a global (object-form, shared or naked data, static
// names made file-private or class-qualified), a member of the class being declared, or a
// local of the open block with the code that creates and initialises it.
#include <cwchar>
#include <memory>

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/statements/declarations/statement_support.h"
#include "lindrel/compiler/statements/declarations/variable_support.h"
#include "lindrel/compiler/text/compiler_token.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"

namespace stmtdecl {

using namespace BVSExpressions;

namespace {

using C = BVSClassInfo;

constexpr char kStaticGlobal[] = "グローバルな変数に static 修飾されています";
constexpr char kStaticMemberValue[] = "static メンバの宣言に初期値が指定されています";
constexpr char kObjectedInitialiser[] = "objected モードで初期値式が指定されています";
constexpr char kNakedMember[] = "メンバ変数の宣言に naked が指定されています";
constexpr char kObjectedMember[] = "メンバ変数の宣言に objected が指定されています";
constexpr char kMemberTwiceTail[] = " は既に定義されているメンバ変数です。";
constexpr char kLocalInSwitch[] = "Switch ブロック内で変数を生成しようとしています";
constexpr char kLocalTwiceHead[] = "局所変数 '";
constexpr char kLocalTwiceTail[] = "' は既に定義されています。";
constexpr char kLocalAfterGoto[] = "局所名前空間の中で Goto 文の後に局所変数が定義されています。";
constexpr char kConstantForReference[] = "naked モードで参照型へ変換出来ません";
constexpr char kNoClassForConstructor[] = "クラス情報の無いオブジェクトの構築関数を呼び出そうとしています。";
constexpr char kVoidInitialiser[] = "void データを初期値をして指定しています。";

constexpr std::uint32_t kMemberValue = BVSTypeInfo::kConstant;

// The variable just made, as an operand: resolved by its plain name as every use of it is
// (`storage` as ResolveName takes it: 2 a member of this). The name goes into the expression
// reader's reusable record of the next level instead of a record of its own.
const char* ResolveDeclared(BVSCompiler& c, BVSTypeInfo& target, std::int32_t storage, const EWideString& name) {
  const wchar_t* text = name.GetText() != nullptr ? name.GetText() : L"";
  BVSCompiler::WordNameLease lease(c);
  BVSCompiler::EQualifiedName& record = lease.Start(text, static_cast<std::uint32_t>(std::wcslen(text)));
  return c.ResolveName(target, storage, record, false);
}

// The local just added to the innermost nest (`entry` its record), as an operand: the code and
// reference a lookup of its name would give, without the lookup.
void ResolveNewLocal(BVSCompiler& c, BVSTypeInfo& target, const EWideString& name, const BVSTypeInfo& entry) {
  const wchar_t* text = name.GetText() != nullptr ? name.GetText() : L"";
  c.LoadLocalOperand(target, text, c.NewestLocalNumber(), &entry);
}

// Object code: the constant initial value assigned to the operand `target`.
const char* AssignConstantTo(BVSCompiler& c, const BVSTypeInfo& target, BVSObject* value) {
  BVSTypeInfo constant;
  if (const char* m = BVSCompiler::ResultText(c.LoadConstant(constant, value))) return m;
  BVSTypeInfo result;
  if (const char* m = c.CompileAssignment(result, target, constant, -1, true)) return m;
  c.DiscardOperand(result);
  return nullptr;
}

// Object code: the constant initial value assigned to the member of this just made.
const char* AssignInitialConstant(BVSCompiler& c, std::int32_t storage, const EWideString& name, BVSObject* value) {
  BVSTypeInfo target;
  if (const char* m = ResolveDeclared(c, target, storage, name)) return m;
  return AssignConstantTo(c, target, value);
}

// Writer and naked mode of the global initialiser code, given back on every path.
class InitializerScope {
 public:
  explicit InitializerScope(BVSCompiler& c) : c_(c), output_(c.Output), naked_(c.NakedMode) {
    c.Output = &c.InitializerCode;
    c.NakedMode = 1;
  }
  ~InitializerScope() {
    c_.Output = output_;
    c_.NakedMode = naked_;
  }
  InitializerScope(const InitializerScope&) = delete;
  InitializerScope& operator=(const InitializerScope&) = delete;

 private:
  BVSCompiler& c_;
  BVSExecutionImageCompiler* output_;
  std::uint8_t naked_;
};

// Compiles `:= expression` into the storage `target` describes and drops the result;
// `initialise` false stores into a variable its declaration has already made.
const char* AssignExpression(BVSCompiler& c, const BVSTypeInfo& target, BVSSourceStream& stream,
                             bool initialise = true) {
  BVSTypeInfo value;
  if (const char* m = c.ParseExpression(value, stream, 0, L",")) return m;
  if (value.TypeObject == nullptr) return kVoidInitialiser;
  BVSTypeInfo result;
  if (const char* m = c.CompileAssignment(result, target, value, -1, initialise)) return m;
  // As an expression statement ends: the copies the assignment left through temporaries fold,
  // and what the value's naked code left for its end (temporaries, objects that object calls
  // made and no variable took) is given back.
  c.DropStatementValue(result);
  c.EmitObjectStackFree(-1);
  return nullptr;
}

// Whether the initialiser at the stream's position is written in braces (the position stays).
bool StartsBraced(BVSSourceStream& stream) {
  const std::uint32_t at = stream.GetPosition();
  const bool braced = !stream.PassSpace() && stream.PeekChar() == L'{';
  stream.SetPosition(at);
  return braced;
}

// Naked global initialised by code: its address into a temporary, the value stored there.
const char* InitializeNakedGlobal(BVSCompiler& c, const VariableDeclarator& v, const EWideString& internal,
                                  bool shared, BVSSourceStream& stream) {
  InitializerScope scope(c);
  BVSCompiler::EControlNest* nest = nullptr;
  const EWideString owner = ScopePart(internal);
  if (owner.GetLength() != 0) {
    if (C* info = c.FindClassInfo(owner.GetText())) {
      nest = new BVSCompiler::EControlNest;
      nest->Kind = kVariableNest;
      nest->SavedPhaseMask = c.PhaseMask;
      nest->AddEnclosingNamespaces(info->FullName.GetText());
      nest->AddParentClasses(info);
      nest->UsingNamespaces.Add(new EWideString(info->FullName));
      c.ControlNests.Add(nest);
    }
  }
  const std::int32_t reg = c.AllocTempRegister();
  const bool isConst = (v.operand.Flags & BVSTypeInfo::kConst) != 0;
  const char* m = shared    ? c.InitializerCode.EmitMoveSharedAddress(reg, internal.GetText())
                  : isConst ? c.InitializerCode.EmitMoveConstAddress(reg, internal.GetText())
                            : c.InitializerCode.EmitMoveGlobalAddress(reg, internal.GetText());
  if (m == nullptr) {
    if (StartsBraced(stream)) {
      BVSTypeInfo variable(v.operand);
      variable.Flags = (v.operand.Flags & ~BVSTypeInfo::kConstant) | BVSTypeInfo::kNaked;
      OperandLocation::SetMemory(variable, reg, -1, 0, 0);
      m = c.CompileNakedInitializer(variable, stream);
    } else {
      BVSTypeInfo target;
      target.SetReference(v.operand);
      // A variable of reference type is storage holding an address: its initialiser binds it.
      if (BVSExpressions::IsTypedReference(v.operand.TypeObject)) {
        target.SetTypeObject(MakeTypeReferenceToReference(DuplicateTypeObject(v.operand.TypeObject)));
      }
      target.Flags = (v.operand.Flags & ~BVSTypeInfo::kConstant) | BVSTypeInfo::kNaked;
      OperandLocation::SetMemory(target, reg, -1, 0, 0);
      m = AssignExpression(c, target, stream);
    }
  }
  c.ReleaseTempRegister();
  if (nest != nullptr) c.CloseControlNest(nullptr);
  return m;
}


}  // namespace

const char* DeclareGlobalDeclarator(BVSCompiler& c, VariableDeclaration& d, VariableDeclarator& v,
                                    BVSSourceStream& stream, BVSCompilerToken& separator) {
  EWideString written = v.name;
  EWideString internal = v.name;
  const bool isConst = (v.operand.Flags & BVSTypeInfo::kConst) != 0;
  bool define = true;
  bool declared = false;
  if (d.isStatic) {
    if (!d.shared && !v.naked && c.CurrentBlock == kTopLevel) {
      c.Warn(kStaticGlobal, c.FileName.GetText(), c.LineNumber);
    }
    const EWideString scope = c.GetCurrentScopeName();
    if (scope.GetLength() != 0) {
      written = scope + L"::" + v.name;
      internal = written;
    } else {
      internal = L"<" + NameFromUTF8(c.FileName.GetText()) + L">::" + v.name;
    }
    C* info = scope.GetLength() != 0 ? c.FindClassInfo(scope.GetText()) : nullptr;
    if (info == nullptr) {
      if (!v.naked && !d.objected) v.naked = c.NakedMode != 0;
    } else {
      const bool isNamespace = (info->Flags & C::kNamespace) != 0;
      if (!isNamespace) {
        if (v.value != nullptr || v.runtime) return kStaticMemberValue;
        if (!v.naked && !d.objected) v.naked = info->IsNaked();
        define = false;  // defined later at top level as Class::name
      } else if (!v.naked && !d.objected) {
        v.naked = true;
      }
      if (v.naked) v.operand.Flags |= BVSTypeInfo::kNaked;
      c.RegisterGlobalName(internal.GetText(), v.naked, d.shared, isConst);
      if (const char* m = c.DeclareGlobalVariable(internal.GetText(), v.operand, v.naked)) return m;
      declared = true;
    }
    if (v.naked) v.operand.Flags |= BVSTypeInfo::kNaked;
  }

  if (define) {
    // The declared type is recorded first: name lookup types a shared variable from it.
    if (!declared) {
      c.RegisterGlobalName(internal.GetText(), v.naked && !d.objected, d.shared, isConst);
      if (const char* m = c.DeclareGlobalVariable(internal.GetText(), v.operand, v.naked && !d.objected)) return m;
    }
    const char* m = nullptr;
    if (v.naked && !d.objected) {
      m = c.DefineNakedGlobalVariable(internal.GetText(), v.operand, v.value, d.shared, isConst);
    } else if (d.shared) {
      m = c.DefineSharedVariable(internal.GetText(), v.operand, v.value);
    } else {
      m = c.DefineGlobalVariable(internal.GetText(), v.operand, v.value);
    }
    if (m != nullptr) return m;
    if (v.runtime) {
      if (!v.naked || d.objected) return kObjectedInitialiser;
      if (const char* failed = InitializeNakedGlobal(c, v, internal, d.shared, stream)) return failed;
      separator.Read(stream);
    }
  }
  if (!(written == internal)) {
    if (c.NameAliases.FindValue(written.GetText()) == nullptr) {
      c.NameAliases.InsertElement(written.GetText(), new EWideString(internal));
    }
  }
  return nullptr;
}

const char* DeclareMemberDeclarator(BVSCompiler& c, VariableDeclaration& d, VariableDeclarator& v) {
  BVSCompiler::EControlNest* top = TopNest(c);
  const EWideString scope = c.GetCurrentScopeName();
  C* info = scope.GetLength() != 0 ? c.FindClassInfo(scope.GetText()) : nullptr;
  if (info != nullptr) {
    if (d.memberNaked && !info->IsNaked()) c.Warn(kNakedMember, c.FileName.GetText(), c.LineNumber);
    if (d.objected && info->IsNaked()) c.Warn(kObjectedMember, c.FileName.GetText(), c.LineNumber);
    if (info->MemberNames.FindTag(v.name.GetText()) >= 0) {
      return c.Compose("", v.name.GetText(), kMemberTwiceTail);
    }
    const std::uint32_t access = top != nullptr ? top->Access : 0;
    auto* member = new BVSTypeInfo(v.operand);
    member->Flags |= access;
    if (v.value != nullptr) {
      member->Flags |= kMemberValue;
      member->SetTypeObject(v.value);
      v.value = nullptr;
    }
    info->AddMemberVariable(v.name.GetText(), member);
    return nullptr;
  }
  // No class information: the member is created on `this` when the code runs.
  if (const char* m = c.EmitNewVariable(BVSLegacy::kThisSlot, v.name.GetText(), v.operand.TypeObject)) return m;
  if (v.value == nullptr) return nullptr;
  return AssignInitialConstant(c, 2, v.name, v.value);
}

// A naked local that an exception may leave joins the destruction chain once it is built.
static const char* RegisteredForUnwinding(BVSCompiler& c, const BVSTypeInfo& local, const char* built) {
  if (built == nullptr) c.RegisterNakedDestruction(local);
  return built;
}

const char* DeclareLocalDeclarator(BVSCompiler& c, VariableDeclaration& d, VariableDeclarator& v,
                                   BVSSourceStream& stream, BVSCompilerToken& separator) {
  if (c.CurrentBlock == kSwitchNest) return kLocalInSwitch;
  BVSCompiler::EControlNest* top = TopNest(c);
  if (top == nullptr) return kLocalInSwitch;
  if (top->LocalNames.FindTag(v.name.GetText()) >= 0) {
    return c.Compose(kLocalTwiceHead, v.name.GetText(), kLocalTwiceTail);
  }
  // Object form: a block that opens its name space only for its first local opens it now.
  if (c.NakedMode == 0 && top->LazyNameSpace != 0 && top->LocalNames.GetLength() == 0) c.WriteLegacyNameSpace(L"");
  BVSObject* prototype = nullptr;
  if (c.NakedMode == 0 && v.value != nullptr) {
    prototype = v.operand.TypeObject->Duplicate();
    if (const char* m = prototype->Assign(&c.EvaluationContext, v.value->Duplicate())) {
      delete prototype;
      return m;
    }
  }
  auto* entry = new BVSTypeInfo(v.operand.Flags | BVSTypeInfo::kConstant, prototype);
  // A variable of reference type keeps its reference: a naked slot holds an address, an
  // object one a reference variable its initialiser binds.
  const bool reference = IsTypedReference(v.operand.TypeObject);
  const bool nakedReference = c.NakedMode != 0 && reference;
  if (reference) {
    entry->SetTypeObject(DuplicateTypeObject(v.operand.TypeObject));
  } else if (prototype == nullptr) {
    entry->SetDuplicateOf(v.operand.TypeObject);
  }
  c.AddLocalVariable(top, v.name.GetText(), entry);
  if (top->HasGoto != 0) return kLocalAfterGoto;
  if (c.NakedMode == 0) {
    // A naked pointer or an Integer-based enumeration is held as a plain Integer.
    BVSInteger held(0, BVSInteger::kFull);
    BVSObject* created = v.operand.IsNakedPointerOrIntegerClass() ? &held : v.operand.TypeObject;
    if (const char* m = c.EmitNewVariable(BVSLegacy::kObjectStack, v.name.GetText(), created)) return m;
  }

  const EWideString& name = v.name;
  if (v.value != nullptr) {
    // A constant is no storage to refer to.
    if (nakedReference) return kConstantForReference;
    if (c.NakedMode != 0) return RegisteredForUnwinding(c, *entry, c.InitializeNakedVariable(*entry, v.value));
    BVSTypeInfo target;
    ResolveNewLocal(c, target, name, *entry);
    return AssignConstantTo(c, target, v.value);
  }
  if (v.runtime && c.NakedMode != 0 && StartsBraced(stream)) {
    // Element by element into the cleared (or default-constructed) local; what the braces
    // leave out stays as the default made it.
    if (const char* m = c.DefaultInitializeNakedVariable(*entry)) return m;
    if (const char* m = c.CompileNakedInitializer(*entry, stream)) return m;
    c.RegisterNakedDestruction(*entry);
    separator.Read(stream);
    return nullptr;
  }
  if (v.runtime && c.NakedMode != 0 && !nakedReference && IsObjectHandleType(v.operand.TypeObject)) {
    // A naked String's first value goes into the String its declaration makes.
    if (const char* m = RegisteredForUnwinding(c, *entry, c.DefaultInitializeNakedVariable(*entry))) return m;
    BVSTypeInfo target;
    ResolveNewLocal(c, target, name, *entry);
    if (const char* m = AssignExpression(c, target, stream, false)) return m;
    separator.Read(stream);
    return nullptr;
  }
  if (v.runtime) {
    BVSTypeInfo target;
    ResolveNewLocal(c, target, name, *entry);
    if (const char* m = AssignExpression(c, target, stream)) return m;
    separator.Read(stream);
    return nullptr;
  }
  // Only a type that builds an object of its own takes constructor arguments: not a pointer,
  // a bound reference or a container of a given element. The declared type as written: the
  // variable's own record holds a reference's target.
  if (separator == L"(" && IsPlainType(d.type.TypeObject) && IsPlainType(v.operand.TypeObject)) {
    C* info = c.GetObjectTypeInfo(SkipTypeReferences(v.operand.TypeObject));
    if (info == nullptr) return kNoClassForConstructor;
    // Object form: the new local on top, its constructor called on it, then dropped. Naked
    // form: the local's address in a new temporary, its memory filled from the class image,
    // then the constructor called on that address (which the call consumes).
    const bool naked = c.NakedMode != 0;
    BVSTypeInfo target;
    if (naked) {
      c.ConstructNakedObject(target, *entry, true);
    } else {
      ResolveNewLocal(c, target, name, *entry);
    }
    BVSPrototypeInfo* chosen = nullptr;
    if (const char* m = c.CompileMemberFunctionCall(stream, info, target, info->Name.GetText(), !naked, &chosen, 0)) {
      return m;
    }
    if (chosen != nullptr && chosen->ResultType.TypeObject != nullptr) c.PopValue();
    if (naked) {
      c.RegisterNakedDestruction(*entry);
    } else {
      c.DiscardOperand(target);
    }
    separator.Read(stream);
    return nullptr;
  }
  if (c.NakedMode != 0) return RegisteredForUnwinding(c, *entry, c.DefaultInitializeNakedVariable(*entry));
  // An object-form local of a class with a constructor to call gets its default constructor,
  // as a naked local, a global and a local declared with "( )" do. A reference is bound later
  // and builds nothing.
  if (!c.NeedsDefaultConstruction(v.operand.TypeObject)) return nullptr;
  C* info = c.GetObjectTypeInfo(v.operand.TypeObject);
  BVSTypeInfo target;
  ResolveNewLocal(c, target, name, *entry);
  if (const char* m = c.CallDefaultConstructor(info, true)) return m;
  c.DiscardOperand(target);
  return nullptr;
}

}  // namespace stmtdecl
