// fuzz-libs: ruxal_calmeth
// Reads a saved value record, writes what came back and reads that again: the second write
// must give the same bytes as the first.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "system/file/s_memory_reference_file.h"

namespace {

std::vector<uint8_t> WriteRecord(Calmeth::CMContext *ctx, Calmeth::CMObject *value) {
  std::vector<uint8_t> bytes(1 << 20);
  SSystem::SMemoryReferenceFile file(bytes.data(), bytes.size());
  if (Calmeth::CMContext::WriteObjectBinary(value, ctx, &file) != 0) return {};
  bytes.resize(file.GetPosition());
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  auto *machine = new Calmeth::CMVirtualMachine();
  auto *ctx = new Calmeth::CMContext(machine, nullptr);
  Calmeth::CMObject::ReleaseDirect(machine);
  std::vector<uint8_t> input(data, data + size);
  SSystem::SMemoryReferenceFile file(input.data(), input.size());
  Calmeth::CMObject *value = Calmeth::CMContext::ReadObjectBinary(ctx, &file);
  if (value != nullptr) {
    std::vector<uint8_t> first = WriteRecord(ctx, value);
    SSystem::SMemoryReferenceFile again(first.data(), first.size());
    Calmeth::CMObject *reread = Calmeth::CMContext::ReadObjectBinary(ctx, &again);
    if (reread == nullptr || WriteRecord(ctx, reread) != first) std::abort();
    ctx->ReleaseObject(reread);
  }
  ctx->ReleaseObject(value);
  ctx->ClearPendingException();
  delete ctx;
  return 0;
}
