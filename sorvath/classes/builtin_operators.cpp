#include "sorvath/classes/builtin_operators.h"

#include <bit>

#include "sorvath/compiler/operator_table.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/objects/runtime_exceptions.h"

namespace Sorvath {

namespace {

enum Op : int32_t {
  kAdd, kSub, kMul, kDiv, kMod, kAnd, kOr, kXor, kNot, kShr, kShl,
  kEq, kNe, kLe, kLt, kGe, kGt, kSame, kNotSame, kLogAnd, kLogOr, kLogNot, kInc, kDec,
};

constexpr int32_t kEnd = -1;

// The codes are the rows of the compiler's operator table, which the records carry.
constexpr bool IsRow(Op op, OperatorRow row) { return static_cast<int32_t>(op) == static_cast<int32_t>(row); }
static_assert(IsRow(kAdd, kOpAdd) && IsRow(kSub, kOpSub) && IsRow(kMul, kOpMul) && IsRow(kDiv, kOpDiv) &&
              IsRow(kMod, kOpMod));
static_assert(IsRow(kAnd, kOpAnd) && IsRow(kOr, kOpOr) && IsRow(kXor, kOpXor) && IsRow(kNot, kOpNot) &&
              IsRow(kShr, kOpShr) && IsRow(kShl, kOpShl));
static_assert(IsRow(kEq, kOpEqual) && IsRow(kNe, kOpNotEqual) && IsRow(kLe, kOpLessEqual) && IsRow(kLt, kOpLess) &&
              IsRow(kGe, kOpGreaterEqual) && IsRow(kGt, kOpGreater) && IsRow(kSame, kOpSame) &&
              IsRow(kNotSame, kOpNotSame));
static_assert(IsRow(kLogAnd, kOpLogicalAnd) && IsRow(kLogOr, kOpLogicalOr) && IsRow(kLogNot, kOpLogicalNot) &&
              IsRow(kInc, kOpIncrement) && IsRow(kDec, kOpDecrement));

int64_t S(uint64_t w) { return static_cast<int64_t>(w); }
uint64_t W(int64_t v) { return static_cast<uint64_t>(v); }
uint64_t B(bool b) { return b ? 1 : 0; }
double D(uint64_t w) { return std::bit_cast<double>(w); }
uint64_t W(double d) { return std::bit_cast<uint64_t>(d); }

uint64_t DividedByZero() {
  ThrowExceptionInCurrent(kArithmeticMessage, kArithmeticException);
  return 0;
}

// Long: wrapping arithmetic, signed division and comparisons, shifts by the low six bits.
uint64_t LPlus(uint64_t a, uint64_t) { return a; }
uint64_t LNeg(uint64_t a, uint64_t) { return 0 - a; }
uint64_t LInc(uint64_t a, uint64_t) { return a + 1; }
uint64_t LDec(uint64_t a, uint64_t) { return a - 1; }
uint64_t LCompl(uint64_t a, uint64_t) { return ~a; }
uint64_t LLogNot(uint64_t a, uint64_t) { return B(a == 0); }

uint64_t LAdd(uint64_t a, uint64_t b, uint64_t) { return a + b; }
uint64_t LSub(uint64_t a, uint64_t b, uint64_t) { return a - b; }
uint64_t LMul(uint64_t a, uint64_t b, uint64_t) { return a * b; }
uint64_t LDiv(uint64_t a, uint64_t b, uint64_t) {
  if (b == 0) return DividedByZero();
  if (S(b) == -1) return 0 - a;  // the least value divided by -1 wraps to itself
  return W(S(a) / S(b));
}
uint64_t LMod(uint64_t a, uint64_t b, uint64_t) {
  if (b == 0) return DividedByZero();
  if (S(b) == -1) return 0;
  return W(S(a) % S(b));
}
uint64_t LBitAnd(uint64_t a, uint64_t b, uint64_t) { return a & b; }
uint64_t LBitOr(uint64_t a, uint64_t b, uint64_t) { return a | b; }
uint64_t LBitXor(uint64_t a, uint64_t b, uint64_t) { return a ^ b; }
uint64_t LShr(uint64_t a, uint64_t b, uint64_t) { return W(S(a) >> (b & 63)); }
uint64_t LShl(uint64_t a, uint64_t b, uint64_t) { return a << (b & 63); }
uint64_t LEq(uint64_t a, uint64_t b, uint64_t) { return B(a == b); }
uint64_t LNe(uint64_t a, uint64_t b, uint64_t) { return B(a != b); }
uint64_t LLe(uint64_t a, uint64_t b, uint64_t) { return B(S(a) <= S(b)); }
uint64_t LLt(uint64_t a, uint64_t b, uint64_t) { return B(S(a) < S(b)); }
uint64_t LGe(uint64_t a, uint64_t b, uint64_t) { return B(S(a) >= S(b)); }
uint64_t LGt(uint64_t a, uint64_t b, uint64_t) { return B(S(a) > S(b)); }
uint64_t LLogAnd(uint64_t a, uint64_t b, uint64_t) { return B(a != 0 && b != 0); }
uint64_t LLogOr(uint64_t a, uint64_t b, uint64_t) { return B(a != 0 || b != 0); }

// Unsigned kinds shift in zeros; their division, remainder and comparisons stay signed, so a
// negative value that meets an unsigned operand (a literal is typed unsigned) keeps its sign.
uint64_t UShr(uint64_t a, uint64_t b, uint64_t) { return a >> (b & 63); }

uint64_t DPlus(uint64_t a, uint64_t) { return a; }
uint64_t DNeg(uint64_t a, uint64_t) { return a ^ (uint64_t{1} << 63); }
uint64_t DAdd(uint64_t a, uint64_t b, uint64_t) { return W(D(a) + D(b)); }
uint64_t DSub(uint64_t a, uint64_t b, uint64_t) { return W(D(a) - D(b)); }
uint64_t DMul(uint64_t a, uint64_t b, uint64_t) { return W(D(a) * D(b)); }
uint64_t DDiv(uint64_t a, uint64_t b, uint64_t) { return W(D(a) / D(b)); }
uint64_t DEq(uint64_t a, uint64_t b, uint64_t) { return B(D(a) == D(b)); }
uint64_t DNe(uint64_t a, uint64_t b, uint64_t) { return B(!(D(a) == D(b))); }
uint64_t DLe(uint64_t a, uint64_t b, uint64_t) { return B(D(a) <= D(b)); }
uint64_t DLt(uint64_t a, uint64_t b, uint64_t) { return B(D(a) < D(b)); }
uint64_t DGe(uint64_t a, uint64_t b, uint64_t) { return B(D(a) >= D(b)); }
uint64_t DGt(uint64_t a, uint64_t b, uint64_t) { return B(D(a) > D(b)); }

uint64_t AInc(uint64_t a, uint64_t size) { return a + size; }
uint64_t ADec(uint64_t a, uint64_t size) { return a - size; }
uint64_t AAdd(uint64_t a, uint64_t n, uint64_t size) { return a + n * size; }
uint64_t ASub(uint64_t a, uint64_t n, uint64_t size) { return a - n * size; }

LPointerObj *AsPointer(uint64_t word) {
  return dynamic_cast<LPointerObj *>(reinterpret_cast<LObject *>(word));
}

// A new pointer into the same buffer, moved by delta bytes; bounds wait for the dereference.
uint64_t Derive(uint64_t operand, uint64_t delta) {
  LPointerObj *source = AsPointer(operand);
  if (source == nullptr) return 0;
  auto *derived = new LPointerObj(source->GetClass());
  derived->AssignPointer(*source);
  derived->m_iPos += delta;
  return reinterpret_cast<uint64_t>(static_cast<LObject *>(derived));
}

uint64_t EffectiveAddress(uint64_t word) {
  LPointerObj *p = AsPointer(word);
  return p != nullptr ? p->PositionAddress() : 0;
}

uint64_t PInc(uint64_t p, uint64_t size) { return Derive(p, size); }
uint64_t PDec(uint64_t p, uint64_t size) { return Derive(p, 0 - size); }
uint64_t PAdd(uint64_t p, uint64_t n, uint64_t size) { return Derive(p, n * size); }
uint64_t PSub(uint64_t p, uint64_t n, uint64_t size) { return Derive(p, 0 - n * size); }
uint64_t PEq(uint64_t a, uint64_t b, uint64_t) { return B(EffectiveAddress(a) == EffectiveAddress(b)); }
uint64_t PNe(uint64_t a, uint64_t b, uint64_t) { return B(EffectiveAddress(a) != EffectiveAddress(b)); }

LUnaryOperatorDesc U(int32_t op, int32_t result, LUnaryOperatorFunction func, uint8_t keeps = 1) {
  LUnaryOperatorDesc d;
  d.m_op = op;
  d.m_bConstant = 1;
  d.m_bKeeps = keeps;
  d.m_typeResult = LType(result);
  d.m_pfnFunc = func;
  return d;
}

LBinaryOperatorDesc Bin(int32_t op, int32_t result, int32_t right, LBinaryOperatorFunction func) {
  LBinaryOperatorDesc d;
  d.m_op = op;
  d.m_bConstant = 1;
  d.m_bKeeps = 1;
  d.m_typeResult = LType(result);
  d.m_typeRight = LType(right);
  d.m_pfnFunc = func;
  return d;
}

LUnaryOperatorDesc UEnd() { return U(kEnd, LType::typeObject, nullptr); }
LBinaryOperatorDesc BEnd() { return Bin(kEnd, LType::typeObject, LType::typeObject, nullptr); }

constexpr int32_t kLong = LType::typeInt64;
constexpr int32_t kULong = LType::typeUint64;
constexpr int32_t kBool = LType::typeBoolean;
constexpr int32_t kDouble = LType::typeDouble;
constexpr int32_t kPointer = LType::typePointer;

}  // namespace

const LUnaryOperatorDesc s_LongUnaryOperators[7] = {
    U(kAdd, kLong, LPlus), U(kSub, kLong, LNeg),  U(kInc, kLong, LInc),  U(kDec, kLong, LDec),
    U(kNot, kLong, LCompl), U(kLogNot, kBool, LLogNot), UEnd(),
};

#define SORVATH_INTEGER_ROWS(T, SHR)                                                            \
  Bin(kAdd, T, T, LAdd), Bin(kSub, T, T, LSub), Bin(kMul, T, T, LMul), Bin(kDiv, T, T, LDiv),   \
      Bin(kMod, T, T, LMod), Bin(kAnd, T, T, LBitAnd), Bin(kOr, T, T, LBitOr),                  \
      Bin(kXor, T, T, LBitXor), Bin(kShr, T, T, SHR), Bin(kShl, T, T, LShl),                    \
      Bin(kEq, kBool, T, LEq), Bin(kNe, kBool, T, LNe), Bin(kLe, kBool, T, LLe),                \
      Bin(kLt, kBool, T, LLt), Bin(kGe, kBool, T, LGe), Bin(kGt, kBool, T, LGt),                \
      Bin(kLogAnd, kBool, T, LLogAnd), Bin(kLogOr, kBool, T, LLogOr), BEnd()

const LBinaryOperatorDesc s_LongBinaryOperators[19] = {SORVATH_INTEGER_ROWS(kLong, LShr)};
const LBinaryOperatorDesc s_ULongBinaryOperators[19] = {SORVATH_INTEGER_ROWS(kULong, UShr)};

#undef SORVATH_INTEGER_ROWS

const LUnaryOperatorDesc s_DoubleUnaryOperators[3] = {
    U(kAdd, kDouble, DPlus), U(kSub, kDouble, DNeg), UEnd()};

const LBinaryOperatorDesc s_DoubleBinaryOperators[11] = {
    Bin(kAdd, kDouble, kDouble, DAdd), Bin(kSub, kDouble, kDouble, DSub),
    Bin(kMul, kDouble, kDouble, DMul), Bin(kDiv, kDouble, kDouble, DDiv),
    Bin(kEq, kBool, kDouble, DEq),     Bin(kNe, kBool, kDouble, DNe),
    Bin(kLe, kBool, kDouble, DLe),     Bin(kLt, kBool, kDouble, DLt),
    Bin(kGe, kBool, kDouble, DGe),     Bin(kGt, kBool, kDouble, DGt),
    BEnd(),
};

const LUnaryOperatorDesc s_AddressUnaryOperators[3] = {
    U(kInc, kLong, AInc, 0), U(kDec, kLong, ADec, 0), UEnd()};

const LBinaryOperatorDesc s_AddressBinaryOperators[7] = {
    Bin(kAdd, kLong, kLong, AAdd),     Bin(kSub, kLong, kLong, ASub),
    Bin(kEq, kBool, kLong, LEq),       Bin(kSame, kBool, kLong, LEq),
    Bin(kNe, kBool, kLong, LNe),       Bin(kNotSame, kBool, kLong, LNe),
    BEnd(),
};

const LUnaryOperatorDesc s_PointerUnaryOperators[3] = {
    U(kInc, kPointer, PInc), U(kDec, kPointer, PDec), UEnd()};

const LBinaryOperatorDesc s_PointerBinaryOperators[7] = {
    Bin(kAdd, kPointer, kLong, PAdd),  Bin(kSub, kPointer, kLong, PSub),
    Bin(kEq, kBool, kPointer, PEq),    Bin(kSame, kBool, kPointer, PEq),
    Bin(kNe, kBool, kPointer, PNe),    Bin(kNotSame, kBool, kPointer, PNe),
    BEnd(),
};

const LBinaryOperatorDesc *BinaryOperatorRow(const LBinaryOperatorDesc *table, int32_t op) {
  for (; table != nullptr && table->m_op != kEnd; ++table) {
    if (table->m_op == op) return table;
  }
  return nullptr;
}

uint64_t OpObjectIdentical(uint64_t left, uint64_t right, uint64_t) { return left == right ? 1 : 0; }

uint64_t OpSignFromWidth(uint64_t word, uint64_t shift, uint64_t) {
  return static_cast<uint64_t>(static_cast<int64_t>(word << (shift & 63)) >> (shift & 63));
}

namespace {

uint64_t AsInt(uint64_t word) { return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(word))); }

}  // namespace

uint64_t OpIntAdd(uint64_t left, uint64_t right, uint64_t) { return AsInt(left + right); }
uint64_t OpIntSub(uint64_t left, uint64_t right, uint64_t) { return AsInt(left - right); }
uint64_t OpIntMul(uint64_t left, uint64_t right, uint64_t) { return AsInt(left * right); }
uint64_t OpUIntAdd(uint64_t left, uint64_t right, uint64_t) { return static_cast<uint32_t>(left + right); }
uint64_t OpUIntSub(uint64_t left, uint64_t right, uint64_t) { return static_cast<uint32_t>(left - right); }
uint64_t OpUIntMul(uint64_t left, uint64_t right, uint64_t) { return static_cast<uint32_t>(left * right); }

uint64_t OpObjectNotIdentical(uint64_t left, uint64_t right, uint64_t) {
  return left != right ? 1 : 0;
}

uint64_t OpPointerOffset(uint64_t left, uint64_t right, uint64_t data) { return Derive(left, right * data); }

uint64_t OpAddressOffset(uint64_t left, uint64_t right, uint64_t data) { return left + right * data; }

}  // namespace Sorvath
