// `MaterialLibrary`: the engine's id-keyed material table. A material the script made moves
// into the library; the script's value keeps referring to it until the library deletes it.
#include "bindings/calmeth/render/cm_library_ids.h"
#include "bindings/calmeth/render/cm_material_classes.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/native/cm_native_object.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/model/s3d_material_library.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMMaterialLibraryClass, "Calmeth::CMMaterialLibraryClass", CMGenericNativeObjectClass)

namespace material_library_members {

using MovenaGL::S3DMaterial;
using MovenaGL::S3DMaterialLibrary;

// Shared first step of the methods below; on null they return at once and touch nothing.
S3DMaterialLibrary *LibraryThis(CMContext *ctx, CMObject *self) {
  return ResolveEngineThis<S3DMaterialLibrary>(ctx, self, CMThisForm::kPlain, L"MaterialLibrary", nullptr);
}

CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMNativeObject *wrapper = WrapperConstructorThis(ctx, self, L"MaterialLibrary");
  // The new library is owned by the script's value. When WrapperConstructorThis gives no wrapper,
  // nothing is allocated, so nothing can leak.
  if (wrapper != nullptr) AttachOwnedObject(wrapper, new S3DMaterialLibrary());
  return nullptr;
}

CMObject *GetMaterialAs(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DMaterialLibrary *library = LibraryThis(ctx, self);
  if (library == nullptr) return nullptr;
  CMTextArgument id(CMNativeArguments(arguments, count), 0);
  // The wrapper only refers to the material, which stays the library's. An absent id reaches the
  // lookup as a null pointer.
  return NewWrappedResult(ctx, L"Material", library->GetMaterialAs(id.Wide(), false), false);
}

CMObject *AddMaterialAs(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DMaterialLibrary *library = LibraryThis(ctx, self);
  if (library == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  // Argument 1 has to be a native wrapper whose engine object is still there and is an
  // S3DMaterial. Anything else answers false before the wrapper's ownership is touched.
  auto *value = BSLCast<CMNativeObject>(args.GetObject(1));
  SSystem::SObject *engine = value != nullptr ? value->GetNativeObject() : nullptr;
  auto *material = engine != nullptr ? BSLCast<S3DMaterial>(engine) : nullptr;
  if (material == nullptr) return ctx->NewBoolean(false);
  CMTextArgument id(args, 0);
  // Taking the material out of an owning box leaves the box empty; a borrowed one stays seen.
  value->TakeNativeObject();
  // Whether the box is empty now tells who owned the material. If it is, the box gave up its
  // ownership, so the pointer is attached again to keep the script's value usable, and AddMaterial
  // hands the material to the library.
  if (value->GetNativeObject() == nullptr) {
    value->AttachNativeObject(material);
    return ctx->NewBoolean(library->AddMaterial(id.Wide(), material) == 0);
  }
  // Here the box was only borrowing, so its material belongs to someone else and goes in through
  // AddMaterialAs instead. A status of 0 becomes true.
  return ctx->NewBoolean(library->AddMaterialAs(id.Wide(), material) == 0);
}

CMObject *RemoveMaterialAs(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DMaterialLibrary *library = LibraryThis(ctx, self);
  if (library == nullptr) return nullptr;
  // The temporary text argument lives until the end of this statement, so the reference from
  // Text() holds during the call. RemoveLibraryEntry reports nothing back, so the answer is true
  // even when the id wasn't in the table.
  RemoveLibraryEntry(library->GetEntries(), CMTextArgument(CMNativeArguments(arguments, count), 0).Text());
  return ctx->NewBoolean(true);
}

CMObject *RemoveAllMaterial(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  S3DMaterialLibrary *library = LibraryThis(ctx, self);
  if (library == nullptr) return nullptr;
  // Script values that still refer to the library's materials are not visited here.
  library->RemoveAllMaterials();
  return ctx->NewBoolean(true);
}

}  // namespace material_library_members

void CMMaterialLibraryClass::DeclareMembers(CMContext *ctx) {
  using namespace material_library_members;
  MakeNativeTemplate(ctx);
  CMNativeDeclarer declare(ctx, this);
  declare.Constructor(L"", &Construct);
  declare.Method(L"getMaterialAs", L"Material", L"String id", &GetMaterialAs, kNativeConst);
  // The parameter order matters: AddMaterialAs reads the id from argument 0 and the material from
  // argument 1.
  declare.Method(L"addMaterialAs", L"boolean", L"String id, Material material", &AddMaterialAs);
  declare.Method(L"removeMaterialAs", L"boolean", L"String id", &RemoveMaterialAs);
  declare.Method(L"removeAllMaterial", L"boolean", L"", &RemoveAllMaterial);
}

// Tells a material library from other engine objects by its runtime type, with null answered as
// false.
bool CMMaterialLibraryClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::S3DMaterialLibrary>(object) != nullptr;
}

}  // namespace Calmeth
