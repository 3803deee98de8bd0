// The register machine's processor state: 256 registers, the instruction pointer and code
// selector of the current code segment, the status word that reports faults and requests,
// the stack segment and the segment caches that guarded memory accesses go through. One per
// script thread; the context shell of the virtual machine embeds it and runs its fetch loop.
#pragma once

#include <atomic>
#include <cstdint>

namespace BVSMovena2 {
class StandardVM;
}

namespace BVSMovena2Processor {

class Context;

// A machine segment as translation yields it: an access of n bytes at offset o is valid when
// 0 <= o - base and o - base + n <= length and the host pointer is not null. A descriptor
// of another selector is a miss; length 0 accepts nothing.
struct SegmentDescriptor {
  uint32_t selector;
  int32_t base;     // address offset at which the segment's bytes begin
  uint32_t length;  // bytes
  uint8_t *host;    // first byte
};

// Status bits: handlers OR them in; the fetch loop runs only while the status word and the
// process-wide status word are both 0.
namespace Status {
constexpr uint32_t kStackExtension = 0x00000001;  // push or call needs more stack
constexpr uint32_t kFarTransfer = 0x00000002;     // control went to another code selector
constexpr uint32_t kObjectMode = 0x00000004;      // opcode 0x00-0x7F for the owner
constexpr uint32_t kSystemCall = 0x00000008;
constexpr uint32_t kMemoryRead = 0x00000100;
constexpr uint32_t kMemoryWrite = 0x00000200;
constexpr uint32_t kStackOverflow = 0x00000400;
constexpr uint32_t kInvalidInstruction = 0x00000800;
constexpr uint32_t kDivisionByZero = 0x00001000;
constexpr uint32_t kMisalignedStack = 0x00002000;
constexpr uint32_t kMessage = 0x00010000;
constexpr uint32_t kHeapAccessPause = 0x10000000;  // only in the global status word
constexpr uint32_t kInterrupt = 0x20000000;
constexpr uint32_t kBreak = 0x40000000;
}  // namespace Status

// Register numbers of the named registers.
namespace Register {
constexpr uint8_t kAcc = 0;
constexpr uint8_t kSp = 8;
constexpr uint8_t kBp = 9;
constexpr uint8_t kTp = 10;
constexpr uint8_t kXp = 13;  // innermost exception handler record
constexpr uint8_t kYp = 14;
constexpr uint8_t kZp = 15;
constexpr uint8_t kExceptionCode = 144;  // r144-r147: the exception a handler reads
constexpr uint8_t kZero = 240;
constexpr uint8_t kOne = 241;
constexpr uint8_t kFill = 242;
constexpr uint8_t kFFFFFFFF = 243;
constexpr uint8_t kFFFF = 244;
constexpr uint8_t kFF = 245;
constexpr uint8_t kOnePointZero = 249;
constexpr uint8_t kPi = 250;
}  // namespace Register

// The selector of the first module's code segment and the stack's initial offset.
constexpr uint32_t kFirstCodeSelector = 0x01000000;
constexpr uint32_t kInitialStackOffset = 0x01000000;

// Executes the instruction at the context's instruction pointer (bounds already tested).
using InstructionHandler = void (*)(Context &context);
// Guarded memory access through the segment caches (width code chosen by the table slot).
using GuardedLoadFunction = uint64_t (*)(Context &context, uint64_t address);
using GuardedStoreFunction = void (*)(Context &context, uint64_t address, uint64_t value);
// Fills `segment` for the machine address; false when the address is not mapped (the
// operation then sets the descriptor's length to 0).
using TranslateFunction = bool (*)(Context &context, SegmentDescriptor &segment, uint64_t address);
// Asked by the fetch loop's caller when a run stopped on a system call alone: true when the
// owner ran it in place, inside the run that is still counted as running (its status then
// holds what the call left: 0 to go on, or the failure it raised); false to leave the run and
// take the whole way. Only a native that takes no heap access, waits for nothing and runs no
// script code may run so: a heap access begun on this thread then would wait for itself.
using PlainSystemCall = bool (*)(Context &context);

struct MemoryAccessTable {
  GuardedLoadFunction load[8];    // by width code
  GuardedStoreFunction store[8];  // by width code
};

class Context {
 public:
  Context() = default;
  Context(const Context &) = delete;
  Context &operator=(const Context &) = delete;

  // Clears the registers and loads the constant registers, sets sp and the first module's
  // code selector, clears status, system-call number, spare word, run state, code, caches
  // and translation table, installs the translate operations and copies the dispatch and
  // memory-access tables. The instruction pointer, the exception text and the hold count
  // are left alone.
  void Initialize(uint64_t stackPointer, TranslateFunction translateOperation = nullptr,
                  TranslateFunction resolveOperation = nullptr);

  // The 64-bit code address: low half the instruction pointer, high half the code selector.
  uint64_t GetCodeAddress() const { return (static_cast<uint64_t>(codeSelector) << 32) | ip; }
  void SetCodeAddress(uint64_t address) {
    ip = static_cast<uint32_t>(address);
    codeSelector = static_cast<uint32_t>(address >> 32);
  }
  // The current code segment: its bytes and the parallel image of host-routine entries
  // (for opcode 0xFF), each with its length. Nothing outside them is ever read.
  void SetCode(const uint8_t *codeBytes, uint32_t codeBytesLength, const uint8_t *image = nullptr,
               uint32_t imageLength = 0) {
    code = codeBytes;
    codeLength = codeBytes != nullptr ? codeBytesLength : 0;
    nativeImage = image;
    nativeImageLength = image != nullptr ? imageLength : 0;
  }
  // Clears the read and write caches and the translation table's valid mask (in line: every
  // in-place system call clears them).
  // Unrolled: sixteen stores and no loop (several clears a call from object code).
  void ClearCaches() {
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
      readCache[i].selector = 0;
      readCache[i].length = 0;
      writeCache[i].selector = 0;
      writeCache[i].length = 0;
    }
    translationMask = 0;
  }

  // Raises status bits; safe from any thread.
  void RaiseStatus(uint32_t bits) { status.fetch_or(bits, std::memory_order_relaxed); }
  uint32_t GetStatus() const { return status.load(std::memory_order_relaxed); }

  uint64_t registers[256] = {};
  // The checked handlers: single steps and the last instruction of a code segment run
  // through them (the fetch loop's own dispatch runs the same bodies inline).
  InstructionHandler dispatch[256] = {};
  // The guarded accesses of the widths other than 64 bits (the fetch loop does those inline).
  MemoryAccessTable memoryAccess = {};
  SegmentDescriptor stack = {};
  SegmentDescriptor readCache[4] = {};
  SegmentDescriptor writeCache[4] = {};
  uint32_t translationMask = 0;
  SegmentDescriptor translationTable[32] = {};
  uint32_t ip = 0;            // offset of the next instruction in the code segment
  uint32_t codeSelector = 0;  // selector of the current code segment
  std::atomic<uint32_t> status{0};
  uint32_t systemCallNumber = 0;
  uint32_t spare = 0;  // carried by saved thread state, read by nothing

  // Owned by the context shell: run state (0 finished, 1 running, 2 suspended, 3 held),
  // the message of status bit 0x10000 and the held state's count-down.
  std::atomic<int32_t> runState{0};
  wchar_t *exceptionText = nullptr;
  int64_t holdCount = 0;

  const uint8_t *code = nullptr;
  uint32_t codeLength = 0;
  const uint8_t *nativeImage = nullptr;  // host-routine entries parallel to the code
  uint32_t nativeImageLength = 0;
  TranslateFunction translate = nullptr;  // through the translation table
  TranslateFunction resolve = nullptr;    // asks the owning machine under its lock
  PlainSystemCall plainSystemCall = nullptr;  // set by the owner, kept by Initialize
  BVSMovena2::StandardVM *vm = nullptr;
};

}  // namespace BVSMovena2Processor
