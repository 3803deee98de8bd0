// Pieces shared by the encoders: the byte emitter, operand tests and the message texts.
#pragma once

#include <cstdint>
#include <cstring>

#include "vm/core/instruction_encoder.h"
#include "system/string/s_string.h"

namespace BVSMovena2 {

namespace Message {
inline constexpr const wchar_t *kTooFew = L"オペランドが少なすぎます";
inline constexpr const wchar_t *kTooMany = L"オペランドが多すぎます";
inline constexpr const wchar_t *kNotRegister = L"オペランドがレジスタではありません";
inline constexpr const wchar_t *kFirstNotRegister = L"第一オペランドがレジスタではありません";
inline constexpr const wchar_t *kSecondNotRegister = L"第二オペランドがレジスタではありません";
inline constexpr const wchar_t *kFirstNotMemory = L"第一オペランドがメモリではありません";
inline constexpr const wchar_t *kSecondNotMemory = L"第二オペランドがメモリではありません";
inline constexpr const wchar_t *kSecondNotInteger = L"第二オペランドが整数ではありません";
inline constexpr const wchar_t *kThirdNotInteger = L"第三オペランドが整数ではありません";
inline constexpr const wchar_t *kIntegerOutOfRange = L"整数値が範囲外です";
inline constexpr const wchar_t *kNotIntegerValue = L"オペランドが整数値ではありません";
inline constexpr const wchar_t *kNumberOutOfRange = L"数値が範囲外です";
inline constexpr const wchar_t *kSecondInvalid = L"第二オペランドが不正です";
inline constexpr const wchar_t *kOperandInvalid = L"オペランドが不正です";
inline constexpr const wchar_t *kSecondNotLabel = L"第二オペランドがラベルではありません";
inline constexpr const wchar_t *kSecondOutOfRange = L"第二オペランドが範囲外です";
inline constexpr const wchar_t *kSecondNotImmediate = L"第二オペランドが整数即値ではありません";
inline constexpr const wchar_t *kOddPairOperand = L"オペランドが奇数レジスタです";
inline constexpr const wchar_t *kOddRegister = L"奇数レジスタをオペランドにできません";
inline constexpr const wchar_t *kUnknownMnemonic = L"不正なニーモニックです";
}  // namespace Message

inline int32_t Fail(SSystem::SString &message, const wchar_t *text) {
  message.AssignWide(text);
  return 1;
}

// Appends bytes to the output; the tail offset is marked where the trailing immediate begins.
class Emitter {
 public:
  explicit Emitter(EncodedInstruction &output) : out_(output) {
    out_.length = 0;
    out_.tailOffset = 0;
  }
  Emitter &Byte(uint32_t value) {
    if (out_.length < sizeof(out_.bytes)) out_.bytes[out_.length++] = static_cast<uint8_t>(value);
    return *this;
  }
  Emitter &U32(uint32_t value) {
    for (int i = 0; i < 4; ++i) Byte(value >> (8 * i));
    return *this;
  }
  Emitter &U64(uint64_t value) {
    for (int i = 0; i < 8; ++i) Byte(static_cast<uint32_t>(value >> (8 * i)));
    return *this;
  }
  Emitter &Tail() {
    out_.tailOffset = out_.length;
    return *this;
  }
  // Ends the instruction: with no tail marked, the tail is the length.
  int32_t Done(bool tailMarked = true) {
    if (!tailMarked) out_.tailOffset = out_.length;
    return 0;
  }
  uint64_t Length() const { return out_.length; }

 private:
  EncodedInstruction &out_;
};

inline bool IsRegister(const InstructionOperand &o) { return o.kind == kOperandRegister; }
inline bool IsMemory(const InstructionOperand &o) { return o.kind == kOperandMemory; }
inline bool IsInteger(const InstructionOperand &o) { return o.kind == kOperandInteger; }
inline bool FitsImm32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }
inline bool FitsImm8(int64_t v) { return v >= 0 && v <= 255; }
inline uint8_t RegisterByte(const InstructionOperand &o) { return static_cast<uint8_t>(o.reg); }

// Tests the operand count; 0 when it lies in [least, most], else fails with the message.
inline int32_t CheckCount(SSystem::SString &message, int32_t count, int32_t least, int32_t most) {
  if (count < least) return Fail(message, Message::kTooFew);
  if (count > most) return Fail(message, Message::kTooMany);
  return 0;
}

// Memory access encodings shared by load, store and the pseudo-instructions. `width` is the
// access's width code, `local` the bp-relative opcode (0x88 loads, 0x8A stores) and
// `general` the first general-form opcode (0x80 loads, 0x84 stores).
void EmitMemoryAccess(Emitter &emit, uint8_t general, uint8_t local, uint32_t width, uint8_t reg,
                      const InstructionOperand &memory);

// The width code of a width-specific name ("load.int16", "store.uint8", ...) or -1; `store`
// tells which of the two it is.
int32_t MatchWidthName(const wchar_t *mnemonic, bool *store);

}  // namespace BVSMovena2
