// `Vector3D4`: Vector3D with a fourth float. It inherits Vector3D's members and replaces those
// that must see all four components.
#include "bindings/calmeth/math/cm_float_structure.h"
#include "bindings/calmeth/math/cm_math_classes.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_virtual_machine.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMVector3D4Class, "Calmeth::CMVector3D4Class", CMStructuredPointerClass)

namespace vector3d4_members {

struct Vector3D4 {
  static constexpr const wchar_t *kName = L"Vector3D4";
  static constexpr int kFloats = 4;
};

}  // namespace vector3d4_members

void CMVector3D4Class::Initialize(CMContext *ctx) {
  if (GetBaseClass() == nullptr) {
    if (CMClass *base = ctx->FindClass(L"Vector3D")) SetBaseStructure(ctx, base);
  }
  CMStructuredPointerClass::Initialize(ctx);
}

void CMVector3D4Class::DeclareMembers(CMContext *ctx) {
  using vector3d4_members::Vector3D4;
  CMStructuredPointerClass::DeclareMembers(ctx);
  CMNativeDeclarer declare(ctx, this);
  // A four-float argument must never reach the three-float versions of these.
  declare.RemoveMethods({L"copy", L"add", L"sub"});
  DeclareField(ctx, L"w", ctx->GetCachedClass(kCachedFloat), 0, 0, nullptr, nullptr);
  declare.Constructor(L"double x, double y, double z, double w", &FloatConstruct<Vector3D4>);
  declare.Method(L"clone", L"Vector3D4", L"", &FloatClone<Vector3D4>, kNativeConst);
  declare.Method(L"copy", L"Vector3D4", L"Vector3D4 src", &FloatCopy<Vector3D4>);
  declare.Method(L"add", L"Vector3D4", L"Vector3D4 v", &FloatAdd<Vector3D4>);
  declare.Method(L"sub", L"Vector3D4", L"Vector3D4 v", &FloatSub<Vector3D4>);
  declare.Method(L"mul", L"Vector3D4", L"double s", &FloatMul<Vector3D4>);
  declare.Method(L"div", L"Vector3D4", L"double s", &FloatDiv<Vector3D4>);
}

}  // namespace Calmeth
