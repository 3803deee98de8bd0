#include "lindrel/runtime/image/heap_dummy.h"

#include "vm/memory/object_heap.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSExecutionImage::BVSHeapDummy, "BVSExecutionImage::BVSHeapDummy", BVSArray)

BVSExecutionImage::BVSHeapDummy::~BVSHeapDummy() = default;

void BVSExecutionImage::BVSHeapDummy::LinkChildren() {
  if (heap_ == nullptr) return;
  for (uint32_t i = 0; i < heap_->GetSlotCount(); ++i) {
    // Machine objects of other kinds (heap pages, thread objects) have no owner path.
    auto *object = BSLCast<BVSObject>(heap_->GetAt(i));
    if (object == nullptr) continue;
    object->SetParent(this, static_cast<int32_t>(i));
    object->LinkChildren();
  }
}
