/*
 * Keeps a buffer's memory as a heap page, with page_ describing memory_ to the block routines.
 * Allocate formats the page and Read restores a saved one; after that AllocateBlock,
 * ReallocateBlock and FreeBlock work on it by offset while holding lock_. With no page,
 * page_.memory is null: the first two then return false and FreeBlock does nothing.
 * HeapBufferObject passes its save and load calls on to Write and Read.
 */
#include "vm/memory/heap_buffer.h"

#include "vm/memory/buffer_object.h"
#include "vm/objects/stream_io.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2::HeapBuffer, "BVSMovena2::HeapBuffer", BVSMovena2::Buffer)
BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2::HeapBufferObject, "HeapBufferObject", BVSMovena2::Object,
                            BVSMovena2::HeapBuffer)

namespace BVSMovena2 {

HeapBuffer::~HeapBuffer() = default;

int32_t HeapBuffer::Allocate(uint32_t length, uint32_t base) {
  // The sum is made in 64 bits so that a length near the 32-bit limit cannot wrap. A length of 33
  // becomes 40, and 0 to 32 all become 32.
  uint64_t rounded = (uint64_t{length} + 7) & ~uint64_t{7};
  if (rounded < 33) rounded = 32;
  // Buffer::Allocate rounds the capacity up again, to 16, and that result must still fit 32 bits.
  if (rounded > UINT32_MAX - 15) return 1;
  // The page is formatted as one free block: its payload must fit the header's 28-bit units.
  if (rounded - 8 > uint64_t{SSystem::kHeapBlockUnitsMask} * 8) return 1;
  page_ = SSystem::HeapPage{};
  if (Buffer::Allocate(static_cast<uint32_t>(rounded), base) != 0) return 1;
  page_.memory = memory_;
  // The page spans the rounded length, not capacity_: a page of 40 bytes has a capacity of 48, and
  // the last 8 stay outside it.
  page_.size = rounded;
  SSystem::FormatHeapPage(page_);
  return 0;
}

void HeapBuffer::Free() {
  Buffer::Free();
  page_ = SSystem::HeapPage{};
}

int32_t HeapBuffer::Write(SSystem::SFileInterface *stream) {
  if (Buffer::Write(stream) != 0) return 1;
  const uint32_t trailer[2] = {page_.freeHead, 0};
  return WriteExact(stream, trailer, sizeof trailer) ? 0 : 1;
}

int32_t HeapBuffer::Read(SSystem::SFileInterface *stream) {
  uint32_t length = 0;
  uint32_t base = 0;
  if (!ReadU32(stream, length) || !ReadU32(stream, base)) return 1;
  if (length != 0) {
    // Allocate rounds as for a new page, so a stored length of 20 makes a page of 32 and fails the
    // size check below.
    if (length > BytesLeft(stream) || Allocate(length, base) != 0) return 1;
    if (!ReadExact(stream, memory_, length)) return 1;
  }
  uint32_t trailer[2] = {};
  if (!ReadExact(stream, trailer, sizeof trailer)) return 1;
  page_.freeHead = trailer[0];
  if (length == 0) return trailer[0] == SSystem::kHeapPageNoFreeBlock ? 0 : 1;
  // Saved pages come from outside: the blocks must tile the page and the free list must link
  // exactly its free blocks before any block routine follows them.
  if (page_.size != length || !SSystem::IsHeapPageConsistent(page_)) return 1;
  return 0;
}

bool HeapBuffer::AllocateBlock(uint32_t &offset, uint64_t bytes) {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  return page_.memory != nullptr && SSystem::AllocateHeapBlock(page_, bytes, offset);
}

bool HeapBuffer::ReallocateBlock(uint32_t &offset, uint64_t bytes) {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  return page_.memory != nullptr && SSystem::ReallocateHeapBlock(page_, offset, bytes);
}

void HeapBuffer::FreeBlock(uint32_t offset) {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  if (page_.memory != nullptr) SSystem::FreeHeapBlock(page_, offset);
}

uint64_t HeapBuffer::GetBlockSize(uint32_t offset) { return SSystem::HeapBlockSize(page_, offset); }

bool HeapBuffer::IsEmpty() { return SSystem::IsHeapPageEmpty(page_); }

HeapBufferObject::~HeapBufferObject() = default;

SegmentDescriptor *HeapBufferObject::GetMemoryBlock(SegmentDescriptor &descriptor) {
  return DescribeBuffer(*this, descriptor);
}
const wchar_t *HeapBufferObject::GetTypeName() const { return L"SSystem::HeapBuffer"; }
int32_t HeapBufferObject::SaveObject(SSystem::SFileInterface *stream, VirtualMachine *,
                                     ProcessorContext *) {
  return Write(stream);
}
int32_t HeapBufferObject::LoadObject(SSystem::SFileInterface *stream, VirtualMachine *,
                                     ProcessorContext *) {
  return Read(stream);
}

}  // namespace BVSMovena2
