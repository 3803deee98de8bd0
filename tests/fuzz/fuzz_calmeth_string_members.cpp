// fuzz-libs: ruxal_calmeth
// Two texts from the input through the "String" members: the first as the format of
// String.format with an integer, a number and the second text as values, and as the String
// the path, search, replace, number, escape, Base64, hexadecimal and CSV members work on, the
// second as their argument.
// Input: the first text's length (byte 0), the first text, then the second (UTF-8 both).
// Seeds: the format and path cases of the String tests.
#include <algorithm>
#include <cstdint>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_function_object.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/class/cm_class.h"
#include "system/string/s_string.h"
#include "system/thread/system_locks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 1 << 12) return 0;
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  const size_t firstLength = std::min<size_t>(data[0], size - 1);
  SSystem::SString first, second;
  first.AssignUTF8(reinterpret_cast<const char *>(data + 1), static_cast<int64_t>(firstLength));
  second.AssignUTF8(reinterpret_cast<const char *>(data + 1 + firstLength),
                    static_cast<int64_t>(size - 1 - firstLength));
  auto *machine = new Calmeth::CMVirtualMachine();
  machine->Initialize(0);
  Calmeth::CMContext *ctx = machine->GetMainContext();
  Calmeth::CMObject *text = ctx->NewString(first.IsNull() ? L"" : first.GetWideCharArray());
  Calmeth::CMObject *argument = ctx->NewString(second.IsNull() ? L"" : second.GetWideCharArray());
  Calmeth::CMObject *integer = ctx->NewInteger(static_cast<int64_t>(size) - 300, 7);
  Calmeth::CMObject *number = ctx->NewNumber(static_cast<double>(size) / 7.0);

  Calmeth::CMClass *stringClass = machine->FindClass(L"String");
  Calmeth::CMObject *format[4] = {text, integer, number, argument};
  Calmeth::CMObject *function = stringClass->GetMember(ctx, L"format");
  if (function != nullptr && function->Dereference() != nullptr &&
      function->Dereference()->GetKind() == Calmeth::kKindFunction) {
    auto *callable = static_cast<Calmeth::CMFunctionObject *>(function->Dereference());
    ctx->ReleaseObject(ctx->CallFunctionObject(callable, nullptr, format, 4));
  }
  ctx->ReleaseObject(function);
  ctx->ClearPendingException();

  const wchar_t *withText[] = {L"indexOf", L"compareTo", L"compareToIgnoreCase", L"offsetFilePath",
                               L"relativeFilePath", L"setString"};
  for (const wchar_t *name : withText) {
    Calmeth::CMObject *one[1] = {argument};
    ctx->ReleaseObject(ctx->CallMethodOnValue(text, name, one, 1));
    ctx->ClearPendingException();
    text->SetText(first.IsNull() ? L"" : first.GetWideCharArray());
  }
  Calmeth::CMObject *pair[2] = {argument, text};
  ctx->ReleaseObject(ctx->CallMethodOnValue(text, L"replace", pair, 2));
  ctx->ClearPendingException();
  const wchar_t *plain[] = {L"getFileNamePart", L"getFileExtensionPart", L"getFileDirectoryPart",
                            L"getFileTitlePart", L"getFileDrivePart", L"normalizeFilePath", L"trim",
                            L"parseInt", L"asNumber", L"toCharArray", L"decodeCLangString",
                            L"encodeCLangString", L"decodeCSVString", L"encodeCSVString", L"decodeBase64",
                            L"decodeHex"};
  for (const wchar_t *name : plain) {
    ctx->ReleaseObject(ctx->CallMethodOnValue(text, name, nullptr, 0));
    ctx->ClearPendingException();
  }
  for (Calmeth::CMObject *value : {text, argument, integer, number}) ctx->ReleaseObject(value);
  machine->TerminateThreads();
  delete machine;
  return 0;
}
