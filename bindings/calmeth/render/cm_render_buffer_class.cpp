// `RenderBuffer`'s class object: the parameter records, the rendering constants and the
// method table; and `CustomShader`'s uniform types.
#include "bindings/calmeth/render/cm_render_buffer_class.h"

#include "bindings/calmeth/cm_integer_constants.h"
#include "bindings/calmeth/render/cm_nested_record.h"
#include "bindings/calmeth/render/cm_render_buffer_members.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "common/movenagl/render/s3d_custom_shader.h"
#include "common/movenagl/render/s3d_render_buffer_interface.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMRenderBufferClass, "Calmeth::CMRenderBufferClass", CMGenericNativeObjectClass)
BSL_IMPLEMENT_RUNTIME_CLASS(CMCustomShaderClass, "Calmeth::CMCustomShaderClass", CMGenericNativeObjectClass)

namespace render_buffer_class {

// The names form groups that reuse the same small numbers: 1 is featureEnvMap, faceCullingBack and
// blendProductedSrc alike, so a value has meaning only in the parameter it belongs to.
// featureEnvMap and featureContextSet must stay equal to kFeatureEnvMap and kFeatureContextSet,
// which select the address handling in the optional-feature methods. envMappingRefraction lies
// outside envMappingTypeMask and so combines with a type: 0x102 masked with 0xFF gives 2,
// envMappingCube.
constexpr CMIntegerConstant kConstants[] = {
    {L"featureSRGB", 0},          {L"featureEnvMap", 1},         {L"featureOffsetBorder", 2},
    {L"featureFaceCulling", 3},   {L"featureDepthMask", 4},      {L"featureContextSet", 6},
    {L"featureOrderPriority", 7}, {L"faceCullingDefault", 0},    {L"faceCullingBack", 1},
    {L"faceCullingFront", 2},     {L"faceCullingNo", 3},         {L"depthMaskDefault", 0},
    {L"depthMaskEnable", 1},      {L"depthMaskNoWrite", 2},      {L"depthMaskNoWriteGT", 3},
    {L"depthMaskNoTest", 4},      {L"blendDefault", 0},          {L"blendProductedSrc", 1},
    {L"blendAdd", 2},             {L"blendUnproductedSrc", 3},   {L"blendCopy", 4},
    {L"blendDstMasked", 5},       {L"blendMulColor", 6},         {L"envMappingHemisphere", 0},
    {L"envMappingSphere", 1},     {L"envMappingCube", 2},        {L"envMappingViewport", 3},
    {L"envMappingTypeMask", 0xFF}, {L"envMappingRefraction", 0x100}, {L"optionShadingFlag", 0x1},
    {L"optionCustomShader", 0x2}, {L"optionBorderParam", 0x4},   {L"optionFaceCulling", 0x8},
    {L"optionDepthMask", 0x10},   {L"optionContextAll", 0x1FF},  {L"primitivePoint", 0},
    {L"primitiveLine", 2},        {L"primitiveLineStrip", 3},    {L"primitiveTriangle", 4},
    {L"primitiveTriangleStrip", 5}, {L"renderFenceOrder", 0x1},  {L"renderAutoNormal", 0x100},
    {L"renderAutoColor", 0x200},  {L"renderAutoTexAxis", 0x400},
};

// Scripts pass these as the type argument of setCustomShaderUniform, where the number goes to the
// engine unchanged and is compared with the engine's own uniformTexture. The values therefore have
// to match the engine's codes.
constexpr CMIntegerConstant kUniformTypes[] = {
    {L"uniformInt", 0},       {L"uniformFloat", 1},     {L"uniformVector2D", 2},
    {L"uniformVector3D", 3},  {L"uniformVector4D", 4},  {L"uniformMatrix2x2", 5},
    {L"uniformMatrix3x3", 6}, {L"uniformMatrix4x4", 7}, {L"uniformTexture", 8},
};

}  // namespace render_buffer_class

// Everything is declared on the class passed in and nothing is kept between calls, so the same
// method table can be put on several classes. A signature changed here changes for all of them.
void DeclareRenderBufferMethods(CMContext *ctx, CMClass *cls) {
  using namespace render_buffer_members;
  CMNativeDeclarer declare(ctx, cls);
  const wchar_t *const transformation = L"Matrix3D mat, Vector3D pos, Color3D color = null, int transparency = 0";
  // Shared by the setter and the getter, because ReadFeatureArguments reads both by position: 0
  // the code, 1 param1, 2 the data, 3 its size. Reordering the parameters here means changing that
  // function too.
  const wchar_t *const feature = L"int feature, int param1, Uint8Pointer pParam2, int sizeOfParam2";
  declare.Method(L"setShadingFlag", nullptr, L"long nShadingMethod", &SetShadingFlag);
  declare.Method(L"getShadingFlag", L"long", L"", &GetShadingFlag, kNativeConst);
  declare.Method(L"appendMatrixTransformation", nullptr, transformation, &AppendMatrixTransformation);
  declare.Method(L"setMatrixTransformation", nullptr, transformation, &SetMatrixTransformation);
  declare.Method(L"getMatrixTransformation", nullptr,
                 L"Matrix3D mat, Vector3D pos, Color3D color, Uint32Pointer transparency", &GetMatrixTransformation,
                 kNativeConst);
  declare.Method(L"pushTransformation", nullptr, L"", &PushTransformation);
  declare.Method(L"popTransformation", nullptr, L"", &PopTransformation);
  declare.Method(L"resetTransformation", nullptr, L"", &ResetTransformation);
  declare.Method(L"attachCustomShader", L"boolean", L"CustomShader shader", &AttachCustomShader);
  declare.Method(L"getCustomShader", L"CustomShader", L"", &GetCustomShader, kNativeConst);
  // The native side takes these by position as well: name 0, type 1, data 2, count 3. The count is
  // in elements of the given type, not in bytes.
  declare.Method(L"setCustomShaderUniform", L"boolean", L"String idUniform, int type, Uint8Pointer pData, int count",
                 &SetCustomShaderUniform);
  declare.Method(L"resetCustomShaderUniform", L"boolean", L"", &ResetCustomShaderUniform);
  declare.Method(L"setOptionalFeature", L"boolean", feature, &SetOptionalFeature);
  declare.Method(L"getOptionalFeature", L"boolean", feature, &GetOptionalFeature, kNativeConst);
  declare.Method(L"addPrimitiveList", L"boolean",
                 L"Material material, int nFlags, int typePrimitive, int countIndex, int countVertex, "
                 L"Vector3D4 vVertex, Vector3D4 vNormal, Vector2D vUV, Color3D color, Uint32Pointer pIndex",
                 &AddPrimitiveList);
  declare.Method(L"addVertexBuffer", L"boolean",
                 L"int nFlags, VertexBuffer vb, int iFirst = 0, int iEnd = -1, int nInstancing = 0, "
                 L"Matrix4D pMatrixInstance = null, Color3D pColorInstance = null",
                 &AddVertexBuffer);
  declare.Method(L"flush", nullptr, L"", &Flush);
}

void CMRenderBufferClass::DeclareMembers(CMContext *ctx) {
  using namespace render_buffer_class;
  MakeNativeTemplate(ctx);
  CMNativeDeclarer declare(ctx, this);
  // ReadEnvRecord and WriteEnvRecord look these fields up by name, so a rename here must be made
  // there too. pImage is a long because it carries an address from HandOutAddress, with 0 for no
  // image.
  DeclareNestedRecord(ctx, declare, L"EnvMappingParam",
                {{L"pImage", kCachedLong, nullptr}, {L"typeMap", kCachedInt, nullptr}, {L"matMap", 0, L"Matrix3D"}});
  // Has to come before OptionalContextSet, which finds this record by its qualified name. If the
  // lookup failed, DeclareNestedRecord would drop opbBorder and the fields after it would move up.
  DeclareNestedRecord(ctx, declare, L"OffsetBorderParam",
                {{L"rgbBorder", kCachedInt, nullptr},
                 {L"aThickness", kCachedFloat, nullptr},
                 {L"bThickness", kCachedFloat, nullptr}});
  // SetOptionalFeature treats the bytes of this record as a MovenaGL::OptionalContextSet and takes
  // the shader address at that structure's pShader offset. Field order and widths must therefore
  // follow the engine structure; a field inserted before pShader would make other bytes be read as
  // the address.
  DeclareNestedRecord(ctx, declare, L"OptionalContextSet",
                {{L"nOptionMask", kCachedLong, nullptr},
                 {L"nShadingFlags", kCachedLong, nullptr},
                 {L"pShader", kCachedLong, nullptr},
                 {L"opbBorder", 0, L"RenderBuffer.OffsetBorderParam"},
                 {L"faceCulling", kCachedInt, nullptr},
                 {L"depthMask", kCachedInt, nullptr},
                 {L"blendOp", kCachedInt, nullptr},
                 {L"pointSize", kCachedFloat, nullptr},
                 {L"lineWidth", kCachedFloat, nullptr}});
  DeclareIntegerConstants(declare, kConstants);
  declare.Constructor(L"", &render_buffer_members::Construct);
  // The shared function makes a second declarer for this same class, so the methods join the
  // records and constants declared above.
  DeclareRenderBufferMethods(ctx, this);
}

// The test is for the interface rather than one concrete buffer class, so an object of any engine
// class that implements it can stand behind a script's RenderBuffer. Null is refused.
bool CMRenderBufferClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::S3DRenderBufferInterface>(object) != nullptr;
}

// Declares constants only, with no constructor or methods: a script uses a shader by passing it
// on, for example to attachCustomShader.
void CMCustomShaderClass::DeclareMembers(CMContext *ctx) {
  MakeNativeTemplate(ctx);
  CMNativeDeclarer declare(ctx, this);
  DeclareIntegerConstants(declare, render_buffer_class::kUniformTypes);
}

bool CMCustomShaderClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::S3DCustomShader>(object) != nullptr;
}

}  // namespace Calmeth
