// The owner of every object in one of the machine's object heaps. It has no elements of its
// own; linking its children gives each script object of the heap this dummy as its owner and
// its heap slot as its index, the path by which saved references find heap objects again.
#pragma once

#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/image/bvs_execution_image.h"

namespace BVSMovena2 {
class ObjectHeap;
}

class BVSExecutionImage::BVSHeapDummy : public BVSArray {
  BSL_DECLARE_RUNTIME_CLASS(BVSHeapDummy)

 public:
  explicit BVSHeapDummy(BVSMovena2::ObjectHeap *heap) : heap_(heap) {}
  ~BVSHeapDummy() override;

  BVSMovena2::ObjectHeap *GetHeap() const { return heap_; }
  void LinkChildren() override;

 private:
  BVSMovena2::ObjectHeap *heap_;  // the machine's
};
