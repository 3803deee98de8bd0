// Memory blocks that machine code allocates: large blocks get a buffer object of their own,
// small ones are cut from heap pages shared per allocation kind (normal, saved with the state;
// shared, not saved). Empty pages are released unless the current page is in use.
#include <cstring>

#include "vm/machine/heap_access_scope.h"
#include "vm/machine/standard_vm.h"
#include "vm/memory/buffer_object.h"
#include "vm/memory/heap_buffer.h"
#include "system/environment/s_environment_interface.h"

namespace BVSMovena2 {

uint64_t StandardVM::LargeBlockThreshold() {
  SSystem::SEnvironmentInterface *environment = GetEnvironment();
  return environment != nullptr ? environment->GetMaxHeapBlock() : 1024;
}

uint64_t StandardVM::AllocateInHeapBlocks(HeapBlockList &list, uint64_t size) {
  auto tryPage = [&](uint32_t selector, uint64_t &address) {
    auto *page = BSLCast<HeapBufferObject>(GetObject(selector));
    if (page == nullptr) return false;
    uint32_t offset = 0;
    if (!page->AllocateBlock(offset, size)) return false;
    address = MakeAddress(selector, offset);
    return true;
  };
  uint64_t address = 0;
  if (list.current != 0) {
    if (tryPage(list.current, address)) return address;
    list.current = 0;
  }
  for (size_t i = 0; i < list.selectors.size();) {
    const uint32_t selector = list.selectors[i];
    if (BSLCast<HeapBufferObject>(GetObject(selector)) == nullptr) {
      list.selectors.erase(list.selectors.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (tryPage(selector, address)) {
      list.current = selector;
      return address;
    }
    ++i;
  }
  return 0;
}

uint64_t StandardVM::AllocateMemory(uint64_t size, int32_t kind) {
  if (size > UINT32_MAX) return 0;
  if (size > LargeBlockThreshold()) {
    auto *block = new BufferObject;
    if (block->Allocate(static_cast<uint32_t>(size), 0) != 0) {
      delete block;
      return 0;
    }
    uint64_t address;
    {
      HeapAccessScope access;
      address = AddObject(block, kind);
    }
    if (address == 0) delete block;
    return address;
  }
  if (kind == 0) kind = defaultKind_;
  HeapBlockList &list = heapBlocks_[kind == 2 ? 1 : 0];
  {
    SSystem::SCriticalSection::ScopedLock hold(&lock_);
    if (const uint64_t address = AllocateInHeapBlocks(list, size)) return address;
  }
  uint64_t pageSize = GetDefaultHeapBlockSize();
  if (size + 256 > pageSize) pageSize = (size & ~uint64_t{255}) + 512;
  auto *page = new HeapBufferObject;
  if (pageSize > UINT32_MAX || page->Allocate(static_cast<uint32_t>(pageSize), 0) != 0) {
    delete page;
    return 0;
  }
  uint64_t pageAddress;
  {
    HeapAccessScope access;
    pageAddress = AddObject(page, kind);
  }
  if (pageAddress == 0) {
    delete page;
    return 0;
  }
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  const uint32_t selector = SelectorOf(pageAddress);
  list.selectors.push_back(selector);
  uint32_t offset = 0;
  if (!page->AllocateBlock(offset, size)) return 0;
  list.current = selector;
  return MakeAddress(selector, offset);
}

uint64_t StandardVM::ReallocateMemory(uint64_t address, uint64_t size) {
  if (address == 0) return AllocateMemory(size, 0);
  if (size > UINT32_MAX) return 0;
  const uint64_t threshold = LargeBlockThreshold();
  const uint32_t selector = SelectorOf(address);
  BufferObject *moved = nullptr;
  BufferObject *ownBlock = nullptr;
  {
    SSystem::SCriticalSection::ScopedLock hold(&lock_);
    Object *object = GetObject(selector);
    if (object == nullptr) return 0;
    if (auto *page = BSLCast<HeapBufferObject>(object)) {
      uint32_t offset = OffsetOf(address);
      if (size <= threshold && page->ReallocateBlock(offset, size)) {
        return MakeAddress(selector, offset);
      }
      const uint64_t old = page->GetBlockSize(OffsetOf(address));
      if (old == 0) return 0;
      moved = new BufferObject;
      if (moved->Allocate(static_cast<uint32_t>(size), 0) != 0) {
        delete moved;
        return 0;
      }
      std::memcpy(moved->GetMemory(), page->GetMemory() + OffsetOf(address), old < size ? old : size);
      page->FreeBlock(OffsetOf(address));
    } else {
      ownBlock = BSLCast<BufferObject>(object);
    }
  }
  if (moved != nullptr) {
    uint64_t result;
    {
      HeapAccessScope access;
      result = AddObject(moved, (selector >> 24) == kSharedObjectKind ? 2 : 1);
    }
    if (result == 0) delete moved;
    return result;
  }
  if (ownBlock == nullptr) return 0;
  HeapAccessScope access;
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  // Looked up again inside the access: the object may have gone meanwhile.
  if (GetObject(selector) != static_cast<Object *>(ownBlock)) return 0;
  return ownBlock->Resize(static_cast<uint32_t>(size), ownBlock->GetBase()) == 0 ? address : 0;
}

void StandardVM::FreeMemory(uint64_t address, ProcessorContext *context) {
  HeapBufferObject *page;
  HeapBufferObject *current = nullptr;
  {
    SSystem::SCriticalSection::ScopedLock hold(&lock_);
    Object *object = GetObject(SelectorOf(address));
    page = BSLCast<HeapBufferObject>(object);
    // Only a block that the allocator made goes: an address of a stack, a thread or any other
    // machine object handed to "free" leaves that object alone.
    if (page == nullptr && object != nullptr &&
        (BSLCast<BufferObject>(object) == nullptr || (SelectorOf(address) >> 24) == kThreadObjectKind)) {
      return;
    }
    if (page != nullptr) {
      HeapBlockList &list = heapBlocks_[(SelectorOf(address) >> 24) == kSharedObjectKind ? 1 : 0];
      if (list.current != 0) current = BSLCast<HeapBufferObject>(GetObject(list.current));
      page->FreeBlock(OffsetOf(address));
      const bool release = page->IsEmpty() && (current == nullptr || current->IsEmpty());
      if (!release) return;
    }
  }
  RemoveObject(address, context);
}

}  // namespace BVSMovena2
