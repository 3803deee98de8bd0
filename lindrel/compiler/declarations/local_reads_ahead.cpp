// Before a naked call the registers newer than their locals' slots are written back, since the
// callee may change them; a local that nothing reads after the call needs no such store. The
// rest of the function's text is read ahead from the statement being compiled: a local whose
// name appears nowhere in it is not read again, when no loop, Goto or handler can bring the
// code back to a read written before. Inside a loop that holds only for a local declared in
// its body: the next pass runs the declaration again (every naked declaration writes its
// local, with its initial value or zero) before anything can read it, and the local ends
// with the loop. Anything the reading cannot tell keeps the store.
#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <string>
#include <string_view>
#include <vector>

#include "lindrel/compiler/declarations/declaration_codes.h"
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/statements/flow/flow_codes.h"

namespace {

namespace reads_ahead {

// The longest stretch read ahead: past it every local counts as read.
constexpr std::uint32_t kLongestReach = 16384;

bool IsWordCharacter(wchar_t c) { return c == L'_' || std::iswalnum(static_cast<wint_t>(c)) != 0; }

bool SameWordIgnoringCase(const wchar_t* text, std::uint32_t length, const wchar_t* word) {
  std::uint32_t i = 0;
  for (; word[i] != 0; ++i) {
    if (i >= length || std::towlower(static_cast<wint_t>(text[i])) != std::towlower(static_cast<wint_t>(word[i]))) {
      return false;
    }
  }
  return i == length;
}

}  // namespace reads_ahead

}  // namespace

std::vector<std::int32_t> BVSCompiler::SlotsNotReadAgain() {
  using namespace reads_ahead;
  std::vector<std::int32_t> slots;
  if (Output == nullptr || NakedMode == 0 || Output->FrameMayBeReached() || Output->HandlerInFunction()) return slots;
  if (ActiveSource == nullptr || MacroNests.GetLength() != 0 || Macros.GetLength() != 0 || Literals.GetLength() != 0 ||
      RecordingTemplate != nullptr || InstantiationDepth != 0) {
    return slots;
  }
  // Only If, Begin and loop blocks between the statement and its function: a Switch's or a
  // Try's other ways may come back. Of the locals, those of the blocks up to the innermost
  // loop (a For's own locals, which its step and test read at the head, excepted) are told.
  std::vector<const EControlNest*> scopes;
  std::size_t told = 0;  // scopes[0, told) hold the locals that may be told
  bool inFunction = false, inLoop = false;
  for (std::uint32_t k = ControlNests.GetLength(); k-- > 0 && !inFunction;) {
    const EControlNest* nest = ControlNests.GetAt(k);
    if (nest == nullptr) continue;
    const bool loop = nest->Kind == flow::kWhileNest || nest->Kind == flow::kRepeatNest || nest->Kind == flow::kForNest;
    if (nest->Kind == declarations::kFunctionNest) {
      if (!nest->Labels.empty()) return slots;
      inFunction = true;
    } else if (loop) {
      if (!inLoop) told = scopes.size() + (nest->Kind == flow::kForNest ? 0 : 1);
      inLoop = true;
    } else if (nest->Kind != flow::kIfNest && nest->Kind != flow::kElseIfNest && nest->Kind != flow::kElseNest &&
               nest->Kind != flow::kBeginNest) {
      return slots;
    }
    scopes.push_back(nest);
  }
  if (!inFunction) return slots;
  if (!inLoop) told = scopes.size();
  if (told == 0) return slots;
  // The locals newer than their slots: each a candidate; in a loop every bound one, whose
  // register a call's saved block need not keep either.
  std::vector<std::int32_t> dirty;
  for (const auto& e : Output->GetRegisterCache()) {
    if (e.mapped != 0 && e.reloadPending == 0 && (e.dirty != 0 || inLoop) && e.displacement < 0) {
      dirty.push_back(e.displacement);
    }
  }
  if (dirty.empty()) return slots;

  // The words from the statement's start to the function's EndFunc.
  const wchar_t* text = ActiveSource->GetText();
  const std::uint32_t length = ActiveSource->GetLength();
  if (text == nullptr || StatementStart > length) return slots;
  const std::uint32_t end = length - StatementStart > kLongestReach ? StatementStart + kLongestReach : length;
  // The statement's own words, then those after it.
  const std::uint32_t statementEnd = std::clamp(ActiveSource->GetPosition(), StatementStart, end);
  std::vector<std::wstring> own, words;
  bool endFound = false;
  bool lineHead = true;  // nothing but blanks yet on the line
  for (std::uint32_t at = StatementStart; at < end && !endFound;) {
    if (!IsWordCharacter(text[at])) {
      // a preprocessor line or an address taken by name: nothing is told
      if (text[at] == L'#' || text[at] == L'@') return slots;
      if (text[at] == L'\n' || text[at] == L'\r') {
        lineHead = true;
      } else if (text[at] != L' ' && text[at] != L'\t') {
        lineHead = false;
      }
      ++at;
      continue;
    }
    std::uint32_t w = at;
    while (w < end && IsWordCharacter(text[w])) ++w;
    const wchar_t* word = text + at;
    const std::uint32_t n = w - at;
    const bool first = lineHead;
    lineHead = false;
    // the function's end is a line that starts with it, spelled exactly (as the body's first
    // reading takes it); the word inside a text or a comment reads on
    if (first && n == 7 && std::wstring_view(word, n) == L"EndFunc") {
      endFound = true;
    } else if (SameWordIgnoringCase(word, n, L"Goto") || SameWordIgnoringCase(word, n, L"Gosub") ||
               SameWordIgnoringCase(word, n, L"Include") || SameWordIgnoringCase(word, n, L"Assembler") ||
               SameWordIgnoringCase(word, n, L"Function")) {
      return slots;
    } else {
      (at < statementEnd ? own : words).emplace_back(word, n);
    }
    at = w;
  }
  if (!endFound) return slots;
  // The call's argument list, where it is part of the statement's text: a local read only
  // there is read by the call's own arguments, which the call has taken before it runs.
  std::vector<std::wstring> arguments;
  bool argumentsInStatement = false;
  const ECallArgumentText& call = CallArgumentText;
  if (call.text != nullptr && call.start < call.end) {
    const std::wstring_view list(call.text + call.start, call.end - call.start);
    argumentsInStatement =
        std::wstring_view(text + StatementStart, statementEnd - StatementStart).find(list) != std::wstring_view::npos;
    for (std::uint32_t at = 0; at < list.size();) {
      if (!IsWordCharacter(list[at])) {
        ++at;
        continue;
      }
      std::uint32_t w = at;
      while (w < list.size() && IsWordCharacter(list[w])) ++w;
      arguments.emplace_back(list.substr(at, w - at));
      at = w;
    }
  }

  const auto count = [](const std::vector<std::wstring>& list, const wchar_t* name) {
    std::size_t k = 0;
    for (const std::wstring& w : list) k += SameWordIgnoringCase(w.data(), static_cast<std::uint32_t>(w.size()), name) ? 1 : 0;
    return k;
  };
  const auto named = [&](const wchar_t* name) {
    // A local without a name of the text's own (a frame temporary, "<temp>") counts as read: its
    // block's cleanup reads it where no text names it.
    if (!IsWordCharacter(name[0]) || count(words, name) != 0) return true;
    const std::size_t inStatement = count(own, name);
    // Every mention in the statement lies in the call's arguments (a copy of the list elsewhere
    // in it would count its mentions twice).
    return inStatement != 0 && !(argumentsInStatement && count(arguments, name) == inStatement);
  };
  for (const std::int32_t d : dirty) {
    // The local at the slot, in the blocks open here; a slot no scalar local of them names stays.
    const wchar_t* name = nullptr;
    std::size_t at = 0;
    for (; at < scopes.size(); ++at) {
      const EControlNest* nest = scopes[at];
      for (std::uint32_t i = 0; i < nest->LocalObjects.GetLength() && name == nullptr; ++i) {
        const BVSTypeInfo* record = nest->LocalObjects.GetAt(i);
        if (record == nullptr || !OperandLocation::IsMemory(*record) ||
            OperandLocation::BaseRegister(*record) != static_cast<std::int32_t>(BVSExecutionImageCompiler::kFrameBase) ||
            OperandLocation::IndexRegister(*record) != -1 || OperandLocation::Displacement(*record) != d ||
            !BVSTypeInfo::IsPrimitiveObject(record->TypeObject)) {
          continue;
        }
        const wchar_t* held = i < nest->LocalNames.GetLength() ? nest->LocalNames.GetAt(i) : nullptr;
        name = held != nullptr ? held : L"";
      }
      if (name != nullptr) break;
    }
    if (name != nullptr && at < told && !named(name)) slots.push_back(d);
  }
  return slots;
}
