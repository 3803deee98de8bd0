/*
 * Puts a processor context into its starting state and supplies the table of guarded accesses it
 * copies. Each table slot is a small template instance that passes its fixed width code on to
 * GuardedLoad or GuardedStore. Initialize clears first and then fills in, so a context can be
 * started again without keeping registers, caches or translations of an earlier run.
 */
#include "vm/core/processor_context.h"

#include <cstring>

#include "vm/core/dispatch_table.h"
#include "vm/core/memory_access.h"

namespace BVSMovena2 {

namespace {

template <uint32_t Width>
uint64_t LoadEntry(BVSMovena2Processor::Context &context, uint64_t address) {
  return GuardedLoad(context, Width, address);
}
template <uint32_t Width>
void StoreEntry(BVSMovena2Processor::Context &context, uint64_t address, uint64_t value) {
  GuardedStore(context, Width, address, value);
}

}  // namespace

// The position in each row is the width code, so the order of the instances must stay 0 to 7.
const BVSMovena2Processor::MemoryAccessTable kMemoryAccessTable = {
    {LoadEntry<0>, LoadEntry<1>, LoadEntry<2>, LoadEntry<3>, LoadEntry<4>, LoadEntry<5>, LoadEntry<6>, LoadEntry<7>},
    {StoreEntry<0>, StoreEntry<1>, StoreEntry<2>, StoreEntry<3>, StoreEntry<4>, StoreEntry<5>, StoreEntry<6>,
     StoreEntry<7>},
};

}  // namespace BVSMovena2

namespace BVSMovena2Processor {

void Context::Initialize(uint64_t stackPointer, TranslateFunction translateOperation,
                         TranslateFunction resolveOperation) {
  // Must come before the constants below, and it alone gives register 240 its zero.
  std::memset(registers, 0, sizeof(registers));
  registers[Register::kOne] = 1;
  registers[Register::kFill] = ~uint64_t{0};
  registers[Register::kFFFFFFFF] = 0xFFFFFFFFu;
  registers[Register::kFFFF] = 0xFFFFu;
  registers[Register::kFF] = 0xFFu;
  // Bit patterns of the doubles 1.0 and pi, since registers hold raw 64-bit words.
  registers[Register::kOnePointZero] = 0x3FF0000000000000u;
  registers[Register::kPi] = 0x400921FB54442D18u;
  registers[Register::kSp] = stackPointer;
  codeSelector = kFirstCodeSelector;
  status.store(0, std::memory_order_relaxed);
  systemCallNumber = 0;
  spare = 0;
  runState.store(0, std::memory_order_relaxed);
  SetCode(nullptr, 0);
  translate = translateOperation;
  resolve = resolveOperation;
  stack = {};
  ClearCaches();
  // ClearCaches resets only the mask of this table, not its descriptors.
  std::memset(translationTable, 0, sizeof(translationTable));
  memoryAccess = BVSMovena2::kMemoryAccessTable;
  for (int i = 0; i < 256; ++i) dispatch[i] = BVSMovena2::kDispatchTable[i];
}

}  // namespace BVSMovena2Processor
