// fuzz-libs: ruxal_lindrel_runtime ruxal_vm ruxal_media ruxal_system ruxal_base
// The image reader on arbitrary bytes, through the legacy-layout retry the loader uses; an
// image that reads is written, read again and written again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/e_memory_file.h"
#include "lindrel/runtime/image/bvs_execution_image.h"

namespace {

std::vector<std::uint8_t> Written(BVSExecutionImage& image) {
  EMemoryFile out;
  out.SetBufferLength(256);
  if (image.WriteExecution(&out) != 0) std::abort();
  return std::vector<std::uint8_t>(out.GetData(), out.GetData() + out.GetLength());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EMemoryFile input;
  input.SetBufferLength(size);
  if (size != 0) input.Write(data, size);
  input.Seek(0, BSLFileObject::kSeekBegin);
  BVSExecutionImage image;
  if (LoadExecutionImage(image, &input) != 0) return 0;
  const std::vector<std::uint8_t> first = Written(image);
  EMemoryFile again;
  again.SetBufferLength(first.size());
  again.Write(first.data(), first.size());
  again.Seek(0, BSLFileObject::kSeekBegin);
  BVSExecutionImage second;
  if (second.ReadExecution(&again) != 0 || Written(second) != first) std::abort();
  return 0;
}
