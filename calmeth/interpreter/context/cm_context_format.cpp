// printf-style texts of native functions, fed from the script values of the call.
#include "calmeth/interpreter/cm_context.h"
#include "system/string/s_string_parser.h"

namespace Calmeth {

CMObject *CMContext::SArgList::Take() {
  if (next_ >= count_) return nullptr;
  return arguments_[next_++];
}

int64_t CMContext::SArgList::NextInteger() {
  CMObject *value = Take();
  int64_t out = 0;
  if (value == nullptr || !value->GetInteger(out)) return 0;
  return out;
}

double CMContext::SArgList::NextReal() {
  CMObject *value = Take();
  double out = 0;
  if (value == nullptr || !value->GetNumber(out)) return 0;
  return out;
}

uint32_t CMContext::SArgList::NextCharacter() { return static_cast<uint32_t>(NextInteger()); }

const wchar_t *CMContext::SArgList::NextString(SSystem::SString &string) {
  CMObject *value = Take();
  if (value == nullptr || !value->ToText(string)) string = SSystem::SString(L"(null)");
  return string.GetWideCharArray();
}

int64_t CMContext::SArgList::GetInteger(uint64_t index, int32_t defaultValue) const {
  int64_t out = 0;
  if (index < count_ && arguments_[index] != nullptr && arguments_[index]->GetInteger(out)) return out;
  // Sign-extended: a default of -1 stays -1.
  return defaultValue;
}

SSystem::SString &CMContext::SArgList::GetArgumentText(SSystem::SString &out, uint64_t index,
                                                       const wchar_t *defaultText) const {
  CMObject *value = index < count_ ? arguments_[index] : nullptr;
  if (value != nullptr && value->Dereference() != nullptr && value->ToText(out)) return out;
  out = SSystem::SString(defaultText != nullptr ? defaultText : L"");
  return out;
}

void CMContext::FormatText(SSystem::SString &out, const wchar_t *format, CMObject **arguments, uint64_t count) {
  SSystem::SStringParser parser(format != nullptr ? format : L"");
  SArgList list(arguments, count);
  parser.FormatString(out, list);
}

}  // namespace Calmeth
