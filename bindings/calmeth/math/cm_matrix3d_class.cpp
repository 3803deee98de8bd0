// `Matrix3D`: nine floats in row order, vectors as columns. Products and rotations multiply
// `this` on the right; the replacing methods build their matrix without reading `this`.
#include <cmath>
#include <cstring>

#include "bindings/calmeth/math/cm_float_structure.h"
#include "bindings/calmeth/math/cm_math_classes.h"
#include "bindings/calmeth/math/cm_matrix3_math.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_virtual_machine.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMMatrix3DClass, "Calmeth::CMMatrix3DClass", CMStructuredPointerClass)

namespace matrix3d_members {

// The traits through which the shared Float templates serve this class as a plain row of nine
// floats.
struct Matrix3D {
  static constexpr const wchar_t *kName = L"Matrix3D";
  static constexpr int kFloats = 9;
};

constexpr uint64_t kMatrixBytes = 36;
constexpr uint64_t kVectorBytes = 12;

Matrix3 Load(const uint8_t *at) {
  Matrix3 m;
  LoadFloats(at, m.m, 9);
  return m;
}
void Store(uint8_t *at, const Matrix3 &m) { StoreFloats(at, m.m, 9); }

uint8_t *This(CMContext *ctx, CMObject *self) { return FloatThis<Matrix3D>(ctx, self); }

// A vector argument (12 bytes) read into v, or the method's message.
bool Vector(CMContext *ctx, const CMNativeArguments &args, uint32_t i, const wchar_t *method, float v[3]) {
  const uint8_t *at = StructureArgument(args, i, kVectorBytes);
  if (at == nullptr) {
    RaiseBadArgument(ctx, L"Matrix3D", method);
    return false;
  }
  LoadFloats(at, v, 3);
  return true;
}

CMObject *ConstructColumns(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = ConstructStructure(ctx, self, L"Matrix3D");
  if (at == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  // The new all-zero structure is in place first: columns read before a bad one stay written.
  for (uint32_t j = 0; j < 3; ++j) {
    // Vector j fills column j, so the second one goes to floats 1, 4 and 7.
    const uint8_t *column = StructureArgument(args, j, kVectorBytes);
    if (column == nullptr) return RaiseOnce(ctx, L"Matrix3D 構造体情報の引数が不正です");
    float v[3];
    LoadFloats(column, v, 3);
    for (int r = 0; r < 3; ++r) StoreFloat(at + 4 * (3 * r + j), v[r]);
  }
  return nullptr;
}

CMObject *ConstructQuaternion(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  // `this` and the argument are checked before ConstructStructure runs, so a bad quaternion leaves
  // no half-written matrix, unlike the constructor from columns.
  if (!CheckConstructorThis(ctx, self, L"Matrix3D")) return nullptr;
  const uint8_t *from = StructureArgument(CMNativeArguments(arguments, count), 0, 16);
  if (from == nullptr) return RaiseOnce(ctx, L"Matrix3D 構造体情報の引数が不正です");
  float q[4];
  LoadFloats(from, q, 4);
  uint8_t *at = ConstructStructure(ctx, self, L"Matrix3D");
  if (at == nullptr) return nullptr;
  auto twice = [](float x) { return x + x; };
  const float q00 = q[0] * q[0], q11 = q[1] * q[1], q22 = q[2] * q[2], q33 = q[3] * q[3];
  // q[0] is the scalar part and q[1] to q[3] the vector part: (1, 0, 0, 0) gives the identity. The
  // quaternion is not normalised, so its squared length scales the matrix: (2, 0, 0, 0) gives 4 on
  // the diagonal.
  const Matrix3 m = {{((q00 + q11) - q22) - q33, twice(q[1] * q[2] - q[0] * q[3]), twice(q[1] * q[3] + q[0] * q[2]),
                      twice(q[1] * q[2] + q[0] * q[3]), (q22 + (q00 - q11)) - q33, twice(q[2] * q[3] - q[0] * q[1]),
                      twice(q[1] * q[3] - q[0] * q[2]), twice(q[2] * q[3] + q[0] * q[1]), q33 + ((q00 - q11) - q22)}};
  Store(at, m);
  return nullptr;
}

// this × m row by row, m read from its storage as each row is done (it may be `this`).
CMObject *MulMatrix(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  const uint8_t *b = FloatArgument<Matrix3D>(ctx, arguments, count, L"mul");
  if (b == nullptr) return nullptr;
  for (int r = 0; r < 3; ++r) {
    // Each row is computed completely before it is stored. When the argument is `this`, later rows
    // read the rows already replaced, so Multiply on loaded copies would give a different result.
    float a[3], row[3];
    LoadFloats(at + 12 * r, a, 3);
    for (int j = 0; j < 3; ++j) {
      const float p0 = a[0] * LoadFloat(b + 4 * j), p1 = a[1] * LoadFloat(b + 4 * (3 + j)),
                  p2 = a[2] * LoadFloat(b + 4 * (6 + j));
      row[j] = (p0 + p1) + p2;
    }
    StoreFloats(at + 12 * r, row, 3);
  }
  return ReturnThis(self);
}

// The vector is a column on the right of the matrix. The product goes into a new Vector3D; `this`
// and the argument stay as they are.
CMObject *MulVector(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  float v[3], r[3];
  if (!Vector(ctx, CMNativeArguments(arguments, count), 0, L"mul", v)) return nullptr;
  Apply(Load(at), v, r);
  uint8_t *bytes = nullptr;
  CMObject *made = NewStructureResult(ctx, L"Vector3D", bytes);
  if (made != nullptr) StoreFloats(bytes, r, 3);
  return made;
}

CMObject *Transpose(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  Matrix3 m = Load(at);
  for (int r = 0; r < 3; ++r) {
    // Starting at r + 1 swaps each pair once; going over all columns would swap every pair back.
    for (int c = r + 1; c < 3; ++c) std::swap(m.m[3 * r + c], m.m[3 * c + r]);
  }
  Store(at, m);
  return ReturnThis(self);
}

CMObject *InverseThis(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  // A matrix with determinant 0 becomes all zero through Inverse, and no message is raised.
  Store(at, Inverse(Load(at)));
  return ReturnThis(self);
}

CMObject *DeterminantOf(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const uint8_t *at = This(ctx, self);
  return at != nullptr ? ctx->NewNumber(Determinant(Load(at))) : nullptr;
}

CMObject *MagnifyByVector(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  float v[3];
  if (!Vector(ctx, CMNativeArguments(arguments, count), 0, L"magnifyByVector", v)) return nullptr;
  Matrix3 m = Load(at);
  for (int r = 0; r < 3; ++r) {
    // Scales column c by v[c], which is `this` times a diagonal matrix: (2, 1, 1) doubles floats
    // 0, 3 and 6.
    for (int c = 0; c < 3; ++c) m.m[3 * r + c] *= v[c];
  }
  Store(at, m);
  return ReturnThis(self);
}

// Replaces `this` with a matrix that stretches by s along v and leaves the directions
// perpendicular to v alone. Its old content is not read.
CMObject *MagnifyOnVectorOf(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  float v[3];
  if (!Vector(ctx, args, 0, L"magnifyOnVectorOf", v)) return nullptr;
  const float s = ToFloat(args.GetNumber(1, 0.0));
  const float squares = (v[0] * v[0] + v[1] * v[1]) + v[2] * v[2];
  // A vector too short to give a direction leaves `this` unchanged. Written as a negation, the
  // test also catches a NaN length.
  if (!(static_cast<double>(std::sqrt(squares)) > 1e-8)) return ReturnThis(self);
  Matrix3 r = Matrix3::Identity();
  RotateByDirection(r, v);
  // Read from the right: r turns v onto the z axis, the diagonal scales z by s, and the inverse
  // turns back. With v = (0, 0, 1) and s = 2 the result is the diagonal 1, 1, 2.
  Store(at, Multiply(Multiply(Inverse(r), Matrix3::Diagonal(1.0f, 1.0f, s)), r));
  return ReturnThis(self);
}

// One body for the three axes, chosen by the template argument. Scripts pass the sine first and
// then the cosine; whether the two belong to one angle is not checked, and a missing one counts as
// 0.
template <void (*Rotate)(Matrix3 &, double, double)>
CMObject *RotateOn(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  Matrix3 m = Load(at);
  Rotate(m, args.GetNumber(0, 0.0), args.GetNumber(1, 0.0));
  Store(at, m);
  return ReturnThis(self);
}

CMObject *RotateOnVectorOf(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  float v[3];
  if (!Vector(ctx, args, 0, L"rotateOnVectorOf", v)) return nullptr;
  // There is no length test here: for a zero vector RotateByDirection does nothing, r stays the
  // identity and the turn is about the z axis.
  Matrix3 r = Matrix3::Identity();
  RotateByDirection(r, v);
  Matrix3 w = Inverse(r);
  // w becomes the inverse of r times the z rotation, and multiplying by r completes the turn about
  // v. For v = (0, 0, 1), sine 1 and cosine 0, the x axis goes to the y axis.
  RotateZ(w, args.GetNumber(1, 0.0), args.GetNumber(2, 0.0));
  Store(at, Multiply(w, r));
  return ReturnThis(self);
}

// The vector scaled to length 1 (sqrt(z² + (x² + y²))) when it has a length.
void Unit(float v[3]) {
  const float squares = v[2] * v[2] + (v[0] * v[0] + v[1] * v[1]);
  const float n = std::sqrt(squares);
  // A zero or NaN length leaves the vector as it is and avoids dividing by 0.
  if (!(n > 0.0f)) return;
  const float k = 1.0f / n;
  for (int i = 0; i < 3; ++i) v[i] *= k;
}

// Replaces `this` with the rotation that takes the direction of v0 to that of v1, by the shortest
// turn. Both vectors are read into copies, so the script's vectors are not normalised.
CMObject *VectorRotationOf(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  float v0[3], v1[3];
  if (!Vector(ctx, args, 0, L"vectorRotationOf", v0) || !Vector(ctx, args, 1, L"vectorRotationOf", v1)) {
    return nullptr;
  }
  // The cross product of v0 and v1 is the turning axis. Its length shrinks with the sine of the
  // angle and with the lengths of both vectors, so near 0 it gives no usable axis.
  float n[3] = {v0[1] * v1[2] - v1[1] * v0[2], v0[2] * v1[0] - v1[2] * v0[0], v0[0] * v1[1] - v1[0] * v0[1]};
  const float squares = n[2] * n[2] + (n[0] * n[0] + n[1] * n[1]);
  const float length = std::sqrt(squares);
  Matrix3 result;
  if (static_cast<double>(length) > 1e-8) {
    const float k = 1.0f / length;
    for (float &c : n) c *= k;
    Matrix3 r = Matrix3::Identity();
    // Turning the axis onto z brings v0 and v1 into the x-y plane, where two coordinates are
    // enough to find the angle.
    RotateByDirection(r, n);
    const Matrix3 q = Inverse(r);
    Unit(v0);
    Unit(v1);
    float a[3], b[3];
    Apply(r, v0, a);
    Apply(r, v1, b);
    // For unit vectors in the plane these are the cosine and sine of the angle from a to b, which
    // is why Unit runs first. v0 = (1, 0, 0) and v1 = (0, 1, 0) give c = 0 and s = 1.
    const float c = a[0] * b[0] + a[1] * b[1], s = a[0] * b[1] - a[1] * b[0];
    const Matrix3 z = {{c, -s, 0, s, c, 0, 0, 0, 1}};
    result = Multiply(Multiply(q, z), r);
  } else if ((v0[0] * v1[0] + v0[1] * v1[1]) + v0[2] * v1[2] < 0.0f) {
    // The vectors are opposite, so no single axis follows from them. With v0 on the z axis, a half
    // turn about y takes z to -z; the diagonal is that half turn. Only the sign of the dot product
    // matters, so the lengths need no scaling.
    Matrix3 r = Matrix3::Identity();
    RotateByDirection(r, v0);
    result = Multiply(Multiply(Inverse(r), Matrix3::Diagonal(-1.0f, 1.0f, -1.0f)), r);
  } else {
    // The same direction needs no turn. A zero vector also ends here, since its dot product is 0.
    result = Matrix3::Identity();
  }
  Store(at, result);
  return ReturnThis(self);
}

// The shared body of the two methods below: it multiplies `this` by the chosen direction rotation
// on the right. A zero vector leaves the matrix as it was.
template <void (*Rotate)(Matrix3 &, const float *)>
CMObject *RotateByVector(CMContext *ctx, CMObject *self, CMObject **arguments, uint32_t count, const wchar_t *method) {
  uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  float v[3];
  if (!Vector(ctx, CMNativeArguments(arguments, count), 0, method, v)) return nullptr;
  Matrix3 m = Load(at);
  Rotate(m, v);
  Store(at, m);
  return ReturnThis(self);
}

CMObject *RotateByAngleOn(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return RotateByVector<&RotateByDirection>(ctx, self, arguments, count, L"rotateByAngleOn");
}

// Multiplies by the inverse of what rotateByAngleOn uses, so calling both with the same vector
// restores `this` up to rounding.
CMObject *RotateForAngle(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return RotateByVector<&RotateAgainstDirection>(ctx, self, arguments, count, L"rotateForAngle");
}

// Replaces `this` with the rotation of a camera at `view` looking at `target`, and returns the
// rotated view point as a new vector.
CMObject *CameraAngleOf(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  float target[3], view[3], top[3];
  if (!Vector(ctx, args, 0, L"cameraAngleOf", target) || !Vector(ctx, args, 1, L"cameraAngleOf", view) ||
      !Vector(ctx, args, 2, L"cameraAngleOf", top)) {
    return nullptr;
  }
  Matrix3 m = Matrix3::Identity();
  // The direction of sight is turned onto the positive z axis. When target and view coincide, this
  // step leaves the identity.
  const float d[3] = {target[0] - view[0], target[1] - view[1], target[2] - view[2]};
  RotateByDirection(m, d);
  float t[3];
  Apply(m, top, t);
  // Only x and y of the turned top vector matter, because its z part lies along the line of sight.
  const float squares = t[0] * t[0] + t[1] * t[1];
  const float r = std::sqrt(squares);
  // A top vector parallel to the line of sight gives no roll, so the matrix is kept without one.
  if (static_cast<double>(r) > 1e-8) {
    // The roll puts the top vector on the negative y axis. For t = (3, 4) r is 5, c is -0.8 and s
    // is -0.6; x becomes -2.4 + 2.4 = 0 and y becomes -1.8 - 3.2 = -5.
    const double c = -static_cast<double>(t[1]) / r, s = -static_cast<double>(t[0]) / r;
    const Matrix3 k = {{static_cast<float>(c), static_cast<float>(-s), 0, static_cast<float>(s),
                        static_cast<float>(c), 0, 0, 0, 1}};
    // k stands on the left because the roll acts after the turn towards the target.
    m = Multiply(k, m);
  }
  Store(at, m);
  float out[3];
  // The view point in the camera's axes, not negated: a point p relative to the camera is m · p
  // minus this vector.
  Apply(m, view, out);
  uint8_t *bytes = nullptr;
  CMObject *made = NewStructureResult(ctx, L"Vector3D", bytes);
  if (made != nullptr) StoreFloats(bytes, out, 3);
  return made;
}

CMObject *TransformVectors(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  // The argument order is destination, source, count, offset, so the count is read from index 2.
  const int32_t n = static_cast<int32_t>(args.GetInteger(2, 0));
  CMObject *to = args.GetObject(0);
  CMObject *from = args.GetObject(1);
  // Both views must cover n elements of 16 bytes before anything is written, so a bad call changes
  // nothing.
  if (count < 2 || !ViewCovers(to, n, 16) || !ViewCovers(from, n, 16)) {
    return RaiseBadArgument(ctx, L"Matrix3D", L"transformVectors");
  }
  // The offset is optional: an argument that does not yield 12 bytes is treated as none, without a
  // message.
  const uint8_t *offsetBytes = StructureArgument(args, 3, kVectorBytes);
  float offset[3] = {0, 0, 0};
  if (offsetBytes != nullptr) LoadFloats(offsetBytes, offset, 3);
  const Matrix3 m = Load(at);
  uint8_t *dst = ViewBytes(to, 0);
  const uint8_t *src = ViewBytes(from, 0);
  for (int32_t i = 0; i < n; ++i) {
    float v[4], r[3];
    // The whole element is read before any of it is written, so source and destination may be the
    // same view.
    LoadFloats(src + 16 * i, v, 4);
    Apply(m, v, r);
    if (offsetBytes != nullptr) {
      for (int c = 0; c < 3; ++c) r[c] = r[c] + offset[c];
    }
    // All four source floats go first and the three results over them, which carries the fourth
    // float along unchanged. In the other order the source would overwrite the result.
    StoreFloats(dst + 16 * i, v, 4);
    StoreFloats(dst + 16 * i, r, 3);
  }
  return nullptr;
}

}  // namespace matrix3d_members

void CMMatrix3DClass::DeclareMembers(CMContext *ctx) {
  using matrix3d_members::Matrix3D;
  namespace m3 = matrix3d_members;
  CMStructuredPointerClass::DeclareMembers(ctx);
  // One array field of nine floats, the storage that Load and Store address row by row.
  DeclareField(ctx, L"m", ctx->GetCachedClass(kCachedFloat), 0, 9, nullptr, nullptr);
  CMNativeDeclarer declare(ctx, this);
  // The numbers come in row order, as FloatConstruct stores them. Only the first is required; one
  // missing becomes 0, so a single number does not give a scaled identity.
  declare.Constructor(
      L"double m11, double m12 = 0, double m13 = 0, double m21 = 0, double m22 = 0, double m23 = 0, "
      L"double m31 = 0, double m32 = 0, double m33 = 0",
      &FloatConstruct<Matrix3D>);
  declare.Constructor(L"Vector3D v0, Vector3D v1, Vector3D v2", &m3::ConstructColumns);
  declare.Constructor(L"Quaternion q", &m3::ConstructQuaternion);
  declare.Method(L"equals", L"boolean", L"Matrix3D m", &FloatEquals<Matrix3D>, kNativeConst);
  declare.Method(L"clone", L"Matrix3D", L"", &FloatClone<Matrix3D>, kNativeConst);
  declare.Method(L"copy", L"Matrix3D", L"Matrix3D m", &FloatCopy<Matrix3D>);
  declare.Method(L"add", L"Matrix3D", L"Matrix3D m", &FloatAdd<Matrix3D>);
  declare.Method(L"sub", L"Matrix3D", L"Matrix3D m", &FloatSub<Matrix3D>);
  // The two overloads of mul differ in effect: a matrix argument changes `this`, while a vector
  // argument gives a new vector, so only the latter is const.
  declare.Method(L"mul", L"Matrix3D", L"Matrix3D m", &m3::MulMatrix);
  declare.Method(L"mul", L"Vector3D", L"Vector3D v", &m3::MulVector, kNativeConst);
  // Divides each float by the number narrowed to float; dividing by 0 raises nothing and gives
  // infinities or NaN.
  declare.Method(L"div", L"Matrix3D", L"double s", &FloatDiv<Matrix3D>);
  declare.Method(L"transpose", L"Matrix3D", L"", &m3::Transpose);
  declare.Method(L"inverse", L"Matrix3D", L"", &m3::InverseThis);
  declare.Method(L"determinant", L"double", L"", &m3::DeterminantOf, kNativeConst);
  declare.Method(L"magnifyByVector", L"Matrix3D", L"Vector3D v", &m3::MagnifyByVector);
  declare.Method(L"magnifyOnVectorOf", L"Matrix3D", L"Vector3D v, double s", &m3::MagnifyOnVectorOf);
  declare.Method(L"rotateOnX", L"Matrix3D", L"double sin, double cos", &m3::RotateOn<&RotateX>);
  declare.Method(L"rotateOnY", L"Matrix3D", L"double sin, double cos", &m3::RotateOn<&RotateY>);
  declare.Method(L"rotateOnZ", L"Matrix3D", L"double sin, double cos", &m3::RotateOn<&RotateZ>);
  declare.Method(L"rotateOnVectorOf", L"Matrix3D", L"Vector3D v, double sin, double cos", &m3::RotateOnVectorOf);
  declare.Method(L"vectorRotationOf", L"Matrix3D", L"Vector3D v0, Vector3D v1", &m3::VectorRotationOf);
  declare.Method(L"rotateByAngleOn", L"Matrix3D", L"Vector3D v", &m3::RotateByAngleOn);
  declare.Method(L"rotateForAngle", L"Matrix3D", L"Vector3D v", &m3::RotateForAngle);
  declare.Method(L"cameraAngleOf", L"Vector3D", L"Vector3D vTarget, Vector3D vView, Vector3D vTop",
                 &m3::CameraAngleOf);
  // Declared without a return type, because the results go into the destination view.
  declare.Method(L"transformVectors", nullptr, L"Vector3D vDst, Vector3D vSrc, int count, Vector3D vOffset = null",
                 &m3::TransformVectors);
}

}  // namespace Calmeth
