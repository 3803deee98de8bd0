// What every native shares: bounded access to the argument block, the this-object check, the
// pointer check of a memory argument, text arguments, handing texts back into machine memory,
// and registering a new object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vm/machine/standard_vm.h"
#include "system/string/s_string.h"

namespace BVSMovena2 {

// The argument block as a native sees it: slots beyond the stack segment read 0.
class NativeArguments {
 public:
  NativeArguments(ProcessorContext *context, const uint64_t *arguments);
  uint64_t operator[](uint32_t index) const { return index < count_ ? slots_[index] : 0; }
  uint64_t GetCount() const { return count_; }

 private:
  const uint64_t *slots_;
  uint64_t count_;
};

StandardVM *MachineOf(ProcessorContext *context);

// The object under the high half of an address, cast to T (under the machine lock), or null.
template <class T>
T *LookUpObject(ProcessorContext *context, uint64_t address) {
  StandardVM *machine = MachineOf(context);
  if (machine == nullptr || address == 0) return nullptr;
  MachineLock hold(machine);
  return BSLCast<T>(machine->GetObject(SelectorOf(address)));
}

// Host address of `size` bytes at a machine address, checked in 64 bits against the object's
// region; null for a null address or a failed check.
uint8_t *CheckPointer(ProcessorContext *context, uint64_t address, uint64_t size);

// The UTF-16 text at an address, up to its zero unit and never past the end of the region of
// its first unit. False when the first unit cannot be read.
bool ReadTextArgument(ProcessorContext *context, uint64_t address, std::u16string &text);

// Hands a text back into the 16-byte string record at `record` (pointer, length, capacity):
// the record's block is reallocated (or allocated) to 2n + 2 bytes and filled.
bool HandBackText(ProcessorContext *context, uint64_t record, const std::u16string &text);

// Hands a list of texts back into the 16-byte array record at `record` (pointer, count,
// capacity): the element block is sized to 8 bytes per text, each element the address of a new
// string record holding its text.
bool HandBackTextList(ProcessorContext *context, uint64_t record,
                      const std::vector<std::u16string> &texts);

// Registers a new object in the machine's heap of the kind inside object-heap access; its
// address, 0 when the heap could not take it (the object is then destroyed).
uint64_t RegisterNewObject(ProcessorContext *context, Object *object, int32_t kind);

}  // namespace BVSMovena2
