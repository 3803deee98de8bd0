// The emitters: each checks its registers, writes one instruction through the machine's
// encoder support and keeps the last-instruction record that the rewrites read.
#include <cstdint>
#include <cstring>

#include "lindrel/compiler/encoder/bvs_execution_image_compiler.h"
#include "lindrel/compiler/encoder/encoder_messages.h"
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "vm/core/encoder_support.h"
#include "vm/core/instruction_set.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSExecutionImageCompiler, "BVSExecutionImageCompiler", BVSExecutionImageLinker)

using namespace EncoderMessage;
using BVSMovena2::EncodedInstruction;
using BVSMovena2::Emitter;

namespace {

constexpr std::uint64_t kMaxCodeBytes = 0x7FFFFFFF;
constexpr std::uint32_t kLastOutputRegister = 240;
constexpr std::uint32_t kLastRegister = 255;
constexpr std::uint32_t kLastLoadRegister = 127;
// The temporaries of expressions start here; below are the cached frame slots and the fixed
// registers, whose values outlive an operation.
constexpr std::uint32_t kFirstSpentRegister = 16;
constexpr std::uint32_t kResultRegister = 0;  // acc: where a call leaves its result

bool IsSignedByte(std::int32_t v) { return v == static_cast<std::int8_t>(v); }

// Width codes of the primitive value codes 10 to 19.
constexpr std::uint32_t kWidthOfValueCode[10] = {3, 3, 7, 2, 6, 1, 5, 0, 0, 4};

}  // namespace

// Compiled code is linked into its target image, which makes the constant-string objects
// of its own: the compiler's images make theirs only when asked.
BVSExecutionImageCompiler::BVSExecutionImageCompiler() { DeferConstantStrings(); }
BVSExecutionImageCompiler::~BVSExecutionImageCompiler() = default;

void BVSExecutionImageCompiler::ClearImage() {
  BVSExecutionImage::ClearImage();
  last_.offset = 0;
  last_.opcode = -1;
  callTargets_.clear();
  callEffects_.clear();
  recordedEffects_ = 0;
  pushCacheAt_ = -1;
}

void BVSExecutionImageCompiler::ClearAsNew() {
  BVSExecutionImageLinker::ClearAsNew();
  parent_ = nullptr;
  classImage_ = nullptr;
  last_ = LastInstruction{};
  cache_ = RegisterCache{};
  ConditionMark = -1;
  callTargets_.clear();
  callEffects_.clear();
  recordedEffects_ = 0;
}

// ---- code buffer

const char* BVSExecutionImageCompiler::AppendGrowing(const std::uint8_t* bytes, std::uint32_t n) {
  BVSCodeBuffer& code = CodeBytes();
  std::uint32_t& length = CodeLengthField();
  if (std::uint64_t{length} + n > kMaxCodeBytes) return kCodeBufferFull;
  // The buffer grows by a quarter; a failed reservation is an error, never cut code.
  if (static_cast<std::uint32_t>(code.GetLength()) != length && code.Grow(length, code.GetBase()) != 0) {
    return kCodeBufferFull;
  }
  // A module's code only grows: doubling copies and clears each byte about twice where the
  // buffer's own quarter steps copy it about five times. A doubling that cannot be had leaves
  // the growth to the buffer.
  const std::uint64_t end = std::uint64_t{length} + n;
  const auto capacity = static_cast<std::uint64_t>(code.GetCapacity());
  if (end > capacity) {
    const std::uint64_t doubled = capacity * 2 > end ? capacity * 2 : end;
    if (doubled <= kMaxCodeBytes - 15) code.Reserve(static_cast<std::uint32_t>(doubled));
  }
  if (code.AppendBytes(bytes, static_cast<std::int32_t>(n)) != 0) return kCodeBufferFull;
  length = static_cast<std::uint32_t>(code.GetLength());
  return nullptr;
}

const char* BVSExecutionImageCompiler::Append(const EncodedInstruction& instruction) {
  return Append(instruction.bytes, static_cast<std::uint32_t>(instruction.length));
}

const char* BVSExecutionImageCompiler::AppendByteGrowing(std::uint8_t byte) { return AppendGrowing(&byte, 1); }

const char* BVSExecutionImageCompiler::WriteByte(std::uint8_t byte) {
  // The byte's address is taken only on the growing path: the in-place one stores it directly.
  std::uint32_t& length = CodeLengthField();
  if (static_cast<std::uint32_t>(CodeBytes().GetLength()) == length && CodeBytes().AppendInRoom(&byte, 1)) {
    ++length;
    return nullptr;
  }
  return AppendByteGrowing(byte);
}

const char* BVSExecutionImageCompiler::WriteBytes(const void* bytes, std::uint32_t count) {
  return Append(static_cast<const std::uint8_t*>(bytes), count);
}

const char* BVSExecutionImageCompiler::WriteOpcode(std::uint8_t opcode) {
  ++clobbers_;  // what such code does to the registers is not known here
  Begin(-1);
  return WriteByte(opcode);
}

bool BVSExecutionImageCompiler::TryWriteOpcodeAndBytesGrowing(std::uint8_t opcode, const void* operands,
                                                              std::uint32_t count) {
  if (count > 15 || std::uint64_t{GetCodeLength()} + 1 + count > kMaxCodeBytes) return false;
  std::uint8_t bytes[16];
  bytes[0] = opcode;
  if (count != 0) std::memcpy(bytes + 1, operands, count);
  const std::int32_t offset = static_cast<std::int32_t>(GetCodeLength());
  if (Append(bytes, 1 + count) != nullptr) return false;
  last_.offset = offset;
  last_.opcode = -1;
  return true;
}

void BVSExecutionImageCompiler::PatchDword(std::uint32_t offset, std::uint32_t value) {
  if (std::uint64_t{offset} + 4 > GetCodeLength()) return;
  for (int i = 0; i < 4; ++i) CodeBytes().GetData()[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t BVSExecutionImageCompiler::ReadDword(std::uint32_t offset) const {
  if (std::uint64_t{offset} + 4 > GetCodeLength()) return 0;
  const std::uint8_t* p = GetCode().GetData() + offset;
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// ---- class names

std::int32_t BVSExecutionImageCompiler::FindClassIndex(const wchar_t* name) {
  if (parent_ != nullptr) {
    const std::int32_t inherited = parent_->FindClassIndex(name);
    if (inherited >= 0) return inherited;
  }
  if (classImage_ != nullptr && classImage_ != this) {
    const std::int32_t known = static_cast<std::int32_t>(classImage_->FindSymbol(name));
    if (known >= 0) return known;
  }
  return static_cast<std::int32_t>(BVSExecutionImage::FindSymbol(name));
}

std::uint32_t BVSExecutionImageCompiler::FindSymbol(const wchar_t* name) {
  return static_cast<std::uint32_t>(FindClassIndex(name));
}

// ---- memory access

const char* BVSExecutionImageCompiler::EncodeMemoryOperand(bool store, std::int32_t mode, std::uint32_t width,
                                                           std::int32_t& reg, std::int32_t base,
                                                           std::int32_t displacement, std::int32_t index,
                                                           std::int32_t scale, bool uncached) {
  if (base == static_cast<std::int32_t>(kFrameBase)) {
    if (mode < 0 || mode > 3) return kBadMode;
    const bool indexed = (mode & 2) != 0;
    return AccessFrameSlot(store, indexed, width, reg, (mode & 1) != 0 ? displacement : 0, indexed ? index : 0,
                           indexed ? scale : 0, uncached);
  }
  if (base >= 16) {
    // The mode byte has 4 bits for the base: a high base register becomes the index.
    if (mode == 0 || mode == 1) {
      mode += 2;
      index = base;
      scale = 0;
      base = 15;
    } else if (mode == 2 || mode == 3) {
      return kBadMemoryBase;
    }
  }
  if (base < 0) return kBadBase;
  if (!store && mode == 2 && base == 15 && scale == 0 && reg == index) {
    bool folded = false;
    const char* failure = FoldElementLoad(width, static_cast<std::uint32_t>(reg), static_cast<std::uint32_t>(index), folded);
    if (folded) return failure;
  }
  if (static_cast<std::uint32_t>(scale) > 3) return kBadScale;
  if (static_cast<std::uint32_t>(reg) > (store ? kLastRegister : kLastLoadRegister)) return kBadRegister;
  if ((mode == 2 || mode == 3) && static_cast<std::uint32_t>(index) > kLastLoadRegister) return kBadIndex;
  if (mode < 0 || mode > 3) return kBadMode;
  BVSMovena2::InstructionOperand memory;
  memory.kind = BVSMovena2::kOperandMemory;
  memory.memoryForm = mode;
  memory.baseRegister = base;
  memory.indexRegister = index;
  memory.scale = scale;
  memory.displacement = displacement;
  EncodedInstruction instruction;
  Emitter emit(instruction);
  if (store) ++stores_;
  BVSMovena2::EmitMemoryAccess(emit, store ? 0x84 : 0x80, store ? 0x8A : 0x88, width & 7,
                               static_cast<std::uint8_t>(reg), memory);
  Begin((store ? 0x84 : 0x80) + mode);
  return Append(instruction);
}

std::uint32_t BVSExecutionImageCompiler::GetAccessWidth(const BVSTypeInfo& operand, bool keepReference) {
  BVSObject* type = operand.TypeObject;
  if (!keepReference && type != nullptr && type->GetKind() == BVSKind::kReference) type = SkipTypeReferences(type);
  const std::int32_t code = BVSTypeInfo::GetValueCode(type);
  return code >= 10 && code <= 19 ? kWidthOfValueCode[code - 10] : 0;
}

namespace {

// Load or store through an address held in a register: [none + address << 0].
const char* CheckRegisterAddress(bool store, std::int32_t reg, std::int32_t address) {
  if (static_cast<std::uint32_t>(reg) > (store ? kLastRegister : kLastLoadRegister)) return kBadRegister;
  if (static_cast<std::uint32_t>(address) > kLastLoadRegister) return kBadIndex;
  return nullptr;
}

}  // namespace

const char* BVSExecutionImageCompiler::EmitLoad(std::int32_t& reg, const BVSTypeInfo& operand, bool keepReference,
                                                std::int32_t extraDisplacement, bool uncached) {
  const std::uint32_t width = GetAccessWidth(operand, keepReference);
  if (OperandLocation::IsMemory(operand)) {
    const std::int32_t displacement = OperandLocation::Displacement(operand) + extraDisplacement;
    const std::int32_t index = OperandLocation::IndexRegister(operand);
    const std::int32_t mode = (displacement != 0 ? 1 : 0) | (index >= 0 ? 2 : 0);
    return EncodeMemoryOperand(false, mode, width, reg, OperandLocation::BaseRegister(operand), displacement, index,
                               OperandLocation::IndexShift(operand), uncached);
  }
  if (OperandLocation::InRegister(operand)) {
    const std::int32_t address = OperandLocation::ValueRegister(operand);
    if (const char* m = CheckRegisterAddress(false, reg, address)) return m;
    bool folded = false;
    const char* failure = FoldElementLoad(width, static_cast<std::uint32_t>(reg), static_cast<std::uint32_t>(address), folded);
    if (folded) return failure;
    const std::uint8_t bytes[4] = {0x82, static_cast<std::uint8_t>(width | 0x78), static_cast<std::uint8_t>(address),
                                   static_cast<std::uint8_t>(reg)};
    Begin(0x82);
    return Append(bytes, 4);
  }
  return kNoAddress;
}

const char* BVSExecutionImageCompiler::EmitStoreInstruction(std::int32_t reg, const BVSTypeInfo& operand,
                                                            bool keepReference, std::int32_t extraDisplacement,
                                                            bool uncached) {
  const std::uint32_t width = GetAccessWidth(operand, keepReference);
  if (OperandLocation::IsMemory(operand)) {
    const std::int32_t displacement = OperandLocation::Displacement(operand) + extraDisplacement;
    const std::int32_t index = OperandLocation::IndexRegister(operand);
    const std::int32_t mode = (displacement != 0 ? 1 : 0) | (index >= 0 ? 2 : 0);
    return EncodeMemoryOperand(true, mode, width, reg, OperandLocation::BaseRegister(operand), displacement, index,
                               OperandLocation::IndexShift(operand), uncached);
  }
  if (OperandLocation::InRegister(operand)) {
    const std::int32_t address = OperandLocation::ValueRegister(operand);
    if (const char* m = CheckRegisterAddress(true, reg, address)) return m;
    ++stores_;
    const std::uint8_t bytes[4] = {0x86, static_cast<std::uint8_t>(width | 0x78), static_cast<std::uint8_t>(address),
                                   static_cast<std::uint8_t>(reg)};
    Begin(0x86);
    return Append(bytes, 4);
  }
  return kNoAddress;
}

// ---- register forms

const char* BVSExecutionImageCompiler::EmitRegisterPair(std::uint8_t opcode, std::uint32_t out, std::uint32_t in) {
  if (out > kLastOutputRegister) return kBadOutput;
  if (in > kLastRegister) return kBadInput;
  NoteFrameBaseRead(out, in, false, 0);
  EncodedInstruction instruction;
  Emitter(instruction).Byte(opcode).Byte(out).Byte(in);
  Begin(opcode);
  const char* failure = Append(instruction);
  last_.output = out;
  last_.input = in;
  return failure;
}

const char* BVSExecutionImageCompiler::EmitMove(std::uint32_t out, std::uint32_t in) {
  // move a, b; move b, a: b holds a's value already, unless a jump lands between the two. A
  // move back into a register no instruction may write is refused all the same.
  if (out <= kLastOutputRegister && last_.opcode == 0x90 && last_.output == in && last_.input == out && EndsAtCode(3) &&
      static_cast<std::uint32_t>(last_.offset) >= keptPosition_) {
    return nullptr;
  }
  return EmitRegisterPair(0x90, out, in);
}
const char* BVSExecutionImageCompiler::EmitOperation(std::uint8_t opcode, std::uint32_t out, std::uint32_t in) {
  return EmitRegisterPair(opcode, out, in);
}
const char* BVSExecutionImageCompiler::EmitUnlessRepeated(std::uint8_t opcode, std::uint32_t out, std::uint32_t in) {
  if (last_.opcode == opcode && last_.output == out && last_.input == in && EndsAtCode(3) &&
      static_cast<std::uint32_t>(last_.offset) >= keptPosition_) {
    return nullptr;
  }
  return EmitRegisterPair(opcode, out, in);
}
namespace {

// The constant register that the machine starts with `bits` in, or -1.
std::int32_t ConstantRegisterHolding(std::uint64_t bits) {
  switch (bits) {
    case 0: return 240;
    case 1: return 241;
    case ~std::uint64_t{0}: return 242;
    case 0xFFFFFFFF: return 243;
    case 0xFFFF: return 244;
    case 0xFF: return 245;
    case 0x3FF0000000000000: return 249;  // 1.0
    case 0x400921FB54442D18: return 250;  // pi
    default: return -1;
  }
}

bool FitsImmediate32(std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

}  // namespace

bool BVSExecutionImageCompiler::FoldCopyAcrossPop(std::uint8_t opcode, std::uint32_t out, std::uint32_t in) {
  constexpr std::uint8_t kMove = 0x90, kPop = 0xDD, kPopBlock = 0xDF;
  const LastInstruction copy = before_[0];
  const std::uint32_t popLength = last_.opcode == kPop ? 2 : 3;
  if (in == out || in < kFirstSpentRegister || in > kLastOutputRegister || (last_.opcode != kPop && last_.opcode != kPopBlock) ||
      copy.opcode != kMove || copy.output != in || copy.offset < 0 ||
      static_cast<std::uint32_t>(copy.offset) < keptPosition_ || copy.offset + 3 != last_.offset || !EndsAtCode(popLength)) {
    return false;
  }
  const std::uint8_t* code = CodeBytes().GetData();
  const std::uint32_t source = copy.input;
  if (code[copy.offset] != kMove || code[copy.offset + 1] != in || code[copy.offset + 2] != source ||
      code[last_.offset] != last_.opcode) {
    return false;
  }
  const std::uint32_t first = code[last_.offset + 1];
  const std::uint32_t count = last_.opcode == kPop ? 1 : code[last_.offset + 2];
  const auto popped = [first, count](std::uint32_t r) { return r >= first && r < first + count; };
  if (popped(source) || popped(in) || source == in) return false;
  std::uint8_t pop[3];
  std::memcpy(pop, code + last_.offset, popLength);
  const std::int32_t popOpcode = last_.opcode;
  CutTo(copy.offset);
  Begin(popOpcode);
  if (Append(pop, popLength) != nullptr) return false;  // the buffer is full: the operation reports it
  last_.output = first;
  if (opcode == kMove && out == source) return true;
  return EmitRegisterPair(opcode, out, source) == nullptr;
}

bool BVSExecutionImageCompiler::SubtractFromMovedCopy(std::uint32_t copy, std::uint32_t spent) {
  constexpr std::uint8_t kMove = 0x90, kNeg = 0x9C, kAdd = 0xA0, kSub = 0xA1;
  constexpr std::uint32_t kMoveLength = 3;
  if (last_.opcode != kMove || !EndsAtCode(kMoveLength) || last_.offset < 0 ||
      static_cast<std::uint32_t>(last_.offset) < keptPosition_ || spent < kFirstSpentRegister ||
      spent > kLastOutputRegister || copy == spent) {
    return false;
  }
  const std::uint8_t* code = CodeBytes().GetData() + last_.offset;
  const std::uint32_t source = code[2];
  if (code[0] != kMove || code[1] != copy || source == copy || source == spent) return false;
  const bool fromResult = source != kResultRegister && SpentIsTheResult(spent);
  CutTo(last_.offset);
  // A call's result taken into spent is still in acc: "move spent, source; sub spent, acc", which
  // the machine runs as one step (with the load of source before it, where there is one).
  if (fromResult) return EmitRegisterPair(kMove, spent, source) == nullptr && EmitRegisterPair(kSub, spent, kResultRegister) == nullptr;
  // spent = source - spent, wrapping as the subtraction does
  return EmitUnaryOperation(kNeg, spent) == nullptr && EmitRegisterPair(kAdd, spent, source) == nullptr;
}

bool BVSExecutionImageCompiler::SpentIsTheResult(std::uint32_t spent) {
  constexpr std::uint8_t kMove = 0x90;
  const std::uint8_t* code = CodeBytes().GetData();
  for (const LastInstruction& record : before_) {
    // a kept position without a join (a patched operand) is no way in: the take is only read
    if (record.offset < 0 || record.joins != joins_) return false;
    const auto at = static_cast<std::uint32_t>(record.offset);
    if (record.opcode != kMove || record.output != spent) continue;
    // the take itself, and neither register written since (nor a jump, a call or unread code)
    return code[at] == kMove && code[at + 1] == spent && code[at + 2] == kResultRegister &&
           RegistersUnchangedSince(at + 3, kResultRegister, 1) == 1 && RegistersUnchangedSince(at + 3, spent, 1) == 1;
  }
  return false;
}

const char* BVSExecutionImageCompiler::EmitOperationOnSpentSource(std::uint8_t opcode, std::uint32_t out,
                                                                  std::uint32_t in) {
  constexpr std::uint8_t kMove = 0x90, kMoveImmediate = 0x9B, kAdd = 0xA0, kSub = 0xA1, kMul = 0xA2;
  const bool foldable = in != out && in >= kFirstSpentRegister && in <= kLastOutputRegister && last_.output == in &&
                        last_.offset >= 0 && static_cast<std::uint32_t>(last_.offset) >= keptPosition_;
  // "op t, r; move r, t" with op an integer operation whose operands may change places: "op r, t"
  // leaves r the same value (t is spent). Float operations are left alone: which NaN payload
  // comes out depends on the order of the operands.
  const bool commutes = last_.opcode == kAdd || last_.opcode == kMul || (last_.opcode >= 0xA5 && last_.opcode <= 0xA7);
  if (foldable && opcode == kMove && commutes && last_.input == out && EndsAtCode(3)) {
    const auto operation = static_cast<std::uint8_t>(last_.opcode);
    CutTo(last_.offset);
    return EmitRegisterPair(operation, out, in);
  }
  // "move t, s; pop p; op out, t" (a call's result taken before the saved temporaries come
  // back): the copy goes and the operation reads s after the pop, when the pop's registers
  // hold neither s nor t, as "pop p; move t, s; op out, t" would.
  if (FoldCopyAcrossPop(opcode, out, in)) return nullptr;
  // "load t, [bp + d]; move r, t": the load writes r (a load's register is below 128).
  constexpr std::uint8_t kLoadLocal = 0x88;
  constexpr std::uint32_t kLoadLocalLength = 7;
  if (opcode == kMove && in != out && out < 128 && in >= kFirstSpentRegister && in <= kLastOutputRegister &&
      last_.opcode == kLoadLocal && EndsAtCode(kLoadLocalLength) && static_cast<std::uint32_t>(last_.offset) >= keptPosition_ &&
      CodeBytes().GetData()[last_.offset] == kLoadLocal && CodeBytes().GetData()[last_.offset + 2] == in) {
    CodeBytes().GetData()[last_.offset + 2] = static_cast<std::uint8_t>(out);
    return nullptr;
  }
  if (foldable && last_.opcode == kMove && EndsAtCode(3)) {
    const std::uint32_t source = last_.input;
    CutTo(last_.offset);
    if (opcode == kMove && out == source) return nullptr;  // "move t, r; move r, t": r has it
    return EmitRegisterPair(opcode, out, source);
  }
  if (foldable && last_.opcode == kMoveImmediate && EndsAtCode(10)) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, CodeBytes().GetData() + last_.offset + 2, sizeof bits);
    const auto value = static_cast<std::int64_t>(bits);
    // a - v as a + (-v): the same modulo 2 to the 64th, for every v whose negation fits. The
    // immediate forms fold a copy into `out` written just before in turn.
    if ((opcode == kAdd || opcode == kMul) && FitsImmediate32(value)) {
      CutTo(last_.offset);
      const auto immediate = static_cast<std::int32_t>(value);
      return opcode == kAdd ? EmitAddImmediate(out, out, immediate) : EmitMultiplyImmediate(out, out, immediate);
    }
    if (opcode == kSub && value != INT64_MIN && FitsImmediate32(-value)) {
      CutTo(last_.offset);
      return EmitAddImmediate(out, out, static_cast<std::int32_t>(-value));
    }
    const std::int32_t constant = ConstantRegisterHolding(bits);
    if (constant >= 0) {
      CutTo(last_.offset);
      constexpr std::uint8_t kCmpNe = 0xC0, kCmpEq = 0xC1;
      if (bits <= 1 && (opcode == kCmpNe || opcode == kCmpEq)) FoldRemainderTested(out, bits == 1);
      return EmitRegisterPair(opcode, out, static_cast<std::uint32_t>(constant));
    }
    // A signed order test against v as the test against a neighbour of v that a constant
    // register holds: x < v is x <= v - 1, x <= v is x < v + 1, and so for > and >= (no
    // neighbour of v here wraps: the constant registers hold none of the extremes' neighbours).
    constexpr std::uint8_t kCmpLt = 0xC2, kCmpLe = 0xC3, kCmpGt = 0xC4, kCmpGe = 0xC5;
    if (opcode >= kCmpLt && opcode <= kCmpGe && value != INT64_MIN && value != INT64_MAX) {
      const bool towardLower = opcode == kCmpLt || opcode == kCmpGe;  // the test moves to v - 1
      const std::int64_t neighbour = towardLower ? value - 1 : value + 1;
      const std::int32_t held = ConstantRegisterHolding(static_cast<std::uint64_t>(neighbour));
      if (held >= 0) {
        const std::uint8_t exchanged = opcode == kCmpLt ? kCmpLe : opcode == kCmpLe ? kCmpLt : opcode == kCmpGt ? kCmpGe : kCmpGt;
        CutTo(last_.offset);
        return EmitRegisterPair(exchanged, out, static_cast<std::uint32_t>(held));
      }
    }
    // Inside a loop, a constant of its own register, loaded before the loop's head.
    const std::int32_t hoisted = HoistedConstantRegister(bits);
    if (hoisted >= 0) {
      CutTo(last_.offset);
      return EmitRegisterPair(opcode, out, static_cast<std::uint32_t>(hoisted));
    }
  }
  return EmitRegisterPair(opcode, out, in);
}

namespace {

// The operations DropSpentCopies may make on the cached register itself: arithmetic of two
// registers (the first is the destination), and add, mul and the shifts by an immediate.
// The operations of two registers (the first is the destination) that the rewrites below
// move onto another destination: integer arithmetic and logic, Real arithmetic.
bool TwoRegisterOperation(std::int32_t opcode) {
  return (opcode >= 0xA0 && opcode <= 0xAA) || (opcode >= 0xB0 && opcode <= 0xB3);
}

// The bytes of a register form that the accumulation fold moves, and whether it reads its
// first register too: 0 for another instruction.
struct RegisterForm {
  std::uint32_t length = 0;
  bool readsOutput = false;
};
RegisterForm RegisterFormOf(std::int32_t opcode) {
  if (opcode == 0x90) return {3, false};
  if (TwoRegisterOperation(opcode) || (opcode >= 0xB8 && opcode <= 0xBD)) return {3, true};
  if (opcode == 0x98 || opcode == 0x99) return {7, false};
  if (opcode >= 0x94 && opcode <= 0x96) return {4, false};
  return {};
}

bool RenamableOperation(std::int32_t opcode) {
  return (opcode >= 0xA0 && opcode <= 0xAA) || (opcode >= 0xB0 && opcode <= 0xB3) ||
         (opcode >= 0xB8 && opcode <= 0xBD) || (opcode >= 0x94 && opcode <= 0x96) || opcode == 0x98 ||
         opcode == 0x99;
}

}  // namespace

void BVSExecutionImageCompiler::FoldRemainderTested(std::uint32_t v, bool againstOne) {
  // The signed remainder by 2^p as the operators make it, with b a spent temporary:
  //   sra b, v, 63; srl b, b, 64 - p; add v, b; [srl m, ones, 64 - p;] and v, m; sub v, b
  // ((v + b) & m) - b is zero exactly when v & m is, whatever the sign of v: the test needs
  // only the mask. It is 1 exactly when v is not negative and v & m is 1 (a negative v leaves
  // a remainder of 0 or less): v & (the sign bit | m) is 1, the mask made in b.
  constexpr std::uint8_t kSra = 0x95, kSrl = 0x94, kAdd = 0xA0, kAnd = 0xA5, kSub = 0xA1;
  constexpr std::uint32_t kPlain = 17, kWithMask = 21;  // without and with the mask's own shift
  const std::uint32_t end = GetCodeLength();
  const auto matches = [&](std::uint32_t length) {
    if (end < length || end - length < keptPosition_) return false;
    const std::uint8_t* code = CodeBytes().GetData() + (end - length);
    const std::uint8_t b = code[1];
    if (code[0] != kSra || code[2] != v || code[3] != 63 || b == v || b < kFirstSpentRegister) return false;
    if (code[4] != kSrl || code[5] != b || code[6] != b || code[7] == 0) return false;
    if (code[8] != kAdd || code[9] != v || code[10] != b) return false;
    const std::uint8_t* rest = code + 11;
    if (length == kWithMask) {
      // srl m, ones, 64 - p: the mask made in a register of its own
      if (rest[0] != kSrl || rest[1] == v || rest[1] == b || rest[3] != code[7] || rest[6] != rest[1]) return false;
      rest += 4;
    }
    return rest[0] == kAnd && rest[1] == v && rest[2] != b && rest[2] != v && rest[3] == kSub && rest[4] == v &&
           rest[5] == b;
  };
  const std::uint32_t length = matches(kPlain) ? kPlain : matches(kWithMask) ? kWithMask : 0;
  if (length == 0) return;
  const std::uint8_t* code = CodeBytes().GetData() + (end - length);
  const std::uint8_t maskShift[4] = {code[11], code[12], code[13], code[14]};
  const std::uint8_t mask = code[length - 4];  // the and's second register
  const std::uint8_t b = code[1];
  const std::uint32_t power = 64u - code[7];
  CutTo(static_cast<std::int32_t>(end - length));
  if (againstOne) {
    const std::uint64_t signAndMask = (std::uint64_t{1} << 63) | ((std::uint64_t{1} << power) - 1);
    EmitMoveImmediate(b, static_cast<std::int64_t>(signAndMask));
    EmitAnd(v, b);
    return;
  }
  if (length == kWithMask) EmitShiftRightLogical(maskShift[1], maskShift[2], maskShift[3]);
  EmitAnd(v, mask);
}

void BVSExecutionImageCompiler::FoldSpentStoreOperands() {
  // "move v, imm; store [bp + i << s + d], v" and "move i, c" before them, with v and i spent:
  // the store reads the constant's register and indexes by c.
  constexpr std::int32_t kIndexedStore = 0x8B, kStoreLength = 8, kMoveImmediateLength = 10;
  if (last_.opcode != kIndexedStore || last_.offset < 0 || !EndsAtCode(kStoreLength)) return;
  std::uint8_t bytes[kStoreLength];
  std::memcpy(bytes, CodeBytes().GetData() + last_.offset, kStoreLength);
  std::int32_t cut = last_.offset;
  const auto adjacent = [this](const LastInstruction& before, std::int32_t length, std::int32_t next) {
    return before.offset >= 0 && before.offset + length == next && static_cast<std::uint32_t>(before.offset) >= keptPosition_;
  };
  const LastInstruction value = before_[0];
  std::int32_t reach = 1;  // records before the store still to look at
  if (value.opcode == 0x90 && value.output == bytes[3] && bytes[3] >= kFirstSpentRegister && bytes[3] != bytes[2] &&
      value.input <= kLastOutputRegister && adjacent(value, 3, cut) &&
      CodeBytes().GetData()[value.offset + 1] == bytes[3]) {
    // "move v, w; store [...], v": the store reads w (`a[j + 1] := t`).
    bytes[3] = CodeBytes().GetData()[value.offset + 2];
    cut = value.offset;
    reach = 2;
  } else if (value.opcode == 0x9B && value.output == bytes[3] && bytes[3] >= kFirstSpentRegister && bytes[3] != bytes[2] &&
             adjacent(value, kMoveImmediateLength, cut)) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, CodeBytes().GetData() + value.offset + 2, sizeof bits);
    std::int32_t held = ConstantRegisterHolding(bits);
    if (held < 0) held = HoistedConstantRegister(bits);
    if (held >= 0) {
      bytes[3] = static_cast<std::uint8_t>(held);
      cut = value.offset;
      reach = 2;
    }
  }
  const LastInstruction index = reach == 1 ? before_[0] : before_[1];
  if (index.opcode == 0x90 && index.output == bytes[2] && bytes[2] >= kFirstSpentRegister && index.input <= 127 &&
      index.output != bytes[3] && adjacent(index, 3, cut)) {
    bytes[2] = static_cast<std::uint8_t>(index.input);
    cut = index.offset;
  }
  if (cut == last_.offset) return;
  CutTo(cut);
  Begin(kIndexedStore);
  Append(bytes, kStoreLength);
  last_.opcode = -1;  // nothing further folds into it
}

void BVSExecutionImageCompiler::DropSpentCopies() {
  constexpr std::int32_t kMove = 0x90;
  FoldElementStore();
  FoldSpentStoreOperands();
  const LastInstruction store = last_, operation = before_[0], load = before_[1];
  const std::uint32_t spent = store.input;
  if (spent < kFirstSpentRegister || spent > kLastOutputRegister) return;
  if (store.opcode != kMove || store.output >= kFirstSpentRegister || !EndsAtCode(3)) return;
  const std::uint32_t cached = store.output;
  // "load t, [bp + i << s + d]; move c, t" (`Integer v := a[j]`): the load writes c.
  constexpr std::int32_t kIndexedLoad = 0x89, kIndexedLoadLength = 8;
  if (operation.opcode == kIndexedLoad && operation.offset >= 0 && operation.offset + kIndexedLoadLength == store.offset &&
      static_cast<std::uint32_t>(operation.offset) >= keptPosition_ && cached < 128) {
    std::uint8_t* code = CodeBytes().GetData();
    if (code[operation.offset] == kIndexedLoad && code[operation.offset + 3] == spent) {
      CutTo(store.offset);
      CodeBytes().GetData()[operation.offset + 3] = static_cast<std::uint8_t>(cached);
      last_.output = cached;
      last_.opcode = -1;  // nothing further folds into it
      return;
    }
  }
  // "move t, imm; move c, t" (`Integer count := 0`): the constant goes into c.
  constexpr std::int32_t kMoveImmediate = 0x9B, kMoveImmediateLength = 10;
  if (operation.opcode == kMoveImmediate && operation.offset >= 0 &&
      operation.offset + kMoveImmediateLength == store.offset && static_cast<std::uint32_t>(operation.offset) >= keptPosition_) {
    std::uint8_t* code = CodeBytes().GetData();
    if (code[operation.offset] == kMoveImmediate && code[operation.offset + 1] == spent) {
      CutTo(store.offset);
      CodeBytes().GetData()[operation.offset + 1] = static_cast<std::uint8_t>(cached);
      last_.output = cached;
      last_.opcode = -1;  // nothing further folds into it
      return;
    }
  }
  // "move t, x; move c, t": c takes x at once.
  if (operation.opcode == kMove && operation.output == spent && operation.input != spent &&
      operation.offset >= 0 && static_cast<std::uint32_t>(operation.offset) + 3 == static_cast<std::uint32_t>(store.offset) &&
      static_cast<std::uint32_t>(operation.offset) >= keptPosition_) {
    const std::uint32_t source = operation.input;
    CutTo(operation.offset);
    EmitMove(cached, source);
    // "move t, c; op t, ...; move t2, t; move c, t2" now ends as the rewrite below reads it.
    if (source >= kFirstSpentRegister) DropSpentCopies();
    return;
  }
  // "op t, c; move c, t" with op commutative on integers: the operation writes c, c op t.
  const bool commutative = operation.opcode == 0xA0 || operation.opcode == 0xA2 ||
                           (operation.opcode >= 0xA5 && operation.opcode <= 0xA7);
  if (commutative && operation.output == spent && operation.input == cached && operation.offset >= 0 &&
      static_cast<std::uint32_t>(operation.offset) + 3 == static_cast<std::uint32_t>(store.offset) &&
      static_cast<std::uint32_t>(operation.offset) >= keptPosition_) {
    const std::uint8_t* code = CodeBytes().GetData();
    if (code[operation.offset] == operation.opcode && code[operation.offset + 1] == spent &&
        code[operation.offset + 2] == cached) {
      const auto opcode = static_cast<std::uint8_t>(operation.opcode);
      CutTo(operation.offset);
      // t dies here: a copy into it before a pop (`count += F( x )`, the result taken before
      // the saved block comes back) folds in as well
      EmitOperationOnSpentSource(opcode, cached, spent);
    }
    return;
  }
  // "op t, x, imm; move c, t" with x not t: the operation writes c.
  const bool immediateForm = operation.opcode == 0x98 || operation.opcode == 0x99 ||
                             (operation.opcode >= 0x94 && operation.opcode <= 0x96);
  if (immediateForm && operation.output == spent && operation.input != spent && operation.offset >= 0 &&
      static_cast<std::uint32_t>(operation.offset) >= keptPosition_) {
    const BVSMovena2::InstructionDefinition* form =
        BVSMovena2::FindBaseInstruction(static_cast<std::uint8_t>(operation.opcode));
    const std::uint8_t* code = CodeBytes().GetData();
    if (form != nullptr && operation.offset + form->length == store.offset && code[operation.offset + 1] == spent) {
      std::uint8_t bytes[8];
      std::memcpy(bytes, code + operation.offset, form->length);
      bytes[1] = static_cast<std::uint8_t>(cached);
      const LastInstruction rewritten{operation.offset, operation.opcode, cached, operation.input};
      CutTo(operation.offset);
      Begin(rewritten.opcode);
      if (Append(bytes, form->length) == nullptr) last_ = rewritten;
    }
    return;
  }
  if (FoldAccumulation(cached, spent)) return;
  if (RenameRunInto(cached, spent)) return;
  // "move t, u; op1 t, a; op2 t, b; move c, t" (`s := x - y + z`): "move c, u; op1 c, a; op2 c,
  // b", the operands in their order, when neither a nor b is c (which the move changes first);
  // a or b as t reads c.
  const LastInstruction first = before_[2];
  if (TwoRegisterOperation(operation.opcode) && TwoRegisterOperation(load.opcode) && first.opcode == kMove &&
      first.output == spent && first.input != spent && first.input <= kLastOutputRegister && load.output == spent &&
      operation.output == spent && first.offset >= 0 && first.offset + 3 == load.offset &&
      load.offset + 3 == operation.offset && operation.offset + 3 == store.offset &&
      static_cast<std::uint32_t>(first.offset) >= keptPosition_) {
    const std::uint8_t* code = CodeBytes().GetData();
    const std::uint32_t a = code[load.offset + 2], b = code[operation.offset + 2];
    if (code[first.offset] != kMove || code[first.offset + 1] != spent || code[first.offset + 2] != first.input ||
        code[load.offset] != load.opcode || code[load.offset + 1] != spent || code[operation.offset] != operation.opcode ||
        code[operation.offset + 1] != spent || a == cached || b == cached) {
      return;
    }
    const std::uint32_t u = first.input;
    const auto op1 = static_cast<std::uint8_t>(load.opcode), op2 = static_cast<std::uint8_t>(operation.opcode);
    CutTo(first.offset);
    if (u != cached) EmitMove(cached, u);
    EmitRegisterPair(op1, cached, a == spent ? cached : a);
    EmitRegisterPair(op2, cached, b == spent ? cached : b);
    return;
  }
  // Before the operation, t and c hold the same value: by "move t, c", which goes too, or by
  // "move c, t", which stays.
  if (load.opcode != kMove || load.offset < 0) return;
  // "move t, u; op t, y; move c, t" with u spent as well (a worked-out left operand) or another
  // local's register (`Real s := x * x`): "move c, u; op c, y", the operands in their order.
  // Only two-register forms, and y not c (which the move would change first); y as t reads c.
  // u as c is the rewrite below.
  const bool twoRegisters = TwoRegisterOperation(operation.opcode);
  if (twoRegisters && load.output == spent && load.input <= kLastOutputRegister && load.input != cached &&
      load.input != spent && operation.output == spent && load.offset + 3 == operation.offset &&
      operation.offset + 3 == store.offset && static_cast<std::uint32_t>(load.offset) >= keptPosition_) {
    const std::uint8_t* code = CodeBytes().GetData();
    const std::uint32_t y = code[operation.offset + 2];
    if (code[operation.offset] != operation.opcode || code[operation.offset + 1] != spent || y == cached) return;
    const std::uint32_t left = load.input;
    const auto opcode = static_cast<std::uint8_t>(operation.opcode);
    CutTo(load.offset);
    // u itself made just before as "move u, c; op2 u, z" (`x := ( x + z ) * 0.5`): op2 works
    // on c, and u is not needed, unless y reads it.
    if (y == left || !OperateOnCopiedSource(cached, left)) EmitMove(cached, left);
    EmitRegisterPair(opcode, cached, y == spent ? cached : y);
    return;
  }
  const bool copied = load.output == spent && load.input == cached;
  if (!copied && !(load.output == cached && load.input == spent)) return;
  if (!RenamableOperation(operation.opcode) || operation.output != spent) return;
  const BVSMovena2::InstructionDefinition* row = BVSMovena2::FindBaseInstruction(static_cast<std::uint8_t>(operation.opcode));
  if (row == nullptr || load.offset + 3 != operation.offset || operation.offset + row->length != store.offset) return;
  if (static_cast<std::uint32_t>(load.offset) < keptPosition_) return;
  // The bytes say the same: the operation writes `spent` first.
  const std::uint8_t* code = CodeBytes().GetData();
  if (code[operation.offset] != operation.opcode || code[operation.offset + 1] != spent) return;
  std::uint8_t bytes[8];
  std::memcpy(bytes, code + operation.offset, row->length);
  bytes[1] = static_cast<std::uint8_t>(cached);
  if (bytes[2] == spent) bytes[2] = static_cast<std::uint8_t>(cached);
  // The cached register is written by the operation instead of the copy: move c, t goes, and
  // with it the need for t.
  CutTo(copied ? load.offset : operation.offset);
  // "move y, w" just before, y spent too (`s := s + 4.0 / x`, the quotient moved into the
  // operand): the operation reads w.
  if (copied && TwoRegisterOperation(operation.opcode) && bytes[2] >= kFirstSpentRegister && bytes[2] != spent) {
    EmitOperationOnSpentSource(bytes[0], cached, bytes[2]);
    return;
  }
  Begin(operation.opcode);
  if (Append(bytes, row->length) == nullptr) {
    last_.output = cached;
    last_.input = bytes[2];
  }
}

bool BVSExecutionImageCompiler::FoldAccumulation(std::uint32_t c, std::uint32_t t) {
  const std::uint8_t* code = CodeBytes().GetData();
  const LastInstruction operation = before_[0];
  if (!TwoRegisterOperation(operation.opcode) || operation.offset < 0 || operation.offset + 3 != last_.offset ||
      code[operation.offset] != operation.opcode || code[operation.offset + 1] != t || code[operation.offset + 2] == c) {
    return false;
  }
  for (std::int32_t between = 1; between <= 2; ++between) {
    const LastInstruction first = before_[between + 1];
    const RegisterForm firstForm = RegisterFormOf(first.opcode);
    // the first writes t from c alone: a copy or an operation with an immediate
    if (first.offset < 0 || static_cast<std::uint32_t>(first.offset) < keptPosition_ || firstForm.length == 0 ||
        firstForm.readsOutput || code[first.offset] != first.opcode || code[first.offset + 1] != t ||
        code[first.offset + 2] != c) {
      continue;
    }
    std::uint32_t at = static_cast<std::uint32_t>(first.offset) + firstForm.length;
    bool clear = true;
    for (std::int32_t k = between; k >= 1 && clear; --k) {
      const LastInstruction& r = before_[k];
      const RegisterForm form = RegisterFormOf(r.opcode);
      clear = form.length != 0 && r.offset >= 0 && static_cast<std::uint32_t>(r.offset) == at &&
              code[at] == r.opcode && code[at + 1] != c && code[at + 1] != t && code[at + 2] != c && code[at + 2] != t;
      at += form.length;
    }
    if (!clear || at != static_cast<std::uint32_t>(operation.offset)) continue;
    // "first t, c; x; [y;] op t, z; move c, t", x and y touching neither: the same on c.
    std::uint8_t bytes[32];
    const std::uint32_t start = static_cast<std::uint32_t>(first.offset), end = static_cast<std::uint32_t>(last_.offset);
    std::memcpy(bytes, code + start, end - start);
    LastInstruction records[4];
    for (std::int32_t k = 0; k <= between + 1; ++k) records[k] = before_[k];
    const std::uint32_t z = bytes[operation.offset - start + 2];
    CutTo(first.offset);
    const auto put = [this, &bytes, start](const LastInstruction& r, std::uint32_t length, std::uint32_t out,
                                           std::uint32_t in) {
      std::uint8_t* from = bytes + (r.offset - start);
      from[1] = static_cast<std::uint8_t>(out);
      from[2] = static_cast<std::uint8_t>(in);  // the register the form reads (after its output)
      Begin(r.opcode);
      if (Append(from, length) != nullptr) return false;
      last_.output = out;
      last_.input = in;
      return true;
    };
    const LastInstruction& firstRecord = records[between + 1];
    if (firstRecord.opcode != 0x90 && !put(firstRecord, firstForm.length, c, c)) return true;
    for (std::int32_t k = between; k >= 1; --k) {
      const LastInstruction& r = records[k];
      if (!put(r, RegisterFormOf(r.opcode).length, bytes[r.offset - start + 1], bytes[r.offset - start + 2])) return true;
    }
    put(records[0], 3, c, z == t ? c : z);
    return true;
  }
  return false;
}

bool BVSExecutionImageCompiler::RenameRunInto(std::uint32_t c, std::uint32_t t) {
  const std::uint8_t* code = CodeBytes().GetData();
  std::int32_t end = last_.offset;
  constexpr std::int32_t kMove = 0x90, kLoadLocal = 0x88, kLoadLocalLength = 7;
  // neg, not and fneg: one register, read and written (`free & -free`, `~( a | b )`)
  const auto unary = [](std::int32_t opcode) { return opcode >= 0x9C && opcode <= 0x9E; };
  constexpr std::uint32_t kUnaryLength = 2;
  std::int32_t first = -1;  // the record that starts the run
  bool startsWithCopy = false;  // "move t, c": it goes, and the run works on c itself
  // A later instruction reads c (`h := h * h % m`): renamed, it reads what t holds there, which
  // is c's value only while nothing before it but the copy "move t, c" has written t.
  bool readsCLater = false;
  for (std::int32_t k = 0; k < kEarlierInstructions - 1 && first < 0; ++k) {
    const LastInstruction& r = before_[k];
    // A frame slot's load into another register may stand inside the run (`( f( x ) + k ) % n`).
    const std::uint32_t length = r.opcode == kLoadLocal ? kLoadLocalLength
                                 : unary(r.opcode)      ? kUnaryLength
                                                        : RegisterFormOf(r.opcode).length;
    if (length == 0 || r.offset < 0 || static_cast<std::uint32_t>(r.offset) < keptPosition_ ||
        r.offset + static_cast<std::int32_t>(length) != end || code[r.offset] != r.opcode) {
      return false;
    }
    end = r.offset;
    if (r.opcode == kLoadLocal) {
      if (code[r.offset + 2] == c || code[r.offset + 2] == t) return false;
      continue;
    }
    const std::uint32_t out = code[r.offset + 1], in = unary(r.opcode) ? out : code[r.offset + 2];
    if (r.opcode == kMove && out == t && in == c) {
      first = k;
      startsWithCopy = true;
      break;
    }
    if (out == c || (out == t && readsCLater)) return false;
    if (in == c) readsCLater = true;
    if (out == t && in != t && !RegisterFormOf(r.opcode).readsOutput) first = k;
  }
  // A run of one (or a copy and one operation) is a rewrite of DropSpentCopies' own, and so is
  // a copy of another register and one or two operations of two registers, which it also
  // moves onto that copy's source ("move t, u; op t, y; move c, t").
  if (first < (startsWithCopy ? 2 : 1)) return false;
  if (!startsWithCopy && before_[first].opcode == kMove && first <= 2) {
    bool twoRegisterRun = true;
    for (std::int32_t k = 0; k < first; ++k) twoRegisterRun = twoRegisterRun && TwoRegisterOperation(before_[k].opcode);
    if (twoRegisterRun) return false;
  }
  const std::uint32_t start = static_cast<std::uint32_t>(before_[first].offset);
  const std::uint32_t stop = static_cast<std::uint32_t>(last_.offset);
  std::uint8_t bytes[kEarlierInstructions * 8];
  if (stop - start > sizeof bytes) return false;
  std::memcpy(bytes, code + start, stop - start);
  LastInstruction records[kEarlierInstructions];
  for (std::int32_t k = 0; k <= first; ++k) records[k] = before_[k];
  CutTo(static_cast<std::int32_t>(start));
  for (std::int32_t k = startsWithCopy ? first - 1 : first; k >= 0; --k) {
    const LastInstruction& r = records[k];
    std::uint8_t* from = bytes + (static_cast<std::uint32_t>(r.offset) - start);
    if (r.opcode == kLoadLocal) {
      Begin(r.opcode);
      if (Append(from, kLoadLocalLength) != nullptr) return true;
      last_.output = r.output;
      last_.input = r.input;
      continue;
    }
    const bool one = unary(r.opcode);
    for (std::int32_t b = 1; b <= (one ? 1 : 2); ++b) {
      if (from[b] == t) from[b] = static_cast<std::uint8_t>(c);
    }
    Begin(r.opcode);
    if (Append(from, one ? kUnaryLength : RegisterFormOf(r.opcode).length) != nullptr) return true;
    last_.output = from[1];
    last_.input = one ? from[1] : from[2];
  }
  return true;
}

bool BVSExecutionImageCompiler::OperateOnCopiedSource(std::uint32_t c, std::uint32_t u) {
  constexpr std::int32_t kMove = 0x90;
  const LastInstruction operation = last_, copy = before_[0];
  if (u < kFirstSpentRegister || u > kLastOutputRegister || !TwoRegisterOperation(operation.opcode) ||
      operation.output != u || copy.opcode != kMove || copy.output != u || copy.input != c || copy.offset < 0 ||
      copy.offset + 3 != operation.offset || !EndsAtCode(3) || static_cast<std::uint32_t>(copy.offset) < keptPosition_) {
    return false;
  }
  const std::uint8_t* code = CodeBytes().GetData();
  const std::uint32_t z = code[operation.offset + 2];
  if (code[copy.offset] != kMove || code[copy.offset + 1] != u || code[copy.offset + 2] != c ||
      code[operation.offset] != operation.opcode || code[operation.offset + 1] != u) {
    return false;
  }
  const auto opcode = static_cast<std::uint8_t>(operation.opcode);
  CutTo(copy.offset);
  EmitRegisterPair(opcode, c, z == u ? c : z);
  return true;
}

const char* BVSExecutionImageCompiler::EmitConvertRealToInteger(std::uint32_t out, std::uint32_t in) {
  return EmitRegisterPair(0x92, out, in);
}
const char* BVSExecutionImageCompiler::EmitConvertIntegerToReal(std::uint32_t out, std::uint32_t in) {
  return EmitRegisterPair(0x93, out, in);
}
const char* BVSExecutionImageCompiler::EmitArithmetic(std::uint32_t out, std::uint32_t in) {
  return EmitRegisterPair(0xA0, out, in);
}
const char* BVSExecutionImageCompiler::EmitAnd(std::uint32_t out, std::uint32_t in) {
  return EmitRegisterPair(0xA5, out, in);
}
const char* BVSExecutionImageCompiler::EmitXor(std::uint32_t out, std::uint32_t in) {
  return EmitRegisterPair(0xA7, out, in);
}
const char* BVSExecutionImageCompiler::EmitCompare(std::uint32_t out, std::uint32_t in) {
  return EmitRegisterPair(0xC0, out, in);
}
const char* BVSExecutionImageCompiler::EmitCompareLess(std::uint32_t out, std::uint32_t in) {
  return EmitRegisterPair(0xC2, out, in);
}
const char* BVSExecutionImageCompiler::EmitCompareGreater(std::uint32_t out, std::uint32_t in) {
  return EmitRegisterPair(0xC4, out, in);
}

const char* BVSExecutionImageCompiler::EmitCompareEqual(std::uint32_t out, std::uint32_t in) {
  // A test for zero right after a compare into the same register negates that compare.
  if (in == kZeroRegister && last_.output == out && EndsAtCode(3)) {
    std::int32_t negated = -1;
    switch (last_.opcode) {
      case 0xC0: negated = 0xC1; break;
      case 0xC1: negated = 0xC0; break;
      case 0xC2: negated = 0xC5; break;
      case 0xC4: negated = 0xC3; break;
      default: break;
    }
    if (negated >= 0) {
      const LastInstruction compare = last_;
      CutTo(compare.offset);
      return EmitRegisterPair(static_cast<std::uint8_t>(negated), compare.output, compare.input);
    }
  }
  return EmitRegisterPair(0xC1, out, in);
}

const char* BVSExecutionImageCompiler::EmitRegisterOnly(std::uint8_t opcode, std::uint32_t reg, std::uint32_t limit,
                                                        bool recordOutput) {
  if (reg > limit) return kBadRegister;
  EncodedInstruction instruction;
  Emitter(instruction).Byte(opcode).Byte(reg);
  Begin(recordOutput ? opcode : -1);
  const char* failure = Append(instruction);
  if (recordOutput) last_.output = reg;
  return failure;
}

const char* BVSExecutionImageCompiler::EmitUnaryOperation(std::uint8_t opcode, std::uint32_t reg) {
  return EmitRegisterOnly(opcode, reg, kLastRegister, true);
}
const char* BVSExecutionImageCompiler::EmitPush(std::uint32_t reg) {
  const char* failure = EmitRegisterOnly(0xDC, reg, kLastRegister, true);
  if (failure == nullptr) {
    pushCache_ = cache_;
    pushCacheAt_ = last_.offset;
  }
  return failure;
}
const char* BVSExecutionImageCompiler::EmitPushOfSpent(std::uint32_t reg) {
  constexpr std::uint8_t kMove = 0x90;
  // "move t, s; push t" with t spent: "push s", so that the push stands right after what made
  // s. Not for sp, bp or tp: a push of bp is the frame's entry to whoever reads the code.
  if (reg >= kFirstSpentRegister && reg <= kLastOutputRegister && last_.opcode == kMove && last_.output == reg &&
      last_.offset >= 0 && static_cast<std::uint32_t>(last_.offset) >= keptPosition_ && EndsAtCode(3) &&
      last_.input != reg && (last_.input < 8 || last_.input > 10) &&
      CodeBytes().GetData()[last_.offset + 1] == reg && CodeBytes().GetData()[last_.offset + 2] == last_.input) {
    const std::uint32_t source = last_.input;
    CutTo(last_.offset);
    return EmitPush(source);
  }
  // "move t, s; store [bp + d], x; push t" (a local written back before a call): the store
  // stays, the copy goes.
  constexpr std::uint8_t kStoreLocal = 0x8A;
  constexpr std::uint32_t kStoreLocalLength = 7;
  const LastInstruction move = before_[0];
  const std::uint8_t* code = CodeBytes().GetData();
  if (reg >= kFirstSpentRegister && reg <= kLastOutputRegister && last_.offset >= 0 && EndsAtCode(kStoreLocalLength) &&
      code[last_.offset] == kStoreLocal && code[last_.offset + 1] == 0 && code[last_.offset + 2] != reg &&
      move.opcode == kMove && move.output == reg && move.offset >= 0 && move.offset + 3 == last_.offset &&
      static_cast<std::uint32_t>(move.offset) >= keptPosition_ && move.input != reg &&
      (move.input < 8 || move.input > 10) && code[move.offset] == kMove && code[move.offset + 1] == reg &&
      code[move.offset + 2] == move.input) {
    std::uint8_t store[kStoreLocalLength];
    std::memcpy(store, code + last_.offset, sizeof store);
    const std::uint32_t source = move.input;
    CutTo(move.offset);
    Begin(-1);
    if (const char* failure = Append(store, sizeof store)) return failure;
    return EmitPush(source);
  }
  return EmitPush(reg);
}
const char* BVSExecutionImageCompiler::EmitPop(std::uint32_t reg) {
  return EmitRegisterOnly(0xDD, reg, kLastRegister, true);
}

const char* BVSExecutionImageCompiler::EmitPacked(std::uint8_t operation, std::uint32_t out, std::uint32_t in) {
  if (out > kLastOutputRegister) return kBadOutput;
  if (in > kLastRegister) return kBadInput;
  NoteFrameBaseRead(out, in, false, 0);
  EncodedInstruction instruction;
  Emitter(instruction).Byte(0xE2).Byte(operation).Byte(out).Byte(in);
  Begin(-1);
  return Append(instruction);
}

const char* BVSExecutionImageCompiler::EmitRange(std::uint8_t opcode, std::uint32_t first, std::int32_t count) {
  if (first > kLastOutputRegister) return kBadRegister;
  if (!IsSignedByte(count)) return kBadImmediate8;
  EncodedInstruction instruction;
  Emitter(instruction).Byte(opcode).Byte(first).Byte(static_cast<std::uint32_t>(count));
  Begin(opcode);
  const char* failure = Append(instruction);
  last_.output = first;
  return failure;
}

const char* BVSExecutionImageCompiler::EmitPushRange(std::uint32_t first, std::int32_t count) {
  const char* failure = EmitRange(0xDE, first, count);
  if (failure == nullptr) {
    pushCache_ = cache_;
    pushCacheAt_ = last_.offset;
  }
  return failure;
}
const char* BVSExecutionImageCompiler::EmitPopRange(std::uint32_t first, std::int32_t count) {
  return EmitRange(0xDF, first, count);
}

const char* BVSExecutionImageCompiler::EmitShift(std::uint8_t opcode, std::uint32_t out, std::uint32_t in,
                                                 std::int32_t count) {
  if (out > kLastOutputRegister) return kBadOutput;
  if (in > kLastRegister) return kBadInput;
  if (!IsSignedByte(count)) return kBadImmediate8;
  if (out == in && last_.opcode == 0x90 && last_.output == out && EndsAtCode(3) &&
      static_cast<std::uint32_t>(last_.offset) >= keptPosition_) {
    // move out, x; shift out, out, n  ->  shift out, x, n
    in = last_.input;
    CutTo(last_.offset);
  }
  NoteFrameBaseRead(out, in, false, 0);
  EncodedInstruction instruction;
  Emitter(instruction).Byte(opcode).Byte(out).Byte(in).Byte(static_cast<std::uint32_t>(count));
  Begin(opcode);
  const char* failure = Append(instruction);
  last_.output = out;
  last_.input = in;
  return failure;
}

std::int32_t BVSExecutionImageCompiler::TakeCopyInto(std::uint32_t reg) {
  if (last_.opcode != 0x90 || last_.output != reg || last_.input == reg || !EndsAtCode(3) ||
      static_cast<std::uint32_t>(last_.offset) < keptPosition_) {
    return -1;
  }
  const std::uint8_t* code = CodeBytes().GetData() + last_.offset;
  if (code[0] != 0x90 || code[1] != reg || code[2] != last_.input) return -1;
  const auto source = static_cast<std::int32_t>(last_.input);
  CutTo(last_.offset);
  return source;
}

const char* BVSExecutionImageCompiler::EmitShiftRightLogical(std::uint32_t out, std::uint32_t in, std::int32_t count) {
  return count <= 0 ? nullptr : EmitShift(0x94, out, in, count);
}
const char* BVSExecutionImageCompiler::EmitShiftRightArithmetic(std::uint32_t out, std::uint32_t in,
                                                                std::int32_t count) {
  return count <= 0 ? nullptr : EmitShift(0x95, out, in, count);
}
const char* BVSExecutionImageCompiler::EmitShiftImmediate(std::uint32_t out, std::uint32_t in, std::int32_t count) {
  return count < 1 ? EmitMove(out, in) : EmitShift(0x96, out, in, count);
}

const char* BVSExecutionImageCompiler::EmitMaskMove(std::uint32_t out, std::uint32_t in, std::uint32_t mask) {
  if (out > kLastRegister) return kBadOutput;
  if (in > kLastRegister || mask > kLastRegister) return kBadInput;
  NoteFrameBaseRead(out, in, false, 0);
  NoteFrameBaseRead(out, mask, false, 0);
  EncodedInstruction instruction;
  Emitter(instruction).Byte(0x97).Byte(out).Byte(in).Byte(mask);
  Begin(0x97);
  return Append(instruction);
}

const char* BVSExecutionImageCompiler::EmitImmediateForm(std::uint8_t opcode, std::uint32_t out, std::uint32_t in,
                                                         std::int32_t immediate) {
  NoteFrameBaseRead(out, in, opcode == 0x98, immediate);
  EncodedInstruction instruction;
  Emitter(instruction).Byte(opcode).Byte(out).Byte(in).U32(static_cast<std::uint32_t>(immediate));
  Begin(opcode);
  const char* failure = Append(instruction);
  last_.output = out;
  last_.input = in;
  return failure;
}

const char* BVSExecutionImageCompiler::EmitAddImmediate(std::uint32_t out, std::uint32_t in, std::int32_t immediate) {
  if (out > kLastOutputRegister) return kBadOutput;
  if (in > kLastRegister) return kBadInput;
  if (out == in && last_.opcode == 0x90 && last_.output == out && EndsAtCode(3) &&
      static_cast<std::uint32_t>(last_.offset) >= keptPosition_) {
    // move out, x; add out, out, imm  ->  add out, x, imm
    in = last_.input;
    CutTo(last_.offset);
  }
  return immediate != 0 ? EmitImmediateForm(0x98, out, in, immediate) : EmitMove(out, in);
}

const char* BVSExecutionImageCompiler::EmitMultiplyImmediate(std::uint32_t out, std::uint32_t in,
                                                             std::int32_t immediate) {
  if (out > kLastOutputRegister) return kBadOutput;
  if (in > kLastRegister) return kBadInput;
  if (out == in && last_.opcode == 0x90 && last_.output == out && EndsAtCode(3) &&
      static_cast<std::uint32_t>(last_.offset) >= keptPosition_) {
    in = last_.input;
    CutTo(last_.offset);
  }
  for (std::int32_t k = 0; k <= 30; ++k) {
    if (immediate == (std::int32_t{1} << k)) return EmitShiftImmediate(out, in, k);
  }
  return EmitImmediateForm(0x99, out, in, immediate);
}

// ---- immediates

const char* BVSExecutionImageCompiler::EmitTaggedAddress(std::uint32_t out, std::uint64_t value,
                                                         std::uint32_t* offset) {
  EncodedInstruction instruction;
  Emitter(instruction).Byte(0x9B).Byte(out).U64(value);
  // Only a plain immediate may be rewritten: one whose bytes someone patches later is not.
  Begin(offset == nullptr ? 0x9B : -1);
  last_.output = out;
  const std::uint32_t at = GetCodeLength() + 2;
  if (const char* failure = Append(instruction)) return failure;
  if (offset != nullptr) *offset = at;
  return nullptr;
}

const char* BVSExecutionImageCompiler::EmitMoveImmediate(std::uint32_t out, std::int64_t value, std::uint32_t* offset) {
  return EmitTaggedAddress(out, static_cast<std::uint64_t>(value), offset);
}

const char* BVSExecutionImageCompiler::EmitMoveRealImmediate(std::uint32_t out, double value, std::uint32_t* offset) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return EmitTaggedAddress(out, bits, offset);
}

// ---- stack and control flow

const char* BVSExecutionImageCompiler::EmitAddSP(std::int32_t amount, std::uint32_t* offset) {
  if (last_.opcode == 0x9A && EndsAtCode(5)) {
    // Two stack adjustments in a row become one.
    const std::uint32_t at = static_cast<std::uint32_t>(last_.offset) + 1;
    PatchDword(at, ReadDword(at) + static_cast<std::uint32_t>(amount));
    if (offset != nullptr) *offset = at;
    return nullptr;
  }
  EncodedInstruction instruction;
  Emitter(instruction).Byte(0x9A).U32(static_cast<std::uint32_t>(amount));
  Begin(0x9A);
  const std::uint32_t at = GetCodeLength() + 1;
  if (const char* failure = Append(instruction)) return failure;
  if (offset != nullptr) *offset = at;
  return nullptr;
}

const char* BVSExecutionImageCompiler::EmitDisplacementForm(std::uint8_t opcode, std::int32_t reg,
                                                            std::int32_t displacement, std::uint32_t* offset) {
  EncodedInstruction instruction;
  Emitter emit(instruction);
  emit.Byte(opcode);
  if (reg >= 0) emit.Byte(static_cast<std::uint32_t>(reg));
  emit.U32(static_cast<std::uint32_t>(displacement));
  Begin(-1);
  const std::uint32_t at = GetCodeLength() + (reg >= 0 ? 2 : 1);
  if (const char* failure = Append(instruction)) return failure;
  if (offset != nullptr) *offset = at;
  return nullptr;
}

const char* BVSExecutionImageCompiler::EmitJump(std::int32_t displacement, std::uint32_t* offset) {
  if (const char* m = FlushRegisterCache()) return m;
  return EmitDisplacementForm(0xD0, -1, displacement, offset);
}

const char* BVSExecutionImageCompiler::EmitConditionalNotJump(std::uint32_t reg, std::int32_t displacement,
                                                              std::uint32_t* offset) {
  return EmitDisplacementForm(0xD2, static_cast<std::int32_t>(reg & 0xFF), displacement, offset);
}

const char* BVSExecutionImageCompiler::EmitConditionalJump(std::uint32_t reg, std::int32_t displacement,
                                                           std::uint32_t* offset) {
  return EmitDisplacementForm(0xD3, static_cast<std::int32_t>(reg & 0xFF), displacement, offset);
}

std::int32_t BVSExecutionImageCompiler::DropParityComparison(std::uint32_t reg) {
  constexpr std::int32_t kAnd = 0xA5, kCmpNe = 0xC0, kCmpEq = 0xC1;
  constexpr std::uint32_t kOneRegister = 241;  // holds 1 from the start
  const LastInstruction compare = last_, mask = before_[0];
  if (reg < kFirstSpentRegister || (compare.opcode != kCmpEq && compare.opcode != kCmpNe) || !EndsAtCode(3) ||
      static_cast<std::uint32_t>(compare.offset) < keptPosition_ || mask.opcode != kAnd || mask.offset < 0 ||
      mask.offset + 3 != compare.offset) {
    return -1;
  }
  const std::uint8_t* code = CodeBytes().GetData();
  if (code[compare.offset] != compare.opcode || code[compare.offset + 1] != reg || code[compare.offset + 2] != kZeroRegister ||
      code[mask.offset] != kAnd || code[mask.offset + 1] != reg || code[mask.offset + 2] != kOneRegister) {
    return -1;
  }
  const bool flips = compare.opcode == kCmpEq;
  CutTo(compare.offset);
  return flips ? 1 : 0;
}

const char* BVSExecutionImageCompiler::EmitJumpIndirect(std::uint32_t reg) {
  if (reg > kLastLoadRegister) return kBadRegister;
  if (const char* m = FlushRegisterCache()) return m;
  return EmitRegisterOnly(0xD1, reg, kLastLoadRegister, false);
}

const char* BVSExecutionImageCompiler::EmitCall(const wchar_t* name, std::uint32_t* offset) {
  if (const char* m = FlushRegisterCache()) return m;
  ++clobbers_;
  std::uint32_t at = 0;
  if (const char* m = EmitDisplacementForm(0xD4, -1, 0, &at)) return m;
  AddFunctionReference(name, at);
  callTargets_[at - 1] = name;
  if (offset != nullptr) *offset = at;
  return nullptr;
}

const char* BVSExecutionImageCompiler::EmitCallIndirect(std::uint32_t reg) {
  if (reg > kLastLoadRegister) return kBadRegister;
  if (const char* m = FlushRegisterCache()) return m;
  ++clobbers_;
  return EmitRegisterOnly(0xD5, reg, kLastLoadRegister, false);
}

const char* BVSExecutionImageCompiler::EmitSyscall(const wchar_t* name, std::uint32_t* offset) {
  if (const char* m = WriteBackRegisters()) return m;
  if (const char* m = WriteOpcode(0xD6)) return m;
  const std::uint32_t at = GetCodeLength();
  if (const char* m = WriteNakedSymbolReference(name)) return m;
  if (offset != nullptr) *offset = at;
  return nullptr;
}

const char* BVSExecutionImageCompiler::EmitSyscallIndirect(std::uint32_t reg) {
  if (const char* m = WriteBackRegisters()) return m;
  ++clobbers_;
  return EmitRegisterOnly(0xD7, reg & 0xFF, kLastRegister, false);
}

const char* BVSExecutionImageCompiler::EmitReturn() {
  if (const char* m = FlushRegisterCache()) return m;
  return WriteOpcode(0xD8);
}
