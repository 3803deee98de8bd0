// fuzz-libs: ruxal_lindrel_objects
// Input filter documents from arbitrary bytes: parsed and applied to a filter, then written
// again and read back into a second filter.
#include <cstddef>
#include <cstdint>

#include "base/e_description.h"
#include "base/e_memory_file.h"
#include "bindings/lindrel/objects/input/bvs_input_filter.h"
#include "bindings/lindrel/objects/input/input_filter_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  EMemoryFile file;
  file.SetBufferLength(size);
  if (size > 0) file.Write(data, size);
  file.Seek(0, 0);
  BVSInputFilter filter;
  if (InputFilterDocument::ApplyStream(filter, file) != 0) return 0;
  EDescription written;
  filter.WriteDescription(written);
  BVSInputFilter copy;
  copy.ApplyDescription(written);
  return 0;
}
