// A processor with a code segment, a stack and data segments of its own, for tests, the
// benchmark and the fuzz target. The code is copied into a buffer of exactly its size, so
// AddressSanitizer sees any read past it. Its translate operation maps the selectors of the
// added segments.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vm/core/processor_context.h"

namespace ruxal_test {

class TestMachine : public BVSMovena2Processor::Context {
 public:
  static constexpr uint32_t kStackSelector = 0x07000001;

  // A stack of `stackBytes` bytes below offset 0x01000000; 0 leaves the stack segment empty
  // (as on a fresh context, where the first push asks for more stack).
  explicit TestMachine(uint32_t stackBytes = 4096);

  // Assembles the source and loads it; the assembler's error, or empty.
  std::string LoadSource(const std::string &source);
  // Code and the native-pointer image (empty: none); ip 0.
  void Load(const std::vector<uint8_t> &code, const std::vector<uint8_t> &image = {});
  // A data segment: its bytes begin at address offset `base`.
  uint8_t *AddSegment(uint32_t selector, uint32_t length, int32_t base = 0);
  // A data segment over the loaded code's own bytes (code that stores into itself).
  void MapCode(uint32_t selector);

  // What the context shell does before a run: clear the caches and the status word, map the
  // stack segment; then the fetch loop.
  uint32_t Run();
  // One instruction through the dispatch table.
  uint32_t Step();

  // What the owner's stack extension does: a larger stack whose top keeps the old contents.
  void GrowStack(uint32_t stackBytes);

  uint8_t *StackBytes() { return stackBytes_.get(); }
  uint32_t StackLength() const { return stackLength_; }

 private:
  struct Segment {
    uint32_t selector;
    int32_t base;
    uint32_t length;
    std::unique_ptr<uint8_t[]> bytes;
    bool code = false;
  };
  static bool Translate(BVSMovena2Processor::Context &context, BVSMovena2Processor::SegmentDescriptor &segment,
                        uint64_t address);
  void MapStack();

  std::unique_ptr<uint8_t[]> code_;
  std::unique_ptr<uint8_t[]> image_;
  std::unique_ptr<uint8_t[]> stackBytes_;
  uint32_t stackLength_;
  std::vector<Segment> segments_;
};

}  // namespace ruxal_test
