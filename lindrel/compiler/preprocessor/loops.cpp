// Preprocessor loops: @For records its body, @Next runs it once per iteration.
#include <memory>
#include <string>

#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/objects/context_services.h"

namespace {

// Turns an @For statement into a loop record on MacroNests and replays the lines held in that
// record when @Next arrives. PseudoFor reduces the header to expression texts with defaults filled
// in; PseudoNext evaluates those texts anew as the loop runs. The counter lives in the loop
// record, while each pass gets a record of its own above it for the element and the body's
// symbols. @ExitMacro ends the loop by removing that upper record.
constexpr char kBadFor[] = "@For 構文が不正です。";
constexpr char kNoArrayExpression[] = "配列式が指定されていません。";
constexpr char kNoElementName[] = "配列参照変数名が指定されていません。";
constexpr char kNextWithoutFor[] = "@Next に対応する @For 文がありません。";

// Yields eight parts: element, array, counter, initial value, "to", "while", "step" and "by".
constexpr wchar_t kForTemplate[] =
    L" [(%t) | (%x)] [&!as& (%t) [:= (%x)]] [{&!to& (%x)|&!while& (%x)}] [{&!step& (%x)|&!by& (%x)}]\\";

constexpr std::int32_t kLoopKind = 9;
// Must equal the expansion kind that PseudoExitMacro searches for, or @ExitMacro would pass over
// the loop.
constexpr std::int32_t kIterationKind = 16;

// Indexes ForParts. There are seven entries for eight matched parts, because "step" and "by" both
// end up in kStep.
enum ForPart { kElement, kArray, kCounter, kInitial, kTo, kWhile, kStep };

}  // namespace

const char* BVSCompiler::PseudoFor(BVSSourceStream& statement) {
  BVSSourceStream templ(kForTemplate);
  EString error;
  EObjArray<EWideString> parts;
  if (statement.MatchUsageText(&templ, &error, &parts) != nullptr || parts.GetLength() < 8) return kBadFor;
  const auto part = [&](std::uint32_t i) { return *parts.GetAt(i); };
  if (MacroNests.GetLength() >= static_cast<std::uint32_t>(kMaxMacroNests)) return kNestingTooDeep;
  auto loop = std::make_unique<EMacroNest>();
  loop->Kind = kLoopKind;
  EWideString* p = loop->ForParts;
  p[kElement] = part(0);
  p[kArray] = part(1);
  // Element and array are accepted only together. A return here frees the record, which is not yet
  // on the stack.
  if (p[kElement].GetLength() != 0 && p[kArray].GetLength() == 0) return kNoArrayExpression;
  if (p[kArray].GetLength() != 0 && p[kElement].GetLength() == 0) return kNoElementName;
  p[kCounter] = part(2);
  bool anyWritten = false;
  for (std::uint32_t i = 0; i < 8; ++i) anyWritten = anyWritten || part(i).GetLength() != 0;
  // A header with anything written gets the counter "@I". A bare @For has no counter, limit or
  // step, and runs until @ExitMacro, an error or the spent budget.
  if (p[kCounter].GetLength() == 0 && anyWritten) p[kCounter] = L"@I";
  p[kInitial] = part(3).GetLength() != 0 ? part(3) : EWideString(L"0");
  p[kTo] = part(4);
  p[kWhile] = part(5);
  if (p[kTo].GetLength() == 0 && p[kWhile].GetLength() == 0 && p[kArray].GetLength() != 0) {
    // An array without a limit is walked to its end: for "list" and "@I" the condition is "@I <
    // (list).GetLength()". The parentheses keep a compound array expression together.
    p[kWhile] = p[kCounter] + L" < (" + p[kArray] + L").GetLength()";
  }
  // "step" gives an amount, so 2 with counter "i" becomes "i += 2"; "by" gives the complete
  // expression, used as written.
  if (part(6).GetLength() != 0) {
    p[kStep] = p[kCounter] + L" += " + part(6);
  } else if (part(7).GetLength() != 0) {
    p[kStep] = part(7);
  } else if (p[kCounter].GetLength() != 0) {
    p[kStep] = p[kCounter] + L" += 1";
  }
  MacroNests.Add(loop.release());
  return nullptr;
}

// Each pass tests "while", binds the element, runs the body, tests "to" and then steps the
// counter.
const char* BVSCompiler::PseudoNext(BVSSourceStream&) {
  const std::uint32_t n = MacroNests.GetLength();
  EMacroNest* loop = n != 0 ? MacroNests.GetAt(n - 1) : nullptr;
  if (loop == nullptr || loop->Kind != kLoopKind) return kNextWithoutFor;
  const std::uint32_t loopIndex = n - 1;
  const EWideString* p = loop->ForParts;
  const char* message = nullptr;
  // Evaluates a text; the value (owned) or null.
  const auto evaluate = [&](const EWideString& text, bool valueOnly, BVSObject** value) {
    return EvaluateText(value, text.GetText(), valueOnly);
  };
  // Releases the value. No value or a failed conversion counts as false, which ends the loop for
  // "while" but lets it continue for "to".
  const auto truthOf = [&](BVSObject* value) {
    std::int32_t truth = 0;
    const bool ok = value != nullptr && value->ToBoolean(&truth) == nullptr && truth != 0;
    Services()->ReleaseTemporary(value);
    return ok;
  };
  if (p[kCounter].GetLength() != 0) {
    BVSObject* initial = nullptr;
    message = evaluate(p[kInitial], true, &initial);
    if (message == nullptr) {
      if (initial == nullptr) initial = new BVSInteger(0, BVSInteger::kFull);
      // Stored in the loop record, so the counter outlasts the single passes.
      loop->LocalSymbols.InsertElement(p[kCounter].GetText(), initial);
    }
  }
  while (message == nullptr) {
    // A loop that never ends on its own ends at the compilation's budget, which each pass
    // spends by the lines it replays.
    if (!SpendExpansion(loop->Lines.GetLength())) {
      message = kExpansionBudgetSpent;
      break;
    }
    if (p[kWhile].GetLength() != 0) {
      BVSObject* condition = nullptr;
      if ((message = evaluate(p[kWhile], true, &condition)) != nullptr) break;
      if (!truthOf(condition)) break;
    }
    // A fresh record for each pass, so symbols kept in it do not reach the next one.
    auto iteration = std::make_unique<EMacroNest>();
    iteration->Kind = kIterationKind;
    if (p[kElement].GetLength() != 0 && p[kArray].GetLength() != 0) {
      BVSObject* element = nullptr;
      // With "list" and "@I" this evaluates "(list)[@I]". The iteration record is not on the stack
      // yet, so a failure only has to free it.
      if ((message = evaluate(L"(" + p[kArray] + L")[" + p[kCounter] + L"]", true, &element)) != nullptr) break;
      if (element != nullptr) iteration->LocalSymbols.InsertElement(p[kElement].GetText(), element);
    }
    MacroNests.Add(iteration.release());
    bool ended = false;
    for (std::uint32_t i = 0; i < loop->Lines.GetLength(); ++i) {
      BVSSourceStream line(*loop->Lines.GetAt(i));
      line.SetPosition(0);
      if (const char* m = ResultText(CompileStatement(line, LineNumber, nullptr, false))) {
        const std::string inner = m;  // may be this compiler's own buffer
        Message = "@For(" + std::to_string(i + 1) + "): " + inner;
        message = Message.c_str();
        break;
      }
      // With the loop at index 4 and the iteration at 5 the length is 6; once @ExitMacro removes
      // the iteration it is 5, which meets this test.
      if (MacroNests.GetLength() <= loopIndex + 1) {
        ended = true;  // @ExitMacro ended the iteration
        break;
      }
    }
    // Also removes blocks the body opened and left open.
    PopMacroNestsFrom(loopIndex + 1);
    // @ExitMacro leaves the whole loop, not just the current pass.
    if (message != nullptr || ended) break;
    if (p[kCounter].GetLength() != 0 && p[kTo].GetLength() != 0) {
      BVSObject* equal = nullptr;
      // Tested after the body, so the limit is included and the body runs at least once: from 0 to
      // 3 in steps of 1 makes four passes. The limit is evaluated again on each pass.
      if ((message = evaluate(p[kCounter] + L" == (" + p[kTo] + L")", true, &equal)) != nullptr) break;
      if (truthOf(equal)) break;
    }
    if (p[kStep].GetLength() != 0) {
      BVSObject* stepped = nullptr;
      // Evaluated for its effect on the counter; the resulting value is dropped.
      if ((message = evaluate(p[kStep], false, &stepped)) != nullptr) break;
      Services()->ReleaseTemporary(stepped);
    }
  }
  // Reached after errors as well, so the loop record and its counter are removed in either case.
  PopMacroNestsFrom(loopIndex);
  return message;
}
