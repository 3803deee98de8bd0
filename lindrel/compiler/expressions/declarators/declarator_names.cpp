// The rest of a declarator name after its first token: the C integer words, "typename",
// "::" segments with destructor names, operator function names and template arguments.
#include "lindrel/compiler/expressions/declarators/c_integer_words.h"
#include "lindrel/compiler/expressions/declarators/operator_names.h"
#include "lindrel/compiler/expressions/declarators/plain_names.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/types/bvs_type_info.h"

namespace {

// Completes a declarator name whose first token has already been read, leaving the stream just
// behind the name. ParseDeclaratorName answers at once for plain names and sends the others to
// ParseDeclaratorNameParts. That function translates C integer words and handles "typename", then
// loops over the "::" segments, where operator names and template arguments are added. Name holds
// the last segment, Scope what stands before it and FullName both, so each step that changes one
// must keep the others matching. Null means success, otherwise the error text is returned.
constexpr std::int32_t kTemplateNest = 54;
constexpr std::int32_t kTemplateInstanceNest = 55;
constexpr char kBadOperatorName[] = "operator が不正です";

// Indexed by the same arithmetic code as kBinaryTexts. The two nulls stand at the places of "land"
// and "lor", which have no assignment form.
const wchar_t* const kAssignmentTexts[] = {L"+=", L"-=", L"*=", L"/=", L"%=", L"&=",
                                           L"|=", L"^=", nullptr, nullptr, L">>=", L"<<="};
const wchar_t* const kComparisonTexts[] = {L"!=", L"==", L"<", L"<=", L">", L">=", L"!==", L"==="};
// Codes 4 and 6 share "++", and 5 and 7 share "--", so both members of each pair name the same
// operator function.
const wchar_t* const kUnaryTexts[] = {L"+", L"-", L"~", L"!", L"++", L"--", L"++", L"--"};
// Several entries are words, not symbols: code 4 yields "operator mod", not "operator %".
const wchar_t* const kBinaryTexts[] = {L"+",  L"-",   L"*",    L"/",   L"mod",         L"and",
                                       L"or", L"xor", L"land", L"lor", L"shift_right", L"shift_left"};

template <std::size_t N>
const wchar_t* Pick(const wchar_t* const (&table)[N], std::int32_t index) {
  // An index outside the table and a null entry look the same to the caller: no text.
  return index >= 0 && static_cast<std::size_t>(index) < N ? table[index] : nullptr;
}

// The innermost template nest (definition or instantiation), or null.
BVSCompiler::EControlNest* InnermostTemplate(EObjArray<BVSCompiler::EControlNest>& nests) {
  // Counting down with the test before the decrement also copes with an empty list, where an
  // unsigned index would otherwise wrap.
  for (std::uint32_t i = nests.GetLength(); i-- > 0;) {
    BVSCompiler::EControlNest* nest = nests.GetAt(i);
    if (nest != nullptr && (nest->Kind == kTemplateNest || nest->Kind == kTemplateInstanceNest)) return nest;
  }
  return nullptr;
}

// Extends both fields together, so that FullName still ends with Name.
void Append(BVSCompiler::EQualifiedName& name, const wchar_t* text) {
  name.Name += text;
  name.FullName += text;
}

// Whether the name is the word; the lengths settle most comparisons without a call.
template <std::size_t N>
bool IsWord(const EWideString& name, const wchar_t (&word)[N]) {
  // N includes the terminating zero: for "typename" it is 9, and the length must be 8.
  return name.GetLength() == N - 1 && name == word;
}

// Passes the next token when it is "::" (spaces first); false otherwise, the position then
// somewhere before the token. The source stream makes "::" a token of its own wherever two
// colons stand, except as the start of "::=": no token needs to be read to know.
bool PassScopeColons(BVSSourceStream& stream) {
  stream.PassSpace();
  const std::uint32_t at = stream.GetPosition();
  const std::uint32_t length = stream.GetLength();
  const wchar_t* const text = stream.GetText();
  if (at + 1 >= length || text[at] != L':' || text[at + 1] != L':') return false;
  if (at + 2 < length && text[at + 2] == L'=') return false;
  stream.SetPosition(at + 2);
  return true;
}

}  // namespace

const wchar_t* BVSDeclarators::OperatorFunctionText(const BVSOperatorToken& t) {
  switch (t.Class) {
    // A negative arithmetic code marks the plain assignment, which has no table entry.
    case BVSOperatorToken::kAssignment: return t.Arithmetic < 0 ? L":=" : Pick(kAssignmentTexts, t.Arithmetic);
    case BVSOperatorToken::kMember: return L".";
    case BVSOperatorToken::kArrow: return L"->";
    case BVSOperatorToken::kMemberPointer: return L".*";
    case BVSOperatorToken::kArrowPointer: return L"->*";
    case BVSOperatorToken::kElement: return L"[]";
    case BVSOperatorToken::kComparison: return Pick(kComparisonTexts, t.Comparison);
    case BVSOperatorToken::kUnary: return Pick(kUnaryTexts, t.Unary);
    case BVSOperatorToken::kSpecial: return t.Special == 2 ? L"::=" : nullptr;
    case BVSOperatorToken::kKeyword:
      // "&" and "*" arrive here as keywords and are missing from kUnaryTexts. Keyword 10 gives the
      // same "*" as binary code 2, while keyword 9 gives "&" where binary code 5 gives "and".
      switch (t.Keyword) {
        case 0: return L"deselect";
        case 1: return L"boolean";
        case 2: return L"sizeof";
        case 3: return L"typeof";
        case 9: return L"&";
        case 10: return L"*";
        default: return nullptr;
      }
    case BVSOperatorToken::kBinary: return Pick(kBinaryTexts, t.Arithmetic);
    default: return nullptr;
  }
}

namespace BVSDeclarators {

// The C integer words under "c style basic type": "signed"/"unsigned", then char, short,
// long or int (and an optional "int" after the word).
void TranslateCIntegerWords(const BVSCompiler& compiler, BVSCompiler::EQualifiedName& name, BVSSourceStream& stream) {
  const bool int32 = (compiler.Options & BVSCompiler::kCompatibleInt32) != 0;
  // Remembered for a prefix that stands alone: the token read after it may belong to something
  // else and must then be given back.
  const std::uint32_t afterFirst = stream.GetPosition();
  int prefix = 0;  // 1 signed, 2 unsigned
  if (name.Name == L"signed" || name.Name == L"unsigned") {
    prefix = name.Name == L"signed" ? 1 : 2;
    name.Name = stream.GetToken();
    name.FullName = name.Name;
  }
  const wchar_t* type = nullptr;
  if (name.Name == L"char") {
    // Plain char is unsigned here, and both forms are 16 bits wide.
    type = prefix == 1 ? L"int16" : L"uint16";
  } else if (name.Name == L"short") {
    type = prefix == 2 ? L"uint16" : L"int16";
  } else if (name.Name == L"long") {
    type = prefix == 2 ? L"uint64" : L"int64";
  } else if (name.Name == L"int") {
    type = prefix == 2 ? (int32 ? L"uint32" : L"uint64") : (int32 ? L"int32" : L"int64");
  }
  if (type != nullptr) {
    name.Name = type;
    name.FullName = type;
    const std::uint32_t at = stream.GetPosition();
    // An "int" after the word is swallowed, as in "unsigned long int", which becomes uint64; any
    // other token is put back.
    if (stream.GetToken() != L"int") stream.SetPosition(at);
    return;
  }
  if (prefix == 0) return;
  // The prefix stood alone. For "unsigned x" the name is "x" by now, so the stream returns to just
  // before "x" and the name becomes uint64, or uint32 with the 32-bit option.
  stream.SetPosition(afterFirst);
  name.Name = prefix == 1 ? (int32 ? L"int32" : L"int64") : (int32 ? L"uint32" : L"uint64");
  name.FullName = name.Name;
}

}  // namespace BVSDeclarators

// The short way is closed to declarations, to callers that allow operator names, and to names that
// bring a scope to be resolved, since the general path could change each of these.
const char* BVSCompiler::ParseDeclaratorName(EQualifiedName& name, BVSSourceStream& stream, bool declarationFlag,
                                             bool allowOperator, bool resolveScopes) {
  // Most names of an expression are one plain word with no "::" after it: nothing of the
  // general path would change them, and it would leave the stream where it is.
  if (!declarationFlag && !allowOperator && !(resolveScopes && name.Scope.GetLength() != 0) &&
      IsPlainExpressionName(name, stream)) {
    return nullptr;
  }
  return ParseDeclaratorNameParts(name, stream, declarationFlag, allowOperator, resolveScopes);
}

[[gnu::noinline]] const char* BVSCompiler::ParseDeclaratorNameParts(EQualifiedName& name, BVSSourceStream& stream,
                                                                    bool declarationFlag, bool allowOperator,
                                                                    bool resolveScopes) {
  // Comes first, so that the template and scope steps below see the translated word.
  if ((Options & kCStyleBasicType) != 0) BVSDeclarators::TranslateCIntegerWords(*this, name, stream);

  bool templateLocal = false;
  bool resolvedTypename = false;
  if (IsWord(name.Name, L"typename")) {
    name.Name = stream.GetToken();
    name.FullName = name.Name;
    const EControlNest* scope = InnermostTemplate(ControlNests);
    // Inside a template definition that is not being instantiated the name cannot be resolved yet,
    // so it is recorded as a local type at the end. Elsewhere its scopes are resolved segment by
    // segment.
    templateLocal = scope != nullptr && scope->Instantiating == 0;
    resolvedTypename = !templateLocal;
  }
  const auto resolveScope = [&](EQualifiedName& record) {
    BVSTypeInfo type;
    // A scope that names no type, such as a namespace, stays as written; otherwise it is replaced
    // by the type's own text. The message is dropped, so no quoted one is requested.
    if (LookupTypeName(type, record.Scope.GetText(), false) != nullptr) return;
    EWideString text;
    type.GetTypeText(text);
    record.Scope = text;
  };

  // One turn per segment. For "A::B::C" the first turn leaves Scope "A" and Name "B", the second
  // Scope "A::B" and Name "C".
  for (std::int32_t segments = 0;; ++segments) {
    if (segments > kMaxDepth) return kNestingTooDeep;
    if (allowOperator && IsWord(name.Name, L"operator")) {
      const std::uint32_t at = stream.GetPosition();
      const EWideString token = stream.GetToken();
      BVSOperatorToken op;
      if (token.GetLength() != 0 && ParseOperator(op, token.GetText(), 0) == nullptr) {
        // The operator token covers only the opening bracket, so the closing one is passed here.
        if (op.Class == BVSOperatorToken::kElement) stream.HasNextChar(L"]");
        const wchar_t* text = BVSDeclarators::OperatorFunctionText(op);
        Append(name, L" ");
        if (text != nullptr) Append(name, text);
      } else {
        // No operator follows, so this is a conversion function. The type is read from the start
        // of the token, and its text completes the name.
        stream.SetPosition(at);
        BVSTypeInfo type;
        if (ParseTypeDescription(type, stream) != nullptr) return kBadOperatorName;
        EWideString text;
        type.GetTypeText(text);
        Append(name, L" ");
        Append(name, text.GetText());
      }
    }
    if (TemplateDefinitions.GetLength() != 0) InstantiateTemplate(name, stream, declarationFlag, false, -1);
    // A declaration keeps argument brackets the instantiation left as part of the segment.
    if (declarationFlag) {
      const std::uint32_t at = stream.GetPosition();
      if (stream.HasNextChar(L"<") != 0) {
        EWideString arguments(L"<");
        std::int32_t depth = 1;
        while (depth > 0 && !stream.IsAtEnd()) {
          // Reading single characters, not tokens, lets ">>" close two levels: for "<A<B>>" the
          // depth runs 1, 2, 1, 0.
          const wchar_t c = stream.PeekChar();
          stream.SetPosition(stream.GetPosition() + 1);
          if (c == L'<') ++depth;
          if (c == L'>') --depth;
          const wchar_t one[2] = {c, 0};
          arguments += one;
        }
        if (depth != 0) {
          // The brackets never closed: the stream goes back before "<" and the name stays
          // unchanged.
          stream.SetPosition(at);
        } else {
          Append(name, arguments.GetText());
        }
      }
    }
    const std::uint32_t beforeColons = stream.GetPosition();
    if (!PassScopeColons(stream)) {
      // PassScopeColons may have moved over spaces before failing, so the position is restored.
      stream.SetPosition(beforeColons);
      break;
    }
    name.Scope = name.FullName;
    EWideString word = stream.GetToken();
    name.Name = word;
    if (word == L"~") {
      word = stream.GetToken();
      // `word` keeps the name without "~", because the symbol check below is made on the bare
      // word.
      name.Name = EWideString(L"~") + word.GetText();
    }
    // Has to precede the next line, which builds FullName from the resolved scope.
    if (resolvedTypename || resolveScopes) resolveScope(name);
    name.FullName = name.Scope + L"::" + name.Name.GetText();
    // Skips the symbol check; the next turn reads the operator itself when the caller allows one.
    if (name.Name == L"operator") continue;
    if (const char* m = CheckSymbolName(word.GetText())) return m;
  }

  if (templateLocal) {
    EControlNest* scope = InnermostTemplate(ControlNests);
    if (scope != nullptr && scope->Instantiating == 0) {
      // The empty record makes LookupTypeName find this name among the nest's local types while
      // the template body is read.
      scope->LocalTypes.InsertElement(name.FullName.GetText(), new BVSTypeInfo());
    }
    return nullptr;
  }
  // Also covers a scope that came in with the name and had no "::" after it, in which case the
  // loop ended before resolving anything.
  if (resolveScopes && name.Scope.GetLength() != 0) {
    resolveScope(name);
    name.FullName = name.Scope + L"::" + name.Name.GetText();
  }
  return nullptr;
}
