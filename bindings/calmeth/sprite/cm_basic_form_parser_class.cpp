/*
 * Lets scripts open a form package, load a form document from it and take images or formed sprites
 * out of the result. DeclareMembers binds the script signatures to the free functions in
 * form_parser_members, which resolve the engine parser from `this` before they work on it. The
 * parser carries the state from call to call, so loadForm has to come before the members that look
 * things up by id. The boolean members turn an engine status of 0 into true.
 */
#include "bindings/calmeth/sprite/cm_basic_form_parser_class.h"

#include "bindings/calmeth/sprite/cm_sprite_access.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/native/cm_native_object.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenaglx/sprite/form/mglx_basic_form.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_parser.h"
#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMBasicFormParserClass, "Calmeth::CMBasicFormParserClass", CMGenericNativeObjectClass)

namespace form_parser_members {

using MovenaGL::MGLBasicFormParser;

// The image format of a buffered formed sprite: 32-bit ARGB.
constexpr uint32_t kFormatARGB = 0x4000001;

// A null `this` and a value holding some other kind of engine object end the same way: parser
// stays null and the NullPointerException is raised. Callers must return at once on null, leaving
// the exception to reach the script.
MGLBasicFormParser *This(CMContext *ctx, CMObject *self) {
  SSystem::SObject *engine = ResolveEngineObject(self != nullptr ? self->Dereference() : nullptr);
  auto *parser = engine != nullptr ? BSLCast<MGLBasicFormParser>(engine) : nullptr;
  if (parser == nullptr) RaiseOnce(ctx, L"this ポインタが null です", L"NullPointerException");
  return parser;
}

// The parser is created only once the wrapper is known to be good, so a failed lookup leaves
// nothing to free. The wrapper then owns it, and the constructor itself has no value to return.
CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMNativeObject *wrapper = WrapperConstructorThis(ctx, self, L"BasicFormParser");
  if (wrapper != nullptr) AttachOwnedObject(wrapper, new MGLBasicFormParser());
  return nullptr;
}

CMObject *OpenPackage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLBasicFormParser *parser = This(ctx, self);
  if (parser == nullptr) return nullptr;
  SSystem::SString path;
  // When no path can be read, the open package is closed and the answer is false, so such a call
  // also drops what an earlier openPackage set up.
  if (!CMNativeArguments(arguments, count).GetText(0, path)) {
    parser->ClosePackage();
    return ctx->NewBoolean(false);
  }
  return ctx->NewBoolean(parser->OpenPackage(path.GetWideCharArray()) == 0);
}

CMObject *ClosePackage(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  if (MGLBasicFormParser *parser = This(ctx, self)) parser->ClosePackage();
  return nullptr;
}

// Unlike openPackage, a call without a readable path leaves the parser as it was and only answers
// false.
CMObject *LoadForm(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLBasicFormParser *parser = This(ctx, self);
  if (parser == nullptr) return nullptr;
  SSystem::SString path;
  if (!CMNativeArguments(arguments, count).GetText(0, path)) return ctx->NewBoolean(false);
  return ctx->NewBoolean(parser->LoadForm(path.GetWideCharArray(), nullptr) == 0);
}

CMObject *GetImageAs(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLBasicFormParser *parser = This(ctx, self);
  if (parser == nullptr) return nullptr;
  SSystem::SString id = CMNativeArguments(arguments, count).GetTextOrEmpty(0);
  SSystem::SObject *resource = parser->GetResource(id.GetWideCharArray());
  // The cast filters by type: an id that names a resource other than an image gives null, just
  // like an unknown id, and no exception is raised. The false passed below makes the script value
  // borrow the image instead of owning it.
  auto *image = resource != nullptr ? BSLCast<MovenaGL::MGLImageObject>(resource) : nullptr;
  return image != nullptr ? NewWrappedResult(ctx, L"Image", image, false) : nullptr;
}

CMObject *BuildImageAtlas(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLBasicFormParser *parser = This(ctx, self);
  if (parser == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  // The fallbacks 2048 and 3 repeat the defaults in the declared signature, so change both
  // together. A batch of 0 or -5 reaches the engine as 1, while the size is passed on as given.
  const auto size = static_cast<int32_t>(args.GetInteger(0, 2048));
  const auto batch = static_cast<int32_t>(args.GetInteger(1, 3));
  // A batch below 1 would ask for atlases of nothing.
  const uint32_t built = parser->BuildImageAtlas(size, batch > 0 ? static_cast<uint32_t>(batch) : 1u);
  return ctx->NewInteger(built, 7);
}

CMObject *CreateFormedSprite(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLBasicFormParser *parser = This(ctx, self);
  if (parser == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  SSystem::SString id = args.GetTextOrEmpty(0);
  auto *form = new MovenaGL::MGLBasicForm();
  // Until SetForm below, the form belongs to this function, so a failed build must delete it here.
  // The script then gets null without an exception.
  if (parser->BuildForm(form, id.GetWideCharArray(), nullptr) != 0) {
    delete form;
    return nullptr;
  }
  // The geometry is copied out before the form is handed to the sprite, so nothing after SetForm
  // needs to read the form again.
  const int32_t x = form->x, y = form->y, width = form->width, height = form->height;
  auto *sprite = new MovenaGL::MGLSpriteFormed();
  sprite->SetFormParser(parser);
  sprite->SetForm(form);
  // The centre is the negated form origin and the position is the origin itself: a form at (10,
  // 20) gets centre (-10, -20) and position (10, 20). Converting to double before negating keeps
  // the smallest int32 from overflowing.
  sprite->SetCenterPosition(-static_cast<double>(x), -static_cast<double>(y));
  sprite->SetPosition(x, y);
  // Both sizes must be positive because they are cast to unsigned: a width of -1 would become
  // 4294967295. When the test fails, the sprite is still returned, just without a buffer.
  if (args.GetBoolean(1) && width > 0 && height > 0) {
    sprite->CreateBuffer(static_cast<uint32_t>(width), static_cast<uint32_t>(height), kFormatARGB, 32,
                         static_cast<uint64_t>(args.GetInteger(2)), false, false, 1);
  }
  return WrapOwnedSprite(ctx, sprite);
}

}  // namespace form_parser_members

void CMBasicFormParserClass::DeclareMembers(CMContext *ctx) {
  using namespace form_parser_members;
  MakeNativeTemplate(ctx);
  CMNativeDeclarer declare(ctx, this);
  declare.Constructor(L"", &form_parser_members::Construct);
  declare.Method(L"openPackage", L"boolean", L"String file", &OpenPackage);
  declare.Method(L"closePackage", nullptr, L"", &ClosePackage);
  declare.Method(L"loadForm", L"boolean", L"String file", &LoadForm);
  declare.Method(L"getImageAs", L"Image", L"String id", &GetImageAs, kNativeConst);
  declare.Method(L"buildImageAtlas", L"int", L"int nMaxAtlasSize = 2048, int nReqBatchCount = 3", &BuildImageAtlas);
  declare.Method(L"createFormedSprite", L"Sprite", L"String id, boolean fBuffered = false, long nBufFlags = 0",
                 &CreateFormedSprite, kNativeConst);
}

// Tells by runtime class whether an engine object is a parser, and so fits this script class; null
// is refused.
bool CMBasicFormParserClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::MGLBasicFormParser>(object) != nullptr;
}

}  // namespace Calmeth
