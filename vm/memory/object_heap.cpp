/*
 * Stores objects in numbered slots and saves or restores the whole table through a stream.
 * AddObject and PlaceAt fill slots, DetachObject empties one, and all three keep liveCount_ in
 * step with the filled slots. Saving runs PrepareToSave first, because Write looks up the class
 * imports registered there. Read checks the header, clears the table and then rebuilds each object
 * in its old slot, so selectors stay the same across a save.
 */
#include "vm/memory/object_heap.h"

#include "vm/memory/load_allowance.h"
#include "vm/objects/stream_io.h"
#include "vm/objects/virtual_machine.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2::ObjectHeap, "BVSMovena2::ObjectHeap", BVSMovena2::Object)

namespace BVSMovena2 {
namespace {

// Slots addressable by a selector's 24-bit index.
constexpr uint32_t kMaxSlots = 0x1000000;

// Extends the table to `length` null-filled slots; false when it cannot grow.
bool GrowTo(SSystem::SObjectArray<Object> &slots, uint32_t length) {
  if (length <= slots.count) return true;
  // A failed Reserve returns before the length is touched.
  if (!slots.Reserve(length)) return false;
  slots.SetLength(length);
  return true;
}

}  // namespace

ObjectHeap::~ObjectHeap() { DiscardAll(); }

const wchar_t *ObjectHeap::GetTypeName() const { return L"ObjectHeap"; }

uint32_t ObjectHeap::AddObject(Object *object) {
  uint32_t start;
  // Below three quarters full the search starts at the hint; otherwise the table doubles first.
  // With 16 slots and 12 live, 12 < 12 fails, so it grows to 32 and the search starts at slot 12.
  if (uint64_t{liveCount_} < uint64_t{slots_.count} * 3 / 4) {
    start = freeHint_ < slots_.count ? freeHint_ : 0;
  } else {
    const uint64_t grown = slots_.count == 0 ? 16 : uint64_t{slots_.count} * 2;
    // A doubling that would pass kMaxSlots is skipped, not treated as failure: the search still
    // looks for holes, and the Add below can extend the table by one slot.
    if (grown <= kMaxSlots && !GrowTo(slots_, static_cast<uint32_t>(grown))) return kNoSlot;
    start = liveCount_ < slots_.count ? liveCount_ : 0;
  }
  uint32_t slot = kNoSlot;
  for (uint32_t i = start; i < slots_.count && slot == kNoSlot; ++i) {
    if (slots_.items[i] == nullptr) slot = i;
  }
  // Wraps round to the slots before start, so a hole is found wherever it lies.
  for (uint32_t i = 0; i < start && slot == kNoSlot; ++i) {
    if (slots_.items[i] == nullptr) slot = i;
  }
  if (slot == kNoSlot) {
    if (slots_.count >= kMaxSlots || slots_.Add(nullptr) < 0) return kNoSlot;
    slot = slots_.count - 1;
  }
  slots_.items[slot] = object;
  Stamp(slot, object);
  ++liveCount_;
  // The hint may now equal the slot count, which is why the search start is checked against the
  // count, and why Write and ReadHeader accept that value.
  freeHint_ = slot + 1;
  return slot;
}

bool ObjectHeap::PlaceAt(uint32_t slot, Object *object) {
  if (object == nullptr || slot >= kMaxSlots) return false;
  // The table grows only as far as this slot, and freeHint_ is left alone since it is just a place
  // to start searching.
  if (slot >= slots_.count && !GrowTo(slots_, slot + 1)) return false;
  if (slots_.items[slot] != nullptr) return false;
  slots_.items[slot] = object;
  Stamp(slot, object);
  ++liveCount_;
  return true;
}

Object *ObjectHeap::DetachObject(uint32_t slot) {
  // A slot past the table holds nothing: the table does not grow for it (an address from
  // script data could otherwise make it millions of slots long).
  if (slot >= slots_.count) return nullptr;
  Object *object = slots_.items[slot];
  slots_.items[slot] = nullptr;
  if (object != nullptr) {
    --liveCount_;
    // Lowering the hint lets the next search begin no later than the freed slot. With the hint at
    // 9, detaching slot 4 sets it to 4.
    if (freeHint_ > slot) freeHint_ = slot;
  }
  return object;
}

void ObjectHeap::Clear(VirtualMachine *machine, ProcessorContext *context) {
  // Every object gets its release notice before the first one is discarded, so the other objects
  // still exist while one releases its resources.
  for (uint32_t i = 0; i < slots_.count; ++i) {
    if (slots_.items[i] != nullptr) slots_.items[i]->ReleaseResources(machine, context);
  }
  DiscardAll();
  liveCount_ = 0;
  freeHint_ = 0;
}

void ObjectHeap::DiscardAll() {
  for (uint32_t i = 0; i < slots_.count; ++i) {
    Object *object = slots_.items[i];
    // The slot is emptied first, so neither a lookup made during Discard nor the DeleteAll below
    // meets the object again.
    slots_.items[i] = nullptr;
    if (object != nullptr) object->Discard();
  }
  slots_.DeleteAll();
}

int32_t ObjectHeap::PrepareToSave(VirtualMachine *machine, ProcessorContext *context) {
  int32_t any = 0;
  for (uint32_t i = 0; i < slots_.count; ++i) {
    Object *object = slots_.items[i];
    if (object == nullptr) continue;
    if (machine != nullptr && object->GetTypeName() != nullptr) {
      machine->AddClassImport(object->GetTypeName());
    }
    // A result of 1 means that something was done, not that it failed, and the loop goes on to the
    // remaining objects.
    if (object->PrepareToSave(machine, context) != 0) any = 1;
  }
  return any;
}

int32_t ObjectHeap::FinishLoading(VirtualMachine *machine, ProcessorContext *context) {
  int32_t any = 0;
  for (uint32_t i = 0; i < slots_.count; ++i) {
    // A non-zero result is remembered but does not stop the loop, so the later objects are still
    // finished.
    if (slots_.items[i] != nullptr && slots_.items[i]->FinishLoading(machine, context) != 0) any = 1;
  }
  return any;
}

int32_t ObjectHeap::FixUpPointers(VirtualMachine *machine, ProcessorContext *context) {
  int32_t any = 0;
  for (uint32_t i = 0; i < slots_.count; ++i) {
    if (slots_.items[i] != nullptr && slots_.items[i]->FixUpPointers(machine, context) != 0) any = 1;
  }
  return any;
}

int32_t ObjectHeap::WriteHeap(SSystem::SFileInterface *stream, VirtualMachine *machine,
                              ProcessorContext *context) {
  return Write(stream, machine, context, false);
}
int32_t ObjectHeap::WriteHeapSecondPass(SSystem::SFileInterface *stream, VirtualMachine *machine,
                                        ProcessorContext *context) {
  return Write(stream, machine, context, true);
}
int32_t ObjectHeap::ReadHeap(SSystem::SFileInterface *stream, VirtualMachine *machine,
                             ProcessorContext *context) {
  return Read(stream, machine, context, false);
}
int32_t ObjectHeap::ReadHeapSecondPass(SSystem::SFileInterface *stream, VirtualMachine *machine,
                                       ProcessorContext *context) {
  return Read(stream, machine, context, true);
}

int32_t ObjectHeap::Write(SSystem::SFileInterface *stream, VirtualMachine *machine,
                          ProcessorContext *context, bool secondPass) {
  // The saved limit is lower than the limit for a live table, so a heap of more than
  // kMaxSavedSlots slots works but cannot be written.
  if (stream == nullptr || slots_.count > kMaxSavedSlots || liveCount_ > slots_.count ||
      freeHint_ > slots_.count) {
    return 1;
  }
  // The leading 12 is the byte length of the three words after it; ReadHeader uses it to step over
  // a longer header.
  const uint32_t header[4] = {12, liveCount_, freeHint_, slots_.count};
  if (!WriteU32(stream, header[0]) || !WriteExact(stream, header + 1, 12)) return 1;
  for (uint32_t i = 0; i < slots_.count; ++i) {
    Object *object = slots_.items[i];
    if (object == nullptr) {
      if (!WriteU32(stream, kNoSlot)) return 1;
      continue;
    }
    if (machine == nullptr || object->GetTypeName() == nullptr) return 1;
    const uint32_t index = machine->FindClassImport(object->GetTypeName());
    if (index == kNoSlot || !WriteU32(stream, index)) return 1;
    // Both passes share this layout and differ only in the object call, so a block must be read
    // back by the matching pass.
    const int32_t failed = secondPass ? object->SaveObjectDefault(stream, machine, context)
                                      : object->SaveObject(stream, machine, context);
    if (failed != 0) return 1;
  }
  return 0;
}

bool ObjectHeap::ReadHeader(SSystem::SFileInterface *stream, uint32_t words[3]) {
  uint32_t size = 0;
  if (stream == nullptr || !ReadU32(stream, size) || size < 12 || size > 0x1000) return false;
  if (!ReadExact(stream, words, 12)) return false;
  uint8_t skip[256];
  // Skips header bytes beyond the three known words: a size of 20 leaves 8 to pass over.
  for (uint32_t left = size - 12; left > 0;) {
    const uint32_t step = left < sizeof skip ? left : sizeof skip;
    if (!ReadExact(stream, skip, step)) return false;
    left -= step;
  }
  const uint32_t slots = words[2];
  if (slots > kMaxSavedSlots || words[0] > slots || words[1] > slots) return false;
  const uint64_t length = stream->GetLength();
  const uint64_t position = stream->GetPosition();
  // Each slot takes at least its 4-byte index, so 1000 slots need 4000 bytes left. This bounds the
  // table by the stream's length before it is allocated.
  return position <= length && length - position >= uint64_t{slots} * 4;
}

int32_t ObjectHeap::Read(SSystem::SFileInterface *stream, VirtualMachine *machine,
                         ProcessorContext *context, bool secondPass) {
  uint32_t words[3] = {};
  if (!ReadHeader(stream, words)) return 1;
  const LoadAllowance allowance;
  // The old objects go only after the header has been accepted, so a bad header leaves the heap as
  // it was.
  Clear(machine, context);
  if (!GrowTo(slots_, words[2])) return 1;
  liveCount_ = words[0];
  freeHint_ = words[1];
  uint32_t read = 0;
  int32_t result = 0;
  for (uint32_t i = 0; i < words[2] && result == 0; ++i) {
    uint32_t index = 0;
    if (!ReadU32(stream, index)) {
      result = 1;
      break;
    }
    if (index == kNoSlot) continue;
    Object *object = machine != nullptr ? machine->InvokeImportedNative(context, index) : nullptr;
    if (object == nullptr) {
      result = 1;
      break;
    }
    // The object is stored and stamped before it loads, so it has its selector by then, and the
    // heap owns it even if loading fails.
    slots_.items[i] = object;
    Stamp(i, object);
    ++read;
    const int32_t failed = secondPass ? object->LoadObjectDefault(stream, machine, context)
                                      : object->LoadObject(stream, machine, context);
    if (failed != 0) result = 1;
  }
  const bool countMatches = read == words[0];
  // The count follows the objects really stored, so it stays right after a failed or mismatched
  // read.
  liveCount_ = read;
  return result != 0 || !countMatches ? 1 : 0;
}

}  // namespace BVSMovena2
