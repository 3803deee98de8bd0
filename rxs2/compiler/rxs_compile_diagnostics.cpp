#include "rxs2/compiler/rxs_compile_diagnostics.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <string>

#include "rxs2/compiler/rxs_inter_code_context.h"
#include "rxs2/core/rxs_message.h"
#include "rxs2/core/rxs_script_block.h"
#include "rxs2/core/rxs_text_format.h"

namespace RXS {

namespace {

bool StartsLikeSyntaxError(const tRXSString &m) {
  static constexpr char16_t kPrefix[] = u"syntax erro";  // the first eleven characters
  const char16_t *t = m.c_str();
  for (size_t i = 0; i < 11; ++i)
    if (t[i] != kPrefix[i]) return false;
  return true;
}

int32_t Resolve(const tRXSScriptBlock *block, int32_t position) {
  if (position != -1) return position;
  int32_t current = block->CurrentSourcePosition();
  return current < 0 ? 0 : current;
}

}  // namespace

int32_t ReportCompileError(const tRXSString &message, tRXSScriptBlock *block, int32_t position) {
  if (!block) return 0;
  try {
    tRXSString text = message;
    if (StartsLikeSyntaxError(message)) {
      text = tRXSString(RXSSyntaxError().GetText());
      ReplaceMessagePlaceholder(text, tRXSString(u"%1"), message, false);
    }
    int32_t p = Resolve(block, position);
    block->ReportCompileError(text, p);
    tRXSString line = text;
    line.Append(tRXSString(fmt::format(" at line {}", block->SourcePositionToLine(p))));
    block->WriteConsoleLine(line.c_str());
  } catch (...) {
    // Printing is best effort; the count already holds when only the line failed.
  }
  return 0;
}

void LogParserMessage(const char *utf8) {
  if (auto logger = spdlog::get("rxs2")) logger->critical("{}", utf8);
}

void tRXSInterCodeContext::ReportWarning(const char16_t *text, int32_t sourcePosition) {
  tRXSScriptBlock *block = OwnerBlock;
  if (!block) return;
  try {
    int32_t p = Resolve(block, sourcePosition);
    tRXSString line(RXSWarning().GetText());
    line.Append(tRXSString(text));
    line.Append(tRXSString(u" at "));
    if (block->HasName()) line.Append(tRXSString(block->Name().c_str()));
    line.Append(tRXSString(fmt::format(" line {}", block->SourcePositionToLine(p))));
    block->WriteConsoleLine(line.c_str());
  } catch (...) {
  }
}

tRXSString tRXSInterCodeContext::GetPositionDescription(int32_t codePosition) {
  int32_t s = CodePositionToSourcePosition(codePosition);
  tRXSString text = OwnerBlock ? OwnerBlock->GetLineDescription(s) : tRXSString(u"");
  text.Append(tRXSString(u"[("));
  text.Append(tRXSString(ContextKindName(ContextKind)));
  text.Append(tRXSString(u")"));
  // A setter or getter is known by its property's name.
  const tRXSInterCodeContext *naming = this;
  if (ContextKind == kContextPropertySetter || ContextKind == kContextPropertyGetter) naming = ParentContext;
  if (naming && naming->HasContextName) {
    text.Append(tRXSString(u" "));
    text.Append(tRXSString(naming->ContextName.c_str()));
  }
  text.Append(tRXSString(u"]"));
  return text;
}

int32_t tRXSInterCodeContext::FindLineStartCodePosition(int32_t codePosition) {
  if (SourcePairs.empty()) return 0;
  int32_t s = CodePositionToSourcePosition(codePosition);
  int32_t lineStart = 0;
  if (OwnerBlock) {
    for (int32_t start : OwnerBlock->LineStarts()) {
      if (start > s) break;
      lineStart = start;
    }
  }
  int32_t best = -1;
  for (const tRXSSourcePositionPair &pair : SourcePairs)
    if (pair.SourcePosition >= lineStart && (best < 0 || pair.CodePosition < best)) best = pair.CodePosition;
  return best > 0 ? best : 0;
}

}  // namespace RXS
