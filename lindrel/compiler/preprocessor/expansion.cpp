// Macro expansion: function and statement macros, the line hook, statement matching and
// @ExitMacro.
#include <memory>
#include <string>
#include <vector>

#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/objects/context_services.h"

namespace {

// Runs the recorded lines of a macro through CompileStatement, which may lead to further
// expansions. RunLineHook and MatchStatementMacros choose a macro and hand its arguments to
// ExpandMacro, which pushes two records on MacroNests: a frame that receives the result and, above
// it, a marker that holds the parameters. PseudoExitMacro ends a body by removing the marker and
// storing "@return" in the frame, from which ExpandMacro copies the result. The records must be
// removed from the top down, and a shared expansion budget limits the lines run.
constexpr char kTooManyArguments[] = "マクロ関数の引数の数が多すぎます。";
constexpr char kExpansionTooDeep[] = "マクロ展開の入れ子が深すぎます。";
constexpr char kExitWithoutMacro[] = "@ExitMacro 文に対応するマクロブロックがありません。";
constexpr char kMacroArgumentsOpen[] = "マクロ引数が丸括弧で閉じられていません。";
constexpr char kMacroArgumentsMissing[] = "マクロ引数が指定されていません。";

// The iteration records of @For use the same number, so @ExitMacro stops at whichever of the two
// is nearer the top.
constexpr std::int32_t kExpansionKind = 16;

}  // namespace

// Removes the records at `index` and above, topmost first; a stack that is already shorter is left
// alone.
void BVSCompiler::PopMacroNestsFrom(std::uint32_t index) {
  while (MacroNests.GetLength() > index) MacroNests.RemoveAt(MacroNests.GetLength() - 1);
}

// `result` may be null when the caller wants no value; otherwise it is null after a failure or
// when no "@return" was set, and else a duplicate the caller must release.
const char* BVSCompiler::ExpandMacro(EMacroBlock& block, const EObjArray<EWideString>& arguments,
                                     BVSObject** result) {
  if (result != nullptr) *result = nullptr;
  // The whole body is paid for before an argument is evaluated, by its number of lines.
  if (!SpendExpansion(block.GetLength())) return kExpansionBudgetSpent;
  std::vector<BVSObject*> values;
  // For the early returns only: once the values are in the marker's symbols this must not run on
  // them.
  const auto releaseValues = [&] {
    for (BVSObject* v : values) Services()->ReleaseTemporary(v);
    values.clear();
  };
  for (std::uint32_t i = 0; i < arguments.GetLength(); ++i) {
    const EWideString* text = arguments.GetAt(i);
    // Function macros get evaluated arguments, bound by name. Other macros get the raw texts as
    // strings, collected in "@arg".
    if (block.FunctionMacro != 0) {
      // Too many arguments are an error; with too few, the remaining names are simply not defined
      // in the marker.
      if (i >= block.ArgumentNames.GetLength()) {
        releaseValues();
        return kTooManyArguments;
      }
      BVSObject* value = nullptr;
      if (const char* m = EvaluateText(&value, text != nullptr ? text->GetText() : L"", false)) {
        releaseValues();
        return m;
      }
      // A null value is stored too, so that index i keeps matching ArgumentNames; it is passed
      // over when the names are bound.
      values.push_back(value);
    } else {
      values.push_back(new BVSString(text != nullptr ? text->GetText() : L""));
    }
  }
  if (MacroNests.GetLength() >= static_cast<std::uint32_t>(kMaxMacroNests)) {
    releaseValues();
    return kExpansionTooDeep;
  }
  // With five records on the stack, the frame gets index 5 and the marker 6.
  const std::uint32_t frameIndex = MacroNests.GetLength();
  auto* frame = new EMacroNest;
  frame->Kind = kExpansionKind;
  // Exactly one of the two flags is set, and only on the frame. PseudoExitMacro recognizes by them
  // a record that can take "@return".
  frame->FunctionMacro = block.FunctionMacro;
  frame->StatementMacro = block.FunctionMacro != 0 ? 0 : 1;
  MacroNests.Add(frame);
  auto* marker = new EMacroNest;
  marker->Kind = kExpansionKind;
  MacroNests.Add(marker);
  if (block.FunctionMacro != 0) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (values[i] != nullptr) marker->LocalSymbols.InsertElement(block.ArgumentNames.GetAt(i)->GetText(), values[i]);
    }
  } else {
    auto* parameters = new BVSArray;
    for (BVSObject* v : values) parameters->Elements().Add(v);
    parameters->LinkChildren();
    marker->LocalSymbols.InsertElement(L"@arg", parameters);
  }
  // The marker's symbols hold the objects from here on, so the list is emptied without releasing
  // them.
  values.clear();
  const char* message = nullptr;
  // Ends early when @ExitMacro has removed the marker: with the frame at 5 the length falls from 7
  // to 6, which is no longer above frameIndex + 1.
  for (std::uint32_t i = 0; i < block.GetLength() && MacroNests.GetLength() > frameIndex + 1; ++i) {
    BVSSourceStream line(*block.GetAt(i));
    line.SetPosition(0);
    if (const char* m = ResultText(CompileStatement(line, LineNumber, nullptr, false))) {
      // The inner message may be this compiler's own buffer: compose over a copy.
      const std::string inner = m;
      // Line numbers count from 1 within the body. Nested failures chain, as in "outer(1):
      // inner(2): text".
      Message = NameToUTF8(block.Name.GetText()) + "(" + std::to_string(i + 1) + "): " + inner;
      message = Message.c_str();
      break;
    }
  }
  // Drops the marker and any block the body left open, but keeps the frame, whose "@return" is
  // still to be read.
  PopMacroNestsFrom(frameIndex + 1);
  if (message == nullptr && result != nullptr) {
    BVSObject* returned = frame->LocalSymbols.FindValue(L"@return");
    *result = returned != nullptr ? returned->Duplicate() : nullptr;
  }
  PopMacroNestsFrom(frameIndex);
  return message;
}

// Splits at commas outside brackets and quotes. "(a, f(1,2) )" gives "a" and " f(1,2)"; "()" gives
// none, and "(a,)" gives "a" and an empty text. On success the stream stands behind the closing
// parenthesis.
const char* BVSCompiler::ReadMacroArguments(BVSSourceStream& stream, EObjArray<EWideString>& arguments) {
  if (stream.HasNextChar(L"(") == 0) return kMacroArgumentsMissing;
  const std::uint32_t afterOpen = stream.GetPosition();
  if (stream.HasNextChar(L")") != 0) return nullptr;
  // Each argument keeps its leading blanks and loses the ones before its "," or ")".
  const auto trimmed = [](const wchar_t* from, std::uint32_t length) {
    while (length > 0 && static_cast<std::uint32_t>(from[length - 1]) <= 0x20) --length;
    return new EWideString(EWideString::FromChars(from, length));
  };
  const wchar_t* text = stream.GetText();
  std::uint32_t at = afterOpen;
  std::uint32_t start = at;
  // The closing characters still awaited, innermost last. A comma or ")" separates arguments only
  // while this is empty.
  std::vector<wchar_t> closers;
  while (at < stream.GetLength()) {
    const wchar_t c = text[at];
    // Quoted text is jumped over as a whole, so commas and brackets inside it do not count.
    if (c == L'"' || c == L'\'') {
      stream.SetPosition(at + 1);
      stream.SkipToCharacter(c, static_cast<int>(Options));
      at = stream.GetPosition() + 1;
      continue;
    }
    if (closers.empty() && (c == L',' || c == L')')) {
      arguments.Add(trimmed(text + start, at - start));
      start = at + 1;
      if (c == L')') {
        stream.SetPosition(at + 1);
        return nullptr;
      }
    } else if (c == L'(' || c == L'[' || c == L'{') {
      closers.push_back(c == L'(' ? L')' : c == L'[' ? L']' : L'}');
    } else if (!closers.empty() && c == closers.back()) {
      closers.pop_back();
    }
    ++at;
  }
  stream.SetPosition(stream.GetLength());
  return kMacroArgumentsOpen;
}

const char* BVSCompiler::PseudoExitMacro(BVSSourceStream& statement) {
  BVSObject* value = nullptr;
  if (!statement.PassSpace()) {
    if (const char* m = EvaluateConstExpression(&value, statement, 0, nullptr, true)) return m;
  }
  // Finds the nearest expansion or iteration record; conditionals and loops above it are discarded
  // with it.
  std::uint32_t i = MacroNests.GetLength();
  while (i > 0 && MacroNests.GetAt(i - 1)->Kind != kExpansionKind) --i;
  if (i == 0) {
    Services()->ReleaseTemporary(value);
    return kExitWithoutMacro;
  }
  PopMacroNestsFrom(i - 1);
  EMacroNest* top = MacroNests.GetLength() != 0 ? MacroNests.GetAt(MacroNests.GetLength() - 1) : nullptr;
  // After a macro's marker is removed its frame is on top and takes the value. After an @For
  // iteration the loop record is on top, which PseudoFor does not flag, so the value is released.
  if (top != nullptr && (top->FunctionMacro != 0 || top->StatementMacro != 0) && value != nullptr) {
    top->LocalSymbols.InsertElement(L"@return", value);
  } else {
    Services()->ReleaseTemporary(value);
  }
  return nullptr;
}

// True means the line is finished, either dropped or failed with `*m` set. False means compilation
// goes on with `statement`, which the hook may have replaced.
bool BVSCompiler::RunLineHook(BVSSourceStream& statement, const char** m) {
  if (PreprocessMacro == nullptr || PreprocessEnable == nullptr || PreprocessEnable->GetValue() == 0) return false;
  EObjArray<EWideString> arguments;
  // The hook sees only the text from the current position on, as a single argument.
  arguments.Add(new EWideString(EWideString::FromChars(statement.GetText() + statement.GetPosition(),
                                                       statement.GetLength() - statement.GetPosition())));
  BVSObject* value = nullptr;
  if ((*m = ExpandMacro(*PreprocessMacro, arguments, &value)) != nullptr) return true;
  if (value != nullptr && value->GetKind() == BVSKind::kString) {
    statement = static_cast<BVSString*>(value)->GetText();
    Services()->ReleaseTemporary(value);
    return false;
  }
  // No text back: the hook dropped the line.
  Services()->ReleaseTemporary(value);
  *m = nullptr;
  return true;
}

// Tries the macros in table order; the first that matches and does not decline handles the
// statement. True also covers a failed expansion, with the message in `*m`.
bool BVSCompiler::MatchStatementMacros(BVSSourceStream& statement, const char** m) {
  const std::uint32_t start = statement.GetPosition();
  for (std::uint32_t i = 0; i < Macros.GetLength(); ++i) {
    const auto* element = Macros.GetAt(i);
    EMacroBlock* block = element->GetValue();
    const EWideString& name = element->GetTag();
    if (block == nullptr || block->Usage.GetLength() == 0 || name == L"@epilogue" || name == L"@preprocess") continue;
    // An integer symbol of the macro's name with value 0 switches the macro off. Without such a
    // symbol, or with one of another kind, it stays on.
    if (BVSObject* enabled = Symbols.FindValue(name.GetText()); enabled != nullptr &&
                                                                enabled->GetKind() == BVSKind::kInteger &&
                                                                static_cast<BVSInteger*>(enabled)->GetValue() == 0) {
      continue;
    }
    // An earlier attempt may have moved the position, so each match begins at the same place.
    statement.SetPosition(start);
    EString error;
    EObjArray<EWideString> parameters;
    if (statement.MatchUsage(&block->Usage, 0, &error, &parameters) != nullptr) continue;
    BVSObject* value = nullptr;
    if ((*m = ExpandMacro(*block, parameters, &value)) != nullptr) return true;
    std::int64_t declined = 0;
    const bool integer = value != nullptr && value->GetKind() == BVSKind::kInteger;
    if (integer) declined = static_cast<BVSInteger*>(value)->GetValue();
    Services()->ReleaseTemporary(value);
    // A nonzero integer result declines the statement: after "@ExitMacro 1" the next macro is
    // tried, though whatever the body did remains. No value, 0 or a string counts as handled.
    if (integer && declined != 0) continue;
    return true;
  }
  // Nothing took the statement, so the caller gets it back at its old position.
  statement.SetPosition(start);
  return false;
}
