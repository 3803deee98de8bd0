// `Vector3D`: three floats with single-precision arithmetic. Its `this` check only asks for 12
// bytes, so a larger structure (Vector3D4) is served through its first three floats.
#include <cmath>

#include "bindings/calmeth/cm_structure_fields.h"
#include "bindings/calmeth/math/cm_float_structure.h"
#include "bindings/calmeth/math/cm_math_classes.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_virtual_machine.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMVector3DClass, "Calmeth::CMVector3DClass", CMStructuredPointerClass)

namespace vector3d_members {

struct Vector3D {
  static constexpr const wchar_t *kName = L"Vector3D";
  static constexpr int kFloats = 3;
};

// The sum runs left to right in float, grouped as in InnerProduct; float addition is not
// associative, so another grouping can change the last bit. For (3, 4, 0) it is 9 + 16 + 0 = 25,
// and the length is 5.
float Length(const float v[3]) {
  const float squares = (v[0] * v[0] + v[1] * v[1]) + v[2] * v[2];
  return std::sqrt(squares);
}

CMObject *Absolute(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const uint8_t *at = FloatThis<Vector3D>(ctx, self);
  if (at == nullptr) return nullptr;
  float v[3];
  LoadFloats(at, v, 3);
  return ctx->NewNumber(Length(v));
}

// Rescales the vector in place and returns the same object, so calls can be chained. For (0, 3,
// 4), n is 5, k is 0.2 and the floats become about (0, 0.6, 0.8).
CMObject *Normalize(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  uint8_t *at = FloatThis<Vector3D>(ctx, self);
  if (at == nullptr) return nullptr;
  float v[3];
  LoadFloats(at, v, 3);
  const float n = Length(v);
  // A zero vector has no direction, so it keeps its floats instead of being divided by 0. A NaN
  // length fails this test as well.
  if (n > 0.0f) {
    const float k = 1.0f / n;
    for (float &c : v) c *= k;
    StoreFloats(at, v, 3);
  }
  return ReturnThis(self);
}

CMObject *InnerProduct(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const uint8_t *at = FloatThis<Vector3D>(ctx, self);
  if (at == nullptr) return nullptr;
  const uint8_t *from = FloatArgument<Vector3D>(ctx, arguments, count, L"innerProduct");
  if (from == nullptr) return nullptr;
  float a[3], b[3];
  LoadFloats(at, a, 3);
  LoadFloats(from, b, 3);
  const float sum = (a[0] * b[0] + a[1] * b[1]) + a[2] * b[2];
  return ctx->NewNumber(sum);
}

// The product goes into a new Vector3D, so neither operand changes. (1, 0, 0) with (0, 1, 0) gives
// c[2] = 1 * 1 - 0 * 0 and so (0, 0, 1); swapping the operands flips the sign.
CMObject *ExteriorProduct(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const uint8_t *at = FloatThis<Vector3D>(ctx, self);
  if (at == nullptr) return nullptr;
  const uint8_t *from = FloatArgument<Vector3D>(ctx, arguments, count, L"exteriorProduct");
  if (from == nullptr) return nullptr;
  float a[3], b[3];
  LoadFloats(at, a, 3);
  LoadFloats(from, b, 3);
  const float c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  uint8_t *bytes = nullptr;
  CMObject *made = NewStructureResult(ctx, L"Vector3D", bytes);
  // bytes is set by NewStructureResult and is written only when an object was made; otherwise the
  // null result goes straight back.
  if (made != nullptr) StoreFloats(bytes, c, 3);
  return made;
}

}  // namespace vector3d_members

void CMVector3DClass::DeclareMembers(CMContext *ctx) {
  using vector3d_members::Vector3D;
  CMStructuredPointerClass::DeclareMembers(ctx);
  // The natives take floats by position, so x, y and z must keep the order of v[0], v[1] and v[2].
  DeclareNumberFields(ctx, this, kCachedFloat, {L"x", L"y", L"z"});
  CMNativeDeclarer declare(ctx, this);
  declare.Constructor(L"double x, double y = 0, double z = 0", &FloatConstruct<Vector3D>);
  declare.Method(L"equals", L"boolean", L"Vector3D v", &FloatEquals<Vector3D>, kNativeConst);
  declare.Method(L"clone", L"Vector3D", L"", &FloatClone<Vector3D>, kNativeConst);
  // Vector3D4 removes copy, add and sub by name before declaring its own, so a rename here has to
  // be repeated there.
  declare.Method(L"copy", L"Vector3D", L"Vector3D src", &FloatCopy<Vector3D>);
  declare.Method(L"add", L"Vector3D", L"Vector3D v", &FloatAdd<Vector3D>);
  declare.Method(L"sub", L"Vector3D", L"Vector3D v", &FloatSub<Vector3D>);
  declare.Method(L"mul", L"Vector3D", L"double s", &FloatMul<Vector3D>);
  declare.Method(L"div", L"Vector3D", L"double s", &FloatDiv<Vector3D>);
  declare.Method(L"absolute", L"double", L"", &vector3d_members::Absolute, kNativeConst);
  declare.Method(L"normalize", L"Vector3D", L"", &vector3d_members::Normalize);
  declare.Method(L"innerProduct", L"double", L"Vector3D v", &vector3d_members::InnerProduct, kNativeConst);
  declare.Method(L"exteriorProduct", L"Vector3D", L"Vector3D v", &vector3d_members::ExteriorProduct, kNativeConst);
}

}  // namespace Calmeth
