// `Matrix4D`: sixteen floats in row order, vectors as columns, the translation in the fourth
// column. Product and inverse are the engine's 4 by 4 matrix routines.
#include <cstring>
#include <utility>

#include "bindings/calmeth/math/cm_float_structure.h"
#include "bindings/calmeth/math/cm_math_classes.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "common/movenagl/opengl/view/s3d_matrix.h"

namespace Calmeth {

// Binds the script-visible matrix members to native functions: DeclareMembers registers each
// signature, and the interpreter then calls the matching function with the object and an argument
// array. A typical member asks This for the object's bytes, gives up on null, copies the elements
// into a local S3DMatrix, works there and stores the result back. Because of that copy, an
// argument viewing the same storage is read before it is overwritten. Mutators answer with self,
// so script calls can be chained. Constructors take their buffer from ConstructStructure instead
// and return null on success and failure alike.
BSL_IMPLEMENT_RUNTIME_CLASS(CMMatrix4DClass, "Calmeth::CMMatrix4DClass", CMStructuredPointerClass)

namespace matrix4d_members {

// Holds no data. It is the template argument that gives FloatThis, FloatArgument, FloatAdd and the
// other shared helpers this class's name and element count.
struct Matrix4D {
  static constexpr const wchar_t *kName = L"Matrix4D";
  static constexpr int kFloats = 16;
};

constexpr uint64_t kMatrixBytes = 64;
// Sizes in bytes at four bytes a float: 9 * 4 = 36, 3 * 4 = 12, 4 * 4 = 16. StructureArgument is
// given one of them to say how many bytes the caller will touch, so a size must agree with the
// float count loaded after it.
constexpr uint64_t kMatrix3Bytes = 36;
constexpr uint64_t kVectorBytes = 12;
constexpr uint64_t kVector4Bytes = 16;

// The result is detached from the script object; a change to it is seen by the script only after
// Store.
MovenaGL::S3DMatrix Load(const uint8_t *at) {
  MovenaGL::S3DMatrix m;
  LoadFloats(at, m.m, 16);
  return m;
}
void Store(uint8_t *at, const MovenaGL::S3DMatrix &m) { StoreFloats(at, m.m, 16); }

// Callers must test the result and return null at once when it is null, before they look at their
// arguments.
uint8_t *This(CMContext *ctx, CMObject *self) { return FloatThis<Matrix4D>(ctx, self); }

// Shared by the constructors; the ordinary members name their method through RaiseBadArgument
// instead.
CMObject *BadStructure(CMContext *ctx) { return RaiseOnce(ctx, L"Matrix4D 構造体情報の引数が不正です"); }

// Both arguments are checked and copied to locals before ConstructStructure runs, because an
// argument may view the buffer that self gives up there. A bad argument therefore leaves self as
// it was.
CMObject *ConstructBlock(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  if (!CheckConstructorThis(ctx, self, L"Matrix4D")) return nullptr;
  const CMNativeArguments args(arguments, count);
  const uint8_t *block = StructureArgument(args, 0, kMatrix3Bytes);
  const uint8_t *column = StructureArgument(args, 1, kVectorBytes);
  if (block == nullptr || column == nullptr) return BadStructure(ctx);
  float b[9], v[3];
  LoadFloats(block, b, 9);
  LoadFloats(column, v, 3);
  uint8_t *at = ConstructStructure(ctx, self, L"Matrix4D");
  if (at == nullptr) return nullptr;
  // Row r begins at byte 16 * r and its fourth float lies 12 bytes further. For r = 1, b[3] to
  // b[5] go to bytes 16 to 27 and v[1] goes to byte 28.
  for (int r = 0; r < 3; ++r) {
    StoreFloats(at + 16 * r, b + 3 * r, 3);
    StoreFloat(at + 16 * r + 12, v[r]);
  }
  return nullptr;
}

// Takes four complete rows, so the fourth float of each argument lands in the translation column.
// Unlike the two other constructors here, it makes the buffer first and looks at the arguments
// afterwards.
CMObject *ConstructRows(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = ConstructStructure(ctx, self, L"Matrix4D");
  if (at == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  // Rows read before a bad one stay written.
  for (uint32_t r = 0; r < 4; ++r) {
    const uint8_t *row = StructureArgument(args, r, kVector4Bytes);
    if (row == nullptr) return BadStructure(ctx);
    // memmove keeps the bytes right even if the source row overlaps the destination.
    std::memmove(at + 16 * r, row, 16);
  }
  return nullptr;
}

// Puts the four components on the main diagonal and zero elsewhere. The vector is read before the
// buffer is made, for the same reason as in ConstructBlock.
CMObject *ConstructDiagonal(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  if (!CheckConstructorThis(ctx, self, L"Matrix4D")) return nullptr;
  const uint8_t *from = StructureArgument(CMNativeArguments(arguments, count), 0, kVector4Bytes);
  if (from == nullptr) return BadStructure(ctx);
  float v[4];
  LoadFloats(from, v, 4);
  uint8_t *at = ConstructStructure(ctx, self, L"Matrix4D");
  if (at == nullptr) return nullptr;
  MovenaGL::S3DMatrix m{};
  // Stepping by five moves one row down and one column right: indices 0, 5, 10 and 15.
  for (int i = 0; i < 4; ++i) m.m[5 * i] = v[i];
  Store(at, m);
  return nullptr;
}

// The upper left block or the translation into the argument when it can take it, else into a
// new structure of the class.
CMObject *GetPart(CMContext *ctx, CMObject **arguments, uint32_t count, const wchar_t *className,
                  uint64_t size, const float *values, int n) {
  const CMNativeArguments args(arguments, count);
  // A null here is no error: it selects the branch that creates the result, which is how the null
  // default in the declared signatures works.
  uint8_t *into = const_cast<uint8_t *>(StructureArgument(args, 0, size));
  CMObject *result = nullptr;
  if (into != nullptr) {
    result = ReturnThis(args.GetObject(0));
  } else {
    // Passes the new structure's bytes back through into, so the store below serves both branches.
    result = NewStructureResult(ctx, className, into);
    if (result == nullptr) return nullptr;
  }
  // The callers pass values from a local copy, so writing here cannot disturb the source even if
  // the target views the matrix itself.
  StoreFloats(into, values, n);
  return result;
}

CMObject *GetMatrix3D(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  const MovenaGL::S3DMatrix m = Load(at);
  // Skips index 3 and index 7, which belong to the fourth column: row 1 of the block comes from
  // indices 4, 5 and 6.
  const float block[9] = {m.m[0], m.m[1], m.m[2], m.m[4], m.m[5], m.m[6], m.m[8], m.m[9], m.m[10]};
  return GetPart(ctx, arguments, count, L"Matrix3D", kMatrix3Bytes, block, 9);
}

// Overwrites the upper left nine elements only; the translation and the fourth row keep their
// values. The argument is fully read before the first write.
CMObject *SetMatrix3D(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  const uint8_t *from = StructureArgument(CMNativeArguments(arguments, count), 0, kMatrix3Bytes);
  if (from == nullptr) return RaiseBadArgument(ctx, L"Matrix4D", L"setMatrix3D");
  float b[9];
  LoadFloats(from, b, 9);
  for (int r = 0; r < 3; ++r) StoreFloats(at + 16 * r, b + 3 * r, 3);
  return ReturnThis(self);
}

CMObject *GetTranslation(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  const MovenaGL::S3DMatrix m = Load(at);
  // The fourth column of rows 0 to 2 has indices 4 * r + 3, hence 3, 7 and 11.
  const float t[3] = {m.m[3], m.m[7], m.m[11]};
  return GetPart(ctx, arguments, count, L"Vector3D", kVectorBytes, t, 3);
}

CMObject *SetTranslation(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  const uint8_t *from = StructureArgument(CMNativeArguments(arguments, count), 0, kVectorBytes);
  if (from == nullptr) return RaiseBadArgument(ctx, L"Matrix4D", L"setTranslation");
  float v[3];
  LoadFloats(from, v, 3);
  // The same three elements as in GetTranslation, addressed in bytes: 12, 28 and 44.
  for (int r = 0; r < 3; ++r) StoreFloat(at + 16 * r + 12, v[r]);
  return ReturnThis(self);
}

// The product replaces self. Whether the argument is the same storage is decided by comparing
// addresses, and the two cases can give different numbers.
CMObject *MulMatrix(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  const uint8_t *from = FloatArgument<Matrix4D>(ctx, arguments, count, L"mul");
  if (from == nullptr) return nullptr;
  MovenaGL::S3DMatrix a = Load(at);
  if (from == at) {
    // Multiplied by itself, later rows read the rows already replaced, as the engine does.
    a.Multiply(&a);
  } else {
    const MovenaGL::S3DMatrix b = Load(from);
    a.Multiply(&b);
  }
  Store(at, a);
  return ReturnThis(self);
}

// Leaves the matrix alone and returns a new Vector3D4. The four sums are finished before the
// result object is requested, so nothing is read from the old pointers after that call.
CMObject *MulVector(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  const uint8_t *from = StructureArgument(CMNativeArguments(arguments, count), 0, kVector4Bytes);
  if (from == nullptr) return RaiseBadArgument(ctx, L"Matrix4D", L"mul");
  const MovenaGL::S3DMatrix m = Load(at);
  float v[4], r[4];
  LoadFloats(from, v, 4);
  for (int i = 0; i < 4; ++i) {
    const float *row = m.m + 4 * i;
    const float p0 = row[0] * v[0], p1 = row[1] * v[1], p2 = row[2] * v[2], p3 = row[3] * v[3];
    // The brackets fix a left to right order of single precision additions; regrouping can change
    // the last bits.
    r[i] = ((p0 + p1) + p2) + p3;
  }
  uint8_t *bytes = nullptr;
  CMObject *made = NewStructureResult(ctx, L"Vector3D4", bytes);
  if (made != nullptr) StoreFloats(bytes, r, 4);
  return made;
}

// Equivalent to multiplying on the right by a diagonal matrix (x, y, z, 1). The translation column
// is untouched: scaling the row (1, 1, 1, 7) by 2, 3, 4 gives (2, 3, 4, 7).
CMObject *Scale(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  const float s[3] = {ToFloat(args.GetNumber(0, 0.0)), ToFloat(args.GetNumber(1, 0.0)), ToFloat(args.GetNumber(2, 0.0))};
  MovenaGL::S3DMatrix m = Load(at);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) m.m[4 * r + c] *= s[c];
  }
  Store(at, m);
  return ReturnThis(self);
}

// Equivalent to multiplying on the right by a translation matrix, so the offset is taken along the
// matrix's own axes. Only the fourth column changes.
CMObject *Translate(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  const double x = args.GetNumber(0, 0.0), y = args.GetNumber(1, 0.0), z = args.GetNumber(2, 0.0);
  MovenaGL::S3DMatrix m = Load(at);
  for (int r = 0; r < 4; ++r) {
    float *row = m.m + 4 * r;
    // The three products are summed in double, narrowed once, and then added to the old value in
    // single precision. With the row (2, 0, 0, 5) and x = 3, y = z = 0 the new fourth element is 6
    // + 5 = 11.
    const double sum = (static_cast<double>(row[0]) * x + static_cast<double>(row[1]) * y) + static_cast<double>(row[2]) * z;
    row[3] = static_cast<float>(sum) + row[3];
  }
  Store(at, m);
  return ReturnThis(self);
}

CMObject *Transpose(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  MovenaGL::S3DMatrix m = Load(at);
  for (int r = 0; r < 4; ++r) {
    // Starting at r + 1 visits each pair once, for example indices 1 and 4. Starting at 0 would
    // swap every pair twice and undo the work.
    for (int c = r + 1; c < 4; ++c) std::swap(m.m[4 * r + c], m.m[4 * c + r]);
  }
  Store(at, m);
  return ReturnThis(self);
}

CMObject *InverseThis(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  const MovenaGL::S3DMatrix source = Load(at);
  MovenaGL::S3DMatrix result{};
  // Source and result are separate objects, so the routine never reads an element it has already
  // replaced.
  MovenaGL::S3DMatrix::Inverse(&result, &source);
  Store(at, result);
  return ReturnThis(self);
}

// Expands along the first row: c1 to c4 are the 3 by 3 determinants left after removing row 1 and
// column 1 to 4. For the diagonal 1, 2, 3, 4, c1 is 24 and the other three are 0, so the result is
// 24.
CMObject *DeterminantOf(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  const MovenaGL::S3DMatrix a = Load(at);
  // Indices count from 1 here, as in m11 to m44: e(2, 3) reads m[6].
  auto e = [&a](int r, int c) { return a.m[4 * (r - 1) + (c - 1)]; };
  const float c1 = (e(3, 2) * e(4, 3) - e(3, 3) * e(4, 2)) * e(2, 4) +
                   ((e(3, 3) * e(4, 4) - e(3, 4) * e(4, 3)) * e(2, 2) + (e(3, 4) * e(4, 2) - e(3, 2) * e(4, 4)) * e(2, 3));
  const float c2 = (e(3, 1) * e(4, 3) - e(3, 3) * e(4, 1)) * e(2, 4) +
                   ((e(3, 3) * e(4, 4) - e(3, 4) * e(4, 3)) * e(2, 1) + (e(3, 4) * e(4, 1) - e(3, 1) * e(4, 4)) * e(2, 3));
  const float c3 = (e(3, 1) * e(4, 2) - e(3, 2) * e(4, 1)) * e(2, 4) +
                   ((e(3, 2) * e(4, 4) - e(3, 4) * e(4, 2)) * e(2, 1) + (e(3, 4) * e(4, 1) - e(3, 1) * e(4, 4)) * e(2, 2));
  const float c4 = (e(3, 1) * e(4, 2) - e(3, 2) * e(4, 1)) * e(2, 3) +
                   ((e(3, 2) * e(4, 3) - e(3, 3) * e(4, 2)) * e(2, 1) + (e(3, 3) * e(4, 1) - e(3, 1) * e(4, 3)) * e(2, 2));
  // The minors carry no sign of their own; the alternating plus and minus is applied here.
  const float det = ((e(1, 1) * c1 - e(1, 2) * c2) + e(1, 3) * c3) - e(1, 4) * c4;
  return ctx->NewNumber(det);
}

}  // namespace matrix4d_members

void CMMatrix4DClass::DeclareMembers(CMContext *ctx) {
  using matrix4d_members::Matrix4D;
  namespace m4 = matrix4d_members;
  CMStructuredPointerClass::DeclareMembers(ctx);
  DeclareField(ctx, L"m", ctx->GetCachedClass(kCachedFloat), 0, 16, nullptr, nullptr);
  CMNativeDeclarer declare(ctx, this);
  // Only m11 is required, the other fifteen default to 0. The parameters run row by row, matching
  // the storage order.
  declare.Constructor(
      L"double m11, double m12 = 0, double m13 = 0, double m14 = 0,double m21 = 0, double m22 = 0, "
      L"double m23 = 0, double m24 = 0,double m31 = 0, double m32 = 0, double m33 = 0, double m34 = 0,"
      L"double m41 = 0, double m42 = 0, double m43 = 0, double m44 = 0",
      &FloatConstruct<Matrix4D>);
  declare.Constructor(L"Matrix3D m, Vector3D v", &m4::ConstructBlock);
  declare.Constructor(L"Vector3D4 v0, Vector3D4 v1, Vector3D4 v2, Vector3D4 v3", &m4::ConstructRows);
  declare.Constructor(L"Vector3D4 v", &m4::ConstructDiagonal);
  declare.Method(L"equals", L"boolean", L"Matrix4D m", &FloatEquals<Matrix4D>, kNativeConst);
  declare.Method(L"clone", L"Matrix4D", L"", &FloatClone<Matrix4D>, kNativeConst);
  declare.Method(L"copy", L"Matrix4D", L"Matrix4D m", &FloatCopy<Matrix4D>);
  declare.Method(L"getMatrix3D", L"Matrix3D", L"Matrix3D m = null", &m4::GetMatrix3D, kNativeConst);
  declare.Method(L"setMatrix3D", L"Matrix4D", L"Matrix3D m", &m4::SetMatrix3D);
  declare.Method(L"getTranslation", L"Vector3D", L"Vector3D v = null", &m4::GetTranslation, kNativeConst);
  declare.Method(L"setTranslation", L"Matrix4D", L"Vector3D v", &m4::SetTranslation);
  declare.Method(L"add", L"Matrix4D", L"Matrix4D m", &FloatAdd<Matrix4D>);
  declare.Method(L"sub", L"Matrix4D", L"Matrix4D m", &FloatSub<Matrix4D>);
  // Three overloads share the name mul. The functions do not sort out argument types themselves,
  // so each signature must stay paired with the function that reads that type.
  declare.Method(L"mul", L"Matrix4D", L"Matrix4D m", &m4::MulMatrix);
  declare.Method(L"mul", L"Vector3D4", L"Vector3D4 v", &m4::MulVector, kNativeConst);
  declare.Method(L"mul", L"Matrix4D", L"double s", &FloatMul<Matrix4D>);
  declare.Method(L"scale", L"Matrix4D", L"double x, double y, double z", &m4::Scale);
  declare.Method(L"translate", L"Matrix4D", L"double x, double y, double z", &m4::Translate);
  declare.Method(L"transpose", L"Matrix4D", L"", &m4::Transpose);
  declare.Method(L"inverse", L"Matrix4D", L"", &m4::InverseThis);
  declare.Method(L"determinant", L"double", L"", &m4::DeterminantOf, kNativeConst);
}

}  // namespace Calmeth
