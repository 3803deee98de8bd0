// Class constructors of the classes this library holds: each makes a new, empty object.
#include "vm/memory/buffer_object.h"
#include "vm/memory/heap_buffer.h"
#include "vm/natives/native_bodies.h"
#include "vm/objects/reference_object.h"
#include "vm/threads/thread_object.h"

namespace BVSMovena2 {

Object *NewBufferObject(ProcessorContext *, uint32_t) { return new BufferObject; }
Object *NewDualBufferObject(ProcessorContext *, uint32_t) { return new DualBufferObject; }
Object *NewHeapBufferObject(ProcessorContext *, uint32_t) { return new HeapBufferObject; }
Object *NewReferenceObject(ProcessorContext *, uint32_t) { return new ReferenceObject; }
Object *NewThreadObject(ProcessorContext *, uint32_t) { return new ThreadObject; }

}  // namespace BVSMovena2
