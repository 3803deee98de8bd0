// fuzz-libs: ruxal_calmeth ruxal_lindrel_runtime ruxal_vm ruxal_media ruxal_system ruxal_base
// Byte-driven sequences of "__ncm_" native calls on a machine thread with a bound Calmeth
// context. Each step: one byte picks the native, one the argument count (0-7), then per
// argument one byte picks its kind: a value word the context handed out, a machine pointer
// from an earlier step (with an offset), a raw word from the input (forged), or a small
// integer. Nothing may crash, hang or read outside a window; forged words are refused.
// Seeds: the register-native test's call shapes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "calmeth/corelib/machine/cm_register_natives.h"
#include "calmeth/corelib/machine/cm_value_words.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/class/cm_class.h"
#include "vm/core/runtime.h"
#include "vm/machine/heap_access_scope.h"
#include "vm/machine/standard_vm.h"
#include "vm/threads/thread_object.h"
#include "system/thread/system_locks.h"
#include "tests/fuzz/fuzz_quiet_log.h"
#include "tests/fuzz/fuzz_system_paths.h"

namespace {

constexpr size_t kMaxSteps = 64;

struct Reader {
  const uint8_t *data;
  size_t size;
  size_t at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  uint64_t Word() {
    uint64_t word = 0;
    for (int i = 0; i < 8; ++i) word |= uint64_t{Byte()} << (8 * i);
    return word;
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::QuietLog();
  fuzz::UseTemporarySystemPaths("fuzz_calmeth_register_natives");
  BVSMovena2::InitializeRuntime();
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 4096) return 0;
  BVSMovena2::StandardVM vm;
  vm.Startup();
  auto *calmeth = new Calmeth::CMVirtualMachine();
  calmeth->Initialize(0);
  calmeth->AttachRegisterMachine(&vm);
  Calmeth::CMContext *ctx = calmeth->GetMainContext();
  auto *thread = new BVSMovena2::ThreadObject;
  {
    BVSMovena2::HeapAccessScope access;
    thread->AttachToMachine(&vm);
  }
  thread->SetClientWord(ctx);
  uint32_t count = 0;
  const Calmeth::CMRegisterNativeEntry *natives = Calmeth::GetRegisterNatives(count);
  // Values compiled code could hold: classes, numbers, texts, an array, a pointer.
  std::vector<uint64_t> values;
  const int32_t slots[] = {Calmeth::kCachedArray, Calmeth::kCachedString, Calmeth::kCachedTypedPointer + 5,
                           Calmeth::kCachedHashMap};
  for (int32_t slot : slots) {
    Calmeth::CMObject *cls = ctx->GetCachedClass(slot);
    values.push_back(ctx->GetValueWords().Lend(ctx, cls));
  }
  for (Calmeth::CMObject *value : {ctx->NewInteger(3, 7), ctx->NewNumber(2.5), ctx->NewString(L"ab"),
                                   ctx->NewArray(8, nullptr), ctx->NewTypedArrayPointer(nullptr, 0, 0, -1)}) {
    // The maker's reference becomes the one compiled code holds.
    values.push_back(ctx->GetValueWords().HandOut(ctx, value));
  }
  std::vector<uint64_t> pointers;
  Reader in{data, size};
  for (size_t step = 0; step < kMaxSteps && in.at < in.size; ++step) {
    const Calmeth::CMRegisterNativeEntry &native = natives[in.Byte() % count];
    const uint32_t n = in.Byte() % 8;
    std::vector<uint64_t> words(n + 1, 0);
    for (uint32_t k = 0; k < n; ++k) {
      const uint8_t kind = in.Byte();
      switch (kind % 4) {
        case 0: words[k] = values[in.Byte() % values.size()]; break;
        case 1: words[k] = pointers.empty() ? 0 : pointers[in.Byte() % pointers.size()] + (in.Byte() % 24); break;
        case 2: words[k] = in.Word(); break;
        default: words[k] = in.Byte() % 40; break;
      }
    }
    uint64_t *top = nullptr;
    if (thread->ReserveStack(top, static_cast<int64_t>(words.size())) != nullptr || top == nullptr) break;
    std::memcpy(top, words.data(), words.size() * 8);
    thread->registers[0] = 0;
    native.function(thread, top);
    thread->ReleaseStackWords(static_cast<int64_t>(words.size()));
    const uint64_t result = thread->registers[0];
    // Results that are machine pointers or handed-out values feed later steps.
    if (ctx->GetValueWords().Resolve(result) != nullptr) {
      values.push_back(result);
    } else if (result != 0 && (result >> 56) != 0 && (result & 0xFFFFFFFFu) == 0) {
      pointers.push_back(result);
    }
    ctx->ClearPendingException();
  }
  vm.RemoveObject(BVSMovena2::MakeAddress(thread->GetSelector(), 0), nullptr);
  calmeth->TerminateThreads();
  delete calmeth;
  return 0;
}
