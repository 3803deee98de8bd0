// RuxalTez4.VertexVariantBuffer: per-mesh pose state (bone matrices and translations, morph
// application, draw flags, materials) of a variant or of a vertex buffer's own pose.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/render/kept_objects.h"
#include "common/movenagl/render/buffer/s3d_vertex_variant_buffer.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

using MovenaGL::S3DMaterial;
using Variant = MovenaGL::S3DVertexVariantBuffer;

constexpr char32_t kMaterialClass[] = U"RuxalTez4.Material";
// The slot a wrapper keeps the materials its meshes point at in (the vertex buffer's too).
constexpr size_t kKeptMaterials = 0;
// Temporary arrays stay within the machine's element limit.
constexpr int64_t kMaxBones = int64_t{1} << 22;

Variant *This(LNativeArgs &args) { return args.NeedEngineObject<Variant>(); }
// The engine reports success as status 0, so the script sees true for 0 and false for every other
// code; which code it was is lost here.
void ResultStatus(LContext &context, int32_t status) { context.SetResultBoolean(status == 0); }

// Reads mesh index, bone count and both arrays; false after raising (or with count refused).
struct BoneCall {
  int64_t mesh = 0;
  int64_t count = 0;
  float *matrices = nullptr;      // count × nine floats, in script memory
  float *translations = nullptr;  // count × three floats
};

// Set and get share this because both take mesh, count, matrices and translations in that order.
// Each Next or Need call consumes one argument, so the reading order here is the script signature.
bool ReadBones(LNativeArgs &args, BoneCall &call) {
  call.mesh = args.NextInt64();
  call.count = args.NextInt64();
  // 36 bytes are the nine floats of one bone's matrix, and the 12 below are its three translation
  // floats. The size asked for is that of the script's layout, not of the engine's twelve-float
  // one.
  call.matrices = static_cast<float *>(args.NeedPointer(call.count, 36));
  if (call.matrices == nullptr) return false;
  call.translations = static_cast<float *>(args.NeedPointer(call.count, 12));
  return call.translations != nullptr;
}

}  // namespace

SORVATH_NATIVE(RuxalTez4_VertexVariantBuffer_setBoneMatrix) {
  LNativeArgs args(context);
  Variant *variant = This(args);
  if (variant == nullptr) return;
  BoneCall call;
  if (!ReadBones(args, call)) return;
  // Checked before the temporary array is sized from a number the script chose. At the limit of
  // 4194304 bones the array already takes 4194304 × 48 = 201326592 bytes.
  if (call.count > kMaxBones) {
    context.SetResultBoolean(false);
    return;
  }
  // Three rows of three become three rows of four, the fourth of each 0.
  std::vector<float> engine(static_cast<size_t>(call.count) * 12, 0.0f);
  for (int64_t bone = 0; bone < call.count; ++bone) {
    for (int row = 0; row < 3; ++row) {
      // Source rows are 3 floats apart and target rows 4. For bone 1, row 2, script floats 15 to
      // 17 go to engine floats 20 to 22, and float 23 keeps the 0 the vector was filled with.
      std::memcpy(&engine[static_cast<size_t>(bone * 12 + row * 4)], call.matrices + bone * 9 + row * 3, 12);
    }
  }
  // With no bones the vector is empty and its data pointer says nothing, so null is passed for the
  // matrices instead. Translations have the same layout on both sides and go through without a
  // copy.
  ResultStatus(context, variant->SetBoneMatrix(call.mesh, static_cast<uint64_t>(call.count),
                                               call.count > 0 ? engine.data() : nullptr, call.translations));
}

SORVATH_NATIVE(RuxalTez4_VertexVariantBuffer_getBoneMatrix) {
  LNativeArgs args(context);
  Variant *variant = This(args);
  if (variant == nullptr) return;
  BoneCall call;
  if (!ReadBones(args, call)) return;
  if (call.count > kMaxBones) {
    // This native answers a number, so a refused count gives 0 where the setter gives false.
    context.SetResultInteger(0);
    return;
  }
  std::vector<float> engine(static_cast<size_t>(call.count) * 12, 0.0f);
  // Translations are written straight into script memory by the engine; only the matrices need the
  // detour through the twelve-float array.
  const uint64_t n = variant->GetBoneMatrix(call.mesh, static_cast<uint64_t>(call.count),
                                            call.count > 0 ? engine.data() : nullptr, call.translations);
  // The engine's answer may be larger than the script's arrays, so the copy is cut to the smaller
  // number. With room for 2 bones and an answer of 5, two matrices are copied and 5 is still
  // returned, which tells the script how much room to bring.
  const uint64_t copied = n < static_cast<uint64_t>(call.count) ? n : static_cast<uint64_t>(call.count);
  for (uint64_t bone = 0; bone < copied; ++bone) {
    // The reverse of the setter's copy: three floats of each row are taken and the fourth is
    // dropped.
    for (int row = 0; row < 3; ++row) std::memcpy(call.matrices + bone * 9 + row * 3, &engine[bone * 12 + row * 4], 12);
  }
  context.SetResultInteger(static_cast<int64_t>(n));
}

SORVATH_NATIVE(RuxalTez4_VertexVariantBuffer_setMorphingApplication) {
  LNativeArgs args(context);
  Variant *variant = This(args);
  if (variant == nullptr) return;
  const int64_t mesh = args.NextInt64();
  // The count comes after both arrays in the signature, yet is needed to check their sizes. It is
  // peeked by its fixed position, 4 with this at 0, which does not move the reader; the pointers
  // can then be taken in order and the count read properly after them.
  const int64_t peeked = args.PeekInt64(4);
  const void *targets = args.NeedPointer(peeked, 8);
  if (targets == nullptr) return;
  const auto *weights = static_cast<const float *>(args.NeedPointer(args.PeekInt64(4), 4));
  if (weights == nullptr) return;
  const int64_t count = args.NextInt64();
  // A negative count must stop here: cast to size_t below it would become an enormous vector size.
  // The bone limit serves for morph entries too.
  if (count < 0 || count > kMaxBones) {
    context.SetResultBoolean(false);
    return;
  }
  // Script memory need not be aligned for 64-bit words: copied bytewise.
  std::vector<int64_t> copied(static_cast<size_t>(count));
  if (count > 0) std::memcpy(copied.data(), targets, static_cast<size_t>(count) * sizeof(int64_t));
  ResultStatus(context, variant->SetMorphingApplication(mesh, count > 0 ? copied.data() : nullptr, weights,
                                                        static_cast<uint64_t>(count)));
}

SORVATH_NATIVE(RuxalTez4_VertexVariantBuffer_getMorphingApplication) {
  LNativeArgs args(context);
  Variant *variant = This(args);
  if (variant == nullptr) return;
  const int64_t mesh = args.NextInt64();
  void *target = args.NeedPointer(uint64_t{8});
  if (target == nullptr) return;
  auto *weight = static_cast<float *>(args.NeedPointer(uint64_t{4}));
  if (weight == nullptr) return;
  const int64_t entry = args.NextInt64();
  // The engine takes the entry unsigned, so -1 would arrive as the largest 64-bit index.
  if (entry < 0) {
    context.SetResultBoolean(false);
    return;
  }
  int64_t found = 0;
  const int32_t status = variant->GetMorphingApplication(mesh, &found, weight, static_cast<uint64_t>(entry));
  // The index goes through an aligned local and reaches the script's memory only on success, so a
  // failed call leaves the target untouched. The weight has no such detour: the engine gets the
  // script's pointer itself.
  if (status == 0) std::memcpy(target, &found, sizeof(found));
  ResultStatus(context, status);
}

SORVATH_NATIVE(RuxalTez4_VertexVariantBuffer_enableToRenderMesh) {
  LNativeArgs args(context);
  Variant *variant = This(args);
  if (variant == nullptr) return;
  // Both bounds are read in statements of their own because C++ leaves the evaluation order of
  // call arguments open; two reads inside the call could swap first and end.
  const int64_t first = args.NextInt64();
  const int64_t end = args.NextInt64();
  ResultStatus(context, variant->EnableToRenderMesh(first, end, args.NextBoolean()));
}

SORVATH_NATIVE(RuxalTez4_VertexVariantBuffer_isEnabledToRenderMesh) {
  LNativeArgs args(context);
  if (Variant *variant = This(args)) context.SetResultBoolean(variant->IsEnabledToRenderMesh(args.NextInt64()));
}

SORVATH_NATIVE(RuxalTez4_VertexVariantBuffer_setMaterialToRenderMesh) {
  LNativeArgs args(context);
  Variant *variant = This(args);
  if (variant == nullptr) return;
  // LastHeld answers for the object read most recently, so the variant's wrapper must be taken
  // now. After the material is read, the same call gives the material's wrapper.
  std::shared_ptr<Object> self = args.LastHeld();
  const int64_t mesh = args.NextInt64();
  S3DMaterial *material = args.NeedEngineObject<S3DMaterial>();
  if (material == nullptr) return;
  const int32_t status = variant->SetMaterialToRenderMesh(mesh, material);
  // The variant keeps the material's address: its wrapper keeps the material.
  if (status == 0) AddKeptFor(self, kKeptMaterials, args.LastHeld());
  ResultStatus(context, status);
}

SORVATH_NATIVE(RuxalTez4_VertexVariantBuffer_getMaterialToRenderMesh) {
  LNativeArgs args(context);
  Variant *variant = This(args);
  if (variant == nullptr) return;
  S3DMaterial *material = variant->GetMaterialToRenderMesh(args.NextInt64());
  // A mesh for which the engine gives no material answers a null object, without making a wrapper.
  if (material == nullptr) {
    ReturnObject(context, nullptr);
    return;
  }
  LObjPtr wrapper = NewNativeObject(*context.m_pVM, kMaterialClass, MakeReference(material));
  ReturnObject(context, wrapper.Get());
}

namespace {

// The names are matched as text, so an entry's string and its function must be changed together.
LNativeFuncEntry variantNatives[] = {
    {U"RuxalTez4_VertexVariantBuffer_setBoneMatrix", &sorvath_func_RuxalTez4_VertexVariantBuffer_setBoneMatrix, nullptr},
    {U"RuxalTez4_VertexVariantBuffer_getBoneMatrix", &sorvath_func_RuxalTez4_VertexVariantBuffer_getBoneMatrix, nullptr},
    {U"RuxalTez4_VertexVariantBuffer_setMorphingApplication", &sorvath_func_RuxalTez4_VertexVariantBuffer_setMorphingApplication, nullptr},
    {U"RuxalTez4_VertexVariantBuffer_getMorphingApplication", &sorvath_func_RuxalTez4_VertexVariantBuffer_getMorphingApplication, nullptr},
    {U"RuxalTez4_VertexVariantBuffer_enableToRenderMesh", &sorvath_func_RuxalTez4_VertexVariantBuffer_enableToRenderMesh, nullptr},
    {U"RuxalTez4_VertexVariantBuffer_isEnabledToRenderMesh", &sorvath_func_RuxalTez4_VertexVariantBuffer_isEnabledToRenderMesh, nullptr},
    {U"RuxalTez4_VertexVariantBuffer_setMaterialToRenderMesh", &sorvath_func_RuxalTez4_VertexVariantBuffer_setMaterialToRenderMesh, nullptr},
    {U"RuxalTez4_VertexVariantBuffer_getMaterialToRenderMesh", &sorvath_func_RuxalTez4_VertexVariantBuffer_getMaterialToRenderMesh, nullptr},
};

// The initialiser runs the registration during static initialisation; the table stands above it
// because objects within one source file are initialised in order of declaration.
const bool variantRegistered = [] {
  // Looping by reference hands over the table's own entries, which live as long as the program,
  // and not a copy that ends with each pass.
  for (LNativeFuncEntry &entry : variantNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
