// `VertexVariantBuffer`: bone matrices, morphing applications, and which meshes are drawn with
// which material, per instance of a vertex buffer.
#include <algorithm>
#include <vector>

#include "bindings/calmeth/cm_engine_argument.h"
#include "bindings/calmeth/cm_structure_bytes.h"
#include "bindings/calmeth/render/cm_render_buffer_members.h"
#include "bindings/calmeth/render/cm_vertex_buffer_class.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "common/movenagl/render/buffer/s3d_vertex_variant_buffer.h"
#include "common/movenagl/render/material/s3d_material.h"

namespace Calmeth {

// Lets scripts set and read the per-instance state of a vertex buffer: bone matrices, morphing
// weights, and the visibility and material of its meshes. DeclareMembers ties script names and
// parameter lists to the callbacks, which find the engine object through VariantThis and return
// null when there is none. Bone and morphing data are converted on the way, because the script's
// packed layout differs from the engine's arrays. CastNativeObject decides which engine objects
// this class accepts.
BSL_IMPLEMENT_RUNTIME_CLASS(CMVertexVariantBufferClass, "Calmeth::CMVertexVariantBufferClass", CMGenericNativeObjectClass)

namespace variant_buffer_members {

using MovenaGL::S3DVertexVariantBuffer;

S3DVertexVariantBuffer *VariantThis(CMContext *ctx, CMObject *self) {
  return ResolveEngineThis<S3DVertexVariantBuffer>(ctx, self, CMThisForm::kPlain, L"VertexVariantBuffer", nullptr);
}

// Splits each 64-byte script matrix into what the engine takes: three rows of four floats, and a
// separate translation of three.
CMObject *SetBoneMatrix(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DVertexVariantBuffer *variant = VariantThis(ctx, self);
  if (variant == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  const int64_t mesh = Signed32Argument(args, 0);
  const int64_t bones = Signed32Argument(args, 1);
  const uint8_t *m = ArrayArgument(args, 2, bones, 64);
  if (m == nullptr) return ctx->NewBoolean(false);
  // Filled with zeros because the loop writes only three of the four floats in each row.
  std::vector<float> rows(static_cast<size_t>(bones) * 12, 0.0f);
  std::vector<float> translations(static_cast<size_t>(bones) * 3, 0.0f);
  for (int64_t k = 0; k < bones; ++k) {
    const uint8_t *bone = m + 64 * k;
    // Only the first three rows are read; bytes 48 to 63 of each matrix are ignored.
    for (int r = 0; r < 3; ++r) {
      LoadFloats(bone + 16 * r, &rows[k * 12 + r * 4], 3);
      // The fourth float of a row is its translation part. For bone 1, row 2, the row starts at
      // byte 96: three floats go to rows[20] to rows[22], and the float at byte 108 goes to
      // translations[5].
      translations[k * 3 + r] = LoadFloat(bone + 16 * r + 12);
    }
  }
  return ctx->NewBoolean(variant->SetBoneMatrix(mesh, static_cast<uint64_t>(bones), bones > 0 ? rows.data() : nullptr,
                                                bones > 0 ? translations.data() : nullptr) == 0);
}

// The engine answers how many bones the mesh has; the ones asked for and present are copied.
CMObject *GetBoneMatrix(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  // The reverse of SetBoneMatrix, through temporary arrays in the engine's layout.
  S3DVertexVariantBuffer *variant = VariantThis(ctx, self);
  if (variant == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  const int64_t mesh = Signed32Argument(args, 0);
  const int64_t bones = Signed32Argument(args, 1);
  uint8_t *m = ArrayArgument(args, 2, bones, 64);
  if (m == nullptr) return ctx->NewBoolean(false);
  std::vector<float> rows(static_cast<size_t>(bones) * 12, 0.0f);
  std::vector<float> translations(static_cast<size_t>(bones) * 3, 0.0f);
  const uint64_t present = variant->GetBoneMatrix(mesh, static_cast<uint64_t>(bones), bones > 0 ? rows.data() : nullptr,
                                                  bones > 0 ? translations.data() : nullptr);
  if (present == 0) return ctx->NewBoolean(false);
  // Asked for 5 bones of a mesh that has 2, this copies 2 and leaves the last three matrices as
  // they were. Asked for 2 of 5, it also copies 2.
  const int64_t copied = std::min<int64_t>(bones, static_cast<int64_t>(present));
  for (int64_t k = 0; k < copied; ++k) {
    uint8_t *bone = m + 64 * k;
    for (int r = 0; r < 3; ++r) {
      // Three floats and the translation fill a 16-byte row. The fourth row of the script's matrix
      // is not written, so it keeps what the script put there.
      StoreFloats(bone + 16 * r, &rows[k * 12 + r * 4], 3);
      StoreFloat(bone + 16 * r + 12, translations[k * 3 + r]);
    }
  }
  return ctx->NewBoolean(true);
}

CMObject *SetMorphingApplication(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DVertexVariantBuffer *variant = VariantThis(ctx, self);
  if (variant == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  // The count is the last script argument but is read first, since it sizes both arrays.
  const int64_t targets = Signed32Argument(args, 3);
  const uint8_t *indices = ArrayArgument(args, 1, targets, 4);
  const uint8_t *applications = ArrayArgument(args, 2, targets, 4);
  if (indices == nullptr || applications == nullptr) return ctx->NewBoolean(false);
  // The script holds 32-bit target indices and the engine takes 64-bit ones, so they are widened
  // into a copy, sign included. The weights are floats on both sides and are passed in place.
  std::vector<int64_t> wide(static_cast<size_t>(targets));
  for (int64_t k = 0; k < targets; ++k) wide[k] = LoadInt32(indices + 4 * k);
  return ctx->NewBoolean(variant->SetMorphingApplication(Signed32Argument(args, 0), targets > 0 ? wide.data() : nullptr,
                                                         reinterpret_cast<const float *>(applications),
                                                         static_cast<uint64_t>(targets)) == 0);
}

// Reads one target's index and weight. Argument 3 is a position here, where SetMorphingApplication
// has a count, so each output needs room for one 4-byte element only.
CMObject *GetMorphingApplication(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DVertexVariantBuffer *variant = VariantThis(ctx, self);
  if (variant == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  uint8_t *target = ArrayArgument(args, 1, 1, 4);
  uint8_t *application = ArrayArgument(args, 2, 1, 4);
  if (target == nullptr || application == nullptr) return ctx->NewBoolean(false);
  int64_t index = 0;
  float weight = 0.0f;
  const int32_t result = variant->GetMorphingApplication(Signed32Argument(args, 0), &index, &weight,
                                                         static_cast<uint64_t>(Signed32Argument(args, 3)));
  // Both outputs are written only after success, so a failed call leaves the script's values
  // alone.
  if (result != 0) return ctx->NewBoolean(false);
  StoreFloat(application, weight);
  StoreInt32(target, static_cast<int32_t>(index));
  return ctx->NewBoolean(true);
}

CMObject *EnableToRenderMesh(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DVertexVariantBuffer *variant = VariantThis(ctx, self);
  if (variant == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  // The fallbacks of -1 and true repeat the defaults in the declared parameter list; change them
  // together.
  return ctx->NewBoolean(variant->EnableToRenderMesh(Signed32Argument(args, 0), Signed32Argument(args, 1, -1), args.GetBoolean(2, true)) == 0);
}

CMObject *IsEnabledToRenderMesh(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DVertexVariantBuffer *variant = VariantThis(ctx, self);
  if (variant == nullptr) return nullptr;
  return ctx->NewBoolean(variant->IsEnabledToRenderMesh(Signed32Argument(CMNativeArguments(arguments, count), 0)));
}

CMObject *SetMaterialToRenderMesh(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DVertexVariantBuffer *variant = VariantThis(ctx, self);
  if (variant == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  // Unlike UpdateVertexVariant, which refuses a null variant, this passes a null material on to
  // the engine.
  auto *material = EngineArgumentAs<MovenaGL::S3DMaterial>(args, 1);
  return ctx->NewBoolean(variant->SetMaterialToRenderMesh(Signed32Argument(args, 0), material) == 0);
}

CMObject *GetMaterialToRenderMesh(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DVertexVariantBuffer *variant = VariantThis(ctx, self);
  if (variant == nullptr) return nullptr;
  MovenaGL::S3DMaterial *material = variant->GetMaterialToRenderMesh(Signed32Argument(CMNativeArguments(arguments, count), 0));
  // The false means that the returned value does not own the material.
  return NewWrappedResult(ctx, L"Material", material, false);
}

}  // namespace variant_buffer_members

// The callbacks read arguments by position, so the order of each parameter list here must match
// the indices used in its callback. In setMorphingApplication, for example, nTargetCount comes
// fourth and is read as argument 3. The callbacks that only read state are marked kNativeConst.
void CMVertexVariantBufferClass::DeclareMembers(CMContext *ctx) {
  using namespace variant_buffer_members;
  MakeNativeTemplate(ctx);
  CMNativeDeclarer declare(ctx, this);
  declare.Method(L"setBoneMatrix", L"boolean", L"int iMesh, int nCount, Matrix4D pMatrix", &SetBoneMatrix);
  declare.Method(L"getBoneMatrix", L"boolean", L"int iMesh, int nCount, Matrix4D pMatrix", &GetBoneMatrix, kNativeConst);
  declare.Method(L"setMorphingApplication", L"boolean",
                 L"int iMesh, Int32Pointer pTarget, Float32Pointer pApplication, int nTargetCount", &SetMorphingApplication);
  declare.Method(L"getMorphingApplication", L"boolean",
                 L"int iMesh, Int32Pointer pTarget, Float32Pointer pApplication, int iTargetIndex", &GetMorphingApplication,
                 kNativeConst);
  declare.Method(L"enableToRenderMesh", L"boolean", L"int iFirst = 0, int iEnd = -1, boolean fEnable = true",
                 &EnableToRenderMesh);
  declare.Method(L"isEnabledToRenderMesh", L"boolean", L"int iMesh", &IsEnabledToRenderMesh, kNativeConst);
  declare.Method(L"setMaterialToRenderMesh", L"boolean", L"int iMesh, Material material", &SetMaterialToRenderMesh);
  declare.Method(L"getMaterialToRenderMesh", L"Material", L"int iMesh", &GetMaterialToRenderMesh, kNativeConst);
}

// Accepts an engine object only when it can be cast to the variant buffer type; null is refused.
bool CMVertexVariantBufferClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::S3DVertexVariantBuffer>(object) != nullptr;
}

}  // namespace Calmeth
