/*
 * Lets scripts load a skin from a path or an open stream and then take images, text styles and
 * page sprites from it by id. DeclareMembers ties the script signatures to the functions in
 * skin_members, which start by resolving the engine's skin manager from `this`. That manager holds
 * the loaded skin between calls, so a load has to come before the lookups. Lookups that find
 * nothing give null instead of raising an exception.
 */
#include "bindings/calmeth/sprite/cm_skin_manager_class.h"

#include "bindings/calmeth/cm_engine_argument.h"
#include "bindings/calmeth/sprite/cm_sprite_access.h"
#include "bindings/calmeth/ui/cm_text_style_mapping.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/native/cm_native_object.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "system/file/s_file_interface.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMSkinManagerClass, "Calmeth::CMSkinManagerClass", CMGenericNativeObjectClass)

namespace skin_members {

using MovenaGL::MGLSkinManager;

// A null result means that `this` holds no skin manager; the members then return at once and leave
// the engine untouched.
MGLSkinManager *This(CMContext *ctx, CMObject *self) {
  return ResolveEngineThis<MGLSkinManager>(ctx, self, CMThisForm::kPlain, L"SkinManager", nullptr);
}

CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMNativeObject *wrapper = WrapperConstructorThis(ctx, self, L"SkinManager");
  // The cast hands the manager over as its MGLObject base. From here on the wrapper owns it, so it
  // must not be deleted elsewhere.
  if (wrapper != nullptr) AttachOwnedObject(wrapper, static_cast<MovenaGL::MGLObject *>(new MGLSkinManager()));
  return nullptr;
}

CMObject *LoadSkinFile(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLSkinManager *skin = This(ctx, self);
  if (skin == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  SSystem::SString path;
  // Without a readable path the engine is not called, so a skin loaded earlier stays as it is.
  if (!args.GetText(0, path)) return ctx->NewBoolean(false);
  // The engine opens the path through the file layer's roots.
  return ctx->NewBoolean(skin->LoadSkinFile(path.GetWideCharArray(), args.GetBoolean(1)) == 0);
}

// Serves both readSkinFile overloads: the argument is resolved by the engine's file interface, not
// by its script class, so an InputStream and a RandomAccessFile take the same path. The stream is
// neither closed nor released here.
CMObject *ReadSkinFile(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLSkinManager *skin = This(ctx, self);
  if (skin == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  auto *stream = EngineArgumentAs<SSystem::SFileInterface>(args, 0);
  // An argument of the wrong kind raises an exception, whereas a stream that fails to load as a
  // skin only gives false.
  if (stream == nullptr) return RaiseOnce(ctx, L"SkinManager.readSkinFile の引数が InputStream ではありません");
  return ctx->NewBoolean(skin->LoadSkin(stream, args.GetBoolean(1)) == 0);
}

CMObject *CleanupResource(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  if (MGLSkinManager *skin = This(ctx, self)) skin->CleanupResource();
  return nullptr;
}

CMObject *RemoveSkinResource(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  if (MGLSkinManager *skin = This(ctx, self)) skin->RemoveSkinResource();
  return nullptr;
}

CMObject *GetImageAs(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLSkinManager *skin = This(ctx, self);
  if (skin == nullptr) return nullptr;
  SSystem::SString id = CMNativeArguments(arguments, count).GetTextOrEmpty(0);
  SSystem::SObject *resource = skin->GetResource(id.GetWideCharArray());
  // An id that belongs to a resource of another type fails this cast and gives null, as an unknown
  // id does.
  auto *image = resource != nullptr ? BSLCast<MovenaGL::MGLImageObject>(resource) : nullptr;
  // The skin keeps the image: the value borrows it and empties when the skin drops it.
  return image != nullptr ? NewWrappedResult(ctx, L"Image", image, false) : nullptr;
}

// Works in two steps: the style's XML element is read into an engine TextStyle, and that is copied
// into a new script object. The script therefore gets a copy, and changing it does not alter the
// skin.
CMObject *GetTextStyleAs(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLSkinManager *skin = This(ctx, self);
  if (skin == nullptr) return nullptr;
  SSystem::SString id = CMNativeArguments(arguments, count).GetTextOrEmpty(0);
  SSystem::SXMLDocument *element = skin->FindStyle(id.GetWideCharArray());
  if (element == nullptr) return nullptr;
  MovenaGL::MGLSpriteTextStyle::TextStyle style;
  SSystem::SString face;
  MovenaGL::MGLSpriteTextStyle::ReadTextStyle(style, face, element);
  CMObject *result = ctx->NewObjectByTypeName(L"TextSprite.TextStyle");
  // The pending exception is cleared so that a script class that cannot be created looks to the
  // script like a missing style: it gets null and carries on.
  if (result == nullptr) {
    if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
    return nullptr;
  }
  WriteScriptTextStyle(ctx, result, style);
  return result;
}

// The page is a new sprite owned by the returned value, unlike the borrowed image of getImageAs.
// When the engine gives no page, WrapOwnedSprite passes the null on.
CMObject *CreateFormedPage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLSkinManager *skin = This(ctx, self);
  if (skin == nullptr) return nullptr;
  SSystem::SString id = CMNativeArguments(arguments, count).GetTextOrEmpty(0);
  return WrapOwnedSprite(ctx, skin->CreateFormedPage(id.GetWideCharArray()));
}

}  // namespace skin_members

void CMSkinManagerClass::DeclareMembers(CMContext *ctx) {
  using namespace skin_members;
  MakeNativeTemplate(ctx);
  CMNativeDeclarer declare(ctx, this);
  declare.Constructor(L"", &skin_members::Construct);
  declare.Method(L"loadSkinFile", L"boolean", L"String file, boolean fStaticRsrc = false", &LoadSkinFile);
  // The two overloads differ only in the type of their first parameter and share one function, so
  // a change to ReadSkinFile affects both.
  declare.Method(L"readSkinFile", L"boolean", L"InputStream is, boolean fStaticRsrc = false", &ReadSkinFile);
  declare.Method(L"readSkinFile", L"boolean", L"RandomAccessFile raf, boolean fStaticRsrc = false", &ReadSkinFile);
  declare.Method(L"cleanupResource", nullptr, L"", &CleanupResource);
  declare.Method(L"removeSkinResource", nullptr, L"", &RemoveSkinResource);
  declare.Method(L"getImageAs", L"Image", L"String id", &GetImageAs, kNativeConst);
  declare.Method(L"getTextStyleAs", L"TextSprite.TextStyle", L"String id", &GetTextStyleAs, kNativeConst);
  declare.Method(L"createFormedPage", L"Sprite", L"String id", &CreateFormedPage);
}

// Accepts an engine object only if its runtime class is a skin manager; null is refused.
bool CMSkinManagerClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::MGLSkinManager>(object) != nullptr;
}

}  // namespace Calmeth
