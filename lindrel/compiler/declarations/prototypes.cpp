// Function heads: leading modifiers, the result type (omitted: any object), the function name
// with its qualifiers, operator and conversion-operator names, the parameter list with
// defaults, trailing modifiers and the throw list. A qualified name opens its class for the
// parameter types.
#include <string>
#include <utility>

#include "lindrel/compiler/declarations/declaration_codes.h"
#include "lindrel/compiler/expressions/declarators/operator_names.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/statements/declarations/statement_support.h"
#include "lindrel/compiler/text/compiler_token.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"

namespace {

using declarations::kNamespaceNest;

constexpr char kVariadicNotClosed[] = "関数引数の閉じ括弧 ) が見つかりません。";
constexpr char kVoidArgument[] = "関数の引数に void が指定されています。";
constexpr char kVoidNotClosed[] = "関数の引数構文の閉じ括弧 ) が見つかりません。";
constexpr char kNotSeparated[] = "関数の引数が , 記号で区切られていません。";
constexpr char kDefaultMismatch[] = "引数初期値の型が適合しません。";
constexpr char kPassByReference[] = "クラスオブジェクトは参照型で渡すことが推奨されます。";
constexpr char kEqualDefault[] = "引数のデフォルト値に = が用いられています。:= を使ってください（推奨）。";
constexpr char kNoArguments[] = "関数プロトタイプ構文に引数が見つかりません。";
constexpr char kResultOmitted[] = "関数の返り値型が省略されています";
constexpr char kVirtualOperator[] = "operator 関数に virtual 指定されています";
constexpr char kUnusableOperator[] = "operator として使用できない演算子が指定されています。";
constexpr char kElementNotClosed[] = "[] 演算子の閉じ括弧 ] が見つかりません。";
constexpr char kBadOperator[] = "不正なオペレーターです。";
constexpr char kBadModifier[] = "不正な関数修飾子です。";
constexpr char kThrowNoOpen[] = "throw 指定に '(' が見つかりません";
constexpr char kThrowNotClosed[] = "throw 指定に '(' に対応する ')' が見つかりません";
constexpr char kThrowNotSeparated[] = "throw 要素が ',' で区切られていません";
constexpr char kThrowBadType[] = " は不正な型指定です";
constexpr char kConstStatic[] = "関数修飾子として const と static は同時に指定することは出来ません。";
constexpr char kAbstractInline[] = "関数修飾子として abstract と inline は同時に指定することは出来ません。";
constexpr char kNakedObjected[] = "関数修飾子として naked と objected は同時に指定することは出来ません。";


using P = BVSPrototypeInfo;

struct ModifierWord {
  const wchar_t* word;
  std::uint32_t flag;
};
constexpr ModifierWord kLeading[] = {{L"virtual", P::kVirtual},
                                     {L"native", P::kNative},
                                     {L"static", P::kStatic},
                                     {L"inline", P::kInline},
                                     {L"__jit_native__", P::kJitNative}};
constexpr ModifierWord kTrailing[] = {{L"const", P::kConst},   {L"static", P::kStatic},     {L"abstract", P::kAbstract},
                                      {L"naked", P::kNakedCall}, {L"objected", P::kObjected}, {L"native", P::kNative},
                                      {L"inline", P::kInline}};

bool Is(const BVSCompiler& c, const EWideString& token, const wchar_t* word) {
  return token.GetLength() != 0 && c.CompareReservedWord(word, token.GetText()) == 0;
}

bool Is(const BVSCompiler& c, const BVSCompilerToken& token, const wchar_t* word) {
  return token.GetLength() != 0 && c.CompareReservedWord(word, token.GetText()) == 0;
}

// EWideString's equality of a word given by its characters with a C text.
bool SameWord(std::pair<const wchar_t*, std::uint32_t> word, const wchar_t* text) {
  for (std::uint32_t i = 0; i < word.second; ++i) {
    if (text[i] != word.first[i] || text[i] == 0) return false;
  }
  return text[word.second] == 0;
}

}  // namespace

const char* BVSCompiler::ParseParameterList(BVSPrototypeInfo& prototype, BVSSourceStream& stream) {
  const std::uint32_t start = stream.GetPosition();
  if (stream.HasNextChar(L")") != 0) return nullptr;
  stream.SetPosition(start);
  for (;;) {
    const std::uint32_t at = stream.GetPosition();
    if (BVSCompilerToken(stream) == L"...") {
      prototype.Flags |= P::kVariadic;
      return stream.HasNextChar(L")") != 0 ? nullptr : kVariadicNotClosed;
    }
    stream.SetPosition(at);
    auto* type = new BVSTypeInfo;
    if (const char* m = ParseTypeDescription(*type, stream)) {
      delete type;
      return m;
    }
    if (type->TypeObject == nullptr) {
      delete type;
      if (prototype.ArgumentTypes.GetLength() != 0) return kVoidArgument;
      return stream.HasNextChar(L")") != 0 ? nullptr : kVoidNotClosed;
    }
    if (type->TypeObject->GetKind() != BVSKind::kReference && WarningLevel >= 4) {
      BVSClassInfo* info = type->TypeObject->GetKind() == BVSKind::kByName ? type->TypeObject->GetClassInfo() : nullptr;
      if (info != nullptr && (info->Flags & (BVSClassInfo::kNative | BVSClassInfo::kStructure)) == 0) {
        if (const char* stop = Warn(kPassByReference, FileName.GetText(), LineNumber)) {
          delete type;
          return stop;
        }
      }
    }
    int tokenClass = EStreamWideString::kTokenEnd;
    BVSCompilerToken separator(stream, &tokenClass);
    std::int32_t index = 0;
    if (tokenClass == EStreamWideString::kTokenWord) {
      index = prototype.AddArgument(type, separator.GetText());
      separator.Read(stream);
    } else {
      index = prototype.AddArgument(type, L"");
    }
    if (separator == L":=" || separator == L"=") {
      if (separator == L"=" && (Options & kNoWarningMoveByEqual) == 0 && WarningLevel >= 2) {
        if (const char* stop = Warn(kEqualDefault, FileName.GetText(), LineNumber)) return stop;
      }
      BVSObject* value = nullptr;
      if (const char* m = EvaluateConstExpression(&value, stream, 0, L",)", true)) return m;
      if (value == nullptr) return kDefaultMismatch;
      const BVSTypeInfo probe(BVSTypeInfo::kConstant, value->Duplicate());
      if (BVSTypeInfo::MatchArgument(*prototype.ArgumentTypes.GetAt(static_cast<std::uint32_t>(index)), probe, 4) >= 2) {
        delete value;
        return kDefaultMismatch;
      }
      while (prototype.DefaultValues.GetLength() <= static_cast<std::uint32_t>(index)) prototype.DefaultValues.Add(nullptr);
      prototype.DefaultValues.SetAt(static_cast<std::uint32_t>(index), value);
      separator.Read(stream);
    }
    if (separator == L")") return nullptr;
    if (separator != L",") return kNotSeparated;
  }
}

const char* BVSCompiler::ParsePrototype(BVSPrototypeInfo& prototype, BVSSourceStream& stream) {
  prototype.Flags = 0;
  std::uint32_t resume = stream.GetPosition();
  BVSCompilerToken token(stream);
  for (bool leading = true; leading;) {
    leading = false;
    for (const ModifierWord& m : kLeading) {
      if (Is(*this, token, m.word)) {
        prototype.Flags |= m.flag;
        resume = stream.GetPosition();
        token.Read(stream);
        leading = true;
        break;
      }
    }
  }
  // A destructor's "~" and its name are one word; other words are read from their token.
  EWideString joined;
  const auto wordOf = [&](BVSCompilerToken& read) -> std::pair<const wchar_t*, std::uint32_t> {
    if (read != L"~") return {read.GetText(), read.GetLength()};
    joined = read.ToString();
    joined += stream.GetToken();
    return {joined.GetText(), joined.GetLength()};
  };
  EWideString fullName, name, scope;
  // The function's name with its qualifiers; a plain name followed by neither "::" nor "<"
  // is all of it, as the reader would find. A plain name stays in `plain` until it is known
  // to be the function's: the first word is mostly the result type, read again as one.
  std::pair<const wchar_t*, std::uint32_t> plain{nullptr, 0};
  const auto readName = [&](std::pair<const wchar_t*, std::uint32_t> first) -> const char* {
    plain = {nullptr, 0};
    if (stmtdecl::KeepsPlainName(*this, stream, first.first, first.second, true)) {
      plain = first;
      if (scope.GetLength() != 0) scope = EWideString();
      return nullptr;
    }
    DeclaratorNameRecord declarator(first.first);
    if (const char* m = ParseDeclaratorName(declarator, stream, true, false, true)) return m;
    fullName = declarator.FullName;
    name = declarator.Name;
    scope = declarator.Scope;
    return nullptr;
  };
  const auto takePlain = [&] {
    if (plain.first == nullptr) return;
    name = EWideString::FromChars(plain.first, plain.second);
    fullName = name;
    plain = {nullptr, 0};
  };
  if (const char* m = readName(wordOf(token))) return m;

  if (plain.first != nullptr ? SameWord(plain, L"operator") : name == L"operator") {
    takePlain();
    BVSTypeInfo result;
    if (const char* m = ParseTypeDescription(result, stream)) return m;
    prototype.SetResultType(result);
    EWideString text;
    result.GetTypeText(text);
    name += L" ";
    name += text;
    fullName += L" ";
    fullName += text;
    if (stream.HasNextChar(L"(") == 0) return kNoArguments;
    if ((prototype.Flags & P::kVirtual) != 0) {
      Warn(kVirtualOperator, FileName.GetText(), LineNumber);
      prototype.Flags &= ~P::kVirtual;
    }
    scope = EWideString();
  } else if (stream.HasNextChar(L"(") != 0) {
    takePlain();
    prototype.SetResultType(BVSTypeInfo(0, MakeTypeReference(nullptr)));
    if ((Options & kStrictType) != 0 && WarningLevel >= 2) {
      if (const char* stop = Warn(kResultOmitted, FileName.GetText(), LineNumber)) return stop;
    }
    scope = EWideString();
  } else {
    stream.SetPosition(resume);
    BVSTypeInfo result;
    if (const char* m = ParseTypeDescription(result, stream)) return m;
    prototype.SetResultType(result);
    BVSCompilerToken first(stream);
    if (const char* m = readName(wordOf(first))) return m;
    takePlain();
    if (name == L"operator") {
      const EWideString symbolToken = stream.GetToken();
      BVSOperatorToken op;
      if (const char* m = ParseOperator(op, symbolToken.GetText(), 0)) return m;
      if (op.Class == BVSOperatorToken::kConditional) return kUnusableOperator;
      if (op.Class == BVSOperatorToken::kElement && stream.HasNextChar(L"]") == 0) return kElementNotClosed;
      const wchar_t* symbol = BVSDeclarators::OperatorFunctionText(op);
      if (symbol == nullptr) return kBadOperator;
      name += L" ";
      name += symbol;
      fullName += L" ";
      fullName += symbol;
      if ((prototype.Flags & P::kVirtual) != 0) {
        Warn(kVirtualOperator, FileName.GetText(), LineNumber);
        prototype.Flags &= ~P::kVirtual;
      }
    } else if ((Options & kExpresslyVirtual) == 0) {
      prototype.Flags |= P::kVirtual;
    }
    if (stream.HasNextChar(L"(") == 0) return kNoArguments;
  }
  // The names are not read again: the prototype takes them.
  prototype.Name = static_cast<EWideString&&>(name);
  prototype.FullName = static_cast<EWideString&&>(fullName);

  // Parameter types written without qualification resolve inside the function's class.
  EControlNest* scopeNest = nullptr;
  if (scope.GetLength() != 0) {
    scopeNest = new EControlNest;
    scopeNest->Kind = kNamespaceNest;
    scopeNest->SavedPhaseMask = PhaseMask;
    scopeNest->ScopeName = scope;
    if (TargetImage != nullptr) {
      if (BVSClassInfo* info = TargetImage->FindClassInfo(scope.GetText())) {
        scopeNest->AddEnclosingNamespaces(info->FullName.GetText());
        scopeNest->AddParentClasses(info);
      }
    }
    ControlNests.Add(scopeNest);
    CurrentBlock = kNamespaceNest;
  }
  const char* listMessage = ParseParameterList(prototype, stream);
  if (scopeNest != nullptr) {
    for (std::uint32_t i = ControlNests.GetLength(); i-- > 0;) {
      if (ControlNests.GetAt(i) == scopeNest) {
        CloseControlNest(ControlNests.Detach(i));
        break;
      }
    }
  }
  if (listMessage != nullptr) return listMessage;

  for (;;) {
    const std::uint32_t at = stream.GetPosition();
    const EWideString word = stream.GetToken();
    if (word.GetLength() == 0) break;
    if (word == L":") {
      stream.SetPosition(at);
      break;
    }
    bool known = false;
    for (const ModifierWord& m : kTrailing) {
      if (Is(*this, word, m.word)) {
        prototype.Flags |= m.flag;
        known = true;
        break;
      }
    }
    if (known) continue;
    if (!Is(*this, word, L"throw")) return kBadModifier;
    if (stream.HasNextChar(L"(") == 0) return kThrowNoOpen;
    for (bool more = true; more;) {
      const EWideString type = stream.GetToken();
      if (type.GetLength() == 0) return kThrowNotClosed;
      if (type == L")") break;
      // As the function's scope sees it (its namespaces, its class, the usings), and kept by
      // the class's full name: thrown and caught classes are matched by that name.
      const BVSClassInfo* thrown = FindClassInfo(type.GetText());
      if (thrown == nullptr) return Compose("", type.GetText(), kThrowBadType);
      prototype.ThrowList.Add(new EWideString(thrown->FullName.GetLength() != 0 ? thrown->FullName : type));
      const wchar_t next = stream.HasNextChar(L",)");
      if (next == 0) return kThrowNotSeparated;
      more = next == L',';
    }
  }

  const std::uint32_t f = prototype.Flags;
  if ((f & P::kConst) != 0 && (f & P::kStatic) != 0) return kConstStatic;
  if ((f & P::kAbstract) != 0 && (f & P::kInline) != 0) return kAbstractInline;
  if ((f & P::kNakedCall) != 0 && (f & P::kObjected) != 0) return kNakedObjected;
  if ((f & P::kObjected) == 0 && (Options & kDefaultNaked) != 0) prototype.Flags |= P::kNakedCall;
  return nullptr;
}
