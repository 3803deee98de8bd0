// fuzz-libs: ruxal_vm ruxal_media ruxal_system ruxal_base
// Executable modules from arbitrary bytes: the chunk-file loader, then relocation and linking
// against the module itself, so every listed offset is written into the code image.
#include <cstddef>
#include <cstdint>

#include "vm/module/executable_module.h"
#include "vm/natives/import_table.h"
#include "system/file/s_memory_reference_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  SSystem::SMemoryReferenceFile file(const_cast<uint8_t *>(data), size);
  BVSMovena2::ExecutableModule module;
  if (module.LoadModule(&file) != 0) return 0;
  BVSMovena2::ImportTable classes;
  BVSMovena2::ImportTable calls;
  module.Relocate(3, classes, calls);
  BVSMovena2::ExecutableModule *table[4] = {nullptr, &module, nullptr, &module};
  module.Link(table, 4);
  module.Unload();
  return 0;
}
