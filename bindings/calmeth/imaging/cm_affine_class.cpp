// `Affine`: a 2D affine transform of six floats stored column by column, mapping (x, y) to
// (a11 x + a12 y + a13, a21 x + a22 y + a23). Its coefficients are always read and written by
// member name, so any object with those members serves; new storage starts as the identity.
#include <cmath>

#include "bindings/calmeth/cm_structure_bytes.h"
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

// Does affine arithmetic on script values. A member function reads the six coefficients into a
// local Coefficients, computes on that copy, and, if it changes the receiver, writes all six back
// at the end. Single vectors and coefficients go through named members, while transformVectors and
// mappingOf take their points as raw float pairs from memory views. Bad arguments raise a script
// exception before anything is written. DeclareMembers builds the fields from the same name table
// that Read and Write use, so field order and access order cannot drift apart.
BSL_IMPLEMENT_RUNTIME_CLASS(CMAffineClass, "Calmeth::CMAffineClass", CMStructuredPointerClass)

namespace affine_members {

// In the order every write goes: a11, a21, a12, a22, a13, a23.
constexpr const wchar_t *kNames[6] = {L"a11", L"a21", L"a12", L"a22", L"a13", L"a23"};

// The member order must match kNames, because Read fills this struct by position: c[2] is read
// from "a12" and lands in the third member, a12.
struct Coefficients {
  float a11, a21, a12, a22, a13, a23;
};

// Takes a snapshot: later writes to the same script object do not affect the returned copy, which
// is what lets inverseOf work when source and receiver are the same object.
Coefficients Read(CMContext *ctx, CMObject *value) {
  CMObject *designated = value != nullptr ? value->Dereference() : nullptr;
  float c[6];
  for (int i = 0; i < 6; ++i) c[i] = ToFloat(ReadMemberNumber(ctx, designated, kNames[i]));
  return {c[0], c[1], c[2], c[3], c[4], c[5]};
}

void Write(CMContext *ctx, CMObject *value, const Coefficients &a) {
  CMObject *designated = value != nullptr ? value->Dereference() : nullptr;
  const float c[6] = {a.a11, a.a21, a.a12, a.a22, a.a13, a.a23};
  for (int i = 0; i < 6; ++i) WriteMemberNumber(ctx, designated, kNames[i], c[i]);
}

// The reciprocal of a determinant; a near-singular one is used as it is.
float Reciprocal(float det) { return std::fabs(static_cast<double>(det)) > 1e-8 ? 1.0f / det : det; }

// Works in double and narrows once at the end, unlike transformVectors, which works in float, so
// the two may differ in the last bits for the same point.
CMObject *TransformVector(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Vector2DValue v;
  if (!ReadVector2D(ctx, CMNativeArguments(arguments, count).GetRaw(0), v)) {
    return RaiseOnce(ctx, L"Affine.transformVector 引数が null です", L"NullPointerException");
  }
  const Coefficients a = Read(ctx, self);
  const double x = v.x, y = v.y;
  return NewVector2D(ctx, {static_cast<float>((x * a.a11 + y * a.a12) + a.a13),
                           static_cast<float>((x * a.a21 + y * a.a22) + a.a23)});
}

CMObject *TransformVectors(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMNativeArguments args(arguments, count);
  // With only two arguments the count is 0, so the call does nothing rather than guessing a length
  // from the views.
  const int32_t n = count >= 3 ? static_cast<int32_t>(args.GetInteger(2, 0)) : 0;
  CMObject *to = args.GetObject(0);
  CMObject *from = args.GetObject(1);
  // Each point is two 4-byte floats, hence 8 bytes per element; both views must cover n points
  // before either is touched.
  if (count < 2 || !ViewCovers(to, n, 8) || !ViewCovers(from, n, 8)) {
    return RaiseOnce(ctx, L"Affine.transformVectors 引数が不正です");
  }
  const Coefficients a = Read(ctx, self);
  if (n == 0) return nullptr;
  uint8_t *dst = ViewBytes(to, 0);
  const uint8_t *src = ViewBytes(from, 0);
  for (int32_t i = 0; i < n; ++i) {
    // The source pair is read whole before its destination is written: the views may be one.
    const float x = LoadFloat(src + 8 * i), y = LoadFloat(src + 8 * i + 4);
    const float px = a.a11 * x, py = a.a12 * y;
    const float qx = a.a21 * x, qy = a.a22 * y;
    StoreFloat(dst + 8 * i, (px + py) + a.a13);
    StoreFloat(dst + 8 * i + 4, (qx + qy) + a.a23);
  }
  return nullptr;
}

// Inverts the 2x2 part through its determinant, then sends the old translation through the inverse
// and negates it. For a scale of 2 with translation (4, 6): the determinant is 4, f is 0.25, the
// diagonal becomes 0.5 and the translation (-2, -3).
CMObject *InverseOf(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMObject *source = CMNativeArguments(arguments, count).GetObject(0);
  if (source == nullptr) return RaiseOnce(ctx, L"Affine.inverseOf 引数が null です", L"NullPointerException");
  const Coefficients a = Read(ctx, source);
  const float p = a.a11 * a.a22, q = a.a21 * a.a12;
  // With a determinant of exactly 0 the factor is 0 too, so finite coefficients give a zero matrix
  // instead of infinities.
  const float f = Reciprocal(p - q);
  Coefficients b;
  b.a11 = a.a22 * f;
  b.a12 = -a.a12 * f;
  b.a21 = -a.a21 * f;
  b.a22 = a.a11 * f;
  const float s1 = b.a11 * a.a13, s2 = b.a12 * a.a23;
  b.a13 = -(s1 + s2);
  const float t1 = b.a21 * a.a13, t2 = b.a22 * a.a23;
  b.a23 = -(t1 + t2);
  Write(ctx, self, b);
  return nullptr;
}

// Finds the transform that carries three source points onto three destination points; the
// receiver's previous coefficients are not used.
CMObject *MappingOf(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMNativeArguments args(arguments, count);
  // 24 bytes are three points of two floats; the destination triangle is the first argument and
  // the source triangle the second.
  const uint8_t *d = StructureArgument(args, 0, 24);
  const uint8_t *s = StructureArgument(args, 1, 24);
  if (d == nullptr || s == nullptr) {
    return RaiseOnce(ctx, L"Affine.mappingOf 引数が不正です", L"NullPointerException");
  }
  float dp[6], sp[6];
  LoadFloats(d, dp, 6);
  LoadFloats(s, sp, 6);
  // Edges from the first point remove the translation, leaving a 2x2 system for the linear part.
  // Source (0,0), (1,0), (0,1) and destination (5,5), (7,5), (5,8) give edges (2,0) and (0,3), so
  // a11 = 2, a22 = 3 and the translation is (5, 5).
  const float u1x = sp[2] - sp[0], u1y = sp[3] - sp[1], u2x = sp[4] - sp[0], u2y = sp[5] - sp[1];
  const float p1x = dp[2] - dp[0], p1y = dp[3] - dp[1], p2x = dp[4] - dp[0], p2y = dp[5] - dp[1];
  const float m1 = u1x * u2y, m2 = u2x * u1y;
  const float g = Reciprocal(m1 - m2);
  Coefficients a;
  float l, r;
  l = p1x * u2y; r = u1y * p2x; a.a11 = (l - r) * g;
  l = u2y * p1y; r = u1y * p2y; a.a21 = (l - r) * g;
  // The second column uses -g because its products are subtracted in the opposite order to the
  // inverse matrix's terms.
  l = p1x * u2x; r = p2x * u1x; a.a12 = (l - r) * -g;
  l = p1y * u2x; r = u1x * p2y; a.a22 = (l - r) * -g;
  // The translation is whatever remains after the linear part has moved the first source point, so
  // it must come after all four linear coefficients.
  l = a.a11 * sp[0]; r = sp[1] * a.a12; a.a13 = dp[0] - (l + r);
  l = sp[0] * a.a21; r = sp[1] * a.a22; a.a23 = dp[1] - (l + r);
  Write(ctx, self, a);
  return nullptr;
}

CMObject *GetPosition(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const Coefficients a = Read(ctx, self);
  return NewVector2D(ctx, {a.a13, a.a23});
}

CMObject *SetPosition(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMNativeArguments args(arguments, count);
  // The linear part is read first because Write stores all six coefficients, not just the two
  // changed here.
  Coefficients a = Read(ctx, self);
  a.a13 = ToFloat(args.GetNumber(0, 0.0));
  a.a23 = ToFloat(args.GetNumber(1, 0.0));
  Write(ctx, self, a);
  return nullptr;
}

// True when the linear part differs from the identity by more than 1e-5 in any coefficient, so a
// pure scale or shear counts as well; the translation is ignored.
CMObject *IsRotation(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const Coefficients a = Read(ctx, self);
  const bool turned = std::fabs(static_cast<double>(a.a11) - 1.0) > 1e-5 || std::fabs(static_cast<double>(a.a21)) > 1e-5 ||
                      std::fabs(static_cast<double>(a.a12)) > 1e-5 || std::fabs(static_cast<double>(a.a22) - 1.0) > 1e-5;
  return ctx->NewBoolean(turned);
}

// Replaces the whole linear part, so an earlier scale or shear is lost while the translation
// stays. An angle of pi/2 maps (1, 0) to about (0, 1).
CMObject *SetRotation(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const double rad = CMNativeArguments(arguments, count).GetNumber(0, 0.0);
  Coefficients a = Read(ctx, self);
  const float s = static_cast<float>(std::sin(rad)), c = static_cast<float>(std::cos(rad));
  a.a11 = c;
  a.a21 = s;
  a.a12 = -s;
  a.a22 = c;
  Write(ctx, self, a);
  return nullptr;
}

}  // namespace affine_members

void CMAffineClass::DeclareMembers(CMContext *ctx) {
  CMStructuredPointerClass::DeclareMembers(ctx);
  CMClass *number = ctx->GetCachedClass(kCachedFloat);
  for (const wchar_t *name : affine_members::kNames) {
    // The identity: the diagonal's default bytes are 1.
    const bool diagonal = name[1] == name[2];
    CMObject *initial = diagonal ? ctx->NewNumber(1.0) : nullptr;
    DeclareField(ctx, name, number, 0, 0, initial, nullptr);
    ctx->ReleaseObject(initial);
  }
  CMNativeDeclarer declare(ctx, this);
  declare.Method(L"transformVector", L"Vector2D", L"Vector2D v", &affine_members::TransformVector, kNativeConst);
  declare.Method(L"transformVectors", nullptr, L"Vector2D vDst, Vector2D vSrc, int count",
                 &affine_members::TransformVectors, kNativeConst);
  declare.Method(L"inverseOf", nullptr, L"Affine af", &affine_members::InverseOf);
  declare.Method(L"mappingOf", nullptr, L"Vector2D vDst, Vector2D vSrc", &affine_members::MappingOf);
  declare.Method(L"getPosition", L"Vector2D", L"", &affine_members::GetPosition, kNativeConst);
  declare.Method(L"setPosition", nullptr, L"double x, double y", &affine_members::SetPosition);
  declare.Method(L"isRotation", L"boolean", L"", &affine_members::IsRotation, kNativeConst);
  declare.Method(L"setRotation", nullptr, L"double rad", &affine_members::SetRotation);
}

}  // namespace Calmeth
