// `SceneParameter`: typed reading and writing of the values of any parameter object of the
// composer (properties, controllers, items, tracks), and two colour helpers.
#include <cmath>

#include "bindings/calmeth/cm_engine_argument.h"
#include "bindings/calmeth/cm_structure_bytes.h"
#include "bindings/calmeth/scene/cm_scene_classes.h"
#include "bindings/calmeth/scene/cm_scene_values.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/native/cm_native_object.h"
#include "scene3d/composer/parameter/s3d_parameter.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMSceneParameterClass, "Calmeth::CMSceneParameterClass", CMGenericNativeObjectClass)

namespace scene_parameter_members {

using Parameter = MovenaGL::S3DSceneComposer::Parameter;
using Matrix3 = MovenaGL::S3DSceneComposer::Matrix3;
using Vector3 = MovenaGL::S3DSceneComposer::Vector3;

Parameter *ParameterThis(CMContext *ctx, CMObject *self) {
  return SceneThis<Parameter>(ctx, self, L"SceneParameter");
}

int64_t IndexArgument(const CMNativeArguments &args, uint32_t i) { return Signed32Argument(args, i); }

CMObject *ParamGetMatrix4D(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Parameter *parameter = ParameterThis(ctx, self);
  if (parameter == nullptr) return nullptr;
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  double got[16];
  // A size the parameter does not take leaves the identity.
  if (parameter->GetValue(got, sizeof got, IndexArgument(CMNativeArguments(arguments, count), 0)) == sizeof got) {
    for (int i = 0; i < 16; ++i) m[i] = got[i];
  }
  return NewFloatStructure(ctx, L"Matrix4D", m, 16);
}

CMObject *ParamGetMatrix(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Parameter *parameter = ParameterThis(ctx, self);
  if (parameter == nullptr) return nullptr;
  const Matrix3 m = parameter->GetMatrixValue(IndexArgument(CMNativeArguments(arguments, count), 0));
  return NewFloatStructure(ctx, L"Matrix3D", m.m, 9);
}

CMObject *ParamGetVector(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Parameter *parameter = ParameterThis(ctx, self);
  if (parameter == nullptr) return nullptr;
  const Vector3 v = parameter->GetVectorValue(IndexArgument(CMNativeArguments(arguments, count), 0));
  return NewFloatStructure(ctx, L"Vector3D", v.v, 3);
}

CMObject *ParamGetVector4D(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Parameter *parameter = ParameterThis(ctx, self);
  if (parameter == nullptr) return nullptr;
  double v[4] = {0, 0, 0, 0};
  double got[4];
  if (parameter->GetValue(got, sizeof got, IndexArgument(CMNativeArguments(arguments, count), 0)) == sizeof got) {
    for (int i = 0; i < 3; ++i) v[i] = got[i];
  }
  v[3] = 1.0;  // the engine's fourth component is not the script's w
  return NewFloatStructure(ctx, L"Vector3D4", v, 4);
}

CMObject *ParamGetVector2D(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Parameter *parameter = ParameterThis(ctx, self);
  if (parameter == nullptr) return nullptr;
  double v[2] = {0, 0};
  double got[2];
  if (parameter->GetValue(got, sizeof got, IndexArgument(CMNativeArguments(arguments, count), 0)) == sizeof got) {
    v[0] = got[0];
    v[1] = got[1];
  }
  return NewFloatStructure(ctx, L"Vector2D", v, 2);
}

CMObject *ParamGetScalar(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Parameter *parameter = ParameterThis(ctx, self);
  if (parameter == nullptr) return nullptr;
  return ctx->NewNumber(parameter->GetRealValue(IndexArgument(CMNativeArguments(arguments, count), 0)));
}

CMObject *ParamGetInteger(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Parameter *parameter = ParameterThis(ctx, self);
  if (parameter == nullptr) return nullptr;
  return ctx->NewInteger(parameter->GetIntegerValue(IndexArgument(CMNativeArguments(arguments, count), 0)), 7);
}

CMObject *ParamGetBoolean(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Parameter *parameter = ParameterThis(ctx, self);
  if (parameter == nullptr) return nullptr;
  return ctx->NewBoolean(parameter->GetBooleanValue(IndexArgument(CMNativeArguments(arguments, count), 0)));
}

CMObject *ParamGetCommand(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Parameter *parameter = ParameterThis(ctx, self);
  if (parameter == nullptr) return nullptr;
  return NewWideString(ctx, parameter->GetStringValue(IndexArgument(CMNativeArguments(arguments, count), 0)));
}

// The view of argument i when it covers n bytes with data; else null (the engine then sees a
// size it does not take and answers 0).
uint8_t *BinaryView(const CMNativeArguments &args, uint32_t i, int64_t n) {
  if (n < 0 || n > UINT32_MAX) return nullptr;
  return ViewBytes(args.GetObject(i), static_cast<uint64_t>(n));
}

CMObject *ParamGetBinary(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Parameter *parameter = ParameterThis(ctx, self);
  if (parameter == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  const int64_t size = args.GetInteger(1, 0);
  uint8_t *destination = BinaryView(args, 0, size);
  const int64_t index = IndexArgument(args, 2);
  uint32_t written = 0;
  if (destination != nullptr) written = parameter->GetValue(destination, static_cast<uint32_t>(size), index);
  return ctx->NewInteger(written, 7);
}

template <int kFloats>
bool ReadStructure(const CMNativeArguments &args, double *out) {
  return args.GetCount() >= 2 && ReadWidenedFloats(args, 1, out, kFloats);
}

CMObject *ParamSetMatrix4D(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Parameter *parameter = ParameterThis(ctx, self);
  const CMNativeArguments args(arguments, count);
  double m[16];
  if (parameter == nullptr || !ReadStructure<16>(args, m)) return nullptr;
  CMSceneGraphLock lock(SceneOfParameter(parameter));
  parameter->SetValue(IndexArgument(args, 0), m, sizeof m);
  return nullptr;
}

CMObject *ParamSetMatrix(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Parameter *parameter = ParameterThis(ctx, self);
  const CMNativeArguments args(arguments, count);
  Matrix3 m;
  if (parameter == nullptr || !ReadStructure<9>(args, m.m)) return nullptr;
  CMSceneGraphLock lock(SceneOfParameter(parameter));
  parameter->SetMatrixValue(IndexArgument(args, 0), m);
  return nullptr;
}

CMObject *ParamSetVector(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Parameter *parameter = ParameterThis(ctx, self);
  const CMNativeArguments args(arguments, count);
  Vector3 v;
  if (parameter == nullptr || !ReadStructure<3>(args, v.v)) return nullptr;
  CMSceneGraphLock lock(SceneOfParameter(parameter));
  parameter->SetVectorValue(IndexArgument(args, 0), v);
  return nullptr;
}

CMObject *ParamSetVector4D(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Parameter *parameter = ParameterThis(ctx, self);
  const CMNativeArguments args(arguments, count);
  double v[4];
  if (parameter == nullptr || !ReadStructure<3>(args, v)) return nullptr;
  v[3] = 1.0;
  CMSceneGraphLock lock(SceneOfParameter(parameter));
  parameter->SetValue(IndexArgument(args, 0), v, sizeof v);
  return nullptr;
}

CMObject *ParamSetVector2D(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Parameter *parameter = ParameterThis(ctx, self);
  const CMNativeArguments args(arguments, count);
  double v[2];
  if (parameter == nullptr || !ReadStructure<2>(args, v)) return nullptr;
  CMSceneGraphLock lock(SceneOfParameter(parameter));
  parameter->SetValue(IndexArgument(args, 0), v, sizeof v);
  return nullptr;
}

CMObject *ParamSetScalar(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Parameter *parameter = ParameterThis(ctx, self);
  if (parameter == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  CMSceneGraphLock lock(SceneOfParameter(parameter));
  parameter->SetRealValue(IndexArgument(args, 0), args.GetNumber(1, 0.0));
  return nullptr;
}

CMObject *ParamSetInteger(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Parameter *parameter = ParameterThis(ctx, self);
  if (parameter == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  CMSceneGraphLock lock(SceneOfParameter(parameter));
  parameter->SetIntegerValue(IndexArgument(args, 0), static_cast<int32_t>(args.GetInteger(1, 0)));
  return nullptr;
}

CMObject *ParamSetBoolean(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Parameter *parameter = ParameterThis(ctx, self);
  if (parameter == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  CMSceneGraphLock lock(SceneOfParameter(parameter));
  parameter->SetBooleanValue(IndexArgument(args, 0), args.GetBoolean(1, false));
  return nullptr;
}

CMObject *ParamSetCommand(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Parameter *parameter = ParameterThis(ctx, self);
  if (parameter == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  SSystem::SString text;
  const bool present = args.GetText(1, text);
  const wchar_t *wide = text.GetWideCharArray();
  CMSceneGraphLock lock(SceneOfParameter(parameter));
  parameter->SetStringValue(IndexArgument(args, 0), present ? (wide != nullptr ? wide : L"") : nullptr);
  return nullptr;
}

CMObject *ParamSetBinary(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Parameter *parameter = ParameterThis(ctx, self);
  if (parameter == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  const int64_t size = args.GetInteger(2, 0);
  const uint8_t *source = BinaryView(args, 1, size);
  const int64_t index = IndexArgument(args, 0);
  CMSceneGraphLock lock(SceneOfParameter(parameter));
  const uint32_t accepted = source != nullptr ? parameter->SetValue(index, source, static_cast<uint32_t>(size)) : 0;
  return ctx->NewInteger(accepted, 7);
}

// Rounded half away from zero into 0-255; the range is checked first, so that no float out of
// a long's range (nor NaN) reaches lroundf.
int32_t ColorByte(float component) {
  if (!(component > 0)) return 0;
  if (component >= 255) return 255;
  return static_cast<int32_t>(std::lroundf(component));
}

CMObject *ColorFromVector(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  const uint8_t *at = StructureArgument(CMNativeArguments(arguments, count), 0, 12);
  if (at == nullptr) return ctx->NewInteger(0, 7);
  const float x = LoadFloat(at), y = LoadFloat(at + 4), z = LoadFloat(at + 8);
  return ctx->NewInteger((ColorByte(x) << 16) | (ColorByte(y) << 8) | ColorByte(z), 7);
}

CMObject *VectorFromColor(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  const int64_t rgb = CMNativeArguments(arguments, count).GetInteger(0, 0);
  const double v[3] = {static_cast<double>((rgb >> 16) & 0xFF), static_cast<double>((rgb >> 8) & 0xFF),
                       static_cast<double>(rgb & 0xFF)};
  return NewFloatStructure(ctx, L"Vector3D", v, 3);
}

}  // namespace scene_parameter_members

void CMSceneParameterClass::DeclareMembers(CMContext *ctx) {
  using namespace scene_parameter_members;
  MakeNativeTemplate(ctx);
  CMNativeDeclarer declare(ctx, this);
  declare.Method(L"getMatrix4DParameter", L"Matrix4D", L"int i", &SceneLockedMember<&ParamGetMatrix4D>, kNativeConst);
  declare.Method(L"getMatrixParameter", L"Matrix3D", L"int i", &SceneLockedMember<&ParamGetMatrix>, kNativeConst);
  declare.Method(L"getVectorParameter", L"Vector3D", L"int i", &SceneLockedMember<&ParamGetVector>, kNativeConst);
  declare.Method(L"getVector4DParameter", L"Vector3D4", L"int i", &SceneLockedMember<&ParamGetVector4D>, kNativeConst);
  declare.Method(L"getVector2DParameter", L"Vector2D", L"int i", &SceneLockedMember<&ParamGetVector2D>, kNativeConst);
  declare.Method(L"getScalarParameter", L"double", L"int i", &SceneLockedMember<&ParamGetScalar>, kNativeConst);
  declare.Method(L"getIntegerParameter", L"int", L"int i", &SceneLockedMember<&ParamGetInteger>, kNativeConst);
  declare.Method(L"getBooleanParameter", L"boolean", L"int i", &SceneLockedMember<&ParamGetBoolean>, kNativeConst);
  declare.Method(L"getCommandParameter", L"String", L"int i", &SceneLockedMember<&ParamGetCommand>, kNativeConst);
  declare.Method(L"getBinaryParameter", L"int", L"Uint8Pointer pDst, int nBufBytes, int i", &SceneLockedMember<&ParamGetBinary>, kNativeConst);
  declare.Method(L"setMatrix4DParameter", nullptr, L"int i, Matrix4D mat", &SceneLockedMember<&ParamSetMatrix4D>);
  declare.Method(L"setMatrixParameter", nullptr, L"int i, Matrix3D mat", &SceneLockedMember<&ParamSetMatrix>);
  declare.Method(L"setVectorParameter", nullptr, L"int i, Vector3D vec", &SceneLockedMember<&ParamSetVector>);
  declare.Method(L"setVector4DParameter", nullptr, L"int i, Vector3D4 vec", &SceneLockedMember<&ParamSetVector4D>);
  declare.Method(L"setVector2DParameter", nullptr, L"int i, Vector2D vec", &SceneLockedMember<&ParamSetVector2D>);
  declare.Method(L"setScalarParameter", nullptr, L"int i, double s", &SceneLockedMember<&ParamSetScalar>);
  declare.Method(L"setIntegerParameter", nullptr, L"int i, int n", &SceneLockedMember<&ParamSetInteger>);
  declare.Method(L"setBooleanParameter", nullptr, L"int i, boolean b", &SceneLockedMember<&ParamSetBoolean>);
  declare.Method(L"setCommandParameter", nullptr, L"int i, String str", &SceneLockedMember<&ParamSetCommand>);
  declare.Method(L"setBinaryParameter", nullptr, L"int i, Uint8Pointer pSrc, int nBufBytes", &SceneLockedMember<&ParamSetBinary>);
  declare.Function(L"colorFromVector", L"int", L"Vector3D vec", &SceneLockedMember<&ColorFromVector>);
  declare.Function(L"vectorFromColor", L"Vector3D", L"int rgb", &SceneLockedMember<&VectorFromColor>);
}

bool CMSceneParameterClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::S3DSceneComposer::Parameter>(object) != nullptr;
}

}  // namespace Calmeth
