// The Variable statement (also a line that starts with a type): globals, shared and static
// variables, members of class blocks and locals of functions and blocks, in object or naked
// form, with constant initial values, initialisers compiled as code, or constructor
// arguments.
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/statements/declarations/statement_support.h"
#include "lindrel/compiler/statements/declarations/variable_support.h"
#include "lindrel/compiler/text/compiler_token.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/types/bvs_class_info.h"

using namespace stmtdecl;

namespace {

using C = BVSClassInfo;

constexpr char kInDataBlock[] = "Variable 文が不正な制御ブロックの中で指定されました。";
constexpr char kNakedLocal[] = "ローカル変数の宣言に naked が指定されています";
constexpr char kVoidVariable[] = "void 変数を定義しようとしています。";
constexpr char kAbstractInstance[] = "抽象クラスを生成しようとしています。";
constexpr char kBadName[] = "変数名に不正な文字が使われています。";
constexpr char kBadScopeTail[] = " は無効な名前空間の指定です";
constexpr char kUndeclaredMemberTail[] = " は未定義のメンバ変数です";
constexpr char kEqualInitialiser[] = "変数の初期値の指定に = が用いられています。:= を使ってください（推奨）。";
constexpr char kNotSeparated[] = "変数が , 記号で区切られていません。";
constexpr char kStaticGlobal[] = "グローバルな変数に static 修飾されています";
constexpr char kStaticMemberValue[] = "static メンバの宣言に初期値が指定されています";
constexpr char kObjectedInitialiser[] = "objected モードで初期値式が指定されています";
constexpr char kNakedMember[] = "メンバ変数の宣言に naked が指定されています";
constexpr char kObjectedMember[] = "メンバ変数の宣言に objected が指定されています";
constexpr char kMemberTwiceTail[] = " は既に定義されているメンバ変数です。";
constexpr std::uint32_t kClassAbstract = 0x4;

enum class Storage { kGlobal, kMember, kLocal };

constexpr wchar_t FoldedToUpper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c; }

// The instance a declaration would create belongs to an abstract class.
bool CreatesAbstractInstance(BVSCompiler& c, BVSObject* type) {
  switch (type->GetKind()) {
    case BVSKind::kReference:
      if (static_cast<BVSReference*>(type)->GetTarget() != nullptr) return false;
      break;
    case BVSKind::kPointer: return false;
    default: break;
  }
  BVSTypeInfo record;
  record.SetDuplicateOf(type);
  if (type->GetKind() == BVSKind::kArray || type->GetKind() == BVSKind::kHash) {
    if (record.GetInnermostType() != type) return false;
  }
  C* info = c.GetObjectTypeInfo(record.GetInnermostType());
  return info != nullptr && (info->Flags & kClassAbstract) != 0;
}

}  // namespace

const char* BVSCompiler::StatementVariable(BVSSourceStream& statement) {
  // The type the statement's first reading handed on holds for this statement only.
  ELeadingType handed = std::move(LeadingType);
  LeadingType.statement = nullptr;
  if (Recorded(*this, statement, 6, 0)) return nullptr;
  VariableDeclaration d;
  for (;;) {
    const std::uint32_t at = statement.GetPosition();
    // Under every reserved-word option a word matches only a text of its first letter (the
    // case of ASCII letters folded), and a token starts at the first character after the
    // spaces: most statements start with a type name, which is not read here then.
    const wchar_t lead = statement.PassSpace() ? 0 : FoldedToUpper(statement.PeekChar());
    if (lead != L'S' && lead != L'N' && lead != L'O') {
      statement.SetPosition(at);
      break;
    }
    const BVSCompilerToken word(statement);
    if (lead == L'S' && CompareReservedWord(L"static", word.GetText()) == 0) {
      d.isStatic = true;
    } else if (lead == L'S' && CompareReservedWord(L"shared", word.GetText()) == 0) {
      d.shared = true;
    } else if (lead == L'N' && CompareReservedWord(L"naked", word.GetText()) == 0) {
      d.naked = true;
    } else if (lead == L'O' && CompareReservedWord(L"objected", word.GetText()) == 0) {
      d.objected = true;
    } else {
      statement.SetPosition(at);
      break;
    }
  }
  if (!d.objected && (Options & kDefaultNaked) != 0) d.naked = true;

  Storage storage = Storage::kLocal;
  if (d.shared) {
    storage = Storage::kGlobal;
    d.isStatic = CurrentBlock != kTopLevel;
  } else if (d.isStatic || CurrentBlock == kTopLevel) {
    storage = Storage::kGlobal;
  } else if (CurrentBlock == kNamespaceNest) {
    storage = Storage::kGlobal;
    d.isStatic = true;
  } else if (CurrentBlock == kStructureNest || CurrentBlock == kClassNest || CurrentBlock == kUnionNest) {
    storage = Storage::kMember;
    d.memberNaked = d.naked;
    d.naked = false;
    d.isStatic = false;
  } else if (CurrentBlock == kDataNest) {
    return kInDataBlock;
  } else {
    if (d.naked && NakedMode == 0) Warn(kNakedLocal, FileName.GetText(), LineNumber);
    d.naked = NakedMode != 0;
  }

  if (const char* m = ReadLeadingType(d.type, statement, handed)) return m;
  if (d.type.TypeObject == nullptr) return kVoidVariable;
  if (CreatesAbstractInstance(*this, d.type.TypeObject)) return kAbstractInstance;

  while (!statement.PassSpace()) {
    VariableDeclarator v;
    const BVSCompilerToken token(statement);
    if (!IsNameToken(token.GetText(), token.GetLength())) return kBadName;
    if (const char* m = CheckSymbolName(token.GetText())) return m;
    v.name = token.ToString();
    EWideString scope;
    if (const char* m = ReadDeclarator(*this, statement, v.name, scope)) return m;
    v.naked = d.naked;
    if (scope.GetLength() != 0) {
      if (FindClassInfo(scope.GetText()) == nullptr) return Compose("", scope.GetText(), kBadScopeTail);
      const bool inObjects = DeclaredObjects.FindValue(v.name.GetText()) != nullptr;
      const bool inNaked = DeclaredNaked.FindValue(v.name.GetText()) != nullptr;
      if (!d.naked && !d.objected) v.naked = inNaked;
      const bool found = v.naked ? inNaked : inObjects;
      if (!found) return Compose("", v.name.GetText(), kUndeclaredMemberTail);
    }

    // The declared record with a prototype of the variable's own (the object's own Duplicate,
    // not the record copy's deeper one, which would only be replaced).
    v.operand.Flags = d.type.Flags;
    // A local or a naked global of reference type keeps its reference (a duplicate of a
    // reference is its target's otherwise): a naked one is the address its initialiser binds.
    const bool keepsReference = storage == Storage::kLocal || (storage == Storage::kGlobal && v.naked && !d.objected);
    if (keepsReference && BVSExpressions::IsTypedReference(d.type.TypeObject)) {
      v.operand.SetTypeObject(DuplicateTypeObject(d.type.TypeObject));
    } else {
      v.operand.SetDuplicateOf(d.type.TypeObject);
    }
    v.operand.CopyLocationOf(d.type);
    if (const char* m = ReadArrayDimensions(v.operand, statement)) return m;
    if (v.naked) v.operand.Flags |= BVSTypeInfo::kNaked;

    BVSCompilerToken separator(statement);
    if (separator == L":=" || separator == L"=") {
      if (separator == L"=" && (Options & kNoWarningMoveByEqual) == 0 && WarningLevel >= 2) {
        if (const char* stop = Warn(kEqualInitialiser, FileName.GetText(), LineNumber)) return stop;
      }
      const std::uint32_t at = statement.GetPosition();
      BVSObject* constant = nullptr;
      // Only a member's declaration reports why its initial value is no constant.
      ConstRefusalTextUnread = storage != Storage::kMember;
      // A naked variable is memory: its initial value is worked out as naked code works the
      // same constant out (static_cast<Int8>( 200 ) is -56), also at the top level.
      const std::uint8_t mode = NakedMode;
      if (v.naked) NakedMode = 1;
      const char* evaluated = EvaluateConstExpression(&constant, statement, 0, L",", true);
      NakedMode = mode;
      if (evaluated == nullptr && constant != nullptr) {
        // An object reference at top level is checked as the reference it is declared: a
        // constant is no storage to bind it to.
        BVSTypeInfo declaredReference;
        const bool topReference = !v.naked && storage == Storage::kGlobal && CurrentBlock == kTopLevel &&
                                  BVSExpressions::IsTypedReference(d.type.TypeObject);
        if (topReference) declaredReference.SetTypeObject(DuplicateTypeObject(d.type.TypeObject));
        const char* converted = v.naked        ? ConvertNakedInitialValue(&v.value, v.operand, constant)
                                : topReference ? ConvertInitialValue(&v.value, declaredReference, constant)
                                               : ConvertInitialValue(&v.value, v.operand, constant);
        if (converted != nullptr && storage != Storage::kLocal) return converted;
        if (converted != nullptr || v.value == nullptr) {
          delete v.value;
          v.value = nullptr;
          statement.SetPosition(at);
          v.runtime = true;
        } else {
          separator.Read(statement);
        }
      } else {
        delete constant;
        if (storage == Storage::kMember) return evaluated != nullptr ? evaluated : kNotSeparated;
        statement.SetPosition(at);
        v.runtime = true;
      }
    }

    const char* m = nullptr;
    switch (storage) {
      case Storage::kGlobal: m = DeclareGlobalDeclarator(*this, d, v, statement, separator); break;
      case Storage::kMember: m = DeclareMemberDeclarator(*this, d, v); break;
      case Storage::kLocal: m = DeclareLocalDeclarator(*this, d, v, statement, separator); break;
    }
    if (m != nullptr) return m;
    if (separator.GetLength() == 0) return nullptr;
    if (!(separator == L",")) return kNotSeparated;
  }
  return nullptr;
}
