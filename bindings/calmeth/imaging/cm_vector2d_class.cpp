// `Vector2D`: two floats with float arithmetic. `this` and the vector arguments may be any
// typed-array view (its first 8 bytes) or any object with members x and y.
#include <cmath>

#include "bindings/calmeth/cm_structure_fields.h"
#include "bindings/calmeth/imaging/cm_imaging_classes.h"
#include "bindings/calmeth/imaging/cm_vector2d_access.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/memory/cm_element_type.h"

namespace Calmeth {

// Gives scripts a two-float vector whose methods work on native copies, not on the object itself.
// A method reads self through This and any vector operand through Argument, computes, and then
// either writes back through Store or returns a new value. Because both operands are copied before
// the write, adding a vector to itself doubles it. A bad self raises an exception, whereas a bad
// argument raises none here and leaves self unchanged.
BSL_IMPLEMENT_RUNTIME_CLASS(CMVector2DClass, "Calmeth::CMVector2DClass", CMStructuredPointerClass)

namespace vector2d_members {

// `this` as a vector; a view too short to hold one is refused with the structure message.
bool This(CMContext *ctx, CMObject *self, Vector2DValue &v) {
  if (ReadVector2D(ctx, self, v)) return true;
  // Only a null self gets the first message; a reference that leads to nothing gets the second, as
  // a short view does.
  if (self == nullptr) {
    RaiseOnce(ctx, L"this が Vector2D ではありません");
  } else {
    RaiseOnce(ctx, L"Vector2D の this ポインタが有効ではありません");
  }
  return false;
}

bool Argument(CMContext *ctx, CMObject **arguments, uint32_t count, Vector2DValue &v) {
  // Failure is only reported to the caller, which chooses the outcome: equals answers false, the
  // other methods return null.
  return ReadVector2D(ctx, CMNativeArguments(arguments, count).GetRaw(0), v);
}

CMObject *Store(CMContext *ctx, CMObject *self, const Vector2DValue &v) {
  WriteVector2D(ctx, self, v);
  return ReturnThis(self);
}

CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return ConstructFloatFields(ctx, self, arguments, count, L"Vector2D", 2);
}

CMObject *Equals(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Vector2DValue a, b;
  if (!This(ctx, self, a)) return nullptr;
  if (!Argument(ctx, arguments, count, b)) return ctx->NewBoolean(false);
  // The tolerance applies to each component, not to the distance. It matters only for small
  // values: neighbouring floats from 1.0 upwards are at least about 1.19e-7 apart, so there only
  // identical components pass. A NaN difference compares as unequal.
  const float dx = a.x - b.x, dy = a.y - b.y;
  return ctx->NewBoolean(std::fabs(static_cast<double>(dx)) <= 1e-7 && std::fabs(static_cast<double>(dy)) <= 1e-7);
}

CMObject *Clone(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  Vector2DValue v;
  if (!This(ctx, self, v)) return nullptr;
  uint8_t *bytes = nullptr;
  CMObject *made = NewStructureResult(ctx, L"Vector2D", bytes);
  // The copy is always a Vector2D, even when self is another kind of view or an object with x and
  // y.
  if (made != nullptr) WriteVector2D(ctx, made, v);
  return made;
}

CMObject *Copy(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Vector2DValue a, b;
  // The value of a is not used; reading it checks self first, so a bad self raises before the
  // argument is looked at.
  if (!This(ctx, self, a) || !Argument(ctx, arguments, count, b)) return nullptr;
  return Store(ctx, self, b);
}

CMObject *Add(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Vector2DValue a, b;
  if (!This(ctx, self, a) || !Argument(ctx, arguments, count, b)) return nullptr;
  return Store(ctx, self, {a.x + b.x, a.y + b.y});
}

CMObject *Sub(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Vector2DValue a, b;
  if (!This(ctx, self, a) || !Argument(ctx, arguments, count, b)) return nullptr;
  return Store(ctx, self, {a.x - b.x, a.y - b.y});
}

CMObject *Mul(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Vector2DValue a;
  if (!This(ctx, self, a)) return nullptr;
  const double s = CMNativeArguments(arguments, count).GetNumber(0, 0.0);
  // The product is formed in double and narrowed once, so s is not rounded to float beforehand.
  return Store(ctx, self, {ToFloat(static_cast<double>(a.x) * s), ToFloat(static_cast<double>(a.y) * s)});
}

CMObject *Div(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Vector2DValue a;
  if (!This(ctx, self, a)) return nullptr;
  const double s = CMNativeArguments(arguments, count).GetNumber(0, 0.0);
  // There is no test for zero: under IEEE division, (1, 0) divided by 0 gives infinity and NaN.
  return Store(ctx, self, {static_cast<float>(static_cast<double>(a.x) / s),
                           static_cast<float>(static_cast<double>(a.y) / s)});
}

CMObject *InnerProduct(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Vector2DValue a, b;
  if (!This(ctx, self, a) || !Argument(ctx, arguments, count, b)) return nullptr;
  // Each product is rounded to float before the sum, which keeps the result in float precision
  // although the script receives a double.
  const float px = a.x * b.x, py = a.y * b.y;
  const float sum = px + py;
  return ctx->NewNumber(sum);
}

CMObject *Absolute(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  Vector2DValue a;
  if (!This(ctx, self, a)) return nullptr;
  // The squares are floats, so a component beyond about 1.8e19 overflows to infinity and so does
  // the length. (3, 4) gives 25 and then 5.
  const float squares = a.x * a.x + a.y * a.y;
  return ctx->NewNumber(std::sqrt(squares));
}

CMObject *Normalize(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  Vector2DValue a;
  if (!This(ctx, self, a)) return nullptr;
  const float squares = a.x * a.x + a.y * a.y;
  const float len = std::sqrt(squares);
  // A zero length selects the factor 1, which keeps (0, 0) as it is instead of dividing by zero.
  // Components so tiny that their squares underflow to 0 also stay unchanged. For (3, 4) the
  // factor is 0.2, giving about (0.6, 0.8).
  const float f = len > 0.0f ? 1.0f / len : 1.0f;
  return Store(ctx, self, {a.x * f, a.y * f});
}

}  // namespace vector2d_members

void CMVector2DClass::DeclareMembers(CMContext *ctx) {
  CMStructuredPointerClass::DeclareMembers(ctx);
  // x comes before y to match offsets 0 and 4, where ReadVector2D and WriteVector2D expect them in
  // a view.
  DeclareNumberFields(ctx, this, kCachedFloat, {L"x", L"y"});
  CMNativeDeclarer declare(ctx, this);
  declare.Constructor(L"double x, double y = 0", &vector2d_members::Construct);
  // kNativeConst marks the methods that never reach Store; a method changed to write self must
  // lose it.
  declare.Method(L"equals", L"boolean", L"Vector2D v", &vector2d_members::Equals, kNativeConst);
  declare.Method(L"clone", L"Vector2D", L"", &vector2d_members::Clone, kNativeConst);
  declare.Method(L"copy", L"Vector2D", L"Vector2D src", &vector2d_members::Copy);
  declare.Method(L"add", L"Vector2D", L"Vector2D v", &vector2d_members::Add);
  declare.Method(L"sub", L"Vector2D", L"Vector2D v", &vector2d_members::Sub);
  declare.Method(L"mul", L"Vector2D", L"double s", &vector2d_members::Mul);
  declare.Method(L"div", L"Vector2D", L"double s = 0", &vector2d_members::Div);
  declare.Method(L"innerProduct", L"double", L"Vector2D v", &vector2d_members::InnerProduct, kNativeConst);
  declare.Method(L"absolute", L"double", L"", &vector2d_members::Absolute, kNativeConst);
  declare.Method(L"normalize", L"Vector2D", L"", &vector2d_members::Normalize);
}

}  // namespace Calmeth
