// Object-heap access for a scope: every processor is stopped at an instruction boundary while
// the scope changes heaps or the segments processors may be using.
#pragma once

#include "vm/core/runtime.h"

namespace BVSMovena2 {

class HeapAccessScope {
 public:
  HeapAccessScope() { BeginObjectHeapAccess(); }
  ~HeapAccessScope() { EndObjectHeapAccess(); }
  HeapAccessScope(const HeapAccessScope &) = delete;
  HeapAccessScope &operator=(const HeapAccessScope &) = delete;
};

}  // namespace BVSMovena2
