// Enumerator, its lines and EndEnum: an enumeration is a native class whose enumerators are
// both member constants and global constants of their bare names.
#include <memory>

#include "lindrel/compiler/statements/declarations/statement_support.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"

using namespace stmtdecl;

namespace {

using C = BVSClassInfo;
using P = BVSPrototypeInfo;

// Compiles enumerations. Enumerator creates or reuses the class information, reads an optional
// base type and trailer, defines a conversion constructor and opens a nest. CompileEnumeratorLine
// then adds each enumerator to the class and, under its bare name, to Symbols, with the nest's
// EnumCounter supplying omitted integer values. EndEnum adds assignment operators when there is no
// base type and closes the nest. The base type is not stored separately: it is read back from the
// first parent class.
constexpr char kBadEnumName[] = "列挙型名に不正な文字が使用されています。";
constexpr char kRedefined[] = "既に定義されている列挙型を再定義しようとしています。";
constexpr char kBadBaseWord[] = "列挙子型の指定が不正です";
constexpr char kUnusableBase[] = "列挙子型に指定することのできない型が指定されています";
constexpr char kBaseNotClosed[] = "列挙子型が '>' で閉じられていません";
constexpr char kBadTrailer[] = "列挙型構文が不正です";
constexpr char kBadFormTail[] = " は不正な書式です";
constexpr char kEqualEnumerator[] = "列挙子の定義に = が使われています。:= を使用してください（推奨）。";
constexpr char kNoEnumeration[] = "内部エラー：列挙型情報が見つかりません";
constexpr char kValueOmitted[] = "整数でない列挙子の値が省略されています";
constexpr char kBindWithAssign[] = "列挙子の値を := で結び付けてください。";
constexpr char kUnusableValue[] = "列挙子に使用できない型が記述されています";
constexpr char kKindDiffers[] = "列挙子の型が一致しません";
constexpr char kEnumeratorTwiceHead[] = "列挙子 '";
constexpr char kTwiceTail[] = "' は既に定義されています。";
constexpr char kNotSeparated[] = "列挙子が , で区切られていません";
constexpr char kEndEnumMismatch[] = "EndEnum 文が Enumerator 文と対応していません。";
constexpr char kDefaultOperators[] = "内部エラー：列挙型のデフォルト構文の定義でエラーが発生しました";

constexpr std::uint32_t kEnumerationFlags = C::kNative | C::kEnumeration;
constexpr std::int32_t kUntyped = 1;

// The base kind from the first parent: 4 Integer, 5 Real, 6 String, else 1.
std::int32_t BaseKind(const C& info) {
  const C::ParentClass* parent = info.ParentClasses.GetLength() != 0 ? info.ParentClasses.GetAt(0) : nullptr;
  if (parent == nullptr || parent->Class == nullptr) return kUntyped;
  const EWideString& name = parent->Class->FullName;
  if (name == L"Integer") return BVSKind::kInteger;
  if (name == L"Real") return BVSKind::kReal;
  if (name == L"String") return BVSKind::kString;
  return kUntyped;
}

// Null marks a kind that cannot be a base type, which StatementEnumerator turns into
// kUnusableBase.
const wchar_t* BaseClassName(std::int32_t kind) {
  switch (kind) {
    case BVSKind::kInteger: return L"Integer";
    case BVSKind::kReal: return L"Real";
    case BVSKind::kString: return L"String";
    default: return nullptr;
  }
}

// Makes the argument type of the enumeration's constructor: an object of the base kind, or a type
// reference when there is no base. The caller takes over the new object.
BVSObject* ConversionArgument(std::int32_t kind) {
  switch (kind) {
    case BVSKind::kInteger: return new BVSInteger;
    case BVSKind::kReal: return new BVSReal;
    case BVSKind::kString: return new BVSString;
    default: return MakeTypeReference(nullptr);
  }
}

// The innermost nest's class name, not looking past a Template nest.
EWideString InnermostClassName(const BVSCompiler& c) {
  // Tests before decrementing, so the unsigned index is safe on an empty list; three nests are
  // visited as 2, 1, 0.
  for (std::uint32_t i = c.ControlNests.GetLength(); i-- > 0;) {
    const BVSCompiler::EControlNest* nest = c.ControlNests.GetAt(i);
    if (nest == nullptr) continue;
    if (nest->Kind == kTemplateNest) break;
    if (nest->ClassName.GetLength() != 0) return nest->ClassName;
  }
  return EWideString();
}

}  // namespace

const char* BVSCompiler::StatementEnumerator(BVSSourceStream& statement) {
  if (Recorded(*this, statement, 10, 0)) return nullptr;
  const EWideString name = statement.GetToken();
  if (!IsNameToken(name)) return kBadEnumName;
  if (const char* m = CheckSymbolName(name.GetText())) return m;
  const EWideString enclosing = InnermostScopeName(*this);
  // Color declared inside A becomes "A::Color"; with no enclosing scope it stays "Color".
  const EWideString fullName = enclosing.GetLength() != 0 ? enclosing + L"::" + name : name;

  C* info = FindClassInfo(fullName.GetText());
  const bool isNew = info == nullptr;
  // Class information without parents or members counts as a mere declaration and is filled in;
  // anything more is a redefinition.
  if (!isNew && (info->ParentClasses.GetLength() != 0 || info->MemberTypes.GetLength() != 0 ||
                 info->MemberFunctions.GetLength() != 0)) {
    return kRedefined;
  }
  if (isNew) info = new C;
  info->Flags = kEnumerationFlags;
  info->SetName(name.GetText());
  info->SetFullName(fullName.GetText());
  if (isNew) {
    if (TargetImage == nullptr) {
      // The image has not taken the object over yet, so it has to be freed here.
      delete info;
      return kNoEnumeration;
    }
    TargetImage->AddClassInfo(info);
  }
  if (TypeNames.FindTag(fullName.GetText()) < 0) TypeNames.AddTag(fullName.GetText());

  std::int32_t baseKind = kUntyped;
  if (statement.HasNextChar(L"<") != 0) {
    const EWideString word = statement.GetToken();
    // Created only to learn the kind from the written word; the unique_ptr discards it afterwards.
    std::unique_ptr<BVSObject> type(CreateBasicTypeObject(word.GetText()));
    if (type == nullptr) return kBadBaseWord;
    baseKind = type->GetKind();
    const wchar_t* baseName = BaseClassName(baseKind);
    C* base = baseName != nullptr ? FindClassInfo(baseName) : nullptr;
    if (base == nullptr) return kUnusableBase;
    if (statement.HasNextChar(L">") == 0) return kBaseNotClosed;
    auto* parent = new C::ParentClass;
    parent->Access = 0;
    parent->Class = base;
    info->AddParentClass(parent);
  }
  // Has to follow AddParentClass, so that the base type is part of the inheritance.
  info->BuildInheritance();

  const char* result = nullptr;
  std::int32_t trailerWords = 0;
  // The trailer is all or nothing: no words or the three in this order are accepted, "As C" alone
  // gives kBadTrailer, and a different word gives the bad form message. The loop breaks instead of
  // returning, so the nest is opened even after a bad trailer and EndEnum still matches.
  for (const wchar_t* expected : {L"As", L"C", L"Namespace"}) {
    const EWideString word = statement.GetToken();
    if (word.GetLength() == 0) {
      if (trailerWords != 0) result = kBadTrailer;
      break;
    }
    if (CompareReservedWord(expected, word.GetText()) != 0) {
      result = Compose("", word.GetText(), kBadFormTail);
      break;
    }
    ++trailerWords;
  }
  const bool trailer = trailerWords == 3;

  P constructor;
  constructor.SetName(name.GetText());
  // A constructor repeats the name of its class, so A::Color gets "A::Color::Color".
  constructor.SetFullName((fullName + L"::" + name).GetText());
  constructor.AddArgument(new BVSTypeInfo(0, ConversionArgument(baseKind)), nullptr);
  if (const char* m = info->DefineMemberFunction(constructor)) return m;

  auto* nest = new EControlNest;
  nest->Kind = kEnumeratorNest;
  nest->Name = fullName;
  nest->ClassName = fullName;
  // With the trailer, the scope is the one around the enumeration; ClassName keeps the enumeration
  // itself, which is why later lookups go through InnermostClassName.
  nest->ScopeName = trailer ? enclosing : fullName;
  nest->SavedPhaseMask = PhaseMask;
  nest->EnumCounter = 0;
  ControlNests.Add(nest);
  OpenClassScope(nest);
  CurrentBlock = kEnumeratorNest;
  return result;
}

const char* BVSCompiler::CompileEnumeratorLine(BVSSourceStream& statement) {
  if (Recorded(*this, statement, -1, 2)) return nullptr;
  EControlNest* nest = TopNest(*this);
  while (!statement.PassSpace()) {
    const EWideString name = statement.GetToken();
    if (const char* m = CheckSymbolName(name.GetText())) return m;
    EWideString separator = statement.GetToken();
    const bool hasValue = separator == L":=" || separator == L"=";
    if (separator == L"=" && (Options & kNoWarningMoveByEqual) == 0 && WarningLevel >= 2) {
      if (const char* stop = Warn(kEqualEnumerator, FileName.GetText(), LineNumber)) return stop;
    }
    // By the nest's class, not its scope: with the whole trailer the scope is the enclosing one.
    C* info = FindClassInfo(InnermostClassName(*this).GetText());
    if (info == nullptr || nest == nullptr) return kNoEnumeration;
    const std::int32_t baseKind = BaseKind(*info);

    std::unique_ptr<BVSObject> value;
    if (hasValue) {
      BVSObject* evaluated = nullptr;
      if (const char* m = EvaluateConstExpression(&evaluated, statement, 0, L",", true)) {
        delete evaluated;
        return m;
      }
      value.reset(evaluated);
      if (value == nullptr) return kUnusableValue;  // a null constant is no usable value
      // The first separator was the assignment operator; what follows the value is read now for
      // the check at the end of the loop.
      separator = statement.GetToken();
    } else if (baseKind == BVSKind::kInteger || separator == L",") {
      value = std::make_unique<BVSInteger>(nest->EnumCounter, BVSInteger::kFull);
    } else if (separator.GetLength() == 0) {
      return kValueOmitted;
    } else {
      return kBindWithAssign;
    }

    const std::int32_t kind = value->GetKind();
    if (baseKind == kUntyped) {
      if (kind != BVSKind::kInteger && kind != BVSKind::kReal && kind != BVSKind::kString) return kUnusableValue;
    } else {
      // No conversion takes place: an integer value in a Real enumeration is refused.
      if (kind != baseKind) return kKindDiffers;
      if (baseKind == BVSKind::kInteger) {
        std::int64_t n = 0;
        value->ToInteger(&n);
        // The next omitted value follows the last one: "A, B := 5, C" gives 0, 5 and 6. The
        // addition is unsigned because a signed one would be undefined at the largest 64-bit
        // value.
        nest->EnumCounter = static_cast<std::int64_t>(static_cast<std::uint64_t>(n) + 1);
      }
    }
    // The class gets a copy and Symbols the original, so each holds its own object.
    info->AddMemberVariable(name.GetText(), new BVSTypeInfo(BVSTypeInfo::kConstant, value->Duplicate()));
    // The bare name carries no scope, so two enumerations cannot both have an enumerator of the
    // same name.
    if (Symbols.FindValue(name.GetText()) != nullptr) return Compose(kEnumeratorTwiceHead, name.GetText(), kTwiceTail);
    Symbols.InsertElement(name.GetText(), value.release());

    if (separator.GetLength() == 0) return nullptr;
    if (!(separator == L",")) return kNotSeparated;
  }
  return nullptr;
}

const char* BVSCompiler::StatementEndEnum(BVSSourceStream& statement) {
  if (Recorded(*this, statement, 11, 0)) return nullptr;
  if (CurrentBlock != kEnumeratorNest) return kEndEnumMismatch;
  C* info = FindClassInfo(InnermostClassName(*this).GetText());
  // An enumeration with a base type is finished here; only one without a parent gets the three
  // operators below.
  if (info == nullptr || info->ParentClasses.GetLength() != 0) {
    CloseControlNest(nullptr);
    return nullptr;
  }
  // The operators are written as source text and parsed like declared prototypes, one for each
  // kind of value an untyped enumerator may have.
  for (const wchar_t* text : {L"Integer operator := ( Integer num )", L"Real operator := ( Real num )",
                              L"String operator := ( String str )"}) {
    P prototype;
    BVSSourceStream stream(text);
    if (ParsePrototype(prototype, stream) != nullptr) {
      // The nest is closed on the error paths too; otherwise the following lines would still be
      // compiled inside the enumeration.
      CloseControlNest(nullptr);
      return kDefaultOperators;
    }
    prototype.SetFullName((info->FullName + L"::" + prototype.Name).GetText());
    if (const char* m = info->DefineMemberFunction(prototype)) {
      CloseControlNest(nullptr);
      return m;
    }
  }
  CloseControlNest(nullptr);
  return nullptr;
}
