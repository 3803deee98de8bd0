// Source places of the interpreter: a code group and a character index turned into a file
// name, a line and its text.
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/code/cm_script.h"
#include "system/string/s_string.h"

namespace Calmeth {

bool CMContext::LocateSourcePosition(SSystem::SString &name, SSystem::SString &line, uint64_t &index,
                                     uint64_t &lineNumber, CMParenthesis *group, uint64_t at) {
  name.SetNull();
  line.SetNull();
  index = at;
  lineNumber = 0;
  while (group != nullptr && BSLCast<CMScript>(group) == nullptr) group = group->GetParent();
  auto *script = BSLCast<CMScript>(group);
  if (script == nullptr) return true;
  name = script->GetSourceName();
  const SSystem::SString &source = script->GetSourceText();
  const char16_t *text = source.GetText();
  const uint64_t length = source.GetLength();
  const uint64_t end = at < length ? at : length;
  uint64_t number = 1;
  uint64_t start = 0;
  for (uint64_t i = 0; i < end; ++i) {
    if (text[i] == u'\r' || text[i] == u'\n') {
      if (text[i] == u'\r' && i + 1 < length && text[i + 1] == u'\n') {
        if (i + 1 >= end) break;  // the index sits between the two units of one break
        ++i;
      }
      ++number;
      start = i + 1;
    }
  }
  uint64_t stop = start;
  while (stop < length && text[stop] != u'\r' && text[stop] != u'\n') ++stop;
  while (stop > start && text[stop - 1] <= 0x20) --stop;
  if (stop > start) line.AssignUTF16(text + start, static_cast<int64_t>(stop - start));
  lineNumber = number;
  return false;
}

bool CMContext::GetExceptionPosition(SSystem::SString &name, SSystem::SString &line, uint64_t &index,
                                     uint64_t &lineNumber) const {
  return LocateSourcePosition(name, line, index, lineNumber, exceptionGroup_, exceptionIndex_);
}

bool CMContext::GetCurrentPosition(SSystem::SString &name, SSystem::SString &line, uint64_t &index,
                                   uint64_t &lineNumber) const {
  return LocateSourcePosition(name, line, index, lineNumber, currentGroup_, currentIndex_);
}

}  // namespace Calmeth
