// 0xE2 and 0xE3: packed integer arithmetic on the lanes of one register; a = a op b lane by
// lane (0xE2), or a = b op imm8 (0xE3).
#include "vm/core/extension_table.h"
#include "vm/core/instruction_set.h"
#include "vm/core/lanes.h"

namespace BVSMovena2 {

namespace {

using BVSMovena2Processor::Context;

// Computes on 8-, 16- or 32-bit lanes packed in a 64-bit register. Lane functions see one lane
// from each operand as a uint64_t; Lanewise runs them through MapLanes over whole registers. They
// count on lanes arriving zero-extended and on bits above the lane width being dropped from their
// results. Shifts instead take one count for all lanes, and operations that change lane width or
// order build their result with GetLane and PutLane. Each handler writes register a once, at the
// end, so a and b may be the same register.
template <int Bits>
uint64_t AddUnsignedSaturating(uint64_t x, uint64_t y) {
  // The sum has room above the lane, so overflow shows as a value over the mask: for bytes, 200 +
  // 100 = 300 is stored as 255.
  const uint64_t s = x + y;
  return s > LaneMask<Bits>() ? LaneMask<Bits>() : s;
}
template <int Bits>
uint64_t AddSignedSaturating(uint64_t x, uint64_t y) {
  // Lanes are sign-extended first, so the sum is exact before clamping: for bytes, 100 + 100 gives
  // 127 and -100 + -100 gives -128.
  return static_cast<uint64_t>(Clamp(SignedLane<Bits>(x) + SignedLane<Bits>(y), SignedMin<Bits>(), SignedMax<Bits>()));
}
template <int Bits>
uint64_t SubUnsignedSaturating(uint64_t x, uint64_t y) {
  // Compares before subtracting, because 5 - 10 would wrap to a huge unsigned value instead of
  // stopping at 0.
  return x < y ? 0 : x - y;
}
template <int Bits>
uint64_t SubSignedSaturating(uint64_t x, uint64_t y) {
  // Can exceed either limit: for bytes, 100 - (-100) gives 127 and -128 - 1 gives -128.
  return static_cast<uint64_t>(Clamp(SignedLane<Bits>(x) - SignedLane<Bits>(y), SignedMin<Bits>(), SignedMax<Bits>()));
}
// The carry may pass the lane's top bit (0xFF + 0x01 = 0x100) and must be cut off by the caller,
// leaving 0x00. Wrapped bits are the same for signed and unsigned lanes, so one function serves
// both.
uint64_t AddWrapping(uint64_t x, uint64_t y) { return x + y; }
uint64_t SubWrapping(uint64_t x, uint64_t y) { return x - y; }

// a = MapLanes(a, b, Op)
template <int Bits, uint64_t (*Op)(uint64_t, uint64_t)>
void Lanewise(Context &c, uint8_t a, uint8_t b, uint8_t) {
  c.registers[a] = MapLanes<Bits>(c.registers[a], c.registers[b], Op);
}

// Shifts by a count taken modulo the lane width.
template <int Bits>
uint64_t ShiftRightLogical(uint64_t lanes, uint32_t n) {
  // MapLanes wants two operands; the 0 fills the unused one. Here and in the other shifts n must
  // already be below Bits, which the two ShiftBy handlers ensure.
  return MapLanes<Bits>(lanes, 0, [n](uint64_t x, uint64_t) { return x >> n; });
}
template <int Bits>
uint64_t ShiftRightArithmetic(uint64_t lanes, uint32_t n) {
  // Sign-extending first makes the shift bring in copies of the lane's top bit: the word 0x8000
  // shifted by 4 becomes 0xF800, where the logical shift gives 0x0800.
  return MapLanes<Bits>(lanes, 0, [n](uint64_t x, uint64_t) { return static_cast<uint64_t>(SignedLane<Bits>(x) >> n); });
}
template <int Bits>
uint64_t ShiftLeft(uint64_t lanes, uint32_t n) {
  // Bits pushed out of the lane must not reach its neighbour: the word 0x8001 shifted by 1 is
  // 0x10002, of which 0x0002 stays.
  return MapLanes<Bits>(lanes, 0, [n](uint64_t x, uint64_t) { return x << n; });
}
template <int Bits, uint64_t (*Shift)(uint64_t, uint32_t)>
void ShiftByRegister(Context &c, uint8_t a, uint8_t b, uint8_t) {
  // The mask works as a modulo because Bits is a power of two. A count of 16 on words therefore
  // leaves them unchanged rather than clearing them, and 17 shifts by 1.
  c.registers[a] = Shift(c.registers[a], static_cast<uint32_t>(c.registers[b] & (Bits - 1)));
}
template <int Bits, uint64_t (*Shift)(uint64_t, uint32_t)>
void ShiftByImmediate(Context &c, uint8_t a, uint8_t b, uint8_t imm) {
  // Unlike the register form, the source is b, and a's old value is not used.
  c.registers[a] = Shift(c.registers[b], imm & (Bits - 1));
}

// Selects the comparison at compile time, as a template argument of CompareLanes.
enum class Compare { Ne, Eq, Lt, Le, Gt, Ge };
template <int Bits, Compare K>
uint64_t CompareLanes(uint64_t x, uint64_t y) {
  // Ordering is signed: the byte 0xFF is -1 and so less than 0x01. Equality is unaffected by the
  // sign extension.
  const int64_t sx = SignedLane<Bits>(x), sy = SignedLane<Bits>(y);
  bool holds = false;
  switch (K) {
    case Compare::Ne: holds = sx != sy; break;
    case Compare::Eq: holds = sx == sy; break;
    case Compare::Lt: holds = sx < sy; break;
    case Compare::Le: holds = sx <= sy; break;
    case Compare::Gt: holds = sx > sy; break;
    case Compare::Ge: holds = sx >= sy; break;
  }
  // A full lane of ones, so the result can be used as a bit mask.
  return holds ? LaneMask<Bits>() : 0;
}

// The low half of a product does not depend on signedness, so this serves signed and unsigned
// words.
uint64_t MulLow(uint64_t x, uint64_t y) { return x * y; }
uint64_t MulHighSigned(uint64_t x, uint64_t y) {
  // The signed product is formed before its upper word is taken: 0xFFFF times 2 is -2, giving
  // 0xFFFF. MulHighUnsigned reads the same lanes as 65535 and 2 and gives 1.
  return static_cast<uint64_t>((SignedLane<16>(x) * SignedLane<16>(y)) >> 16);
}
uint64_t MulHighUnsigned(uint64_t x, uint64_t y) { return (x * y) >> 16; }

void MultiplyAdd(Context &c, uint8_t a, uint8_t b, uint8_t) {
  const uint64_t x = c.registers[a], y = c.registers[b];
  uint64_t result = 0;
  for (int d = 0; d < 2; ++d) {
    // Adjacent word products are added in 64 bits, so the sum itself cannot overflow. With all
    // four words at -32768 it is 2^31, which the 32-bit lane holds as 0x80000000.
    const int64_t sum = SignedLane<16>(GetLane<16>(x, 2 * d)) * SignedLane<16>(GetLane<16>(y, 2 * d)) +
                        SignedLane<16>(GetLane<16>(x, 2 * d + 1)) * SignedLane<16>(GetLane<16>(y, 2 * d + 1));
    result = PutLane<32>(result, d, static_cast<uint64_t>(sum));
  }
  c.registers[a] = result;
}

// Interleaves the low lanes: a0, b0, a1, b1, ...
template <int Bits>
void UnpackLow(Context &c, uint8_t a, uint8_t b, uint8_t) {
  const uint64_t x = c.registers[a], y = c.registers[b];
  uint64_t result = 0;
  // Only the low 32 bits of each source are used: four byte lanes, two words or one doubleword,
  // which together fill the 64-bit result.
  for (int i = 0; i < 32 / Bits; ++i) {
    result = PutLane<Bits>(result, 2 * i, GetLane<Bits>(x, i));
    result = PutLane<Bits>(result, 2 * i + 1, GetLane<Bits>(y, i));
  }
  c.registers[a] = result;
}

// Narrows a's lanes then b's lanes to half-width lanes, each clamped to [Low, High].
template <int Bits, int64_t Low, int64_t High>
void Narrow(Context &c, uint8_t a, uint8_t b, uint8_t) {
  const uint64_t x = c.registers[a], y = c.registers[b];
  // Source lanes per register, and also the offset at which b's narrowed lanes start: with Bits =
  // 16, a fills bytes 0 to 3 and b bytes 4 to 7.
  constexpr int kLanes = 64 / Bits;
  uint64_t result = 0;
  for (int i = 0; i < kLanes; ++i) {
    // The source is read as signed even when the target range is unsigned: with limits 0 and 255,
    // -5 becomes 0 and 300 becomes 255.
    result = PutLane<Bits / 2>(result, i, static_cast<uint64_t>(Clamp(SignedLane<Bits>(GetLane<Bits>(x, i)), Low, High)));
    result = PutLane<Bits / 2>(result, kLanes + i, static_cast<uint64_t>(Clamp(SignedLane<Bits>(GetLane<Bits>(y, i)), Low, High)));
  }
  c.registers[a] = result;
}

void ShuffleWords(Context &c, uint8_t a, uint8_t b, uint8_t imm) {
  const uint64_t y = c.registers[b];
  uint64_t result = 0;
  // Each two-bit field of imm picks a word of b, lowest field first: 0x39 takes words 1, 2, 3, 0,
  // a rotation by one word, and 0 repeats word 0 four times.
  for (int i = 0; i < 4; ++i) result = PutLane<16>(result, i, GetLane<16>(y, (imm >> (2 * i)) & 3));
  c.registers[a] = result;
}

// The lane width appears twice and both must agree: a byte function under Lanewise<16> would
// compile but saturate at the wrong limit.
constexpr ExtensionHandler ExecutePAddUB = Lanewise<8, AddUnsignedSaturating<8>>;
constexpr ExtensionHandler ExecutePAddSB = Lanewise<8, AddSignedSaturating<8>>;
constexpr ExtensionHandler ExecutePAddB = Lanewise<8, AddWrapping>;
constexpr ExtensionHandler ExecutePAddUW = Lanewise<16, AddUnsignedSaturating<16>>;
constexpr ExtensionHandler ExecutePAddSW = Lanewise<16, AddSignedSaturating<16>>;
constexpr ExtensionHandler ExecutePAddW = Lanewise<16, AddWrapping>;
constexpr ExtensionHandler ExecutePAddD = Lanewise<32, AddWrapping>;
constexpr ExtensionHandler ExecutePSubUB = Lanewise<8, SubUnsignedSaturating<8>>;
constexpr ExtensionHandler ExecutePSubSB = Lanewise<8, SubSignedSaturating<8>>;
constexpr ExtensionHandler ExecutePSubB = Lanewise<8, SubWrapping>;
constexpr ExtensionHandler ExecutePSubUW = Lanewise<16, SubUnsignedSaturating<16>>;
constexpr ExtensionHandler ExecutePSubSW = Lanewise<16, SubSignedSaturating<16>>;
constexpr ExtensionHandler ExecutePSubW = Lanewise<16, SubWrapping>;
constexpr ExtensionHandler ExecutePSubD = Lanewise<32, SubWrapping>;
// Here too the widths must match, since the outer one masks the count and the inner one splits the
// lanes.
constexpr ExtensionHandler ExecutePSrlW = ShiftByRegister<16, ShiftRightLogical<16>>;
constexpr ExtensionHandler ExecutePSrlD = ShiftByRegister<32, ShiftRightLogical<32>>;
constexpr ExtensionHandler ExecutePSraW = ShiftByRegister<16, ShiftRightArithmetic<16>>;
constexpr ExtensionHandler ExecutePSraD = ShiftByRegister<32, ShiftRightArithmetic<32>>;
constexpr ExtensionHandler ExecutePSllW = ShiftByRegister<16, ShiftLeft<16>>;
constexpr ExtensionHandler ExecutePSllD = ShiftByRegister<32, ShiftLeft<32>>;
constexpr ExtensionHandler ExecutePCmpNeB = Lanewise<8, CompareLanes<8, Compare::Ne>>;
constexpr ExtensionHandler ExecutePCmpNeW = Lanewise<16, CompareLanes<16, Compare::Ne>>;
constexpr ExtensionHandler ExecutePCmpNeD = Lanewise<32, CompareLanes<32, Compare::Ne>>;
constexpr ExtensionHandler ExecutePCmpEqB = Lanewise<8, CompareLanes<8, Compare::Eq>>;
constexpr ExtensionHandler ExecutePCmpEqW = Lanewise<16, CompareLanes<16, Compare::Eq>>;
constexpr ExtensionHandler ExecutePCmpEqD = Lanewise<32, CompareLanes<32, Compare::Eq>>;
constexpr ExtensionHandler ExecutePCmpLtB = Lanewise<8, CompareLanes<8, Compare::Lt>>;
constexpr ExtensionHandler ExecutePCmpLtW = Lanewise<16, CompareLanes<16, Compare::Lt>>;
constexpr ExtensionHandler ExecutePCmpLtD = Lanewise<32, CompareLanes<32, Compare::Lt>>;
constexpr ExtensionHandler ExecutePCmpLeB = Lanewise<8, CompareLanes<8, Compare::Le>>;
constexpr ExtensionHandler ExecutePCmpLeW = Lanewise<16, CompareLanes<16, Compare::Le>>;
constexpr ExtensionHandler ExecutePCmpLeD = Lanewise<32, CompareLanes<32, Compare::Le>>;
constexpr ExtensionHandler ExecutePCmpGtB = Lanewise<8, CompareLanes<8, Compare::Gt>>;
constexpr ExtensionHandler ExecutePCmpGtW = Lanewise<16, CompareLanes<16, Compare::Gt>>;
constexpr ExtensionHandler ExecutePCmpGtD = Lanewise<32, CompareLanes<32, Compare::Gt>>;
constexpr ExtensionHandler ExecutePCmpGeB = Lanewise<8, CompareLanes<8, Compare::Ge>>;
constexpr ExtensionHandler ExecutePCmpGeW = Lanewise<16, CompareLanes<16, Compare::Ge>>;
constexpr ExtensionHandler ExecutePCmpGeD = Lanewise<32, CompareLanes<32, Compare::Ge>>;
constexpr ExtensionHandler ExecutePMulLW = Lanewise<16, MulLow>;
// MulHighSigned and MulHighUnsigned have 16 built in, so they fit only word lanes.
constexpr ExtensionHandler ExecutePMulHSW = Lanewise<16, MulHighSigned>;
constexpr ExtensionHandler ExecutePMulHUSW = Lanewise<16, MulHighUnsigned>;
constexpr ExtensionHandler ExecutePMAddWD = MultiplyAdd;
constexpr ExtensionHandler ExecutePUnpackLBW = UnpackLow<8>;
constexpr ExtensionHandler ExecutePUnpackLWD = UnpackLow<16>;
constexpr ExtensionHandler ExecutePUnpackLDQ = UnpackLow<32>;
// The three forms differ only in source width and limits.
constexpr ExtensionHandler ExecutePCvtSWB = Narrow<16, -128, 127>;
constexpr ExtensionHandler ExecutePCvtUSWB = Narrow<16, 0, 255>;
constexpr ExtensionHandler ExecutePCvtSDW = Narrow<32, -32768, 32767>;

constexpr ExtensionHandler ExecutePSrlWImm = ShiftByImmediate<16, ShiftRightLogical<16>>;
constexpr ExtensionHandler ExecutePSrlDImm = ShiftByImmediate<32, ShiftRightLogical<32>>;
constexpr ExtensionHandler ExecutePSraWImm = ShiftByImmediate<16, ShiftRightArithmetic<16>>;
constexpr ExtensionHandler ExecutePSraDImm = ShiftByImmediate<32, ShiftRightArithmetic<32>>;
constexpr ExtensionHandler ExecutePSllWImm = ShiftByImmediate<16, ShiftLeft<16>>;
constexpr ExtensionHandler ExecutePSllDImm = ShiftByImmediate<32, ShiftLeft<32>>;
constexpr ExtensionHandler ExecutePShufW = ShuffleWords;

}  // namespace

// The pairs value is 0 for each entry because these handlers touch only registers a and b
// themselves, so r255 is a valid operand.
#define RUXAL_ENTRY(sub, Name, mnemonic) family[sub] = {Execute##Name, 0};
const ExtensionFamily kPackedFamily = BuildFamily([](ExtensionFamily &family) { RUXAL_PACKED_INSTRUCTIONS(RUXAL_ENTRY) });
const ExtensionFamily kPackedImmFamily = BuildFamily([](ExtensionFamily &family) { RUXAL_PACKED_IMM_INSTRUCTIONS(RUXAL_ENTRY) });

#undef RUXAL_ENTRY

}  // namespace BVSMovena2
