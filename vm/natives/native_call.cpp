/*
 * Carries values between machine memory and host code on behalf of natives. Incoming addresses are
 * resolved to a segment and range-checked by CheckPointer, and the hand-back functions write their
 * records, blocks and elements through that same check. A host pointer obtained this way is good
 * only until the next allocation, so the writers allocate first and resolve again before storing.
 * Lists are built from single texts, each in its own zeroed record.
 */
#include "vm/natives/native_call.h"

#include <cstring>

#include "vm/machine/heap_access_scope.h"
#include "vm/processor/context_shell.h"

namespace BVSMovena2 {

StandardVM *MachineOf(ProcessorContext *context) { return context != nullptr ? context->vm : nullptr; }

// The count starts unlimited for any non-null block and is narrowed only once the block proves to
// lie on the machine stack; a null block gets 0, so every index reads 0.
NativeArguments::NativeArguments(ProcessorContext *context, const uint64_t *arguments)
    : slots_(arguments), count_(arguments != nullptr ? UINT64_MAX : 0) {
  if (context == nullptr || arguments == nullptr) return;
  // A block on the machine stack is bounded by the stack segment; anything else is a host
  // array that its caller sized. The stack's translation is the one the system call took its
  // arguments through (the context's own cache, kept across natives): no machine lock a call.
  SegmentDescriptor stack{};
  const uint64_t sp = context->registers[BVSMovena2Processor::Register::kSp];
  if (!BVSMovena2Processor::ContextShell::TranslateCached(*context, stack, sp)) return;
  const auto *begin = reinterpret_cast<const uint8_t *>(arguments);
  // With 24 bytes left before the segment's end the count is 3, so index 3 reads 0. A block
  // starting exactly at the end gets 0.
  if (stack.host != nullptr && begin >= stack.host && begin <= stack.host + stack.length) {
    count_ = static_cast<uint64_t>(stack.host + stack.length - begin) / 8;
  }
}

uint8_t *CheckPointer(ProcessorContext *context, uint64_t address, uint64_t size) {
  StandardVM *machine = MachineOf(context);
  if (machine == nullptr || address == 0) return nullptr;
  SegmentDescriptor region{};
  MachineLock hold(machine);
  if (machine->ResolveAddress(region, SelectorOf(address)) == nullptr) return nullptr;
  return SegmentBytes(region, OffsetOf(address), size);
}

bool ReadTextArgument(ProcessorContext *context, uint64_t address, std::u16string &text) {
  text.clear();
  StandardVM *machine = MachineOf(context);
  return machine != nullptr && machine->ReadText(address, text) != StandardVM::TextRead::kUnmapped;
}

// For "ab" the block is 6 bytes: two units and a zero unit. The record ends up with length 2 and
// capacity 3, since the length is first written as 3 and lowered once the text is in place.
bool HandBackText(ProcessorContext *context, uint64_t record, const std::u16string &text) {
  StandardVM *machine = MachineOf(context);
  uint8_t *fields = CheckPointer(context, record, 16);
  if (machine == nullptr || fields == nullptr) return false;
  uint64_t block = 0;
  std::memcpy(&block, fields, 8);
  const uint64_t bytes = 2 * uint64_t{text.size()} + 2;
  block = block != 0 ? machine->ReallocateMemory(block, bytes) : machine->AllocateMemory(bytes, 0);
  // Allocation may have added objects: look the record up again.
  fields = CheckPointer(context, record, 16);
  if (fields == nullptr) return false;
  const uint32_t units = static_cast<uint32_t>(text.size());
  const uint32_t withTerminator = units + 1;
  std::memcpy(fields, &block, 8);
  std::memcpy(fields + 8, &withTerminator, 4);
  std::memcpy(fields + 12, &withTerminator, 4);
  if (uint8_t *target = CheckPointer(context, block, bytes)) {
    std::memcpy(target, text.data(), 2 * uint64_t{units});
    std::memset(target + 2 * uint64_t{units}, 0, 2);
  }
  std::memcpy(fields + 8, &units, 4);
  return block != 0;
}

bool HandBackTextList(ProcessorContext *context, uint64_t record,
                      const std::vector<std::u16string> &texts) {
  StandardVM *machine = MachineOf(context);
  uint8_t *fields = CheckPointer(context, record, 16);
  // The limit of 536870911 texts keeps the block's byte size, at 8 per text, within 32 bits.
  if (machine == nullptr || fields == nullptr || texts.size() > UINT32_MAX / 8) return false;
  uint64_t block = 0;
  std::memcpy(&block, fields, 8);
  const uint64_t bytes = 8 * uint64_t{texts.size()};
  block = block != 0 ? machine->ReallocateMemory(block, bytes) : machine->AllocateMemory(bytes, 0);
  fields = CheckPointer(context, record, 16);
  if (fields == nullptr || block == 0) return false;
  const auto count = static_cast<uint32_t>(texts.size());
  std::memcpy(fields, &block, 8);
  std::memcpy(fields + 8, &count, 4);
  std::memcpy(fields + 12, &count, 4);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t text = machine->AllocateMemory(16, 0);
    // The element is resolved anew each round because the allocation just made may have moved
    // things. A failed allocation stores 0, so the element never keeps leftover bytes as an
    // address.
    if (uint8_t *element = CheckPointer(context, block + 8 * uint64_t{i}, 8)) {
      std::memcpy(element, &text, 8);
    }
    if (text == 0) continue;
    // HandBackText takes the record's first 8 bytes for an existing block to reallocate, so they
    // must be zero here.
    if (uint8_t *empty = CheckPointer(context, text, 16)) std::memset(empty, 0, 16);
    HandBackText(context, text, texts[i]);
  }
  return true;
}

// Ownership passes in with the call: on every failure path the object is deleted here, so the
// caller must not touch it after a 0.
uint64_t RegisterNewObject(ProcessorContext *context, Object *object, int32_t kind) {
  StandardVM *machine = MachineOf(context);
  if (machine == nullptr || object == nullptr) {
    delete object;
    return 0;
  }
  uint64_t address;
  {
    HeapAccessScope access;
    address = machine->AddObject(object, kind);
  }
  if (address == 0) delete object;
  return address;
}

}  // namespace BVSMovena2
