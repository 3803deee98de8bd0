// fuzz-libs: ruxal_script_runtime ruxal_script_vm ruxal_media ruxal_system ruxal_base
// Loading a saved script context from arbitrary bytes (first byte even) or from a valid save
// with the input's bytes laid over it at an input-chosen offset (first byte odd), into one
// context bound to a small image. A load that succeeds is saved again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/e_memory_file.h"
#include "script/runtime/context/bvs_context.h"
#include "script/runtime/image/bvs_execution_image.h"
#include "script/runtime/numbers/bvs_integer.h"
#include "script/runtime/references/bvs_reference.h"
#include "script/runtime/strings/bvs_string.h"
#include "tests/fuzz/fuzz_quiet_log.h"
#include "tests/script_runtime/support/context_double.cpp"

namespace {

ContextDouble *g_runtime = nullptr;
BVSExecutionImage *g_image = nullptr;
BVSContext *g_context = nullptr;
std::vector<uint8_t> g_seed;

std::vector<uint8_t> SaveOf(BVSContext &context) {
  EMemoryFile out;
  out.SetBufferLength(256);
  if (context.Save(&out) != nullptr) return {};
  return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetLength());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::QuietLog();
  g_runtime = new ContextDouble();  // the runtime set up for the whole run
  g_image = new BVSExecutionImage;
  g_context = new BVSContext;
  g_context->InitializeContext(g_image, false);
  auto *score = new BVSInteger(12);
  g_image->GetWorkingGlobals().AddElement(L"score", score);
  g_image->GetWorkingGlobals().AddElement(L"name", new BVSString(L"Ari"));
  g_context->objectStack.PushBlock(L"UISave::Open");
  g_context->objectStack.AddNamedElement(L"ref", new BVSReference(score));
  g_context->arguments.Elements().Add(new BVSInteger(3));
  g_image->AllocateMemory(16, 1);
  g_context->nakedStackAddress = uint64_t{0x07000000} << 32;
  g_seed = SaveOf(*g_context);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  std::vector<uint8_t> bytes;
  if ((data[0] & 1) == 0 || size < 3) {
    bytes.assign(data + 1, data + size);
  } else {
    bytes = g_seed;
    const size_t at = ((size_t{data[1]} << 8 | data[2]) * 7) % (bytes.size() + 1);
    for (size_t i = 3; i < size && at + i - 3 < bytes.size(); ++i) bytes[at + i - 3] ^= data[i];
    if ((data[0] & 2) != 0) bytes.resize(at);  // cut there
  }
  EMemoryFile file;
  if (file.SetBufferLength(bytes.size() + 1) != 0) return 0;
  if (!bytes.empty()) file.Write(bytes.data(), bytes.size());
  file.Seek(0, 0);
  if (g_context->Load(&file) == nullptr) SaveOf(*g_context);
  return 0;
}
