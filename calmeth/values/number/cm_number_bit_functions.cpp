// The static bit-pattern functions of the number classes: "doubleToLongBits",
// "floatToIntBits", "longBitsToDouble" and "intBitsToFloat".
#include <cstring>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/number/cm_integer_class.h"
#include "calmeth/values/number/cm_number_class.h"
#include "system/string/s_parser_error_tracer.h"

namespace Calmeth {

namespace {

// A missing, null or unreadable argument counts as 0.
double NumberArgument(CMObject **arguments, uint32_t count) {
  double value = 0;
  if (count == 0 || arguments[0] == nullptr || !arguments[0]->GetNumber(value)) return 0;
  return value;
}

int64_t IntegerArgument(CMObject **arguments, uint32_t count) {
  int64_t value = 0;
  if (count == 0 || arguments[0] == nullptr || !arguments[0]->GetInteger(value)) return 0;
  return value;
}

// Copies the bytes and does no numeric conversion: 1.0 gives 4607182418800017408, and 0.0 gives 0.
CMObject *DoubleToLongBits(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  const double value = NumberArgument(arguments, count);
  int64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return ctx->NewInteger(bits, 7);
}

CMObject *FloatToIntBits(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  // Rounded to float first, since the pattern wanted is the 32-bit one: 1.0 gives 1065353216.
  const auto value = static_cast<float>(NumberArgument(arguments, count));
  int32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  // The signed 32-bit pattern widens with its sign, so -1.0 gives -1082130432 and not 3212836864.
  return ctx->NewInteger(bits, 7);
}

// The reverse of DoubleToLongBits: 4607182418800017408 gives 1.0 again. A call without an argument
// gives 0.0, whose bits are all zero.
CMObject *LongBitsToDouble(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  const int64_t bits = IntegerArgument(arguments, count);
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return ctx->NewNumber(value);
}

CMObject *IntBitsToFloat(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  // Only the low 32 bits are kept, so -1082130432 and 3212836864 both give -1.0.
  const auto bits = static_cast<uint32_t>(IntegerArgument(arguments, count));
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  // Widening a float to a double is exact, so no finite value changes here.
  return ctx->NewNumber(value);
}

// Shared by both DeclareMembers below, so the two functions have the same names and signatures on
// the Number class and on the integer classes.
void DeclareFromBits(CMNamespace *cls, CMContext *ctx, SSystem::SParserErrorInterface *tracer) {
  cls->DeclareFunction(ctx, tracer, L"longBitsToDouble", L"double", L"long bits", nullptr,
                       &LongBitsToDouble, nullptr, nullptr);
  cls->DeclareFunction(ctx, tracer, L"intBitsToFloat", L"float", L"int bits", nullptr,
                       &IntBitsToFloat, nullptr, nullptr);
}

}  // namespace

// Declares all four functions on the Number class. Without a context nothing is declared.
void CMNumberClass::DeclareMembers(CMContext *ctx) {
  if (ctx == nullptr) return;
  SSystem::SParserErrorTracer tracer;
  DeclareFunction(ctx, &tracer, L"doubleToLongBits", L"long", L"double a", nullptr,
                  &DoubleToLongBits, nullptr, nullptr);
  DeclareFunction(ctx, &tracer, L"floatToIntBits", L"int", L"float a", nullptr,
                  &FloatToIntBits, nullptr, nullptr);
  DeclareFromBits(this, ctx, &tracer);
}

// Runs for each integer class object, whatever its kind. Only the two functions that start from a
// bit pattern are declared here; the two that produce one belong to the Number class.
void CMIntegerClass::DeclareMembers(CMContext *ctx) {
  if (ctx == nullptr) return;
  SSystem::SParserErrorTracer tracer;
  DeclareFromBits(this, ctx, &tracer);
}

}  // namespace Calmeth
