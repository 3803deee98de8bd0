// fuzz-libs: ruxal_lindrel_runtime ruxal_vm ruxal_media ruxal_system ruxal_base
// Saved structures from arbitrary bytes: a dynamic structure's body (members through the test
// context's record reader, then its member names), then member access by name, the dump,
// duplication, assignment into a second structure and saving again of what loaded.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/e_memory_file.h"
#include "base/e_stream_buffer.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "tests/lindrel/runtime/support/context_double.cpp"  // the record reader

namespace {
ContextDouble *Context() {
  static auto *context = new ContextDouble();
  return context;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ContextDouble *context = Context();
  EMemoryFile file;
  file.SetBufferLength(size);
  if (size > 0) file.Write(data, size);
  file.Seek(0, 0);
  BVSStructure loaded(L"T");
  if (loaded.Deserialize(&file, context) != nullptr) return 0;
  loaded.ResolveLoadedReferences(context);
  const BVSStrTagArray &names = loaded.GetNameTable();
  for (uint32_t i = 0; i < names.GetLength() && i < 16; ++i) {
    const wchar_t *name = names.GetAt(i);
    loaded.GetMemberInteger(name, 0);
    loaded.GetMemberReal(name, 0.0);
    loaded.GetMemberText(name, nullptr);
  }
  loaded.SetMemberInteger(L"added", 1);
  EStreamBuffer dump;
  loaded.DumpObject(&dump, 0, context);
  std::unique_ptr<BVSObject> copy(loaded.Duplicate());
  BVSStructure target(L"T");
  target.AddMember(L"added", new BVSInteger(0, BVSInteger::kUInt8));
  // On success the source goes back to the context; on failure it stays the caller's.
  if (copy != nullptr && target.Assign(context, copy.get()) == nullptr) copy.release();
  EMemoryFile again;
  loaded.Serialize(&again, context);
  return 0;
}
