/*
 * Fills the script class Math with static functions, read-only constants and a random source.
 * Plain double functions are wrapped by the Unary and Binary templates, which check the argument
 * count, convert through RealOf and store a real, while max and min loop over however many
 * arguments come. Constructing the class registers them under their script names and reseeds the
 * generator. Its state, MathRandomState, is shared by the process, and both the draw and the
 * reseed hold g_randomMutex while they touch it.
 */
#include "rxs2/classes/rxs_math_class.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

#include "rxs2/classes/rxs_class_clock.h"

namespace RXS {

tRXSXorshiftState MathRandomState;

namespace {

// Engines on several threads draw from and reseed the one state.
std::mutex g_randomMutex;

int32_t MathClassId() {
  static const int32_t id = RegisterNativeClassName(u"Math");
  return id;
}

double RealOf(const tRXSVariant &v) {
  // Objects and octets raise a convert error here; the other types are left to AsReal's own
  // conversion.
  if (v.Type() == tRXSVariant::kObject || v.Type() == tRXSVariant::kOctet)
    ThrowVariantConvertError(v, tRXSVariant::kReal);
  return v.AsReal();
}

int32_t Nothing(tRXSVariant *, int32_t, tRXSVariant **, iRXSDispatch2 *) { return Ok; }

template <double (*F)(double)>
int32_t Unary(tRXSVariant *result, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *) {
  if (numparams < 1) return BadParamCount;
  // Without a result the argument is not converted either, so a value RealOf would refuse raises
  // nothing then.
  if (!result) return Ok;
  result->SetReal(F(RealOf(*params[0])));
  return Ok;
}

template <double (*F)(double, double)>
int32_t Binary(tRXSVariant *result, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *) {
  if (numparams < 2) return BadParamCount;
  if (!result) return Ok;
  double a = RealOf(*params[0]);
  double b = RealOf(*params[1]);
  result->SetReal(F(a, b));
  return Ok;
}

double Abs(double x) { return std::fabs(x); }
double Acos(double x) { return std::acos(x); }
double Asin(double x) { return std::asin(x); }
double Atan(double x) { return std::atan(x); }
double Atan2(double y, double x) { return std::atan2(y, x); }
double Ceil(double x) { return std::ceil(x); }
double Exp(double x) { return std::exp(x); }
double Floor(double x) { return std::floor(x); }
double Log(double x) { return std::log(x); }
double Pow(double x, double y) { return std::pow(x, y); }
// Halves go up, towards positive infinity: 2.5 gives 3 and -2.5 gives -2, where std::round would
// give -3.
double Round(double x) { return std::floor(x + 0.5); }
double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Sqrt(double x) { return std::sqrt(x); }
double Tan(double x) { return std::tan(x); }

template <bool Max>
int32_t Extreme(tRXSVariant *result, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *) {
  if (!result) return Ok;
  // Starting from the losing infinity lets a finite number win, and is also the answer with no
  // arguments: max gives -infinity, min gives +infinity.
  double r = Max ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  for (int32_t i = 0; i < numparams; ++i) {
    double v = RealOf(*params[i]);
    // NaN compares false with everything, so it has to be caught here. It settles the answer, and
    // later arguments are not converted.
    if (std::isnan(v)) {
      r = std::numeric_limits<double>::quiet_NaN();
      break;
    }
    // The zero of the wanted sign beats the other one, though they compare equal.
    if (v == 0.0 && std::signbit(v) != Max) {
      // In max(-0.0, 0.0), r is -0.0 when +0.0 comes and `v > r` would be false, so the sign of r
      // decides. For max a positive r is kept and a negative one gives way; min is the mirror of
      // this.
      if (std::signbit(r) == Max) r = v;
    } else if (Max ? v > r : v < r) {
      r = v;
    }
  }
  result->SetReal(r);
  return Ok;
}

int32_t RandomMember(tRXSVariant *result, int32_t, tRXSVariant **, iRXSDispatch2 *) {
  if (!result) return Ok;
  uint32_t w;
  {
    std::lock_guard<std::mutex> lock(g_randomMutex);
    tRXSXorshiftState &s = MathRandomState;
    uint32_t t = s.x ^ (s.x << 11);
    s.x = s.y;
    s.y = s.z;
    s.z = s.w;
    s.w = s.w ^ (s.w >> 19) ^ t ^ (t >> 8);
    w = s.w;
  }
  // The factor is 2^-32, so the result runs from 0 up to but not including 1: the largest draw,
  // 4294967295, gives 1 - 2^-32.
  result->SetReal(double(w) * 2.3283064365386963e-10);
  return Ok;
}

template <uint64_t Bits>
int32_t Constant(tRXSVariant *result, iRXSDispatch2 *) {
  double d;
  uint64_t bits = Bits;
  // The constant arrives as the bits of a double and is copied over, so no decimal conversion can
  // round it.
  std::memcpy(&d, &bits, sizeof d);
  if (result) result->SetReal(d);
  return Ok;
}

int32_t ReadOnly(const tRXSVariant *, iRXSDispatch2 *) { return AccessDenied; }

void Reseed() {
  uint32_t t = uint32_t(ClassClockSeconds());
  std::lock_guard<std::mutex> lock(g_randomMutex);
  tRXSXorshiftState &s = MathRandomState;
  s.x = 1812433253u * (t ^ (t >> 30));
  // The added constants keep the four words from all being zero, a state xorshift could never
  // leave: t = 0 gives x = 0 but y = 1.
  s.y = 1812433253u * (s.x ^ (s.x >> 30)) + 1u;
  s.z = 1812433253u * (s.y ^ (s.y >> 30)) + 2u;
  s.w = 1812433253u * (s.z ^ (s.z >> 30)) + 3u;
}

}  // namespace

tRXSNC_Math::tRXSNC_Math() : tRXSNativeClass(tRXSString(u"Math")) {
  SetClassId(MathClassId());
  Reseed();
  RegisterNCM(u"finalize", new tRXSNativeClassMethod(Nothing), u"Math", 1, 0);
  RegisterNCM(u"Math", new tRXSNativeClassConstructor(Nothing), u"Math", 1, 0);
  auto method = [this](const char16_t *name, NativeMethodFunction f) {
    RegisterNCM(name, new tRXSNativeClassMethod(f), u"Math", 1, MemberFlag::StaticMember);
  };
  method(u"abs", Unary<Abs>);
  method(u"acos", Unary<Acos>);
  method(u"asin", Unary<Asin>);
  method(u"atan", Unary<Atan>);
  method(u"atan2", Binary<Atan2>);
  method(u"ceil", Unary<Ceil>);
  method(u"exp", Unary<Exp>);
  method(u"floor", Unary<Floor>);
  method(u"log", Unary<Log>);
  method(u"pow", Binary<Pow>);
  method(u"max", Extreme<true>);
  method(u"min", Extreme<false>);
  // A draw whose value nobody takes leaves the sequence where it was.
  RegisterNCM(u"random", new tRXSNativeClassMethod(RandomMember, tRXSNativeClassMethod::UnusedResult::kSkipped), u"Math",
              1, MemberFlag::StaticMember);
  method(u"round", Unary<Round>);
  method(u"sin", Unary<Sin>);
  method(u"cos", Unary<Cos>);
  method(u"sqrt", Unary<Sqrt>);
  method(u"tan", Unary<Tan>);
  auto constant = [this](const char16_t *name, NativeGetterFunction get) {
    RegisterNCM(name, new tRXSNativeClassProperty(get, ReadOnly), u"Math", 2, MemberFlag::StaticMember);
  };
  constant(u"E", Constant<0x4005BF0A8B145769ull>);
  constant(u"LOG2E", Constant<0x3FF71547652B82FEull>);
  constant(u"LOG10E", Constant<0x3FDBCB7B1526E50Eull>);
  constant(u"LN10", Constant<0x40026BB1BBB55516ull>);
  constant(u"LN2", Constant<0x3FE62E42FEFA39EFull>);
  constant(u"PI", Constant<0x400921FB54442D18ull>);
  constant(u"SQRT1_2", Constant<0x3FE6A09E667F3BCDull>);
  constant(u"SQRT2", Constant<0x3FF6A09E667F3BCDull>);
}

}  // namespace RXS
