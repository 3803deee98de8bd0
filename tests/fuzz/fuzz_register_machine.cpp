// fuzz-libs: ruxal_vm
// Arbitrary bytes as register-machine code (and as its native-pointer image), with a small
// stack and data segments, under an instruction budget: through the fetch loop, then one
// instruction at a time through the dispatch table, then through the unbudgeted fetch loop
// (its fused comparisons and jumps), which a watchdog stops with the interrupt bit when the
// code loops. Nothing may trap or touch memory outside
// the exactly sized buffers: code, image, stack and data are each an allocation of their own,
// so AddressSanitizer sees an access that strays from one segment, before or after it.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "vm/core/fetch_loop.h"
#include "vm/core/processor_context.h"

namespace {

namespace Status = BVSMovena2Processor::Status;
using BVSMovena2Processor::SegmentDescriptor;

constexpr uint32_t kStackSelector = 0x07000001;
constexpr uint32_t kDataSelector = 0x04000001;
constexpr uint32_t kStackBytes = 256;
constexpr uint32_t kDataBytes = 64;

class FuzzMachine : public BVSMovena2Processor::Context {
 public:
  FuzzMachine(const uint8_t *bytes, size_t size)
      : code_(new uint8_t[size]),
        image_(new uint8_t[size]),
        stackBytes_(new uint8_t[kStackBytes]()),
        data_(new uint8_t[kDataBytes]()) {
    std::memcpy(code_.get(), bytes, size);
    std::memcpy(image_.get(), bytes, size);  // entries nobody registered: never called
    Initialize((uint64_t{kStackSelector} << 32) | BVSMovena2Processor::kInitialStackOffset, Translate, Translate);
    SetCode(code_.get(), static_cast<uint32_t>(size), image_.get(), static_cast<uint32_t>(size));
    ip = 0;
    registers[4] = uint64_t{kDataSelector} << 32;
    registers[5] = size > 1 ? bytes[1] : 0;
    registers[9] = registers[8] - 64;
  }

  // What the owner does between passes: drop the bits it would have handled.
  void Prepare() {
    ClearCaches();
    status.store(0);
    stack = {};
    Translate(*this, stack, registers[8]);
  }

 private:
  static bool Translate(BVSMovena2Processor::Context &context, SegmentDescriptor &segment, uint64_t address) {
    auto &machine = static_cast<FuzzMachine &>(context);
    const uint32_t selector = static_cast<uint32_t>(address >> 32);
    if (selector == kStackSelector) {
      segment = {selector, static_cast<int32_t>(BVSMovena2Processor::kInitialStackOffset - kStackBytes), kStackBytes,
                 machine.stackBytes_.get()};
      return true;
    }
    if (selector == kDataSelector) {
      segment = {selector, 0, kDataBytes, machine.data_.get()};
      return true;
    }
    segment.length = 0;
    return false;
  }

  std::unique_ptr<uint8_t[]> code_;
  std::unique_ptr<uint8_t[]> image_;
  std::unique_ptr<uint8_t[]> stackBytes_;
  std::unique_ptr<uint8_t[]> data_;
};

// Bits after which another pass could make progress; the rest end the run.
bool Resumable(FuzzMachine &machine, uint32_t status) {
  if (status & (Status::kStackExtension | Status::kFarTransfer | Status::kInvalidInstruction | Status::kBreak |
                Status::kDivisionByZero)) {
    return false;
  }
  if (status & Status::kObjectMode) machine.ip += 1;  // the owner's instruction, taken as one byte
  return true;
}

// Runs the unbudgeted fetch loop; after 2 ms a watchdog raises the interrupt bit, which the
// loop sees at its next transfer (code without a loop ends by itself well before).
void RunUnbudgeted(FuzzMachine &machine) {
  std::mutex lock;
  std::condition_variable finished;
  bool done = false;
  machine.Prepare();  // before the watchdog starts, so that it cannot clear its bit
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> hold(lock);
    if (!finished.wait_for(hold, std::chrono::milliseconds(2), [&] { return done; })) {
      machine.RaiseStatus(Status::kInterrupt);
    }
  });
  BVSMovena2::RunInstructions(machine);
  {
    std::lock_guard<std::mutex> hold(lock);
    done = true;
  }
  finished.notify_one();
  watchdog.join();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  {
    FuzzMachine machine(data, size);
    for (int pass = 0; pass < 16; ++pass) {
      machine.Prepare();
      const uint32_t status = BVSMovena2::RunInstructions(machine, 2048);
      if (status == 0 || !Resumable(machine, status)) break;
    }
  }
  {
    FuzzMachine machine(data, size);
    machine.Prepare();
    for (int step = 0; step < 2048; ++step) {
      const uint32_t status = BVSMovena2::ExecuteInstruction(machine);
      if (status != 0) {
        if (!Resumable(machine, status)) break;
        machine.Prepare();
      }
    }
  }
  FuzzMachine machine(data, size);
  RunUnbudgeted(machine);
  return 0;
}
