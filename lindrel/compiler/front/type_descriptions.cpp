// Type descriptions: the written form of a type becomes a type record with a prototype object.
#include <cwchar>
#include <cwctype>
#include <memory>
#include <string_view>
#include <vector>

#include "lindrel/compiler/expressions/declarators/c_integer_words.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/text/compiler_token.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_function.h"
#include "lindrel/runtime/types/bvs_type_info.h"

namespace {

constexpr char kBadType[] = "不正な型指定です";
constexpr char kBadContainer[] = "型コンテナの記述が不正です。";
constexpr char kContainerNotClosed[] = "型コンテナの閉じ括弧 > が見つかりません。";
constexpr char kVoidReference[] = "void 型の参照型は不正な型記述です。";
constexpr char kVoidArray[] = "void 型の配列型は不正な型記述です。";
constexpr char kBadThisType[] = "関数型の this 型が不正です。";
constexpr char kBadFunctionModifier[] = "関数型の修飾子が不正です";
constexpr char kParametersNotSeparated[] = "関数の引数が , 記号で区切られていません。";
constexpr char kReferenceToReference[] = "Reference 型の参照 & を指定しています。";
constexpr char kAnonymousSymbol[] = "内部エラー：無名シンボルです。";

constexpr std::uint32_t kNoFixedLength = 0x80000000u;

void ResetRecord(BVSTypeInfo& record) {
  record.Flags = 0;
  record.SetTypeObject(nullptr);
  record.ResetLocation();
}

BVSInteger* IntegerType(std::int64_t range) { return new BVSInteger(0, range); }

BVSArray* ArrayType(BVSObject* element, std::uint32_t length) {
  auto* array = new BVSArray;
  array->SetTemplate(element);
  array->SetDeclaredSize(length);
  return array;
}

bool IsNameStart(wchar_t c) { return c == L'_' || c == L'@' || c >= 128 || std::iswalpha(static_cast<wint_t>(c)); }

}  // namespace

BVSObject* BVSCompiler::CreateBasicTypeObject(const wchar_t* word) {
  static constexpr struct {
    std::wstring_view word;
    int kind;  // 0 integer, 1 real, 2 string, 3 array, 4 hash, 5 reference, 6 pointer
    std::int64_t range;
  } kBasic[] = {
      {L"Integer", 0, BVSInteger::kFull},  {L"int64", 0, BVSInteger::kFull},    {L"int8", 0, BVSInteger::kInt8},
      {L"int16", 0, BVSInteger::kInt16},   {L"int32", 0, BVSInteger::kInt32},   {L"uint8", 0, BVSInteger::kUInt8},
      {L"uint16", 0, BVSInteger::kUInt16}, {L"uint32", 0, BVSInteger::kUInt32}, {L"uint64", 0, BVSInteger::kUInt64},
      {L"boolean", 0, BVSInteger::kBoolean}, {L"Real", 1, 0},  {L"float", 1, 0}, {L"double", 1, 0},
      {L"String", 2, 0}, {L"Array", 3, 0}, {L"Hash", 4, 0}, {L"Reference", 5, 0}, {L"Pointer", 6, 0},
  };
  // The comparison folds at most the letters' case: a word matches only a row of its length,
  // and the rows have 4 to 9 characters.
  const std::size_t length = word != nullptr ? std::wcslen(word) : 0;
  for (const auto& basic : kBasic) {
    if (length < 4 || length > 9) break;
    if (basic.word.size() != length || CompareReservedWord(basic.word.data(), word) != 0) continue;
    switch (basic.kind) {
      case 0: return IntegerType(basic.range);
      case 1: return new BVSReal(0.0, EWideString::CompareNoCase(basic.word.data(), L"float") == 0 ? BVSReal::kFloat
                                                                                              : BVSReal::kPlain);
      case 2: return new BVSString;
      case 3: return ArrayType(nullptr, kNoFixedLength);
      case 4: return new BVSHash;
      case 5: return MakeTypeReference(nullptr);
      default: return MakeTypePointer(nullptr, false);
    }
  }
  if ((Options & kCStyleBasicType) != 0) {
    const bool int32 = (Options & kCompatibleInt32) != 0;
    const struct {
      const wchar_t* word;
      std::int64_t range;
    } kC[] = {{L"int", int32 ? BVSInteger::kInt32 : BVSInteger::kFull},
              {L"signed", int32 ? BVSInteger::kInt32 : BVSInteger::kFull},
              {L"unsigned", int32 ? BVSInteger::kUInt32 : BVSInteger::kUInt64},
              {L"long", BVSInteger::kFull},
              {L"short", BVSInteger::kInt16},
              {L"char", BVSInteger::kUInt16}};
    for (const auto& c : kC) {
      if (CompareReservedWord(c.word, word) == 0) return IntegerType(c.range);
    }
  }
  return nullptr;
}

const char* BVSCompiler::ParseTypeDescription(BVSTypeInfo& record, BVSSourceStream& stream) {
  DepthGuard guard(*this);
  if (guard.TooDeep()) return kNestingTooDeep;
  ResetRecord(record);
  const std::uint32_t start = stream.GetPosition();
  const auto fail = [&](const char* m) {
    stream.SetPosition(start);
    return m;
  };
  const bool exactWords = (Options & (kRealReservedWord | kSmallReservedWord)) != 0;
  // `word` is lower case; either comparison folds at most ASCII letters, so a token of
  // another first letter is told apart at once.
  const auto isWord = [&](const BVSCompilerToken& token, const wchar_t* word) {
    const wchar_t first = token.GetText()[0];
    if (first != word[0] && first != word[0] - 32) return false;
    return exactWords ? token == word
                      : token.GetLength() != 0 && EWideString::CompareNoCase(token.GetText(), word) == 0;
  };
  BVSCompilerToken token(stream);
  bool isConst = false;
  if (isWord(token, L"const")) {
    isConst = true;
    token.Read(stream);
  }
  if (isWord(token, L"void")) {
    const wchar_t next = (stream.PassSpace(), stream.PeekChar());
    if (next == L'&') return fail(kVoidReference);
    if (next == L'[') return fail(kVoidArray);
    if (next != L'*') return ParseFunctionPart(record, stream);
    // A pointer to void: const before "void" marks the pointed-to value; the pointer takes
    // suffixes as any other type (an array of them, a reference to one).
    if (isConst) record.Flags |= BVSTypeInfo::kConst;
    ReadPointerSuffix(record, stream);
    return ParseTypeSuffixes(record, stream);
  }
  if (token.GetLength() == 0 || token == L"::" || !IsNameStart(token.GetText()[0])) return fail(kBadType);
  // The name is built as a string only when it has more parts or template arguments; a
  // plain type word is looked up from the token itself.
  EWideString name;
  bool built = false;
  if (token == L"typename") {
    // "typename T::Inner": the declarator reader takes the name whole and gives the scope that a
    // template argument names its type's text.
    EQualifiedName whole(token.ToString().GetText());
    if (const char* m = ParseDeclaratorName(whole, stream, false, false, false)) return fail(m);
    if (LookupTypeName(record, whole.FullName.GetText(), false) != nullptr) return fail(kBadType);
    return ParseNamedTypeRest(record, stream, isConst);
  }
  if ((Options & kCStyleBasicType) != 0) {
    // "unsigned int", "short int": the C words read on as a declaration's name does.
    const EWideString first = token.ToString();
    EQualifiedName words(first.GetText());
    BVSDeclarators::TranslateCIntegerWords(*this, words, stream);
    if (!(words.Name == first.GetText())) {
      name = words.Name;
      built = true;
    }
  }
  for (;;) {
    const std::uint32_t before = stream.GetPosition();
    // Every token starts at the first character after the spaces: only a colon can start "::".
    if (stream.PassSpace() || stream.PeekChar() != L':' || BVSCompilerToken(stream) != L"::") {
      stream.SetPosition(before);
      break;
    }
    const EWideString part = stream.GetToken();
    if (part.GetLength() == 0 || !IsNameStart(part.GetText()[0])) return fail(kAnonymousSymbol);
    if (!built) {
      name = token.ToString();
      built = true;
    }
    name += L"::";
    name += part;
  }
  // A template's name with its arguments names an instance, compiled at its first use.
  const std::uint32_t afterName = stream.GetPosition();
  const bool arguments = TemplateDefinitions.GetLength() != 0 && !stream.PassSpace() && stream.PeekChar() == L'<';
  stream.SetPosition(afterName);
  if (arguments) {
    EQualifiedName instance;
    instance.Set(built ? name.GetText() : token.GetText());
    InstantiateTemplate(instance, stream, false, false, -1);
    name = instance.FullName;
    built = true;
  }
  if (LookupTypeName(record, built ? name.GetText() : token.GetText(), false) != nullptr) return fail(kBadType);
  return ParseNamedTypeRest(record, stream, isConst);
}

const char* BVSCompiler::ParseNamedTypeRest(BVSTypeInfo& record, BVSSourceStream& stream, bool isConst) {
  if (isConst) record.Flags |= BVSTypeInfo::kConst;
  if (stream.HasNextChar(L"<") != 0) {
    // The container gets its element in place.
    BVSObject* container = record.MutableTypeObject();
    const std::int32_t kind = container != nullptr ? container->GetKind() : -1;
    if (kind != BVSKind::kReference && kind != BVSKind::kArray && kind != BVSKind::kHash &&
        kind != BVSKind::kPointer) {
      return kBadContainer;
    }
    BVSTypeInfo inner;
    if (const char* m = ParseTypeDescription(inner, stream)) return m;
    // ">>" closes two containers: the outer one finds its ">" in the second character.
    if (stream.HasNextChar(L">") == 0) return kContainerNotClosed;
    BVSObject* element = inner.TakeTypeObject();
    const bool innerConst = (inner.Flags & BVSTypeInfo::kConst) != 0;
    record.Flags |= inner.Flags;
    switch (kind) {
      case BVSKind::kArray: static_cast<BVSArray*>(container)->SetTemplate(element); break;
      case BVSKind::kHash: static_cast<BVSHash*>(container)->SetTemplate(element); break;
      case BVSKind::kReference: record.SetTypeObject(MakeTypeReferenceToReference(element)); break;
      default:
        record.SetTypeObject(MakeTypePointer(element, innerConst));
        record.Flags &= ~BVSTypeInfo::kConst;
        break;
    }
  }
  return ParseTypeSuffixes(record, stream);
}

const char* BVSCompiler::ParseTypeSuffixes(BVSTypeInfo& record, BVSSourceStream& stream) {
  for (;;) {
    stream.PassSpace();
    const wchar_t next = stream.PeekChar();
    const std::uint32_t before = stream.GetPosition();
    if (next != L'*' && next != L'&' && next != L'[') {
      // "Integer const": a const right after the type name (the token starts with `next`).
      if (next == L'c' && BVSCompilerToken(stream) == L"const") {
        record.Flags |= BVSTypeInfo::kConst;
        continue;
      }
      stream.SetPosition(before);
      break;
    }
    ReadPointerSuffix(record, stream);
    if (stream.HasNextChar(L"&") != 0) {
      if (record.TypeObject != nullptr && record.TypeObject->GetKind() == BVSKind::kReference && WarningLevel > 0) {
        if (const char* stop = Warn(kReferenceToReference, FileName.GetText(), LineNumber)) return stop;
      }
      // "Integer&&" is a reference to a reference, not the same reference again.
      record.SetTypeObject(MakeTypeReferenceToReference(record.TakeTypeObject()));
    }
    if (const char* m = ReadArrayDimensions(record, stream)) return m;
  }
  return ParseFunctionPart(record, stream);
}

const char* BVSCompiler::ParseFunctionPart(BVSTypeInfo& record, BVSSourceStream& stream) {
  stream.PassSpace();
  if (stream.PeekChar() != L'(') return nullptr;
  const std::uint32_t open = stream.GetPosition();
  stream.SetPosition(open + 1);
  const std::uint32_t thisStart = stream.GetPosition();
  while (!stream.IsAtEnd() && stream.PeekChar() != L')') stream.SetPosition(stream.GetPosition() + 1);
  if (stream.IsAtEnd()) {
    stream.SetPosition(open);
    return nullptr;
  }
  const EWideString thisText = EWideString::FromChars(stream.GetText() + thisStart, stream.GetPosition() - thisStart);
  stream.SetPosition(stream.GetPosition() + 1);
  if (stream.HasNextChar(L"(") == 0) {
    stream.SetPosition(open);
    return nullptr;
  }
  auto* function = new BVSFunction;
  BVSPrototypeInfo& prototype = function->GetPrototype();
  prototype.SetResultType(record);
  BVSSourceStream thisPart(thisText.GetText());
  thisPart.PassSpace();
  BVSClassInfo* thisClass = nullptr;
  if (!thisPart.IsAtEnd() && IsNameStart(thisPart.PeekChar())) {
    EWideString name = thisPart.GetToken();
    // A template's name with its arguments names an instance, made as the name is read.
    const auto instantiate = [&] {
      const std::uint32_t afterName = thisPart.GetPosition();
      const bool arguments =
          TemplateDefinitions.GetLength() != 0 && !thisPart.PassSpace() && thisPart.PeekChar() == L'<';
      thisPart.SetPosition(afterName);
      if (!arguments) return;
      EQualifiedName instance;
      instance.Set(name.GetText());
      InstantiateTemplate(instance, thisPart, false, false, -1);
      name = instance.FullName;
    };
    instantiate();
    for (;;) {
      const std::uint32_t before = thisPart.GetPosition();
      if (thisPart.GetToken() != L"::") {
        thisPart.SetPosition(before);
        break;
      }
      const std::uint32_t afterColons = thisPart.GetPosition();
      const EWideString part = thisPart.GetToken();
      if (part.GetLength() == 0 || !IsNameStart(part.GetText()[0])) {
        thisPart.SetPosition(afterColons);
        break;
      }
      name += L"::";
      name += part;
      instantiate();
    }
    // Looked up as any class name of a type is: local classes and the namespaces in scope
    // first, then as written.
    thisClass = TargetImage != nullptr ? FindClassInfo(name.GetText()) : nullptr;
    if (thisClass == nullptr) {
      delete function;
      return kBadThisType;
    }
    prototype.Flags |= BVSPrototypeInfo::kMember;
  }
  ResetRecord(record);
  record.Flags = BVSTypeInfo::kNaked;
  record.SetTypeObject(function);
  // Parameters: types with optional names, separated by ",".
  if (stream.HasNextChar(L")") == 0) {
    for (;;) {
      auto parameter = std::make_unique<BVSTypeInfo>();
      if (const char* m = ParseTypeDescription(*parameter, stream)) return m;
      EWideString parameterName;
      const std::uint32_t before = stream.GetPosition();
      const EWideString word = stream.GetToken();
      if (word.GetLength() != 0 && IsNameStart(word.GetText()[0])) {
        parameterName = word;
      } else {
        stream.SetPosition(before);
      }
      if (parameter->TypeObject != nullptr) prototype.AddArgument(parameter.release(), parameterName.GetText());
      const wchar_t next = stream.HasNextChar(L",)");
      if (next == L')') break;
      if (next != L',') return kParametersNotSeparated;
    }
  }
  bool objected = false;
  for (;;) {
    const std::uint32_t before = stream.GetPosition();
    const EWideString word = stream.GetToken();
    if (word == L"const") {
      prototype.Flags |= BVSPrototypeInfo::kConst;
    } else if (word == L"naked") {
      prototype.Flags |= BVSPrototypeInfo::kNakedCall;
    } else if (word == L"objected") {
      prototype.Flags |= BVSPrototypeInfo::kObjected;
      objected = true;
    } else if (word == L"native") {
      prototype.Flags |= BVSPrototypeInfo::kNative;
    } else {
      stream.SetPosition(before);
      break;
    }
  }
  if (!objected && ((Options & kDefaultNaked) != 0 ||
                    ((Options & kTacitlyNakedCall) != 0 && thisClass != nullptr && thisClass->IsNaked()))) {
    prototype.Flags |= BVSPrototypeInfo::kNakedCall;
  }
  if ((prototype.Flags & BVSPrototypeInfo::kNakedCall) != 0) prototype.MakeNaked();
  ReadPointerSuffix(record, thisPart);
  if (!thisPart.PassSpace()) return kBadFunctionModifier;
  return nullptr;
}
