// fuzz-libs: ruxal_calmeth_bindings ruxal_calmeth ruxal_media ruxal_system ruxal_base
// The script stream readers over any bytes: an InputStream over a buffered memory file in the
// encoding the first byte picks, driven by the reads the next bytes pick (readLine, readUTF,
// typed reads, byte windows), then a RandomAccessFile's readLine to the end of the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bindings/calmeth/cm_engine_hooks.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/native/cm_native_object.h"
#include "system/file/s_buffered_file.h"
#include "system/file/s_memory_reference_file.h"
#include "system/thread/system_locks.h"

namespace {

Calmeth::CMVirtualMachine *Machine() {
  static Calmeth::CMVirtualMachine *machine = [] {
    SSystem::CreateSystemLocks();
    Calmeth::InstallEngineHooks();
    auto *made = new Calmeth::CMVirtualMachine();
    made->Initialize(-1);
    return made;
  }();
  return machine;
}

const wchar_t *const kReads[] = {L"readLine", L"readUTF",  L"readInt",    L"readShort", L"readChar",
                                 L"readLong", L"readByte", L"readDouble", L"read",      L"readUnsignedShort"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2 || size > (1u << 16)) return 0;
  Calmeth::CMVirtualMachine *machine = Machine();
  Calmeth::CMContext *ctx = machine->GetMainContext();
  const uint8_t encoding = data[0] % 5;
  const size_t ops = 1 + data[1] % 32;
  std::vector<uint8_t> bytes(data + 2, data + size);
  {
    auto *file = new SSystem::SBufferedFile(nullptr, new SSystem::SMemoryReferenceFile(bytes.data(), bytes.size()), true);
    file->SetTextEncoding(encoding);
    auto *stream = new Calmeth::CMNativeObject(ctx->FindClass(L"InputStream"), nullptr);
    Calmeth::AttachOwnedObject(stream, file);
    for (size_t i = 0; i < ops; ++i) {
      const wchar_t *read = kReads[(i < bytes.size() ? bytes[i] : i) % std::size(kReads)];
      ctx->ReleaseObject(ctx->CallMethodOnValue(stream, read, nullptr, 0));
      ctx->ClearPendingException();
    }
    ctx->ReleaseObject(stream);
  }
  {
    auto *file = new SSystem::SMemoryReferenceFile(bytes.data(), bytes.size());
    auto *random = new Calmeth::CMNativeObject(ctx->FindClass(L"RandomAccessFile"), nullptr);
    Calmeth::AttachOwnedObject(random, file);
    // Each line moves the position on by at least one byte until the end.
    for (size_t i = 0; i <= bytes.size() && file->GetPosition() < bytes.size(); ++i) {
      ctx->ReleaseObject(ctx->CallMethodOnValue(random, L"readLine", nullptr, 0));
      ctx->ClearPendingException();
    }
    if (file->GetPosition() < bytes.size()) __builtin_trap();
    ctx->ReleaseObject(random);
  }
  return 0;
}
