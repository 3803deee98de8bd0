/*
 * Native bodies for the script's math functions, with the tables that bind them to script names
 * and signatures. ImportNativeClass passes kMathDesc on to be imported; a method then serves one
 * call by reading its arguments from the context through an LArgumentReader, in declared order,
 * and storing one result back. The one-line methods go through Unary or Binary with a thin wrapper
 * over the C library. The random generator is the only state kept between calls, and it is shared
 * by the whole process.
 */
#include "sorvath/stdlib/math/l_math_class.h"

#include <cmath>
#include <cstdint>
#include <mutex>
#include <random>

#include "sorvath/classes/l_native_class_desc.h"
#include "sorvath/vm/l_argument_reader.h"
#include "sorvath/vm/l_context.h"

namespace Sorvath {

namespace {

// max and min keep x unless y strictly wins, so a NaN y never replaces x.
template <typename T>
T Max(T x, T y) {
  return y > x ? y : x;
}
// A tie also returns x: Min(0.0, -0.0) yields 0.0, because neither zero compares less than the
// other.
template <typename T>
T Min(T x, T y) {
  return y < x ? y : x;
}

// Fn is a template argument, so each wrapper gets its own instantiation with the signature the
// function table expects. Arguments outside Fn's domain are not checked: sqrt(-1) gives NaN and
// log(0) gives minus infinity, as the C library defines.
template <double (*Fn)(double)>
void Unary(LContext &context) {
  LArgumentReader args(context);
  context.SetResultDouble(Fn(args.NextDouble()));
}

template <double (*Fn)(double, double)>
void Binary(LContext &context) {
  LArgumentReader args(context);
  // x is read in its own statement because C++ leaves the evaluation order of call arguments open;
  // two reads inside one call could swap the operands, turning pow(2, 3) = 8 into pow(3, 2) = 9.
  const double x = args.NextDouble();
  context.SetResultDouble(Fn(x, args.NextDouble()));
}

// These wrappers give the templates one plain double function each, where names such as std::sqrt
// stand for a whole set of overloads.
double Sqrt(double x) { return std::sqrt(x); }
double Pow(double x, double y) { return std::pow(x, y); }
double Exp(double x) { return std::exp(x); }
double Log(double x) { return std::log(x); }
double Log10(double x) { return std::log10(x); }
double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Tan(double x) { return std::tan(x); }
double Asin(double x) { return std::asin(x); }
double Acos(double x) { return std::acos(x); }
double Atan(double x) { return std::atan(x); }
// y comes first, matching the script signature, and the signs of both select the quadrant:
// atan2(1, -1) is about 2.356, while atan(1 / -1) is about -0.785.
double Atan2(double y, double x) { return std::atan2(y, x); }
double Floor(double x) { return std::floor(x); }
double Round(double x) { return std::round(x); }

// [0, 1) from 64 random bits; one generator for the process, drawn from under a lock since
// script threads share it.
double CanonicalDouble() {
  // The three statics are set up once, on the first call; the language guards that step itself, so
  // it may run before the lock is taken. The device must precede the generator, which draws its
  // seed from it.
  static std::mutex mtx;
  static std::random_device device("/dev/urandom");
  static std::mt19937 generator(static_cast<uint32_t>(device()));
  std::lock_guard<std::mutex> lock(mtx);
  // Each draw gives 32 bits: a fills the low half and b the high half. With a = 0 and b =
  // 2147483648 the sum is 2^63, and scaling by 2^-64 gives 0.5.
  const double a = static_cast<double>(generator());
  const double b = static_cast<double>(generator());
  return (a + b * 4294967296.0) * 0x1p-64;
}

// The descriptor carries bare table pointers without counts, so a row of nulls marks the end; new
// functions must go above it.
constexpr LNativeFuncDesc kEnd{nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr};

// Overloads share a script name and differ in the parameter text. That text must agree with what
// the native function reads: a "long" row needs a method using NextInteger, a "double" row one
// using NextDouble.
const LNativeFuncDesc kMathStatics[] = {
    {U"sqrt", &LMathClass::method_sqrt, 1, U"public static", U"double", U"double x", U"平方根を計算します。", nullptr},
    {U"pow", &LMathClass::method_pow, 1, U"public static", U"double", U"double x, double y", U"x の y 乗を計算します。", nullptr},
    {U"exp", &LMathClass::method_exp, 1, U"public static", U"double", U"double x", U"e の x 乗を計算します。", nullptr},
    {U"log", &LMathClass::method_log, 1, U"public static", U"double", U"double x", U"自然対数を計算します。", nullptr},
    {U"log10", &LMathClass::method_log10, 1, U"public static", U"double", U"double x", U"常用対数を計算します。", nullptr},
    {U"sin", &LMathClass::method_sin, 1, U"public static", U"double", U"double x", U"正弦を計算します。", nullptr},
    {U"cos", &LMathClass::method_cos, 1, U"public static", U"double", U"double x", U"余弦を計算します。", nullptr},
    {U"tan", &LMathClass::method_tan, 1, U"public static", U"double", U"double x", U"正接を計算します。", nullptr},
    {U"asin", &LMathClass::method_asin, 1, U"public static", U"double", U"double x", U"逆正弦を計算します。", nullptr},
    {U"acos", &LMathClass::method_acos, 1, U"public static", U"double", U"double x", U"逆余弦を計算します。", nullptr},
    {U"atan", &LMathClass::method_atan, 1, U"public static", U"double", U"double x", U"逆正接を計算します。", nullptr},
    {U"atan2", &LMathClass::method_atan2, 1, U"public static", U"double", U"double y, double x", U"y / x の逆正接を計算します。", nullptr},
    {U"floor", &LMathClass::method_floor, 1, U"public static", U"double", U"double x", U"x 以下の最大の整数値を計算します。", nullptr},
    {U"round", &LMathClass::method_round, 1, U"public static", U"double", U"double x", U"四捨五入した値を計算します。", nullptr},
    {U"abs", &LMathClass::method_abs_long, 1, U"public static", U"long", U"long x", U"絶対値を計算します。", nullptr},
    {U"abs", &LMathClass::method_abs_double, 1, U"public static", U"double", U"double x", U"絶対値を計算します。", nullptr},
    {U"max", &LMathClass::method_max_long, 1, U"public static", U"long", U"long x, long y", U"大きい方の値を返します。", nullptr},
    {U"max", &LMathClass::method_max_double, 1, U"public static", U"double", U"double x, double y", U"大きい方の値を返します。", nullptr},
    {U"min", &LMathClass::method_min_long, 1, U"public static", U"long", U"long x, long y", U"小さい方の値を返します。", nullptr},
    {U"min", &LMathClass::method_min_double, 1, U"public static", U"double", U"double x, double y", U"小さい方の値を返します。", nullptr},
    {U"clamp", &LMathClass::method_clamp_long, 1, U"public static", U"long", U"long x, long l, long h", U"x を [l, h] の範囲に収めます。", nullptr},
    {U"clamp", &LMathClass::method_clamp_double, 1, U"public static", U"double", U"double x, double l, double h", U"x を [l, h] の範囲に収めます。", nullptr},
    {U"random", &LMathClass::method_random, 0, U"public static", U"double", U"double x", U"[0, x) の一様乱数を返します。", nullptr},
    kEnd,
};

// Initial values are given as text. Their 21 significant digits are more than the 17 that suffice
// to identify a double.
const LNativeVarDesc kMathVariables[] = {
    {U"PI", U"public static const", U"double", U"3.14159265358979323846", nullptr, U"円周率"},
    {U"E", U"public static const", U"double", U"2.71828182845904523536", nullptr, U"自然対数の底"},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

// The fields are positional: instance functions, statics, variables, operators, description. Only
// the two tables this class has are filled in.
const LNativeClassDesc kMathDesc{nullptr, kMathStatics, kMathVariables, nullptr, nullptr};

}  // namespace

void LMathClass::ImportNativeClass() { ImportNativeClassDesc(this, &kMathDesc); }

void LMathClass::method_sqrt(LContext &context) { Unary<Sqrt>(context); }
void LMathClass::method_pow(LContext &context) { Binary<Pow>(context); }
void LMathClass::method_exp(LContext &context) { Unary<Exp>(context); }
void LMathClass::method_log(LContext &context) { Unary<Log>(context); }
void LMathClass::method_log10(LContext &context) { Unary<Log10>(context); }
void LMathClass::method_sin(LContext &context) { Unary<Sin>(context); }
void LMathClass::method_cos(LContext &context) { Unary<Cos>(context); }
void LMathClass::method_tan(LContext &context) { Unary<Tan>(context); }
void LMathClass::method_asin(LContext &context) { Unary<Asin>(context); }
void LMathClass::method_acos(LContext &context) { Unary<Acos>(context); }
void LMathClass::method_atan(LContext &context) { Unary<Atan>(context); }
void LMathClass::method_atan2(LContext &context) { Binary<Atan2>(context); }
void LMathClass::method_floor(LContext &context) { Unary<Floor>(context); }
void LMathClass::method_round(LContext &context) { Unary<Round>(context); }

void LMathClass::method_abs_long(LContext &context) {
  LArgumentReader args(context);
  // Negation is done on the unsigned value, where wraparound is defined: -5 becomes 2^64 - 5, and
  // 0 minus that is 5. Negating the signed value directly would overflow for the most negative
  // long.
  const int64_t x = args.NextInteger();
  // The most negative long has no positive counterpart and stays as it is.
  context.SetResultInteger(x < 0 ? static_cast<int64_t>(0 - static_cast<uint64_t>(x)) : x);
}

void LMathClass::method_abs_double(LContext &context) {
  LArgumentReader args(context);
  context.SetResultDouble(std::fabs(args.NextDouble()));
}

void LMathClass::method_max_long(LContext &context) {
  LArgumentReader args(context);
  // Both operands stay 64-bit integers throughout, so longs beyond 2^53 compare exactly, which
  // they would not after conversion to double.
  const int64_t x = args.NextInteger();
  context.SetResultInteger(Max(x, args.NextInteger()));
}

void LMathClass::method_max_double(LContext &context) {
  LArgumentReader args(context);
  const double x = args.NextDouble();
  context.SetResultDouble(Max(x, args.NextDouble()));
}

void LMathClass::method_min_long(LContext &context) {
  LArgumentReader args(context);
  const int64_t x = args.NextInteger();
  context.SetResultInteger(Min(x, args.NextInteger()));
}

void LMathClass::method_min_double(LContext &context) {
  LArgumentReader args(context);
  const double x = args.NextDouble();
  context.SetResultDouble(Min(x, args.NextDouble()));
}

void LMathClass::method_clamp_long(LContext &context) {
  LArgumentReader args(context);
  const int64_t x = args.NextInteger();
  const int64_t l = args.NextInteger();
  // The lower bound is applied first and the upper bound last, so h wins if the bounds are
  // crossed: clamp(5, 10, 3) goes to 10, then to 3. In the usual order, clamp(12, 0, 10) stays 12
  // and then becomes 10.
  context.SetResultInteger(Min(Max(x, l), args.NextInteger()));
}

void LMathClass::method_clamp_double(LContext &context) {
  LArgumentReader args(context);
  const double x = args.NextDouble();
  const double l = args.NextDouble();
  // A NaN x passes through both steps and is returned, whereas a NaN bound never replaces x and so
  // acts as no bound.
  context.SetResultDouble(Min(Max(x, l), args.NextDouble()));
}

void LMathClass::method_random(LContext &context) {
  LArgumentReader args(context);
  // The draw is scaled by the argument: 0.25 with x = 10 gives 2.5. A negative x puts the results
  // below zero, so the same draw with x = -10 gives -2.5.
  context.SetResultDouble(CanonicalDouble() * args.NextDouble());
}

}  // namespace Sorvath
