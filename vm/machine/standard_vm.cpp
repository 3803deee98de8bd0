/*
 * Resolves the 64-bit addresses of machine code to host memory, and adds, places and removes the
 * objects they name. A look-up splits the selector into kind and index, finds the object in a
 * module table or one of three heaps, and asks it for its memory block, against which the wanted
 * bytes are checked. Start-up resets the address space before making threads; shutdown aborts
 * threads first, then empties heaps and tables under the system lock and the machine lock.
 */
#include "vm/machine/standard_vm.h"

#include <cstring>

#include "vm/core/runtime.h"
#include "vm/module/executable_module.h"
#include "vm/natives/runtime_natives.h"
#include "vm/threads/thread_object.h"
#include "system/environment/s_environment_interface.h"
#include "system/thread/system_locks.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2::StandardVM, "BVSMovena2::StandardVM",
                            BVSMovena2::VirtualMachine)

namespace BVSMovena2 {

uint8_t *SegmentBytes(const SegmentDescriptor &segment, uint32_t offset, uint64_t n) {
  // Signed 64-bit arithmetic keeps an offset below the base negative instead of wrapping. With
  // base offset 0x100 and length 16, offset 0x108 gives 8: a read of 8 bytes fits, one of 9 fails
  // because 8 is more than 16 - 9.
  const int64_t relative = int64_t{offset} - static_cast<int64_t>(static_cast<uint32_t>(segment.base));
  if (relative < 0 || segment.host == nullptr) return nullptr;
  // Compared without a sum: a script's length near 2^64 would wrap it into the segment.
  if (n > segment.length || static_cast<uint64_t>(relative) > segment.length - n) return nullptr;
  return segment.host + relative;
}

StandardVM::StandardVM() { InstallRuntimeNatives(); }

StandardVM::~StandardVM() {
  ReleaseAllObjects();
  for (ObjectHeap &heap : heaps_) heap.Clear(this, nullptr);
}

const wchar_t *StandardVM::GetTypeName() const { return L"SSystem::Movena2VM"; }

void StandardVM::ReleaseResources(VirtualMachine *, ProcessorContext *) { ReleaseAllObjects(); }

// An unlisted kind falls through to the normal heap, so a method that takes the kind from an
// address must check its range first, as SetObjectAt and RemoveObject do.
ObjectHeap &StandardVM::GetHeap(uint32_t kind) {
  if (kind == kSharedObjectKind) return heaps_[1];
  if (kind == kThreadObjectKind) return heaps_[2];
  return heaps_[0];
}

Object *StandardVM::GetObject(uint32_t selector) {
  const uint32_t kind = selector >> 24;
  const uint32_t index = selector & 0xFFFFFF;
  switch (kind) {
    case kCodeKind:
    case kGlobalKind:
    case kConstantKind:
    case kSharedDataKind: {
      // Code uses list 0; kinds 4, 5 and 6 use lists 1, 2 and 3. Selector 0x05000002 has kind 5
      // and index 2, so it reads entry 2 of images_[2], the constant data of module 2.
      const auto &list = images_[kind == kCodeKind ? 0 : kind - kGlobalKind + 1];
      return index < list.size() ? list[index] : nullptr;
    }
    case kNormalObjectKind:
    case kSharedObjectKind:
    case kThreadObjectKind:
      return GetHeap(kind).GetAt(index);
    default:
      return nullptr;
  }
}

SegmentDescriptor *StandardVM::ResolveAddress(SegmentDescriptor &descriptor, uint32_t selector) {
  Object *object = GetObject(selector);
  if (object == nullptr) return nullptr;
  descriptor.selector = selector;
  return object->GetMemoryBlock(descriptor);
}

bool StandardVM::ReadMemory(uint64_t address, void *out, uint64_t n) {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  SegmentDescriptor segment{};
  if (ResolveAddress(segment, SelectorOf(address)) == nullptr) return false;
  const uint8_t *at = SegmentBytes(segment, OffsetOf(address), n);
  if (at == nullptr) return false;
  // The copy stays under the lock because RemoveObject needs the same lock to detach an object
  // before discarding it.
  std::memcpy(out, at, n);
  return true;
}

StandardVM::TextRead StandardVM::ReadText(uint64_t address, std::u16string &text) {
  text.clear();
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  SegmentDescriptor segment{};
  if (address == 0 || ResolveAddress(segment, SelectorOf(address)) == nullptr) {
    return TextRead::kUnmapped;
  }
  // Asking for 2 bytes makes sure the first unit is whole: with a single byte left the result is
  // kUnmapped, not kCut.
  const uint8_t *first = SegmentBytes(segment, OffsetOf(address), 2);
  if (first == nullptr) return TextRead::kUnmapped;
  const uint8_t *end = segment.host + segment.length;
  for (const uint8_t *p = first; end - p >= 2; p += 2) {
    char16_t unit;
    std::memcpy(&unit, p, 2);
    if (unit == 0) return TextRead::kTerminated;
    text.push_back(unit);
  }
  return TextRead::kCut;
}

SSystem::SEnvironmentInterface *StandardVM::GetEnvironment() {
  return environment_ != nullptr ? environment_ : SSystem::CurrentEnvironment.load();
}

// A size from module 0's header, else from the environment, else the fallback.
uint32_t StandardVM::DefaultSize(uint32_t headerWord,
                                 uint64_t (SSystem::SEnvironmentInterface::*setting)(),
                                 uint32_t fallback) {
  if (!modules_.empty() && modules_[0] != nullptr && modules_[0]->GetHeaderWord(headerWord) != 0) {
    return modules_[0]->GetHeaderWord(headerWord);
  }
  if (SSystem::SEnvironmentInterface *environment = GetEnvironment()) {
    const uint64_t bytes = (environment->*setting)();
    // Clamped, since a plain cast would turn 4 GiB into 0. A zero from the environment is returned
    // as it is; the fallback serves only when there is no environment.
    return bytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bytes);
  }
  return fallback;
}

uint32_t StandardVM::GetDefaultStackSize() {
  return DefaultSize(ExecutableModule::kStackSizeWord, &SSystem::SEnvironmentInterface::GetInitStackSize,
                     4096);
}

uint32_t StandardVM::GetDefaultHeapBlockSize() {
  return DefaultSize(ExecutableModule::kHeapSizeWord, &SSystem::SEnvironmentInterface::GetHeapSize,
                     61440);
}

// ---- objects

uint64_t StandardVM::AddObject(Object *object, int32_t kind) {
  if (object == nullptr) return 0;
  if (kind == 0) kind = defaultKind_;
  const uint32_t selectorKind =
      kind == 2 ? kSharedObjectKind : kind == 3 ? kThreadObjectKind : kNormalObjectKind;
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  const uint32_t slot = GetHeap(selectorKind).AddObject(object);
  if (slot == ObjectHeap::kNoSlot) return 0;
  // Kind 2 in slot 5 gives selector 0x08000005 and address 0x0800000500000000. The kind byte is
  // never zero, so 0 is free to mean failure.
  return MakeAddress(selectorKind << 24 | slot, 0);
}

uint64_t StandardVM::SetObjectAt(uint64_t address, Object *object) {
  const uint32_t kind = SelectorOf(address) >> 24;
  if (kind < kNormalObjectKind || kind > kThreadObjectKind) return 0;
  const uint32_t index = SelectorOf(address) & 0xFFFFFF;
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  ObjectHeap &heap = GetHeap(kind);
  Object *present = heap.GetAt(index);
  if (present == object) return MakeAddress(kind << 24 | index, 0);
  if (object == nullptr) return 0;
  uint32_t used = index;
  // A different object already in the slot is not displaced; the new one goes wherever the heap
  // has room, so the caller must use the returned address, not the one it asked for.
  if (present != nullptr || !heap.PlaceAt(index, object)) {
    used = heap.AddObject(object);
    if (used == ObjectHeap::kNoSlot) return 0;
  }
  return MakeAddress(kind << 24 | used, 0);
}

void StandardVM::RemoveObject(uint64_t address, ProcessorContext *context) {
  const uint32_t kind = SelectorOf(address) >> 24;
  if (kind < kNormalObjectKind || kind > kThreadObjectKind) return;
  Object *object;
  BeginObjectHeapAccess();
  {
    SSystem::SCriticalSection::ScopedLock hold(&lock_);
    object = GetHeap(kind).DetachObject(SelectorOf(address) & 0xFFFFFF);
    // Forgetting the cached thread lets GetMainThread or LockCallThread make a new one instead of
    // returning a discarded object.
    if (object == mainThread_) mainThread_ = nullptr;
    if (object == callThread_) callThread_ = nullptr;
  }
  EndObjectHeapAccess();
  if (object == nullptr) return;
  // After the heap access: a thread object stops its OS thread here, which may need other
  // processors to reach their next instruction boundary.
  object->ReleaseResources(this, context);
  object->Discard();
}

// ---- life cycle

ThreadObject *StandardVM::NewAttachedThread() {
  auto *thread = new ThreadObject;
  BeginObjectHeapAccess();
  thread->AttachToMachine(this);
  EndObjectHeapAccess();
  // Selector 0 means the thread got no place in the address space. It is still owned here, so it
  // is deleted and callers see null.
  if (thread->GetSelector() == 0) {
    delete thread;
    return nullptr;
  }
  return thread;
}

void StandardVM::Startup() {
  ResetAddressSpace();
  GetMainThread();
  UnlockCallThread(LockCallThread());
}

// The pool is taken from and given back to by engine threads (a sound feeder's listener call)
// under the reference lock, never the machine's: it is emptied under the same lock.
void StandardVM::ClearThreadPool() {
  SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
  pool_.clear();
}

void StandardVM::ResetAddressSpace() {
  // ReleaseAllObjects calls this with the lock already held, so the lock has to admit its owner
  // again.
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  defaultKind_ = 1;
  resetCount_.fetch_add(1, std::memory_order_acq_rel);
  for (ObjectHeap &heap : heaps_) heap.Clear(this, nullptr);
  callThread_ = nullptr;
  mainThread_ = nullptr;
  ClearThreadPool();
  for (HeapBlockList &list : heapBlocks_) {
    list.selectors.clear();
    list.current = 0;
  }
}

void StandardVM::ReleaseAllObjects() {
  {
    SSystem::SCriticalSection::ScopedLock hold(&lock_);
    for (uint32_t kind : {kNormalObjectKind, kSharedObjectKind}) {
      ObjectHeap &heap = GetHeap(kind);
      for (uint32_t i = 0; i < heap.GetSlotCount(); ++i) {
        auto *thread = BSLCast<ThreadObject>(heap.GetAt(i));
        if (thread == nullptr) continue;
        // Let go while the thread stops, since it may need the machine lock to get there. The heap
        // can change meanwhile, so the slot count and the slot are read afresh each round.
        lock_.Unlock();
        thread->AbortThread();
        lock_.Lock();
      }
    }
    callThread_ = nullptr;
    mainThread_ = nullptr;
    ClearThreadPool();
  }
  const bool systemLock = SSystem::SystemLock != nullptr;
  // The block above has given the machine lock back, so this wait keeps the order of system lock
  // first.
  if (systemLock) SSystem::SystemLock->Wait(-1);
  lock_.Lock();
  ResetAddressSpace();
  modules_.clear();
  for (auto &list : images_) list.clear();
  lock_.Unlock();
  if (systemLock) SSystem::SystemLock->Unlock();
}

}  // namespace BVSMovena2
