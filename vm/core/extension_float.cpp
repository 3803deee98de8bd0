// 0xE4 and 0xE5: single precision. Scalar sub-opcodes use the low 32 bits of a register and
// keep its high half; vector ones use a register pair n, n + 1 holding four lanes (lanes 0
// and 1 in n, low half first). Rounding conversions use lroundf (halves away from zero)
// and keep the low 32 bits, never a cast.
#include <cmath>

#include "vm/core/extension_table.h"
#include "vm/core/instruction_set.h"
#include "vm/core/lanes.h"
#include "vm/core/operand_bytes.h"

namespace BVSMovena2 {

namespace {

using BVSMovena2Processor::Context;

// Reinterprets register bits as floats, applies an operation and stores the result bits back. The
// two-operand lane functions work on raw uint32_t patterns and are template arguments of Scalar
// and Vector, so one function can serve both widths. Conversions, the masked move and the shuffle
// have another lane layout or an extra input, so they are handlers of their own. The register file
// in Context is the only state touched, and sources are read before they can be overwritten, so a
// and b may overlap. The Execute constants name the handlers for the two tables at the end.
struct Quad {
  uint32_t lane[4];
};
// Returns a copy, so later register writes cannot change it. The index n + 1 is computed as int: n
// = 255 would reach element 256 rather than wrap to 0, hence the pairs value in each table entry.
Quad ReadPair(const Context &c, uint8_t n) {
  return {{static_cast<uint32_t>(c.registers[n]), static_cast<uint32_t>(c.registers[n] >> 32),
           static_cast<uint32_t>(c.registers[n + 1]), static_cast<uint32_t>(c.registers[n + 1] >> 32)}};
}
// The odd lanes are widened before the shift, since shifting a 32-bit value by 32 is undefined.
void WritePair(Context &c, uint8_t n, const Quad &q) {
  c.registers[n] = q.lane[0] | (static_cast<uint64_t>(q.lane[1]) << 32);
  c.registers[n + 1] = q.lane[2] | (static_cast<uint64_t>(q.lane[3]) << 32);
}
// 2.5 gives 3, and -2.5 gives -3, stored as 0xFFFFFFFD.
uint32_t RoundToInt32(float value) { return static_cast<uint32_t>(static_cast<uint64_t>(std::lroundf(value))); }

// Lane operations on float bits.
uint32_t Add(uint32_t x, uint32_t y) { return FloatBits(AsFloat(x) + AsFloat(y)); }
uint32_t Sub(uint32_t x, uint32_t y) { return FloatBits(AsFloat(x) - AsFloat(y)); }
uint32_t Mul(uint32_t x, uint32_t y) { return FloatBits(AsFloat(x) * AsFloat(y)); }
uint32_t Div(uint32_t x, uint32_t y) { return FloatBits(AsFloat(x) / AsFloat(y)); }
// One-operand functions ignore x and take their input from b, so a is only the destination. The
// unused parameter keeps the signature that Scalar and Vector expect.
uint32_t Sqrt(uint32_t, uint32_t y) { return FloatBits(std::sqrt(AsFloat(y))); }
uint32_t Rcp(uint32_t, uint32_t y) { return FloatBits(1.0f / AsFloat(y)); }
// Two full-precision steps, each rounded, not a table estimate: 4.0 gives 0.5.
uint32_t Rsqrt(uint32_t, uint32_t y) { return FloatBits(1.0f / std::sqrt(AsFloat(y))); }
// Clears the sign bit without float arithmetic: 0xBF800000 (-1.0) becomes 0x3F800000 (1.0).
uint32_t Abs(uint32_t, uint32_t y) { return y & 0x7FFFFFFFu; }
// A comparison with NaN is false, so the result is then y, b's lane, whichever operand was NaN.
// Equal values, including zeros of opposite sign, also give y. Min behaves alike, so operand order
// matters.
uint32_t Max(uint32_t x, uint32_t y) { return AsFloat(x) > AsFloat(y) ? x : y; }
uint32_t Min(uint32_t x, uint32_t y) { return AsFloat(x) < AsFloat(y) ? x : y; }
// All ones rather than 1, so a comparison result can serve directly as a mask for And or
// MaskMovePair.
uint32_t Bits(bool holds) { return holds ? 0xFFFFFFFFu : 0; }
// True when either operand is NaN, whereas the other five comparisons are then false.
uint32_t CmpNe(uint32_t x, uint32_t y) { return Bits(!(AsFloat(x) == AsFloat(y))); }
uint32_t CmpEq(uint32_t x, uint32_t y) { return Bits(AsFloat(x) == AsFloat(y)); }
uint32_t CmpLt(uint32_t x, uint32_t y) { return Bits(AsFloat(x) < AsFloat(y)); }
uint32_t CmpLe(uint32_t x, uint32_t y) { return Bits(AsFloat(x) <= AsFloat(y)); }
uint32_t CmpGt(uint32_t x, uint32_t y) { return Bits(AsFloat(x) > AsFloat(y)); }
uint32_t CmpGe(uint32_t x, uint32_t y) { return Bits(AsFloat(x) >= AsFloat(y)); }
// Turns Vector into a plain copy of pair b to pair a.
uint32_t Second(uint32_t, uint32_t y) { return y; }
uint32_t And(uint32_t x, uint32_t y) { return x & y; }
uint32_t Or(uint32_t x, uint32_t y) { return x | y; }
uint32_t Xor(uint32_t x, uint32_t y) { return x ^ y; }

template <uint32_t (*Op)(uint32_t, uint32_t)>
void Scalar(Context &c, uint8_t a, uint8_t b, uint8_t) {
  // With 1.0 in a's low half and 2.0 in b's, Add gives 0x40400000 (3.0). The result is 32 bits
  // wide, so the OR below cannot disturb the high half.
  const uint32_t result = Op(static_cast<uint32_t>(c.registers[a]), static_cast<uint32_t>(c.registers[b]));
  c.registers[a] = (c.registers[a] & 0xFFFFFFFF00000000u) | result;
}
template <uint32_t (*Op)(uint32_t, uint32_t)>
void Vector(Context &c, uint8_t a, uint8_t b, uint8_t) {
  // Both pairs are copied before the write because they can share a register: a = 4 and b = 5 have
  // r5 in common.
  const Quad x = ReadPair(c, a), y = ReadPair(c, b);
  Quad r;
  for (int i = 0; i < 4; ++i) r.lane[i] = Op(x.lane[i], y.lane[i]);
  WritePair(c, a, r);
}

// Here b is a single register with two floats, while a is a pair whose second register is cleared.
// 1.5 in the low half and -1.5 in the high half give 0xFFFFFFFE00000002.
void FloatsToInts(Context &c, uint8_t a, uint8_t b, uint8_t) {
  const uint64_t y = c.registers[b];
  c.registers[a] = RoundToInt32(AsFloat(static_cast<uint32_t>(y))) |
                   (static_cast<uint64_t>(RoundToInt32(AsFloat(static_cast<uint32_t>(y >> 32)))) << 32);
  c.registers[a + 1] = 0;
}
void IntsToFloats(Context &c, uint8_t a, uint8_t b, uint8_t) {
  const uint64_t y = c.registers[b];
  // The int32_t casts make the lanes signed: 0xFFFFFFFF converts to -1.0, not to about 4.29e9.
  // Magnitudes above 2^24 may round.
  c.registers[a] = FloatBits(static_cast<float>(static_cast<int32_t>(y))) |
                   (static_cast<uint64_t>(FloatBits(static_cast<float>(static_cast<int32_t>(y >> 32)))) << 32);
  c.registers[a + 1] = 0;
}
void DoublesToFloats(Context &c, uint8_t a, uint8_t b, uint8_t) {
  // Both doubles are loaded first, since a or a + 1 may be one of b's registers.
  const double x = AsDouble(c.registers[b]), y = AsDouble(c.registers[b + 1]);
  c.registers[a] = FloatBits(static_cast<float>(x)) | (static_cast<uint64_t>(FloatBits(static_cast<float>(y))) << 32);
  c.registers[a + 1] = 0;
}
void FloatsToDoubles(Context &c, uint8_t a, uint8_t b, uint8_t) {
  // The copy is needed when a equals b: the first write would otherwise destroy the upper float
  // before it is converted.
  const uint64_t y = c.registers[b];
  c.registers[a] = DoubleBits(static_cast<double>(AsFloat(static_cast<uint32_t>(y))));
  c.registers[a + 1] = DoubleBits(static_cast<double>(AsFloat(static_cast<uint32_t>(y >> 32))));
}
void FloatsToWords(Context &c, uint8_t a, uint8_t b, uint8_t) {
  const Quad y = ReadPair(c, b);
  uint64_t result = 0;
  for (int i = 0; i < 4; ++i) {
    // Going through int32_t restores the sign before widening, so the clamp sees negative values
    // as negative: -40000.0 ends as -32768 and 40000.0 as 32767.
    const int64_t rounded = static_cast<int32_t>(RoundToInt32(AsFloat(y.lane[i])));
    result = PutLane<16>(result, i, static_cast<uint64_t>(Clamp(rounded, -32768, 32767)));
  }
  c.registers[a] = result;
  c.registers[a + 1] = 0;
}
void WordsToFloats(Context &c, uint8_t a, uint8_t b, uint8_t) {
  const uint64_t y = c.registers[b];
  Quad r;
  // Each signed word is exactly representable as a float, so nothing rounds; 0xFFFE becomes -2.0.
  for (int i = 0; i < 4; ++i) r.lane[i] = FloatBits(static_cast<float>(SignedLane<16>(GetLane<16>(y, i))));
  WritePair(c, a, r);
}
void VectorFloatsToInts(Context &c, uint8_t a, uint8_t b, uint8_t) {
  const Quad y = ReadPair(c, b);
  Quad r;
  for (int i = 0; i < 4; ++i) r.lane[i] = RoundToInt32(AsFloat(y.lane[i]));
  WritePair(c, a, r);
}
void VectorIntsToFloats(Context &c, uint8_t a, uint8_t b, uint8_t) {
  const Quad y = ReadPair(c, b);
  Quad r;
  for (int i = 0; i < 4; ++i) r.lane[i] = FloatBits(static_cast<float>(static_cast<int32_t>(y.lane[i])));
  WritePair(c, a, r);
}

// 0xE5: the mask pair is the pair of the register imm8 names.
void MaskMovePair(Context &c, uint8_t a, uint8_t b, uint8_t imm) {
  // Clearing bit 0 makes the mask pair start at an even register: imm 7 selects r6 and r7, and imm
  // 255 selects r254 and r255, so this pair cannot run past the last register.
  const Quad x = ReadPair(c, a), y = ReadPair(c, b), m = ReadPair(c, imm & 0xFE);
  Quad r;
  // Selects bit by bit: a set mask bit takes b, a clear one keeps a. Whole lanes move only when
  // each mask lane is all ones or all zeros.
  for (int i = 0; i < 4; ++i) r.lane[i] = (y.lane[i] & m.lane[i]) | (x.lane[i] & ~m.lane[i]);
  WritePair(c, a, r);
}
void ShuffleLanes(Context &c, uint8_t a, uint8_t b, uint8_t imm) {
  const Quad y = ReadPair(c, b);
  Quad r;
  // Two bits of imm choose the source of each result lane, lowest bits first: 0xE4 copies the
  // lanes in order and 0x1B reverses them.
  for (int i = 0; i < 4; ++i) r.lane[i] = y.lane[(imm >> (2 * i)) & 3];
  WritePair(c, a, r);
}

// The suffix after Execute must match the Name in the instruction list, because RUXAL_ENTRY pastes
// the two together.
constexpr ExtensionHandler ExecuteFAdd32 = Scalar<Add>;
constexpr ExtensionHandler ExecuteFSub32 = Scalar<Sub>;
constexpr ExtensionHandler ExecuteFMul32 = Scalar<Mul>;
constexpr ExtensionHandler ExecuteFDiv32 = Scalar<Div>;
constexpr ExtensionHandler ExecuteFSqrt32 = Scalar<Sqrt>;
constexpr ExtensionHandler ExecuteFRcp32 = Scalar<Rcp>;
constexpr ExtensionHandler ExecuteFRsqrt32 = Scalar<Rsqrt>;
constexpr ExtensionHandler ExecuteFAbs32 = Scalar<Abs>;
constexpr ExtensionHandler ExecuteFMax32 = Scalar<Max>;
constexpr ExtensionHandler ExecuteFMin32 = Scalar<Min>;
constexpr ExtensionHandler ExecuteVAdd32 = Vector<Add>;
constexpr ExtensionHandler ExecuteVSub32 = Vector<Sub>;
constexpr ExtensionHandler ExecuteVMul32 = Vector<Mul>;
constexpr ExtensionHandler ExecuteVDiv32 = Vector<Div>;
constexpr ExtensionHandler ExecuteVSqrt32 = Vector<Sqrt>;
constexpr ExtensionHandler ExecuteVRcp32 = Vector<Rcp>;
constexpr ExtensionHandler ExecuteVRsqrt32 = Vector<Rsqrt>;
constexpr ExtensionHandler ExecuteVAbs32 = Vector<Abs>;
constexpr ExtensionHandler ExecuteVMax32 = Vector<Max>;
constexpr ExtensionHandler ExecuteVMin32 = Vector<Min>;
constexpr ExtensionHandler ExecuteVCmpNe32 = Vector<CmpNe>;
constexpr ExtensionHandler ExecuteVCmpEq32 = Vector<CmpEq>;
constexpr ExtensionHandler ExecuteVCmpLt32 = Vector<CmpLt>;
constexpr ExtensionHandler ExecuteVCmpLe32 = Vector<CmpLe>;
constexpr ExtensionHandler ExecuteVCmpGt32 = Vector<CmpGt>;
constexpr ExtensionHandler ExecuteVCmpGe32 = Vector<CmpGe>;
constexpr ExtensionHandler ExecuteVMove = Vector<Second>;
constexpr ExtensionHandler ExecuteVAnd = Vector<And>;
constexpr ExtensionHandler ExecuteVOr = Vector<Or>;
constexpr ExtensionHandler ExecuteVXor = Vector<Xor>;
constexpr ExtensionHandler ExecuteDCvtF2I = FloatsToInts;
constexpr ExtensionHandler ExecuteDCvtI2F = IntsToFloats;
constexpr ExtensionHandler ExecuteDCvtD2F = DoublesToFloats;
constexpr ExtensionHandler ExecuteDCvtF2D = FloatsToDoubles;
constexpr ExtensionHandler ExecuteVCvtF2W = FloatsToWords;
constexpr ExtensionHandler ExecuteVCvtW2F = WordsToFloats;
constexpr ExtensionHandler ExecuteVCvtF2I = VectorFloatsToInts;
constexpr ExtensionHandler ExecuteVCvtI2F = VectorIntsToFloats;
constexpr ExtensionHandler ExecuteVMaskMove = MaskMovePair;
constexpr ExtensionHandler ExecuteVShuf32 = ShuffleLanes;

}  // namespace

// Sub-opcodes absent from the lists keep the null handler from BuildFamily. The pairs column must
// agree with what the handler indexes: FloatsToInts uses a pair for a only, Vector for both.
#define RUXAL_ENTRY(sub, Name, mnemonic, pairs) family[sub] = {Execute##Name, pairs};
const ExtensionFamily kFloatFamily = BuildFamily([](ExtensionFamily &family) { RUXAL_FLOAT_INSTRUCTIONS(RUXAL_ENTRY) });
const ExtensionFamily kFloatImmFamily = BuildFamily([](ExtensionFamily &family) { RUXAL_FLOAT_IMM_INSTRUCTIONS(RUXAL_ENTRY) });

#undef RUXAL_ENTRY

}  // namespace BVSMovena2
