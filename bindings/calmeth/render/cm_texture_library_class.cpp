// `TextureLibrary`: the engine's id-keyed texture table. An added texture is a new image object
// sharing the script image's pixels, owned by the library.
#include "bindings/calmeth/render/cm_library_ids.h"
#include "bindings/calmeth/render/cm_material_classes.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/native/cm_native_object.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "scene3d/model/s3d_texture_library.h"

namespace Calmeth {

// Gives scripts a texture table keyed by id. Construct attaches a new engine library to the
// wrapper, and the other callbacks fetch it through LibraryThis, returning null when it yields
// none. Textures go in as new references to a script's image and come out as wrapped images that
// the library still owns. DeclareMembers ties the callbacks to their script names.
BSL_IMPLEMENT_RUNTIME_CLASS(CMTextureLibraryClass, "Calmeth::CMTextureLibraryClass", CMGenericNativeObjectClass)

namespace texture_library_members {

using MovenaGL::S3DTextureLibrary;

S3DTextureLibrary *LibraryThis(CMContext *ctx, CMObject *self) {
  return ResolveEngineThis<S3DTextureLibrary>(ctx, self, CMThisForm::kPlain, L"TextureLibrary", nullptr);
}

// WrapperConstructorThis yields null for an unsuitable `this`, and then no library is created.
// Otherwise the wrapper owns the new one.
CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMNativeObject *wrapper = WrapperConstructorThis(ctx, self, L"TextureLibrary");
  if (wrapper != nullptr) AttachOwnedObject(wrapper, new S3DTextureLibrary());
  return nullptr;
}

CMObject *GetTextureAs(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DTextureLibrary *library = LibraryThis(ctx, self);
  if (library == nullptr) return nullptr;
  CMTextArgument id(CMNativeArguments(arguments, count), 0);
  // The final false leaves ownership with the library, so the wrapper must not be taken as keeping
  // the texture alive.
  return NewWrappedResult(ctx, L"Image", library->FindTexture(id.Wide(), false), false);
}

// Returns true only when the library accepts the texture. A second argument that is not an image,
// or a reference that cannot be made, gives false before the library is touched.
CMObject *AddTextureAs(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DTextureLibrary *library = LibraryThis(ctx, self);
  if (library == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  SSystem::SObject *engine = ResolveEngineObject(args.GetObject(1));
  auto *image = engine != nullptr ? BSLCast<MovenaGL::MGLImageObject>(engine) : nullptr;
  if (image == nullptr) return ctx->NewBoolean(false);
  CMTextArgument id(args, 0);
  // The library gets this new image object rather than the script's own, so the two objects have
  // separate lifetimes.
  MovenaGL::MGLImageObject *shared = image->NewReference(nullptr, -1, 0);
  if (shared == nullptr) return ctx->NewBoolean(false);
  return ctx->NewBoolean(library->AddTexture(id.Wide(), shared) == 0);
}

CMObject *RemoveTextureAs(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DTextureLibrary *library = LibraryThis(ctx, self);
  if (library == nullptr) return nullptr;
  // The temporary text argument lives until the end of the full statement, so the text it lends
  // stays valid for the whole call.
  RemoveLibraryEntry(library->GetEntries(), CMTextArgument(CMNativeArguments(arguments, count), 0).Text());
  // True even when no entry had that id: the outcome of the removal is not examined.
  return ctx->NewBoolean(true);
}

CMObject *RemoveAllTexture(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  S3DTextureLibrary *library = LibraryThis(ctx, self);
  if (library == nullptr) return nullptr;
  // Covers the whole table: with three entries the range is 0 to 3, and an empty table gives an
  // empty range.
  library->GetEntries().RemoveRange(0, library->GetEntries().GetCount());
  return ctx->NewBoolean(true);
}

}  // namespace texture_library_members

void CMTextureLibraryClass::DeclareMembers(CMContext *ctx) {
  using namespace texture_library_members;
  // Construct needs a native wrapper as `this`, and this template supplies it.
  MakeNativeTemplate(ctx);
  CMNativeDeclarer declare(ctx, this);
  declare.Constructor(L"", &Construct);
  declare.Method(L"getTextureAs", L"Image", L"String id", &GetTextureAs, kNativeConst);
  declare.Method(L"addTextureAs", L"boolean", L"String id, Image texture", &AddTextureAs);
  declare.Method(L"removeTextureAs", L"boolean", L"String id", &RemoveTextureAs);
  declare.Method(L"removeAllTexture", L"boolean", L"", &RemoveAllTexture);
}

// Accepts only an engine object that really is a texture library; null gives false.
bool CMTextureLibraryClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::S3DTextureLibrary>(object) != nullptr;
}

}  // namespace Calmeth
