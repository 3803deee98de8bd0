// Conditional compilation (@If, @ElseIf, @Else, @EndIf), @Let, @Error, @Warning and @Compile.
#include <memory>

#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/objects/context_services.h"

namespace {

// Keeps the conditional state of the source on the MacroNests stack, one record per open block
// @If. A record's Skip is 0 while its branch is compiled, 1 while no branch has been chosen yet,
// and 2 when the rest of the block is out, because a branch was already taken or the surrounding
// text is inactive. PseudoIf pushes the record, PseudoElseIf and PseudoElse move its Skip, and
// PseudoEndIf removes it. The remaining directives evaluate one expression and use, report or
// compile its value. Handlers return null on success or a message.
constexpr char kBadIf[] = "@If 文の書式が不正です。";
constexpr char kBadCondition[] = "条件式の型が不正です。";
constexpr char kElseIfWithoutIf[] = "@ElseIf に対応する @If がありません。";
constexpr char kElseWithoutIf[] = "@Else に対応する @If がありません。";
constexpr char kEndIfWithoutIf[] = "@EndIf に対応する @If がありません。";
constexpr char kNoErrorMessage[] = "エラーメッセージが指定されていません。";
constexpr char kNoWarningMessage[] = "警告メッセージが指定されていません。";
constexpr char kErrorNotString[] = "エラーメッセージに文字列が指定されていません。";
constexpr char kWarningNotString[] = "警告メッセージに文字列が指定されていません。";
constexpr char kCompileNotString[] = "@Compile 文に文字列が指定されていません。";

// Yields five parts: 0 the condition, 1 and 2 the "then" word and its expression, 3 and 4 the
// "else" word and its expression. Parts left out of the statement are tested as empty texts.
constexpr wchar_t kIfTemplate[] = L" (%x) [(&!then&) (%x)] [(&!else&) (%x)]\\";

// Conditional kinds of MacroNests records.
constexpr std::int32_t kIfKind = 3;
// PseudoEndIf tests the kinds as the range 3 to 5, so the three values must stay adjacent.
constexpr std::int32_t kElseIfKind = 4;
constexpr std::int32_t kElseKind = 5;

}  // namespace

// Looking at the top record is enough for nested conditions, because PseudoIf gives an @If opened
// in inactive text a Skip of 2.
bool BVSCompiler::IsActive() const {
  return MacroNests.GetLength() == 0 || MacroNests.GetAt(MacroNests.GetLength() - 1)->Skip == 0;
}

// Null counts as an empty text. The caller owns the value and gives it back through
// ReleaseTemporary.
const char* BVSCompiler::EvaluateText(BVSObject** result, const wchar_t* text, bool valueOnly) {
  BVSSourceStream stream(text != nullptr ? text : L"");
  return EvaluateConstExpression(result, stream, 0, nullptr, valueOnly);
}

// `truth` is written only on success. An evaluation error is passed on as it is, while a missing
// value or one that does not convert gives kBadCondition.
const char* BVSCompiler::EvaluateCondition(BVSSourceStream& stream, bool* truth) {
  BVSObject* value = nullptr;
  if (const char* m = EvaluateConstExpression(&value, stream, 0, nullptr, true)) return m;
  if (value == nullptr) return kBadCondition;
  std::int32_t flag = 0;
  const char* failed = value->ToBoolean(&flag);
  // Released before the conversion result is looked at, so both outcomes give the value back.
  Services()->ReleaseTemporary(value);
  if (failed != nullptr) return kBadCondition;
  *truth = flag != 0;
  return nullptr;
}

// Handles two forms: the block form pushes a record for a later @EndIf, the one-line form
// evaluates its chosen expression at once and leaves the stack alone. The format is checked in
// inactive text too.
const char* BVSCompiler::PseudoIf(BVSSourceStream& statement) {
  BVSSourceStream templ(kIfTemplate);
  EString error;
  EObjArray<EWideString> parts;
  if (statement.MatchUsageText(&templ, &error, &parts) != nullptr || parts.GetLength() < 5) return kBadIf;
  const bool active = IsActive();
  bool truth = false;
  // An inactive condition is not evaluated, so it can neither fail nor have effects.
  if (active) {
    BVSSourceStream condition(parts.GetAt(0)->GetText());
    if (const char* m = EvaluateCondition(condition, &truth)) return m;
  }
  // Without a "then" or "else" word the statement opens a block.
  const bool blockForm = parts.GetAt(1)->GetLength() == 0 && parts.GetAt(3)->GetLength() == 0;
  if (blockForm) {
    if (MacroNests.GetLength() >= static_cast<std::uint32_t>(kMaxMacroNests)) return kNestingTooDeep;
    auto nest = std::make_unique<EMacroNest>();
    nest->Kind = kIfKind;
    // Inactive text gives 2, which no later @ElseIf or @Else can turn into 0. In active text a
    // true condition gives 0 and a false one 1.
    nest->Skip = !active ? 2 : truth ? 0 : 1;
    MacroNests.Add(nest.release());
    return nullptr;
  }
  if (!active) return nullptr;
  const EWideString* selected = truth ? parts.GetAt(2) : parts.GetAt(4);
  // A false condition without an "else" part ends here as a success.
  if (selected == nullptr || selected->GetLength() == 0) return nullptr;
  BVSObject* value = nullptr;
  const char* m = EvaluateText(&value, selected->GetText(), false);
  Services()->ReleaseTemporary(value);
  return m;
}

// The condition is evaluated only while no branch has been chosen. For a false @If followed by two
// @ElseIf with true conditions, Skip goes 1, 0, 2: the second condition is never read.
const char* BVSCompiler::PseudoElseIf(BVSSourceStream& statement) {
  EMacroNest* top = MacroNests.GetLength() != 0 ? MacroNests.GetAt(MacroNests.GetLength() - 1) : nullptr;
  if (top == nullptr || (top->Kind != kIfKind && top->Kind != kElseIfKind)) return kElseIfWithoutIf;
  if (top->Skip == 0) {
    top->Skip = 2;
  } else if (top->Skip == 1) {
    bool truth = false;
    if (const char* m = EvaluateCondition(statement, &truth)) return m;
    if (truth) top->Skip = 0;
  }
  // Two of the three paths leave the condition unread, so the rest of the statement is consumed
  // here for all of them.
  statement.SetPosition(statement.GetLength());
  return nullptr;
}

const char* BVSCompiler::PseudoElse(BVSSourceStream&) {
  EMacroNest* top = MacroNests.GetLength() != 0 ? MacroNests.GetAt(MacroNests.GetLength() - 1) : nullptr;
  if (top == nullptr || (top->Kind != kIfKind && top->Kind != kElseIfKind)) return kElseWithoutIf;
  // The changed kind makes a second @Else, or an @ElseIf after it, fail the check above.
  top->Kind = kElseKind;
  // Only 1 becomes 0. A taken branch (0) and a closed block (2) both end as 2.
  top->Skip = top->Skip == 1 ? 0 : 2;
  return nullptr;
}

// The conditional must be the top record, so a macro body cannot close an @If opened outside it:
// the expansion's own record lies above that one.
const char* BVSCompiler::PseudoEndIf(BVSSourceStream&) {
  const std::uint32_t n = MacroNests.GetLength();
  EMacroNest* top = n != 0 ? MacroNests.GetAt(n - 1) : nullptr;
  if (top == nullptr || top->Kind < kIfKind || top->Kind > kElseKind) return kEndIfWithoutIf;
  MacroNests.RemoveAt(n - 1);
  return nullptr;
}

// Evaluates for the effect alone; the value is dropped.
const char* BVSCompiler::PseudoLet(BVSSourceStream& statement) {
  BVSObject* value = nullptr;
  const char* m = EvaluateConstExpression(&value, statement, 0, nullptr, false);
  Services()->ReleaseTemporary(value);
  return m;
}

const char* BVSCompiler::ReportDiagnostic(BVSSourceStream& statement, bool error) {
  BVSObject* value = nullptr;
  if (const char* m = EvaluateConstExpression(&value, statement, 0, nullptr, true)) return m;
  if (value == nullptr) return error ? kNoErrorMessage : kNoWarningMessage;
  if (value->GetKind() != BVSKind::kString) {
    Services()->ReleaseTemporary(value);
    return error ? kErrorNotString : kWarningNotString;
  }
  // Copied into a string of its own, because the value is released before the text is reported.
  const std::string text = NameToUTF8(static_cast<BVSString*>(value)->GetText());
  Services()->ReleaseTemporary(value);
  return error ? ReportError(text.c_str(), FileName.GetText(), LineNumber)
               : Warn(text.c_str(), FileName.GetText(), LineNumber);
}

const char* BVSCompiler::PseudoError(BVSSourceStream& statement) { return ReportDiagnostic(statement, true); }
const char* BVSCompiler::PseudoWarning(BVSSourceStream& statement) { return ReportDiagnostic(statement, false); }

// An expression without a value compiles nothing and succeeds; a value other than a string is an
// error.
const char* BVSCompiler::PseudoCompile(BVSSourceStream& statement) {
  BVSObject* value = nullptr;
  if (const char* m = EvaluateConstExpression(&value, statement, 0, nullptr, true)) return m;
  if (value == nullptr) return nullptr;
  if (value->GetKind() != BVSKind::kString) {
    Services()->ReleaseTemporary(value);
    return kCompileNotString;
  }
  BVSSourceStream inner(static_cast<BVSString*>(value)->Stream());
  Services()->ReleaseTemporary(value);
  DepthGuard guard(*this);  // a text may compile itself again
  if (guard.TooDeep()) return kNestingTooDeep;
  return CompileStatement(inner, LineNumber, nullptr, false);
}
