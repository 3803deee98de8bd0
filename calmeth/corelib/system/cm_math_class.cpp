/*
 * Builds the script class whose constants and functions work on doubles. Each native takes its
 * arguments as doubles, calls a plain C++ function and wraps the result as a new script number.
 * The plain functions of one double are reached in two ways: through the Unary adapter when a
 * script calls the member, and by address through UnaryFunctionOf. The two ways use separate
 * tables, so a new function of one double goes into both under the same name, or the two paths
 * part. No state is kept between calls.
 */
#include "calmeth/corelib/system/cm_math_class.h"

#include <cmath>
#include <cwchar>

#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_context.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMMathClass, "Calmeth::CMMathClass", CMClass)

namespace {


// The nearest integer, halves away from zero; NaN gives 0 and values beyond the 64-bit range
// the nearest end of it.
int64_t RoundHalfAway(double a) {
  if (std::isnan(a)) return 0;
  // As a double this literal is 2^63, one above INT64_MAX, so the test must include equality. The
  // next double below it is 2^63 - 1024, which llround can still return.
  if (a >= 9223372036854775807.0) return INT64_MAX;
  if (a <= -9223372036854775808.0) return INT64_MIN;
  return std::llround(a);
}

// A NaN on one side gives the other side: a is tested here, and when b is NaN the comparison is
// false and a comes back.
double Max(double a, double b) {
  if (std::isnan(a)) return b;
  return b > a ? b : a;
}

double Min(double a, double b) {
  if (std::isnan(a)) return b;
  return b < a ? b : a;
}

// Copying a positive sign also turns -0.0 into 0.0, which a test for a < 0 would miss.
double Abs(double a) { return std::copysign(a, 1.0); }
double Rint(double a) {
  // Beyond 2^53 every double is whole already; the integer path would clamp it.
  if (std::isnan(a) || std::isinf(a) || std::fabs(a) >= 4503599627370496.0) return a;
  return static_cast<double>(RoundHalfAway(a));
}

// The function is a template argument, so each instance is a callback of its own with the plain
// native signature and needs no user data.
template <double (*F)(double)>
CMObject *Unary(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  return ctx->NewNumber(F(CMNativeArguments(arguments, count).GetNumber(0)));
}

template <double (*F)(double, double)>
CMObject *Binary(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  const CMNativeArguments args(arguments, count);
  return ctx->NewNumber(F(args.GetNumber(0), args.GetNumber(1)));
}

CMObject *Round(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  return ctx->NewInteger(RoundHalfAway(CMNativeArguments(arguments, count).GetNumber(0)), 7);
}

// The std functions are overloaded by type; these wrappers have one signature, so their address
// can be a template argument or a table entry.
double Acos(double a) { return std::acos(a); }
double Asin(double a) { return std::asin(a); }
double Atan(double a) { return std::atan(a); }
double Atan2(double y, double x) { return std::atan2(y, x); }
double Cos(double a) { return std::cos(a); }
double Sin(double a) { return std::sin(a); }
double Tan(double a) { return std::tan(a); }
double Log(double a) { return std::log(a); }
double Log10(double a) { return std::log10(a); }
double Pow(double a, double b) { return std::pow(a, b); }
double Sqrt(double a) { return std::sqrt(a); }
double Floor(double a) { return std::floor(a); }

// The members of one double, by name: the natives' and what a compiled loop calls in place.
constexpr struct {
  const wchar_t *name;
  double (*apply)(double);
} kUnaryFunctions[] = {
    {L"abs", &Abs},   {L"acos", &Acos}, {L"asin", &Asin}, {L"atan", &Atan},   {L"cos", &Cos},     {L"sin", &Sin},
    {L"tan", &Tan},   {L"log", &Log},   {L"log10", &Log10}, {L"sqrt", &Sqrt}, {L"floor", &Floor}, {L"rint", &Rint},
};

}  // namespace

void CMMathClass::DeclareMembers(CMContext *ctx) {
  CMNativeDeclarer declare(ctx, this);
  declare.Constant(L"E", ctx->NewNumber(2.718281828459045));
  declare.Constant(L"PI", ctx->NewNumber(3.141592653589793));
  const struct {
    const wchar_t *name;
    const wchar_t *prototype;
    const wchar_t *result;
    CMNativeCallback callback;
  } functions[] = {
      {L"abs", L"double a", L"double", &Unary<Abs>},
      {L"acos", L"double a", L"double", &Unary<Acos>},
      {L"asin", L"double a", L"double", &Unary<Asin>},
      {L"atan", L"double a", L"double", &Unary<Atan>},
      {L"atan2", L"double y, double x", L"double", &Binary<Atan2>},
      {L"cos", L"double a", L"double", &Unary<Cos>},
      {L"sin", L"double a", L"double", &Unary<Sin>},
      {L"tan", L"double a", L"double", &Unary<Tan>},
      {L"log", L"double a", L"double", &Unary<Log>},
      {L"log10", L"double a", L"double", &Unary<Log10>},
      {L"max", L"double a, double b", L"double", &Binary<Max>},
      {L"min", L"double a, double b", L"double", &Binary<Min>},
      {L"pow", L"double a, double b", L"double", &Binary<Pow>},
      {L"sqrt", L"double a", L"double", &Unary<Sqrt>},
      {L"floor", L"double a", L"double", &Unary<Floor>},
      {L"rint", L"double a", L"double", &Unary<Rint>},
      {L"round", L"double a", L"long", &Round},
  };
  for (const auto &function : functions) {
    declare.Function(function.name, function.result, function.prototype, function.callback);
  }
}

// Names are compared exactly, case included. "round" is not found because it gives an integer, nor
// is "max" because it takes two doubles.
CMMathClass::UnaryFunction CMMathClass::UnaryFunctionOf(const wchar_t *name) {
  for (const auto &function : kUnaryFunctions) {
    if (name != nullptr && std::wcscmp(function.name, name) == 0) return function.apply;
  }
  return nullptr;
}

}  // namespace Calmeth
