// The entry of every expression and its primary forms: literals, brackets, array literals,
// dynamic references and words. The operator loop takes over after the primary form.
#include <cstdint>
#include <memory>

#include "lindrel/compiler/encoder/machine_registers.h"
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/declarators/plain_names.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"

using namespace BVSExpressions;

namespace {

constexpr char kEndOfLine[] = "式の解析中に行末に到達しました。";
constexpr char kTerminatorHead[] = "式の解析中に '";
constexpr char kTerminatorTail[] = "' 記号を発見しました";
constexpr char kParenNotClosed[] = "'(' に対応する ')' が見つかりません。";
constexpr char kBracketNotClosed[] = "'[' に対応する ']' が見つかりません。";
constexpr char kBraceNotClosed[] = "'{' に対応する '}' が見つかりません。";
constexpr char kNakedDynamicReference[] = "naked モードで動的変数参照はサポートされません";
constexpr char kNakedArrayLiteral[] = "naked モードで配列即値はサポートされません";
constexpr char kVoidIndirection[] = "void データでの間接参照です。";
constexpr char kVoidData[] = "不正な void データ処理です。";
constexpr char kPrefixInternal[] = "単項演算子で内部エラーが発生しました。";
constexpr char kNakedStorageReference[] = "naked モードで記憶クラスへの動的参照はサポートされません";
constexpr char kIndexNotClosed[] = "']' 閉じ括弧がありません。";
constexpr char kBadConstantIndex[] = "指標に整数でも文字列でもないオブジェクトが指定されています。";
constexpr char kMissingConstantElement[] = "定数式の参照している配列要素がありません。";
constexpr char kNoParent[] = "parent が見つかりません。";
constexpr char kNakedParentNoClass[] = "naked モードでクラス情報のない parent 指定です";
constexpr char kNakedParentObjectClass[] = "naked モードで naked でないクラスの parent 指定です";
constexpr char kSeveralParents[] = "複数派生のクラスで parent は使用できません。";
constexpr char kNoParentCast[] = "親クラスへのキャスト情報が見つかりません";
constexpr char kCompileNoArgument[] = "@compile マクロ関数に引数がありません。";
constexpr char kCompileNotClosed[] = "@compile マクロ関数の引数が ')' 括弧で閉じられていません。";
constexpr char kCompileNotString[] = "@compile マクロ関数の引数が文字列型でありません。";
constexpr char kRuntimeMacroNoValue[] = "マクロ関数に返り値がありません。";

using machine_registers::kThisRegister;
constexpr std::uint32_t kPrivateAccess = 0x200;

// A function macro met in an expression: its arguments read and the macro expanded; the value
// it returns (owned by the caller) is a constant of the expression.
const char* ExpandMacroValue(BVSCompiler& c, BVSSourceStream& stream, BVSCompiler::EMacroBlock& macro,
                             std::unique_ptr<BVSObject>& value) {
  EObjArray<EWideString> arguments;
  if (const char* m = c.ReadMacroArguments(stream, arguments)) return m;
  BVSObject* returned = nullptr;
  const char* m = c.ExpandMacro(macro, arguments, &returned);
  value.reset(returned);
  if (m != nullptr) return m;
  return value == nullptr ? kRuntimeMacroNoValue : nullptr;
}



// A compile-time constant operand that owns `value`.
void MakeConstant(BVSTypeInfo& result, BVSObject* value) {
  result.SetTypeObject(value);
  result.Flags = BVSTypeInfo::kConstant;
}

void MakeIntegerConstant(BVSTypeInfo& result, std::int64_t value) { result.SetIntegerConstant(value); }

// The characters of the next token where they stand in the stream (spaces passed first); none
// when the text ends first. They are read before anything else reads the stream.
struct StreamWord {
  const wchar_t* chars;
  std::uint32_t length;
};

StreamWord ReadStreamWord(BVSSourceStream& stream) {
  if (stream.PassSpace()) return {L"", 0};
  const std::uint32_t start = stream.GetPosition();
  stream.PassToken();
  const std::uint32_t end = stream.GetPosition() < stream.GetLength() ? stream.GetPosition() : stream.GetLength();
  return {stream.GetText() + start, end - start};
}

// Whether the token is exactly the word (a zero among its characters never matches).
template <std::size_t N>
bool IsStreamWord(const StreamWord& token, const wchar_t (&word)[N]) {
  if (token.length != N - 1) return false;
  for (std::size_t i = 0; i + 1 < N; ++i) {
    if (token.chars[i] != word[i]) return false;
  }
  return true;
}

}  // namespace

const char* BVSCompiler::ParseExpression(BVSTypeInfo& result, BVSSourceStream& stream, std::int32_t minimumPrecedence,
                                         const wchar_t* terminators) {
  DepthGuard guard(*this);
  if (guard.TooDeep()) return kNestingTooDeep;
  if (const char* m = ParsePrimary(result, stream, terminators)) return m;
  return RunOperatorLoop(result, stream, minimumPrecedence, terminators);
}

namespace {

// Whether a character starts a primary form other than a word: a sign, a point or a digit (a
// number), a quote, or an opening bracket. The C-style 'L' before a quote is told apart by the
// caller.
bool StartsFormOtherThanWord(wchar_t c) {
  constexpr std::uint64_t kLow = 1ull << L'"' | 1ull << L'\'' | 1ull << L'(' | 1ull << L'+' | 1ull << L'-' |
                                 1ull << L'.' | 0x03FF000000000000ull;  // the digits
  constexpr std::uint64_t kHigh = 1ull << (L'[' - 64) | 1ull << (L'{' - 64);
  const auto code = static_cast<std::uint32_t>(c);
  if (code < 64) return ((kLow >> code) & 1) != 0;
  return code < 128 && ((kHigh >> (code - 64)) & 1) != 0;
}

}  // namespace

const char* BVSCompiler::ParsePrimary(BVSTypeInfo& result, BVSSourceStream& stream, const wchar_t* terminators) {
  if (stream.PassSpace()) return kEndOfLine;
  const wchar_t first = stream.PeekChar();
  // Most primary forms are words: they go to the word reader without the other forms' tests.
  if (!StartsFormOtherThanWord(first) && !(first == L'L' && (Options & kCStyleNumber) != 0) &&
      !IsTerminator(terminators, first)) {
    return ParsePrimaryWord(result, stream, terminators);
  }
  return ParsePrimaryForm(result, stream, terminators);
}

const char* BVSCompiler::ParsePrimaryForm(BVSTypeInfo& result, BVSSourceStream& stream, const wchar_t* terminators) {
  const wchar_t first = stream.PeekChar();
  if (IsTerminator(terminators, first)) {
    stream.SetPosition(stream.GetPosition() + 1);
    const wchar_t shown[2] = {static_cast<wchar_t>(first & 0xFF), 0};
    return Compose(kTerminatorHead, shown, kTerminatorTail);
  }

  // Only a sign, a point or a digit can start a number in either notation: words and
  // brackets skip the probe.
  const bool mayBeNumber = first == L'-' || first == L'+' || first == L'.' || (first >= L'0' && first <= L'9');
  bool isReal = false;
  const std::int32_t radix = mayBeNumber ? ProbeNumberLiteral(stream, &isReal) : -1;
  if (radix >= 0) {
    if (isReal) {
      double value = 0;
      if (const char* m = ReadRealLiteral(&value, stream, radix)) return m;
      if (!NakedMode) EmitRealConstant(value);
      MakeConstant(result, new BVSReal(value));
      return nullptr;
    }
    std::int64_t value = 0;
    if (const char* m = ReadIntegerLiteral(&value, stream, radix)) return m;
    if (!NakedMode) EmitIntegerConstant(value);
    MakeIntegerConstant(result, value);
    return nullptr;
  }

  wchar_t quote = first;
  if ((Options & kCStyleNumber) != 0 && first == L'L') {
    const std::uint32_t at = stream.GetPosition();
    stream.SetPosition(at + 1);
    quote = stream.PeekChar();
    if (quote != L'"' && quote != L'\'') {
      stream.SetPosition(at);
      quote = first;
    }
  }
  if (quote == L'"' || quote == L'\'') {
    EWideString text;
    if (const char* m = ReadStringLiteral(text, stream, quote)) return m;
    if (quote == L'\'' && (Options & kCharacterCodeBySingleQuote) != 0) {
      // Up to four characters packed 16 bits each, the first one highest.
      std::int64_t code = 0;
      const wchar_t* p = text.GetText();
      for (std::uint32_t i = 0; i < 4 && p != nullptr && p[i] != 0; ++i) {
        code = static_cast<std::int64_t>(static_cast<std::uint64_t>(code) << 16 | (static_cast<std::uint32_t>(p[i]) & 0xFFFF));
      }
      if (!NakedMode) EmitIntegerConstant(code);
      MakeConstant(result, new BVSInteger(code, BVSInteger::kUInt16));
      return nullptr;
    }
    EmitStringConstant(text.GetText());
    if (!NakedMode) {
      MakeConstant(result, new BVSString(text.GetText()));
      return nullptr;
    }
    // A naked string is the address of its constant 16-bit characters.
    result.SetTypeObject(MakeTypePointer(new BVSInteger(0, BVSInteger::kUInt16), true));
    result.Flags = BVSTypeInfo::kNaked;
    OperandLocation::SetInRegister(result, GetTempRegister(0));
    return nullptr;
  }

  if (first == L'(') {
    stream.SetPosition(stream.GetPosition() + 1);
    bool isCast = false;
    const char* cast = TryCStyleCast(result, stream, terminators, &isCast);
    if (isCast) return cast;
    if (const char* m = ParseExpression(result, stream, 0, L")")) return m;
    if (stream.HasNextChar(L")") == 0) return kParenNotClosed;
    return nullptr;
  }
  if (first == L'[') {
    if (NakedMode) return kNakedDynamicReference;
    stream.SetPosition(stream.GetPosition() + 1);
    const std::uint8_t load[2] = {BVSLegacy::kElementOfTop, BVSLegacy::kSelectWhole};
    EmitOpcodeAndBytes(BVSLegacy::kOpLoad, load, sizeof load);
    BVSTypeInfo inner;
    if (const char* m = ParseExpression(inner, stream, 0, L"]")) return m;
    if (inner.TypeObject == nullptr) return kVoidIndirection;
    if (stream.HasNextChar(L"]") == 0) return kBracketNotClosed;
    ReportEncoderResult(Output->WriteOpcode(BVSLegacy::kOpIndirectElementReference));
    result.SetTypeObject(MakeTypeReference(nullptr));
    result.Flags = 0;
    return nullptr;
  }
  if (first == L'{') {
    if (NakedMode) return kNakedArrayLiteral;
    stream.SetPosition(stream.GetPosition() + 1);
    return ParseArrayLiteral(result, stream);
  }
  return ParsePrimaryWord(result, stream, terminators);
}

const char* BVSCompiler::ParseArrayLiteral(BVSTypeInfo& result, BVSSourceStream& stream) {
  EmitNewArray();
  auto* array = new BVSArray;
  MakeConstant(result, array);
  if (stream.HasNextChar(L"}") != 0) return nullptr;
  BVSObject* elementType = nullptr;  // owned until it becomes the array's template
  std::uint32_t elementFlags = 0;
  bool typed = true;
  bool firstElement = true;
  const char* failure = nullptr;
  for (;;) {
    BVSTypeInfo element;
    if ((failure = ParseExpression(element, stream, 0, L",}")) != nullptr) break;
    if (element.TypeObject == nullptr) {
      failure = kVoidData;
      break;
    }
    EmitOperate(0);
    BVSObject* type = SkipTypeReferences(element.TypeObject);
    const std::uint32_t flags = element.Flags & (BVSTypeInfo::kNaked | BVSTypeInfo::kConst);
    if (firstElement) {
      elementType = DuplicateTypeObject(type);
      elementFlags = flags;
      firstElement = false;
    } else if (typed && (flags != elementFlags || !BVSTypeInfo::IsSameType(elementType, type))) {
      typed = false;
    }
    const wchar_t next = stream.HasNextChar(L",}");
    if (next == L'}') break;
    if (next == 0) {
      failure = kBraceNotClosed;
      break;
    }
  }
  if (failure == nullptr && typed && elementType != nullptr) {
    // The element type is a type, not the first element's value.
    if (elementType->GetKind() == BVSKind::kInteger) {
      auto* integer = static_cast<BVSInteger*>(elementType);
      integer->Set(0, integer->GetMask());
    }
    array->SetTemplate(elementType);
    elementType = nullptr;
  }
  delete elementType;
  return failure;
}

const char* BVSCompiler::ParsePrimaryWord(BVSTypeInfo& result, BVSSourceStream& stream, const wchar_t* terminators) {
  const StreamWord word = ReadStreamWord(stream);
  // A word that cannot be "::", a constant word or a cast is tried as a local first: most are.
  const wchar_t lead = word.length != 0 ? word.chars[0] : 0;
  if (lead != L':' && lead != L'n' && lead != L't' && lead != L'f' && lead != L's' && lead != L'd') {
    const EPlainWord plain = LoadPlainLocalWord(result, stream, word.chars, word.length);
    if (plain == EPlainWord::kLoaded) return nullptr;
    return ParseOtherWord(result, stream, terminators, word.chars, word.length, true, plain);
  }
  return ParseOtherWord(result, stream, terminators, word.chars, word.length, false, EPlainWord::kOther);
}

const char* BVSCompiler::ParseOtherWord(BVSTypeInfo& result, BVSSourceStream& stream, const wchar_t* terminators,
                                        const wchar_t* chars, std::uint32_t length, bool localTried,
                                        EPlainWord plain) {
  StreamWord word{chars, length};
  std::int32_t storageClass = 5;
  if (IsStreamWord(word, L"::")) {
    storageClass = 3;
    word = ReadStreamWord(stream);
  }
  // The words with a form of their own, told apart by their first character first: most
  // words are names.
  const wchar_t lead = word.length != 0 ? word.chars[0] : 0;
  // The constant words load like any named constant.
  if ((lead == L'n' || lead == L't' || lead == L'f') &&
      (IsStreamWord(word, L"null") || IsStreamWord(word, L"true") || IsStreamWord(word, L"false"))) {
    BVSObject* constant = nullptr;
    if (IsStreamWord(word, L"null")) {
      constant = MakeTypeReference(nullptr);
    } else {
      constant = new BVSInteger(IsStreamWord(word, L"true") ? -1 : 0, BVSInteger::kBoolean);
    }
    const std::unique_ptr<BVSObject> owned(constant);
    return LoadNamedConstant(result, stream, constant);
  }
  if ((lead == L's' || lead == L'd') && (IsStreamWord(word, L"static_cast") || IsStreamWord(word, L"dynamic_cast"))) {
    return CompileNamedCast(result, stream, EWideString::FromChars(word.chars, word.length));
  }
  if (storageClass == 5) {
    if (!localTried) {
      plain = LoadPlainLocalWord(result, stream, word.chars, word.length);
      if (plain == EPlainWord::kLoaded) return nullptr;
    }
    if (plain == EPlainWord::kNotLocal) {
      WordNameLease lease(*this);
      return ResolveNameBeyondLocals(result, storageClass, lease.Start(word.chars, word.length), false, true);
    }
  }
  // From here the word is read from this level's name record, which holds it as its full name
  // and name: the characters are copied once, straight from the stream.
  WordNameLease lease(*this);
  EQualifiedName& name = lease.Start(word.chars, word.length);
  const wchar_t* const text = name.Name.GetText();
  // No reserved-word option folds the '@' that "@Compile" starts with.
  if (lead == L'@' && (IsStreamWord(word, L"@") || CompareReservedWord(L"@Compile", text) == 0)) {
    return CompileTextExpression(result, stream);
  }
  // A function macro runs now; what it returns is a constant of the expression. A named
  // constant of the same name is found first and stands for the name.
  if (storageClass == 5) {
    EMacroBlock* macro = Macros.FindValue(text);
    if (macro != nullptr && macro->FunctionMacro != 0 && FindNamedConstant(name) == nullptr) {
      std::unique_ptr<BVSObject> value;
      if (const char* m = ExpandMacroValue(*this, stream, *macro, value)) return m;
      return LoadNamedConstant(result, stream, value.get());
    }
  }
  // Most words are names: the gate settles them without the operator reader.
  if (MayReadAsPrefixOperator(text)) {
    BVSOperatorToken token;
    if (ParseOperator(token, text, 1) == nullptr) return CompilePrefixOperator(result, stream, token, terminators);
  }
  // The whole name: scopes, template arguments. The declarator reader leaves a plain word as it
  // is when no C-style type option and no template is in play and no "::" follows.
  if (!IsPlainExpressionName(name, stream)) {
    if (const char* m = ParseDeclaratorName(name, stream, false, false, false)) return m;
  }
  if (BVSObject* constant = FindNamedConstant(name)) return LoadNamedConstant(result, stream, constant);
  // A type name: "T" or "T( arguments )" makes a temporary object.
  bool constructed = false;
  if (const char* m = CompileTypeNameConstruction(stream, result, &constructed, name.Scope, name.Name)) return m;
  if (constructed) return nullptr;
  const std::int32_t wordClass = name.Scope.GetLength() == 0 ? FindStorageClassWord(name.Name.GetText()) : 0;
  if (wordClass != 0 && storageClass == 5) {
    if (stream.HasNextChar(L".") == 0) {
      if (wordClass == 2) return ResolveThisObject(result);
      if (NakedMode) return kNakedStorageReference;
      const std::uint8_t load[2] = {static_cast<std::uint8_t>(wordClass), BVSLegacy::kSelectWhole};
      EmitOpcodeAndBytes(BVSLegacy::kOpLoad, load, sizeof load);
      result.SetTypeObject(MakeTypeReference(nullptr));
      result.Flags = 0;
      return nullptr;
    }
    storageClass = wordClass;
    name = EQualifiedName(stream.GetToken().GetText());
    if (const char* m = ParseDeclaratorName(name, stream, false, false, false)) return m;
  }
  if (storageClass == 5 && name.FullName.GetLength() == 6 && name.FullName == L"parent") return ResolveParentObject(result);
  stream.PassSpace();
  // A function template named with its arguments: its instance, compiled at the first use.
  if (stream.PeekChar() == L'<' && TemplateDefinitions.GetLength() != 0) {
    InstantiateTemplate(name, stream, false, false, -1);
    stream.PassSpace();
  }
  if (stream.PeekChar() == L'(') {
    stream.SetPosition(stream.GetPosition() + 1);
    // A local is a variable before it is a function's name: called through when it holds a
    // function (or a pointer to one), refused otherwise.
    const BVSTypeInfo* local = nullptr;
    if (name.Scope.GetLength() == 0 && (storageClass == 5 || storageClass == 1) &&
        FindLocalDeclaration(name.Name.GetText(), &local) >= 0) {
      BVSTypeInfo function;
      if (const char* m = ResolveName(function, storageClass, name, true)) return m;
      return CompileCallOnValue(stream, result, function);
    }
    return CompileFunctionCall(stream, result, storageClass, name.Scope, name.Name);
  }
  return ResolveName(result, storageClass, name, false);
}

namespace {

// A record for one more nesting level of words; out of line, as it is needed only the first
// time a level is reached.
[[gnu::noinline]] void AddWordNameRecord(std::vector<std::unique_ptr<BVSCompiler::EQualifiedName>>& records) {
  records.push_back(std::make_unique<BVSCompiler::EQualifiedName>());
}

}  // namespace

BVSCompiler::WordNameLease::WordNameLease(BVSCompiler& compiler) : compiler_(compiler) {
  std::vector<std::unique_ptr<EQualifiedName>>& records = compiler.WordNameRecords;
  if (compiler.WordNameDepth == records.size()) AddWordNameRecord(records);
  record_ = records[compiler.WordNameDepth++].get();
}

BVSCompiler::EQualifiedName& BVSCompiler::WordNameLease::Start(const wchar_t* first, std::uint32_t length) {
  record_->FullName.AssignChars(first, length);
  record_->Name.AssignChars(first, length);
  // An empty scope reads as empty already: only a scope left by an earlier word is cut.
  if (record_->Scope.GetLength() != 0) record_->Scope.SetLength(0);
  return *record_;
}

namespace {

// C::N also names a constant N of a public or protected ancestor of C. Out of line: most names
// have no scope, and their search needs no room for the ancestors.
[[gnu::noinline]] BVSObject* FindInheritedConstant(BVSCompiler& c, const BVSCompiler::EQualifiedName& name) {
  EObjArray<EWideString> ancestors;
  c.CollectAncestorNames(c.FindClassInfo(name.Scope.GetText()), ancestors);
  for (const EWideString* ancestor : ancestors) {
    if (ancestor == nullptr) continue;
    const EWideString inherited = *ancestor + L"::" + name.Name.GetText();
    if (BVSObject* constant = c.FindConstant(inherited.GetText())) return constant;
  }
  return nullptr;
}

}  // namespace

BVSObject* BVSCompiler::FindNamedConstant(const EQualifiedName& name) {
  if (BVSObject* constant = FindConstant(name.FullName.GetText())) return constant;
  if (name.Scope.GetLength() == 0) return nullptr;
  return FindInheritedConstant(*this, name);
}

const char* BVSCompiler::CompileTextExpression(BVSTypeInfo& result, BVSSourceStream& stream) {
  if (stream.HasNextChar(L"(") == 0) return kCompileNoArgument;
  BVSObject* argument = nullptr;
  if (const char* m = EvaluateConstExpression(&argument, stream, 0, L")", true)) {
    delete argument;
    return m;
  }
  const std::unique_ptr<BVSObject> owned(argument);
  if (stream.HasNextChar(L")") == 0) return kCompileNotClosed;
  BVSObject* value = FollowReferences(argument);
  if (value == nullptr || value->GetKind() != BVSKind::kString) return kCompileNotString;
  const EWideString text(static_cast<BVSString*>(value)->GetText());
  BVSSourceStream inner(text.GetText());
  if (inner.PassSpace()) {
    // Blanks only: the Integer 0.
    if (!NakedMode) EmitIntegerConstant(0);
    MakeConstant(result, new BVSInteger(0, BVSInteger::kFull));
    return nullptr;
  }
  return ParseExpression(result, inner, 0, nullptr);
}

const char* BVSCompiler::CompilePrefixOperator(BVSTypeInfo& result, BVSSourceStream& stream,
                                               const BVSOperatorToken& token, const wchar_t* terminators) {
  using T = BVSOperatorToken;
  switch (token.Class) {
    case T::kNew: return CompileNew(result, stream);
    case T::kUnary: {
      BVSTypeInfo operand;
      if (const char* m = ParseExpression(operand, stream, 14, terminators)) return m;
      return CompileUnaryOperator(result, operand, token.Unary);
    }
    case T::kKeyword: {
      std::int32_t code = token.Keyword;
      std::int32_t precedence = 14;
      if (code == 2) {
        bool isType = false;
        std::int32_t size = 0;
        if (const char* m = ParseSizeofType(stream, &isType, &size)) return m;
        if (isType) {
          if (!NakedMode) EmitIntegerConstant(size);
          MakeConstant(result, new BVSInteger(size, BVSInteger::kUInt32));
          return nullptr;
        }
      }
      if (code == 0) {
        // "deselect []" deletes an array and takes the rest of the expression.
        const std::uint32_t at = stream.GetPosition();
        if (stream.HasNextChar(L"[") != 0 && stream.HasNextChar(L"]") != 0) {
          code = 8;
          precedence = 0;
        } else {
          stream.SetPosition(at);
        }
      }
      BVSTypeInfo operand;
      if (const char* m = ParseExpression(operand, stream, precedence, terminators)) return m;
      return CompileSpecialOperator(result, operand, code);
    }
    default:
      if (token.Class >= T::kMember && token.Class <= T::kCall) return kPrefixInternal;
      return kFormNotAvailable;
  }
}

const char* BVSCompiler::ResolveThisObject(BVSTypeInfo& result) {
  if (FindLocalVariable(L"this", &result) < 0) return kNoThisObject;
  if (NakedMode) {
    // Naked member functions keep this in register 10.
    const std::int32_t reg = AllocTempRegister();
    ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(reg), kThisRegister));
    result.ResetLocation();
    OperandLocation::SetInRegister(result, reg);
    return nullptr;
  }
  const std::uint8_t load[2] = {BVSLegacy::kThisSlot, BVSLegacy::kSelectWhole};
  EmitOpcodeAndBytes(BVSLegacy::kOpLoad, load, sizeof load);
  return nullptr;
}

const char* BVSCompiler::LoadNamedConstant(BVSTypeInfo& result, BVSSourceStream& stream, BVSObject* constant) {
  while (stream.HasNextChar(L"[") != 0) {
    BVSObject* index = nullptr;
    if (const char* m = EvaluateConstExpression(&index, stream, 0, L"]", true)) {
      delete index;
      return m;
    }
    if (stream.HasNextChar(L"]") == 0) {
      delete index;
      return kIndexNotClosed;
    }
    std::int32_t slot = -1;
    const char* failure = nullptr;
    if (index != nullptr && index->GetKind() == BVSKind::kInteger) {
      std::int64_t n = static_cast<BVSInteger*>(index)->GetValue();
      if (n < INT32_MIN || n > INT32_MAX) n = INT32_MIN;
      failure = constant->ResolveElementIndex(&slot, static_cast<std::int32_t>(n));
    } else if (index != nullptr && index->GetKind() == BVSKind::kString) {
      failure = constant->ResolveElementName(&slot, static_cast<BVSString*>(index)->GetText());
    } else {
      delete index;
      return kBadConstantIndex;
    }
    delete index;
    BVSObject* element = failure == nullptr && slot >= 0 ? constant->GetElementAt(slot) : nullptr;
    if (element == nullptr) return kMissingConstantElement;
    constant = element;
  }
  return LoadConstant(result, constant);
}

const char* BVSCompiler::ResolveParentObject(BVSTypeInfo& result) {
  BVSTypeInfo self;
  if (FindLocalVariable(L"this", &self) < 0) return kNoParent;
  BVSObject* type = SkipTypeReferences(self.TypeObject);
  if (type != nullptr && type->GetKind() == BVSKind::kPointer) type = static_cast<BVSReference*>(type)->GetTarget();
  BVSClassInfo* info = GetObjectTypeInfo(type);
  if (info == nullptr) {
    if (NakedMode) return kNakedParentNoClass;
    EmitStringConstant(L"parent");
    result.SetTypeObject(MakeTypeReference(nullptr));
    result.Flags = 0;
    result.ResetLocation();
    return nullptr;
  }
  if (NakedMode && !info->IsNaked()) return kNakedParentObjectClass;
  if (info->ParentClasses.GetLength() > 1) return kSeveralParents;
  const BVSClassInfo::ParentClass* parent = info->ParentClasses.GetLength() == 1 ? info->ParentClasses.GetAt(0) : nullptr;
  if (parent == nullptr || parent->Class == nullptr) return kNoParent;
  if (!NakedMode) {
    const std::uint8_t load[2] = {BVSLegacy::kThisSlot, BVSLegacy::kSelectWhole};
    EmitOpcodeAndBytes(BVSLegacy::kOpLoad, load, sizeof load);
  }
  const BVSClassInfo::CastInfo* entry = info->FindCastInfo(parent->Class->FullName.GetText());
  if (entry == nullptr) return kNoParentCast;
  const BVSTypeInfo part(self.Flags, new BVSStructure(parent->Class));
  if (!NakedMode) {
    BVSTypeInfo cast;
    if (const char* m = CastToParentClass(cast, *entry, info, self, 0x300)) return m;
    result.SetReference(part);
    CopyStoragePart(result, cast);
  } else {
    result.SetPointer(part);
    OperandLocation::SetMemory(result, static_cast<std::int32_t>(kThisRegister), -1, 0, entry->Offset);
  }
  result.Flags = (result.Flags & ~0x300u) | kPrivateAccess;
  return nullptr;
}
