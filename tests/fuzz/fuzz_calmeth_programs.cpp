// fuzz-libs: ruxal_calmeth
// Runs the input as a whole Calmeth program (UTF-8) on a core-only machine, under a budget of
// statements and loop rounds; imports find the input itself and a small library in memory.
// Seeds: tests/fixtures/calmeth/*.cm; dictionary: calmeth_tokenizer.dict.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "system/string/s_string.h"
#include "system/thread/system_locks.h"
#include "tests/fuzz/fuzz_memory_folder.h"

namespace {
constexpr int64_t kStatementBudget = 20000;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 1 << 14) return 0;
  // synchronized takes the process-wide lock, as in a started engine.
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  fuzz::MemoryFolder folder;
  folder.Put(u"main.cm", data, size);
  folder.Put(u"lib.cm", "var shared = 1;\nfunction twice(x) { return x * 2; }\n");
  auto *machine = new Calmeth::CMVirtualMachine();
  machine->Initialize(0);
  machine->AddFileOpener(&folder);
  Calmeth::CMContext *ctx = machine->GetMainContext();
  ctx->SetStatementBudget(kStatementBudget);
  SSystem::SString text;
  text.AssignUTF8(reinterpret_cast<const char *>(data), static_cast<int64_t>(size));
  machine->CompileScript(ctx, text.GetWideCharArray(), L"main.cm");
  // The error report must find a place for whatever was left.
  SSystem::SString name, line;
  uint64_t index = 0, lineNumber = 0;
  ctx->GetExceptionPosition(name, line, index, lineNumber);
  ctx->ClearPendingException();
  ctx->SetCompletionCode(0);
  machine->TerminateThreads();
  machine->RemoveFileOpener(&folder);
  delete machine;
  return 0;
}
