// What a fuzz target asks of every image the compiler accepted: it can be written, and read
// back with the same code.
#pragma once

#include <cstdlib>

#include "base/e_memory_file.h"
#include "lindrel/runtime/image/bvs_execution_image.h"

namespace fuzz {

inline void CheckImageRoundTrip(BVSExecutionImage& image) {
  EMemoryFile file;
  file.SetBufferLength(256);
  if (image.WriteExecution(&file) != 0) std::abort();
  file.Seek(0, BSLFileObject::kSeekBegin);
  BVSExecutionImage read;
  if (read.ReadExecution(&file) != 0 || read.GetCodeLength() != image.GetCodeLength()) std::abort();
}

}  // namespace fuzz
