#include "test_machine.h"

#include <cstring>

#include "vm/core/fetch_loop.h"
#include "test_assembler.h"

namespace ruxal_test {

using BVSMovena2Processor::kInitialStackOffset;
using BVSMovena2Processor::SegmentDescriptor;

TestMachine::TestMachine(uint32_t stackBytes) : stackLength_(0) {
  Initialize((uint64_t{kStackSelector} << 32) | kInitialStackOffset, Translate, Translate);
  if (stackBytes != 0) GrowStack(stackBytes);
  ip = 0;
}

void TestMachine::GrowStack(uint32_t stackBytes) {
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[stackBytes]());
  if (stackLength_ != 0) std::memcpy(bytes.get() + stackBytes - stackLength_, stackBytes_.get(), stackLength_);
  stackBytes_ = std::move(bytes);
  stackLength_ = stackBytes;
  for (Segment &s : segments_) {
    if (s.selector == kStackSelector) {
      s.base = static_cast<int32_t>(kInitialStackOffset - stackBytes);
      s.length = stackBytes;
      return;
    }
  }
  segments_.push_back({kStackSelector, static_cast<int32_t>(kInitialStackOffset - stackBytes), stackBytes, nullptr});
}

void TestMachine::Load(const std::vector<uint8_t> &codeBytes, const std::vector<uint8_t> &imageBytes) {
  code_.reset(new uint8_t[codeBytes.size() + (codeBytes.empty() ? 1 : 0)]);
  if (!codeBytes.empty()) std::memcpy(code_.get(), codeBytes.data(), codeBytes.size());
  image_.reset();
  if (!imageBytes.empty()) {
    image_.reset(new uint8_t[imageBytes.size()]);
    std::memcpy(image_.get(), imageBytes.data(), imageBytes.size());
  }
  SetCode(code_.get(), static_cast<uint32_t>(codeBytes.size()), image_.get(), static_cast<uint32_t>(imageBytes.size()));
  ip = 0;
}

std::string TestMachine::LoadSource(const std::string &source) {
  AssembledProgram program = Assemble(source);
  if (program.error.empty()) Load(program.code);
  return program.error;
}

uint8_t *TestMachine::AddSegment(uint32_t selector, uint32_t length, int32_t base) {
  Segment segment{selector, base, length, std::unique_ptr<uint8_t[]>(length != 0 ? new uint8_t[length]() : nullptr)};
  segments_.push_back(std::move(segment));
  return segments_.back().bytes.get();
}

void TestMachine::MapCode(uint32_t selector) {
  segments_.push_back(Segment{selector, 0, codeLength, nullptr, true});
}

bool TestMachine::Translate(BVSMovena2Processor::Context &context, SegmentDescriptor &segment, uint64_t address) {
  auto &machine = static_cast<TestMachine &>(context);
  const uint32_t selector = static_cast<uint32_t>(address >> 32);
  for (const Segment &s : machine.segments_) {
    if (s.selector != selector) continue;
    uint8_t *host = selector == kStackSelector ? machine.stackBytes_.get() : s.code ? machine.code_.get() : s.bytes.get();
    if (host == nullptr) break;
    segment = {selector, s.base, s.length, host};
    return true;
  }
  segment.length = 0;
  return false;
}

void TestMachine::MapStack() {
  stack = {};
  if (!Translate(*this, stack, registers[BVSMovena2Processor::Register::kSp])) stack.length = 0;
}

uint32_t TestMachine::Run() {
  ClearCaches();
  status.store(0);
  MapStack();
  return BVSMovena2::RunInstructions(*this);
}

uint32_t TestMachine::Step() {
  if (stack.host == nullptr) MapStack();
  return BVSMovena2::ExecuteInstruction(*this);
}

}  // namespace ruxal_test
