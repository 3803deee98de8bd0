// Macro definitions (@Macro, @EndMacro, @UndefMacro), macro variables (@Local) and literal
// constants (@Literal).
#include <memory>

#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/objects/context_services.h"

namespace {

// Carries out the macro directives of the preprocessor. @Macro reads a header into an EMacroNest
// and pushes it on MacroNests; @EndMacro turns the top nest into an EMacroBlock, moves the
// collected lines into it, enters it in Macros and pops the nest. @Local adds variables to the top
// nest, so it works only between those two. @Literal keeps the text of an expression in Literals
// without evaluating it. A handler returns null when it has nothing to report, otherwise the
// message.
constexpr char kBadMacroName[] = "マクロ名が不正です。";
// Shared by macros and macro variables: PseudoMacro and PseudoLocal each supply their own head,
// which opens the quote that this tail closes.
constexpr char kMacroDefinedTail[] = "' はすでに定義されています。";
constexpr char kBadArgumentName[] = "マクロ関数の引数名が不正です。";
constexpr char kArgumentsNotClosed[] = "マクロ関数の引数が丸括弧で閉じられていません。";
constexpr char kBadMacroStatement[] = "@Macro 文の書式が不正です。";
constexpr char kEndMacroWithoutMacro[] = "@EndMacro に対応する @Macro 文がありません。";
constexpr char kBadTemplate[] = "マクロの書式構文が不正です。";
constexpr char kLocalOutsideMacro[] = "@Local 文はマクロブロック内で有効です";
constexpr char kBadVariableName[] = "マクロ変数名が不正です。";
constexpr char kLiteralNotQuoted[] = "リテラル定数名が \" 記号で囲まれていません。";
constexpr char kBadLiteralName[] = "リテラル定数名が不正です。";
constexpr char kLiteralNotClosed[] = "リテラル定数名が \" 記号で閉じられていません。";
constexpr char kLiteralWithoutAssign[] = "文字列式が := 演算子で結び付けられていません。";

// Set by PseudoMacro and tested by PseudoEndMacro, so a nest of another kind on top of MacroNests
// is not closed as a macro.
constexpr std::int32_t kMacroKind = 12;

// A token of the word class (a run of characters that are neither blanks nor symbols).
bool ReadName(BVSSourceStream& s, EWideString& name) {
  int tokenClass = -1;
  name = s.GetToken(&tokenClass);
  return tokenClass == EStreamWideString::kTokenWord && name.GetLength() != 0;
}

}  // namespace

const char* BVSCompiler::PseudoMacro(BVSSourceStream& statement) {
  EWideString name;
  if (!ReadName(statement, name)) return kBadMacroName;
  // Macros receives a name only at @EndMacro, so this finds finished macros, not one whose block
  // is still open. A finished one has to go through @UndefMacro before its name can be used again.
  if (Macros.FindElement(name.GetText()) != nullptr) return Compose("マクロ '", name.GetText(), kMacroDefinedTail);
  if (MacroNests.GetLength() >= static_cast<std::uint32_t>(kMaxMacroNests)) return kNestingTooDeep;
  auto nest = std::make_unique<EMacroNest>();
  nest->Kind = kMacroKind;
  nest->Name = name;
  statement.PassSpace();
  // A header that ends after the name leaves c at 0, matches no form below and keeps an empty
  // template.
  const wchar_t c = statement.IsAtEnd() ? 0 : statement.PeekChar();
  if (c == L'"' || c == L'\'') {
    statement.SetPosition(statement.GetPosition() + 1);
    const std::uint32_t start = statement.GetPosition();
    statement.SkipToCharacter(c, static_cast<int>(Options));
    EWideString text = EWideString::FromChars(statement.GetText() + start, statement.GetPosition() - start);
    if (!statement.IsAtEnd()) statement.SetPosition(statement.GetPosition() + 1);
    text.DecodeEscapeSequence();
    nest->Template = text;
  } else if (c == L'(') {
    statement.SetPosition(statement.GetPosition() + 1);
    nest->FunctionMacro = 1;
    // "()" declares no arguments and skips the loop. Inside the loop a name must follow each
    // comma, so "(a,)" is refused.
    if (statement.HasNextChar(L")") == 0) {
      for (;;) {
        EWideString argument;
        if (!ReadName(statement, argument)) return kBadArgumentName;
        nest->ArgumentNames.Add(new EWideString(argument));
        const wchar_t next = statement.HasNextChar(L",)");
        if (next == L')') break;
        if (next != L',') return kArgumentsNotClosed;
      }
    }
  } else if (c == L':') {
    statement.SetPosition(statement.GetPosition() + 1);
    // The rest of the statement becomes the template as written; unlike the quoted form, its
    // escape sequences are not decoded.
    nest->Template = EWideString::FromChars(statement.GetText() + statement.GetPosition(),
                                            statement.GetLength() - statement.GetPosition());
    statement.SetPosition(statement.GetLength());
  } else if (c != 0) {
    return kBadMacroStatement;
  }
  if (nest->FunctionMacro == 0) {
    const std::uint32_t n = nest->Template.GetLength();
    // A template always ends in a backslash: "ab" becomes "ab\", an empty one becomes "\", and
    // "ab\" stays as it is.
    if (n == 0 || nest->Template.GetText()[n - 1] != L'\\') nest->Template += L'\\';
  }
  // Ownership passes to MacroNests only after the whole header was accepted; on the early returns
  // above the unique_ptr frees the nest and nothing stays open.
  MacroNests.Add(nest.release());
  return nullptr;
}

const char* BVSCompiler::PseudoEndMacro(BVSSourceStream&) {
  const std::uint32_t n = MacroNests.GetLength();
  EMacroNest* nest = n != 0 ? MacroNests.GetAt(n - 1) : nullptr;
  if (nest == nullptr || nest->Kind != kMacroKind) return kEndMacroWithoutMacro;
  auto block = std::make_unique<EMacroBlock>();
  block->Name = nest->Name;
  block->FunctionMacro = nest->FunctionMacro;
  const char* result = nullptr;
  // Argument names, like the lines further down, are detached from the nest and handed to the
  // block, so each string keeps a single owner when the nest is removed.
  if (nest->FunctionMacro != 0) {
    while (nest->ArgumentNames.GetLength() != 0) block->ArgumentNames.Add(nest->ArgumentNames.Detach(0));
  } else {
    BVSSourceStream templ(nest->Template.GetText());
    EString error;
    if (templ.ParseUsage(&block->Usage, &templ, &error) != 0) {
      // A bad template does not stop the definition: the usage is emptied, the block is still
      // registered and the nest still closed, and the message is returned last.
      block->Usage.RemoveAll();
      result = kBadTemplate;
    }
    // An existing symbol keeps its value, for instance when a macro is defined again after
    // @UndefMacro, which leaves the symbol in place.
    if (Symbols.FindElement(block->Name.GetText()) == nullptr) {
      Symbols.InsertElement(block->Name.GetText(), new BVSInteger(-1, BVSInteger::kFull));
    }
  }
  while (nest->Lines.GetLength() != 0) block->Add(nest->Lines.Detach(0));
  EMacroBlock* entered = block.release();
  Macros.InsertElement(entered->Name.GetText(), entered);
  if (entered->Name == L"@preprocess") {
    PreprocessMacro = entered;
    // Looked up after the insertion above, so a macro without an argument list finds at least the
    // -1 made there. PreprocessEnable is null when the symbol is absent or no integer.
    BVSObject* enable = Symbols.FindValue(L"@preprocess");
    PreprocessEnable = enable != nullptr && enable->GetKind() == BVSKind::kInteger ? static_cast<BVSInteger*>(enable)
                                                                                   : nullptr;
  }
  MacroNests.RemoveAt(n - 1);
  return result;
}

const char* BVSCompiler::PseudoUndefMacro(BVSSourceStream& statement) {
  const EWideString name = statement.GetToken();
  EMacroBlock* block = Macros.FindValue(name.GetText());
  // Removing an unknown macro is not an error.
  if (block == nullptr) return nullptr;
  // The line hook never runs a removed block.
  if (block == PreprocessMacro) PreprocessMacro = nullptr;
  Macros.RemoveElement(name.GetText());
  return nullptr;
}

const char* BVSCompiler::PseudoLocal(BVSSourceStream& statement) {
  if (MacroNests.GetLength() == 0) return kLocalOutsideMacro;
  EMacroNest* top = MacroNests.GetAt(MacroNests.GetLength() - 1);
  for (;;) {
    // Also reached after a comma, so an empty list and a trailing comma are both accepted.
    if (statement.PassSpace()) return nullptr;
    EWideString name;
    if (!ReadName(statement, name)) return kBadVariableName;
    if (top->LocalSymbols.FindElement(name.GetText()) != nullptr) {
      return Compose("マクロ変数 '", name.GetText(), kMacroDefinedTail);
    }
    // Reading the token moves the stream, so the position is kept to put back one that is not
    // ":=", such as the comma in "a, b".
    const std::uint32_t before = statement.GetPosition();
    BVSObject* value = nullptr;
    if (statement.GetToken() == L":=") {
      if (const char* m = EvaluateConstExpression(&value, statement, 0, L",", true)) return m;
    } else {
      statement.SetPosition(before);
    }
    // "@Local a, b := 3" gives a the value 0 and b the value 3.
    if (value == nullptr) value = new BVSInteger(0, BVSInteger::kFull);
    top->LocalSymbols.InsertElement(name.GetText(), value);
    if (statement.PassSpace()) return nullptr;
    if (statement.HasNextChar(L",") == 0) return nullptr;
  }
}

const char* BVSCompiler::PseudoLiteral(BVSSourceStream& statement) {
  if (statement.HasNextChar(L"\"") == 0) return kLiteralNotQuoted;
  const std::uint32_t start = statement.GetPosition();
  int tokenClass = -1;
  statement.PassToken(&tokenClass);
  if (tokenClass != EStreamWideString::kTokenWord || statement.GetPosition() == start) return kBadLiteralName;
  const EWideString name = EWideString::FromChars(statement.GetText() + start, statement.GetPosition() - start);
  if (statement.HasNextChar(L"\"") == 0) return kLiteralNotClosed;
  if (statement.GetToken() != L":=") return kLiteralWithoutAssign;
  statement.PassSpace();
  // The expression is stored as a stream over its source text, so errors in it are not reported
  // here.
  auto* expression = new BVSSourceStream(EWideString::FromChars(statement.GetText() + statement.GetPosition(),
                                                                statement.GetLength() - statement.GetPosition())
                                             .GetText());
  statement.SetPosition(statement.GetLength());
  Literals.InsertElement(name.GetText(), expression);
  return nullptr;
}
