// Fixture for tests that run machine code: system paths in a temporary folder, the system
// library and the machine runtime started for the test and ended after it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vmtest {

class VmRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string root_;
  bool ownsSystem_ = false;
};

// A few instruction encodings for hand-written code.
struct Code {
  std::vector<uint8_t> bytes;
  uint32_t Here() const { return static_cast<uint32_t>(bytes.size()); }
  Code &Byte(uint8_t b) {
    bytes.push_back(b);
    return *this;
  }
  Code &U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Code &U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Code &MoveImm(uint8_t r, uint64_t v) { return Byte(0x9B).Byte(r).U64(v); }
  Code &AddImm(uint8_t d, uint8_t s, int32_t v) { return Byte(0x98).Byte(d).Byte(s).U32(static_cast<uint32_t>(v)); }
  Code &Move(uint8_t d, uint8_t s) { return Byte(0x90).Byte(d).Byte(s); }
  Code &Push(uint8_t r) { return Byte(0xDC).Byte(r); }
  Code &Pop(uint8_t r) { return Byte(0xDD).Byte(r); }
  Code &PushBlock(uint8_t r, uint8_t n) { return Byte(0xDE).Byte(r).Byte(n); }
  Code &AddSp(int32_t n) { return Byte(0x9A).U32(static_cast<uint32_t>(n)); }
  Code &Syscall(uint32_t n) { return Byte(0xD6).U32(n); }
  Code &Call(uint32_t target) { return Byte(0xD4).U32(target); }
  Code &Ret() { return Byte(0xD8); }
  Code &Nop() { return Byte(0xFE); }
  Code &Break() { return Byte(0xFD); }
  // jump back to itself: a loop without end
  Code &Spin() { return Byte(0xD0).U32(static_cast<uint32_t>(-5)); }
  // load.64 r, [base + disp]
  Code &Load(uint8_t r, uint8_t base, int32_t disp) {
    return Byte(0x81).Byte(static_cast<uint8_t>(base << 3)).Byte(r).U32(static_cast<uint32_t>(disp));
  }
  // store.64 [base + disp], r
  Code &Store(uint8_t base, uint8_t r, int32_t disp) {
    return Byte(0x85).Byte(static_cast<uint8_t>(base << 3)).Byte(r).U32(static_cast<uint32_t>(disp));
  }
};

}  // namespace vmtest
