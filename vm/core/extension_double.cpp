// 0xE1: double-precision library functions; a is the destination.
#include <cmath>

#include "vm/core/extension_table.h"
#include "vm/core/instruction_set.h"
#include "vm/core/operand_bytes.h"

namespace BVSMovena2 {

namespace {

using BVSMovena2Processor::Context;

// a = f(a, b) on doubles.
template <double (*F)(double, double)>
void Binary(Context &c, uint8_t a, uint8_t b, uint8_t) {
  // Both registers are read before a is written, so a may equal b; the one-operand encoding relies
  // on this.
  c.registers[a] = DoubleBits(F(AsDouble(c.registers[a]), AsDouble(c.registers[b])));
}

// Functions of one argument ignore x, the old value of a, so that they fit the two-argument
// signature Binary takes.
double Log(double, double y) { return std::log(y); }
double Pow(double x, double y) { return std::pow(x, y); }
double Sqrt(double, double y) { return std::sqrt(y); }
double Sin(double, double y) { return std::sin(y); }
double Cos(double, double y) { return std::cos(y); }
double Tan(double, double y) { return std::tan(y); }
double ASin(double, double y) { return std::asin(y); }
double ACos(double, double y) { return std::acos(y); }
// a is the numerator and b the denominator, and both signs count: 1 and -1 give 3π/4, not the -π/4
// of atan(a / b).
double ATan(double x, double y) { return std::atan2(x, y); }

// Clears the sign bit in the raw register, with no arithmetic: -0.0 becomes +0.0 and a NaN keeps
// its payload.
void ExecuteFAbs(Context &c, uint8_t a, uint8_t b, uint8_t) { c.registers[a] = c.registers[b] & ~(uint64_t{1} << 63); }
void ExecuteFLog(Context &c, uint8_t a, uint8_t b, uint8_t i) { Binary<Log>(c, a, b, i); }
void ExecuteFPow(Context &c, uint8_t a, uint8_t b, uint8_t i) { Binary<Pow>(c, a, b, i); }
void ExecuteFSqrt(Context &c, uint8_t a, uint8_t b, uint8_t i) { Binary<Sqrt>(c, a, b, i); }
void ExecuteFSin(Context &c, uint8_t a, uint8_t b, uint8_t i) { Binary<Sin>(c, a, b, i); }
void ExecuteFCos(Context &c, uint8_t a, uint8_t b, uint8_t i) { Binary<Cos>(c, a, b, i); }
void ExecuteFTan(Context &c, uint8_t a, uint8_t b, uint8_t i) { Binary<Tan>(c, a, b, i); }
void ExecuteFASin(Context &c, uint8_t a, uint8_t b, uint8_t i) { Binary<ASin>(c, a, b, i); }
void ExecuteFACos(Context &c, uint8_t a, uint8_t b, uint8_t i) { Binary<ACos>(c, a, b, i); }
void ExecuteFATan(Context &c, uint8_t a, uint8_t b, uint8_t i) { Binary<ATan>(c, a, b, i); }
// Integers, not doubles: rounded halves away from zero, and the floor (llround of an
// integral value is that value; out of range gives what llround gives, never a trap).
void ExecuteFRound(Context &c, uint8_t a, uint8_t b, uint8_t) {
  // The register receives a two's complement integer: -2.5 gives -3, stored as 0xFFFFFFFFFFFFFFFD.
  c.registers[a] = static_cast<uint64_t>(static_cast<int64_t>(std::llround(AsDouble(c.registers[b]))));
}
void ExecuteFFloor(Context &c, uint8_t a, uint8_t b, uint8_t) {
  // floor has to run first: 2.7 gives 2, where llround alone would give 3.
  c.registers[a] = static_cast<uint64_t>(static_cast<int64_t>(std::llround(std::floor(AsDouble(c.registers[b])))));
}

}  // namespace

// The 0 is the pairs mask, so ExecuteExtension accepts r255 for either operand here.
#define RUXAL_ENTRY(sub, Name, mnemonic) family[sub] = {Execute##Name, 0};
const ExtensionFamily kDoubleFamily = BuildFamily([](ExtensionFamily &family) { RUXAL_DOUBLE_INSTRUCTIONS(RUXAL_ENTRY) });

#undef RUXAL_ENTRY

}  // namespace BVSMovena2
