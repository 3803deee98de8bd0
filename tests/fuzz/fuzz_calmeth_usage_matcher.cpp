// fuzz-libs: ruxal_calmeth
// A usage template and a text from the input, through the script class: "setUsage", "parse"
// with a parameter array, and "find" and "parseNext" over a StringParser of the text.
// Input: the usage length (byte 0), the usage, then the text (UTF-8 both).
// Seeds: the usage templates of the text-class tests.
#include <cstdint>
#include <string>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "system/string/s_string.h"
#include "system/thread/system_locks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 1 << 12) return 0;
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  const size_t usageLength = std::min<size_t>(data[0], size - 1);
  SSystem::SString usage, text;
  usage.AssignUTF8(reinterpret_cast<const char *>(data + 1), static_cast<int64_t>(usageLength));
  text.AssignUTF8(reinterpret_cast<const char *>(data + 1 + usageLength), static_cast<int64_t>(size - 1 - usageLength));
  auto *machine = new Calmeth::CMVirtualMachine();
  machine->Initialize(0x02);
  Calmeth::CMContext *ctx = machine->GetMainContext();
  Calmeth::CMObject *matcher = ctx->NewObject(machine->FindClass(L"UsageMatcher"));
  Calmeth::CMObject *parser = ctx->NewObject(machine->FindClass(L"StringParser"));
  Calmeth::CMObject *usageValue = ctx->NewString(usage.GetWideCharArray());
  Calmeth::CMObject *textValue = ctx->NewString(text.GetWideCharArray());
  Calmeth::CMObject *parameters = ctx->NewArray(0x7FFFFFFF, ctx->GetCachedClass(Calmeth::kCachedString));
  if (matcher != nullptr && parser != nullptr) {
    Calmeth::CMObject *target = matcher->Dereference();
    Calmeth::CMObject *source = parser->Dereference();
    Calmeth::CMObject *one[1] = {usageValue};
    ctx->ReleaseObject(ctx->CallMethodOnValue(target, L"setUsage", one, 1));
    ctx->ClearPendingException();
    Calmeth::CMObject *parse[2] = {textValue, parameters};
    ctx->ReleaseObject(ctx->CallMethodOnValue(target, L"parse", parse, 2));
    ctx->ClearPendingException();
    Calmeth::CMObject *attach[1] = {textValue};
    ctx->ReleaseObject(ctx->CallMethodOnValue(source, L"attachString", attach, 1));
    Calmeth::CMObject *find[1] = {parser};
    ctx->ReleaseObject(ctx->CallMethodOnValue(target, L"find", find, 1));
    Calmeth::CMObject *next[2] = {parser, parameters};
    ctx->ReleaseObject(ctx->CallMethodOnValue(target, L"parseNext", next, 2));
    ctx->ClearPendingException();
  }
  for (Calmeth::CMObject *value : {matcher, parser, usageValue, textValue, parameters}) ctx->ReleaseObject(value);
  machine->TerminateThreads();
  delete machine;
  return 0;
}
