// `Quaternion`: four floats, the scalar part first, with the arithmetic of rotations. The
// matrix conversion is the scene library's; everything else is single precision here, in the
// order the results depend on.
#include <cmath>
#include <cstring>

#include "bindings/calmeth/cm_structure_fields.h"
#include "bindings/calmeth/math/cm_float_structure.h"
#include "bindings/calmeth/math/cm_math_classes.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "scene3d/scene/graph/s3d_matrix_to_quaternion.h"

namespace Calmeth {

// Gives scripts their quaternion type: DeclareMembers ties each signature to a function in
// quaternion_members, which fetches the object's bytes through This, computes on a local Q and
// writes back. Product, Norm, Dot and Normalize are the arithmetic core that the members combine.
// Matrices come in through ToEngineRows and S3DMatrixToQuaternion, while ToMatrix works out the
// opposite direction directly. Several members, such as getRodriguesRotaion and slerp, read the
// scalar part or dot product as a cosine and so expect unit length. Nothing enforces that on
// construction or assignment.
BSL_IMPLEMENT_RUNTIME_CLASS(CMQuaternionClass, "Calmeth::CMQuaternionClass", CMStructuredPointerClass)

namespace quaternion_members {

// Supplies the name and element count to the shared Float templates; it is never the storage
// itself, which is Q or raw bytes.
struct Quaternion {
  static constexpr const wchar_t *kName = L"Quaternion";
  static constexpr int kFloats = 4;
};

// Four, three and nine floats of four bytes. The matrix here is the 3 by 3 one.
constexpr uint64_t kQuaternionBytes = 16;
constexpr uint64_t kVectorBytes = 12;
constexpr uint64_t kMatrixBytes = 36;

// The working copy of the components, passed by value or reference so that the arithmetic never
// writes to script storage; v[0] is the scalar part.
struct Q {
  float v[4];
};

Q Load(const uint8_t *at) {
  Q q;
  LoadFloats(at, q.v, 4);
  return q;
}
void Store(uint8_t *at, const Q &q) { StoreFloats(at, q.v, 4); }

// The Hamilton product a·b, every term present.
Q Product(const Q &qa, const Q &qb) {
  const float *a = qa.v, *b = qb.v;
  // The order of factors matters: i times j, that is (0, 1, 0, 0) and (0, 0, 1, 0), gives 1 in the
  // last component, which is k, while j times i gives -1. The brackets fix the order of rounding.
  return {{((a[0] * b[0] - a[1] * b[1]) - a[2] * b[2]) - a[3] * b[3],
           ((a[0] * b[1] + a[1] * b[0]) + a[2] * b[3]) - a[3] * b[2],
           ((a[0] * b[2] - a[1] * b[3]) + a[2] * b[0]) + a[3] * b[1],
           ((a[0] * b[3] + a[1] * b[2]) - a[2] * b[1]) + a[3] * b[0]}};
}

// Stays in single precision throughout, including the square root, because the argument is a
// float.
float Norm(const Q &q) {
  const float squares = ((q.v[0] * q.v[0] + q.v[1] * q.v[1]) + q.v[2] * q.v[2]) + q.v[3] * q.v[3];
  return std::sqrt(squares);
}

float Dot(const Q &a, const Q &b) { return ((a.v[0] * b.v[0] + a.v[1] * b.v[1]) + a.v[2] * b.v[2]) + a.v[3] * b.v[3]; }

// Scales to length 1 unless the length is below 1e-10 (or NaN).
void Normalize(Q &q) {
  const float n = Norm(q);
  // Written as a negated comparison so that NaN, for which every ordering test is false, also
  // returns here. The components then keep their values.
  if (!(static_cast<double>(n) >= 1e-10)) return;
  const float k = 1.0f / n;
  for (float &c : q.v) c *= k;
}

// The nine elements of a Matrix3D as three rows of four floats, the fourth 0.
void ToEngineRows(const uint8_t *matrix, float rows[12]) {
  float m[9];
  LoadFloats(matrix, m, 9);
  for (int r = 0; r < 3; ++r) {
    // The source has three floats a row and the target four, so m[5], row 1 and column 2, moves to
    // rows[6].
    for (int c = 0; c < 3; ++c) rows[4 * r + c] = m[3 * r + c];
    rows[4 * r + 3] = 0.0f;
  }
}

const uint8_t *Argument(const CMNativeArguments &args, uint32_t i, uint64_t size) {
  return StructureArgument(args, i, size);
}

uint8_t *This(CMContext *ctx, CMObject *self) { return FloatThis<Quaternion>(ctx, self); }

// The copy and matrix constructors test their argument before `this` gets a new buffer.
CMObject *ConstructFrom(CMContext *ctx, CMObject *self, CMObject **arguments, uint32_t count, uint64_t size) {
  // The size passed in both validates the argument and selects the conversion below. It must not
  // exceed the 36 bytes of the local buffer, which holds for the two callers.
  if (!CheckConstructorThis(ctx, self, L"Quaternion")) return nullptr;
  const uint8_t *from = Argument(CMNativeArguments(arguments, count), 0, size);
  if (from == nullptr) return RaiseOnce(ctx, L"Quaternion 構築関数の引数が null です");
  // The argument may view the buffer `this` is about to leave: its bytes are taken first.
  uint8_t source[kMatrixBytes];
  std::memcpy(source, from, size);
  uint8_t *at = ConstructStructure(ctx, self, L"Quaternion");
  if (at == nullptr) return nullptr;
  // Sixteen bytes mean another quaternion, whose bits are copied unchanged and without
  // normalizing; otherwise the nine floats are a matrix to convert.
  if (size == kQuaternionBytes) {
    std::memcpy(at, source, kQuaternionBytes);
  } else {
    float rows[12], q[4];
    ToEngineRows(source, rows);
    MovenaGL::S3DMatrixToQuaternion(q, rows);
    StoreFloats(at, q, 4);
  }
  return nullptr;
}

CMObject *ConstructCopy(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return ConstructFrom(ctx, self, arguments, count, kQuaternionBytes);
}

CMObject *ConstructMatrix(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return ConstructFrom(ctx, self, arguments, count, kMatrixBytes);
}

// Computes self times argument and keeps it in self. Both operands are loaded before the store, so
// multiplying a quaternion by itself gives its true square.
CMObject *MulQuaternion(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  const uint8_t *from = FloatArgument<Quaternion>(ctx, arguments, count, L"mul");
  if (from == nullptr) return nullptr;
  Store(at, Product(Load(at), Load(from)));
  return ReturnThis(self);
}

CMObject *Div(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  // One reciprocal is applied to the four components, which can differ in the last bit from four
  // divisions. A divisor of 0 raises nothing; the components follow floating point rules and
  // become infinite or NaN.
  const float k = 1.0f / ToFloat(CMNativeArguments(arguments, count).GetNumber(0, 0.0));
  Q q = Load(at);
  for (float &c : q.v) c *= k;
  Store(at, q);
  return ReturnThis(self);
}

CMObject *NormOf(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const uint8_t *at = This(ctx, self);
  return at != nullptr ? ctx->NewNumber(Norm(Load(at))) : nullptr;
}

// A quaternion too short for Normalize is stored back unchanged and still returned as self, so the
// script gets no sign of it.
CMObject *NormalizeThis(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  Q q = Load(at);
  Normalize(q);
  Store(at, q);
  return ReturnThis(self);
}

// For two unit quaternions this is the cosine of half the angle between the rotations, up to sign.
CMObject *InnerProduct(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  const uint8_t *from = FloatArgument<Quaternion>(ctx, arguments, count, L"innerProduct");
  if (from == nullptr) return nullptr;
  return ctx->NewNumber(Dot(Load(at), Load(from)));
}

// (q + i q i + j q j + k q k) times -0.5 / |q|: the conjugate over the length.
CMObject *Inverse(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  const Q q = Load(at);
  // Taken from the original length, before p is changed. The minus sign and the half cancel the
  // factors that the sum below produces.
  const float e = -0.5f / Norm(q);
  const Q units[3] = {{{0, 1, 0, 0}}, {{0, 0, 1, 0}}, {{0, 0, 0, 1}}};
  Q p = q;
  for (const Q &u : units) {
    // For q = (w, x, y, z) the term for i is (-w, -x, y, z), and those for j and k likewise keep
    // the sign of the two other vector parts. Added to q they give (-2w, 2x, 2y, 2z), which the
    // factor e turns into the conjugate.
    const Q term = Product(Product(u, q), u);
    for (int f = 0; f < 4; ++f) p.v[f] = p.v[f] + term.v[f];
  }
  for (float &c : p.v) c = e * c;
  Store(at, p);
  return ReturnThis(self);
}

CMObject *ToMatrix(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  // The caller must supply the target matrix; unlike the getters of Matrix4D, no new structure is
  // made when it is absent.
  uint8_t *out = count >= 1 ? const_cast<uint8_t *>(Argument(args, 0, kMatrixBytes)) : nullptr;
  if (out == nullptr) return RaiseBadArgument(ctx, L"Quaternion", L"toMatrix");
  const Q q = Load(at);
  const float a = q.v[0], b = q.v[1], c = q.v[2], d = q.v[3];
  const float aa = a * a, bb = b * b, cc = c * c, dd = d * d;
  auto twice = [](float x) { return x + x; };
  // The rotation matrix in row order for column vectors. There is no division by the squared
  // length, so a quaternion of length n gives the rotation scaled by n * n. A quarter turn about
  // z, about (0.7071, 0, 0, 0.7071), gives m[1] = -1 and m[3] = 1.
  const float m[9] = {((aa + bb) - cc) - dd,     twice(b * c - a * d),  twice(b * d + a * c),
                      twice(b * c + a * d),     ((aa - bb) + cc) - dd, twice(c * d - a * b),
                      twice(b * d - a * c),     twice(c * d + a * b),  ((aa - bb) - cc) + dd};
  StoreFloats(out, m, 9);
  return ReturnThis(args.GetObject(0));
}

// Replaces self with the converted rotation. The matrix is read completely before the four floats
// are written.
CMObject *FromMatrix(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  const uint8_t *from = Argument(CMNativeArguments(arguments, count), 0, kMatrixBytes);
  if (from == nullptr) return RaiseBadArgument(ctx, L"Quaternion", L"fromMatrix");
  float rows[12], q[4];
  ToEngineRows(from, rows);
  MovenaGL::S3DMatrixToQuaternion(q, rows);
  StoreFloats(at, q, 4);
  return ReturnThis(self);
}

// Splits the rotation into an axis, written to the argument, and an angle in radians, which is
// returned.
CMObject *GetRodrigues(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  uint8_t *axis = const_cast<uint8_t *>(Argument(CMNativeArguments(arguments, count), 0, kVectorBytes));
  if (axis == nullptr) return RaiseBadArgument(ctx, L"Quaternion", L"getRodriguesRotaion");
  const Q q = Load(at);
  float s = 0.0f;
  // With unit length, q.v[0] is the cosine of half the angle and s its sine. Rounding can push the
  // scalar slightly above 1; s then stays 0 instead of becoming the root of a negative number.
  if (q.v[0] < 1.0f) {
    const float square = q.v[0] * q.v[0];
    s = static_cast<float>(std::sqrt(1.0 - static_cast<double>(square)));
  }
  // Without a measurable sine the axis is undefined and 1 / s would blow up, so the x axis and
  // angle 0 are reported.
  if (static_cast<double>(s) < 1e-8) {
    const float unit[3] = {1.0f, 0.0f, 0.0f};
    StoreFloats(axis, unit, 3);
    return ctx->NewNumber(0.0);
  }
  const float k = 1.0f / s;
  const float v[3] = {q.v[1] * k, q.v[2] * k, q.v[3] * k};
  StoreFloats(axis, v, 3);
  // atan2 gives the half angle. For q.v[0] = 0.5, s is about 0.866, the half angle is 60 degrees
  // and the result is about 2.094, or 120 degrees.
  return ctx->NewNumber(2.0 * static_cast<double>(std::atan2(s, q.v[0])));
}

// The counterpart of GetRodrigues: builds the quaternion from the cosine and sine of half the
// angle. The axis may have any nonzero length.
CMObject *SetRodrigues(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  const uint8_t *axis = Argument(args, 0, kVectorBytes);
  if (axis == nullptr) return RaiseBadArgument(ctx, L"Quaternion", L"setRodriguesRotaion");
  const float rad = count >= 2 ? ToFloat(args.GetNumber(1, 0.0)) : 0.0f;
  const float h = rad * 0.5f;
  const float s = std::sin(h), c = std::cos(h);
  float v[3];
  LoadFloats(axis, v, 3);
  const float squares = (v[0] * v[0] + v[1] * v[1]) + v[2] * v[2];
  const float n = std::sqrt(squares);
  // A zero axis gets the factor 1, which avoids dividing by zero and leaves the vector part zero.
  // For the axis (0, 0, 2) k is 0.5, and a quarter turn gives about (0.7071, 0, 0, 0.7071).
  const float k = n > 0.0f ? 1.0f / n : 1.0f;
  const Q q = {{c, s * (v[0] * k), s * (v[1] * k), (v[2] * k) * s}};
  Store(at, q);
  return ReturnThis(self);
}

// The two quaternion arguments of lerp and slerp, or the method's message.
bool Ends(CMContext *ctx, CMObject **arguments, uint32_t count, const wchar_t *method, Q &a, Q &b, float &t) {
  const CMNativeArguments args(arguments, count);
  // The count is tested before the arguments are fetched; with fewer than two, both pointers stay
  // null and the call ends in the error below.
  const uint8_t *from = count >= 2 ? Argument(args, 0, kQuaternionBytes) : nullptr;
  const uint8_t *to = count >= 2 ? Argument(args, 1, kQuaternionBytes) : nullptr;
  if (from == nullptr || to == nullptr) {
    RaiseBadArgument(ctx, L"Quaternion", method);
    return false;
  }
  // Copies both ends, so self may itself be one of them. On false a, b and t are not set and must
  // not be used.
  a = Load(from);
  b = Load(to);
  t = count >= 3 ? ToFloat(args.GetNumber(2, 0.0)) : 0.0f;
  return true;
}

// Blends the two arguments and overwrites self, whose old value takes no part unless it is passed
// as an end.
CMObject *Lerp(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  Q a, b;
  float t;
  if (!Ends(ctx, arguments, count, L"lerp", a, b, t)) return nullptr;
  const float d = Dot(a, b);
  float wa = 1.0f - t;
  // q and -q are the same rotation, so a negative dot product means the shorter way goes through
  // -a. Flipping the weight of a rather than b makes t = 1 arrive at b itself; t = 0 then gives
  // -a.
  if (d < 0.0f) wa = -wa;
  Q r;
  for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] * wa + b.v[i] * t;
  // A straight blend of unit quaternions cuts inside the sphere, so its length has to be restored.
  Normalize(r);
  Store(at, r);
  return ReturnThis(self);
}

// Turns at a constant rate over t, where Lerp does not; its weights are computed in double for
// that.
CMObject *Slerp(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  Q a, b;
  float t;
  if (!Ends(ctx, arguments, count, L"slerp", a, b, t)) return nullptr;
  const float d = Dot(a, b);
  const double dd = static_cast<double>(d);
  // Ends that coincide or are opposite give the first end as it is. This keeps acos within its
  // domain and the sine below away from zero. The largest float under 1 squares to about
  // 0.99999988, so in practice the branch needs a dot product of magnitude 1 or more.
  if (dd * dd >= 0.9999999999) {
    Store(at, a);
    return ReturnThis(self);
  }
  const double tt = t;
  // The absolute value limits theta to a quarter turn at most; the sign is brought back through
  // wa.
  const double theta = std::acos(std::fabs(dd));
  const double w = 1.0 / std::sin(theta);
  double wa = std::sin((1.0 - tt) * theta) * w;
  if (d < 0.0f) wa = -wa;
  // With d = 0.5, theta is 60 degrees and w about 1.1547. At t = 0.5 both weights are sin(30
  // degrees) * 1.1547, about 0.577.
  const double wb = std::sin(theta * tt) * w;
  Q r;
  for (int i = 0; i < 4; ++i) r.v[i] = static_cast<float>(static_cast<double>(a.v[i]) * wa + static_cast<double>(b.v[i]) * wb);
  Normalize(r);
  Store(at, r);
  return ReturnThis(self);
}

}  // namespace quaternion_members

void CMQuaternionClass::DeclareMembers(CMContext *ctx) {
  using quaternion_members::Quaternion;
  namespace q = quaternion_members;
  CMStructuredPointerClass::DeclareMembers(ctx);
  // The names follow storage order, so q0 is the scalar part that the functions read as v[0].
  DeclareNumberFields(ctx, this, kCachedFloat, {L"q0", L"q1", L"q2", L"q3"});
  CMNativeDeclarer declare(ctx, this);
  declare.Constructor(L"double q0, double q1, double a2, double q3", &FloatConstruct<Quaternion>);
  declare.Constructor(L"Quaternion q", &q::ConstructCopy);
  declare.Constructor(L"Matrix3D mat3", &q::ConstructMatrix);
  declare.Method(L"equals", L"boolean", L"Quaternion q", &FloatEquals<Quaternion>, kNativeConst);
  declare.Method(L"clone", L"Quaternion", L"", &FloatClone<Quaternion>, kNativeConst);
  declare.Method(L"copy", L"Quaternion", L"Quaternion q", &FloatCopy<Quaternion>);
  declare.Method(L"add", L"Quaternion", L"Quaternion q", &FloatAdd<Quaternion>);
  declare.Method(L"sub", L"Quaternion", L"Quaternion q", &FloatSub<Quaternion>);
  declare.Method(L"mul", L"Quaternion", L"Quaternion q", &q::MulQuaternion);
  declare.Method(L"mul", L"Quaternion", L"double s", &FloatMul<Quaternion>);
  declare.Method(L"div", L"Quaternion", L"double s", &q::Div);
  declare.Method(L"norm", L"double", L"", &q::NormOf, kNativeConst);
  declare.Method(L"normalize", L"Quaternion", L"", &q::NormalizeThis);
  declare.Method(L"innerProduct", L"double", L"Quaternion q", &q::InnerProduct, kNativeConst);
  declare.Method(L"inverse", L"Quaternion", L"", &q::Inverse, kNativeConst);
  declare.Method(L"toMatrix", L"Matrix3D", L"Matrix3D mat3", &q::ToMatrix, kNativeConst);
  declare.Method(L"fromMatrix", L"Quaternion", L"Matrix3D mat3", &q::FromMatrix);
  // The spelling of this name is what scripts call, and GetRodrigues repeats it in its error
  // message; the two have to be changed together.
  declare.Method(L"getRodriguesRotaion", L"double", L"Vector3D v", &q::GetRodrigues, kNativeConst);
  declare.Method(L"setRodriguesRotaion", L"Quaternion", L"Vector3D v, double rad = 0", &q::SetRodrigues);
  // Leaving out t means 0, but both ends are needed: Ends rejects a null q1 even though the
  // signature lets a script omit it.
  declare.Method(L"lerp", L"Quaternion", L"Quaternion q0, Quaternion q1 = null, double t = 0", &q::Lerp);
  declare.Method(L"slerp", L"Quaternion", L"Quaternion q0, Quaternion q1 = null, double t = 0", &q::Slerp);
}

}  // namespace Calmeth
