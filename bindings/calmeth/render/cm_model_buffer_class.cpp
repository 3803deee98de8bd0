// `ModelBuffer`: a VertexBuffer whose engine object is a loaded model, with its files and the
// libraries that live inside it.
#include "bindings/calmeth/cm_engine_argument.h"
#include "bindings/calmeth/render/cm_library_ids.h"
#include "bindings/calmeth/render/cm_model_classes.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/native/cm_native_object.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "system/file/s_file_interface.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMModelBufferClass, "Calmeth::CMModelBufferClass", CMGenericNativeObjectClass)

namespace model_buffer_members {

using MovenaGL::S3DModelBuffer;

// Every callback except the constructor begins here and returns null when there is no model behind
// `this`.
S3DModelBuffer *ModelThis(CMContext *ctx, CMObject *self) {
  return ResolveEngineThis<S3DModelBuffer>(ctx, self, CMThisForm::kPlain, L"ModelBuffer", nullptr);
}

// The model whose libraries a model built as another's reference shares: the source it was
// shared from (its owner link names the scene item that holds it, never a model).
S3DModelBuffer *LibraryOwner(S3DModelBuffer *model) {
  // One step is taken, not a walk along a chain of sources. A model that shares nothing is its own
  // library owner.
  return model->sharedSource != nullptr ? model->sharedSource : model;
}

CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMNativeObject *wrapper = WrapperConstructorThis(ctx, self, L"ModelBuffer");
  // The cast picks the base through which the wrapper holds the model; ModelThis later gets back
  // to S3DModelBuffer from it.
  if (wrapper != nullptr) AttachOwnedObject(wrapper, static_cast<MovenaGL::S3DRenderBufferInterface *>(new S3DModelBuffer()));
  return nullptr;
}

// Paths open through the file layer, whose roots confine them.
CMObject *LoadModel(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DModelBuffer *model = ModelThis(ctx, self);
  if (model == nullptr) return nullptr;
  // The argument reader is named because both text arguments are read from it.
  const CMNativeArguments args(arguments, count);
  CMTextArgument path(args, 0);
  CMTextArgument mime(args, 1);
  // The engine answers 0 for success, which becomes true. Without a path the model isn't touched
  // and the result is false; a missing MIME type goes on as null.
  return ctx->NewBoolean(path.Wide() != nullptr && model->LoadModel(path.Wide(), mime.Wide()) == 0);
}

CMObject *ReadModel(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DModelBuffer *model = ModelThis(ctx, self);
  if (model == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  // Both readModel overloads land here. It works for an InputStream and a RandomAccessFile alike
  // because either is taken as an SFileInterface.
  auto *stream = EngineArgumentAs<SSystem::SFileInterface>(args, 0);
  CMTextArgument mime(args, 1);
  // A missing or unsuitable stream answers false, the same as a failed read, so the script can't
  // tell the two apart.
  return ctx->NewBoolean(stream != nullptr && model->ReadModel(stream, mime.Wide()) == 0);
}

CMObject *SaveModel(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DModelBuffer *model = ModelThis(ctx, self);
  if (model == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  CMTextArgument path(args, 0);
  CMTextArgument mime(args, 1);
  // The third text is the MIME type for the images, separate from that of the model file; it may
  // be null as well.
  CMTextArgument image(args, 2);
  return ctx->NewBoolean(path.Wide() != nullptr && model->SaveModel(path.Wide(), mime.Wide(), image.Wide()) == 0);
}

// Stream counterpart of SaveModel: the same two MIME arguments, with an open file in place of the
// path.
CMObject *WriteModel(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DModelBuffer *model = ModelThis(ctx, self);
  if (model == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  auto *stream = EngineArgumentAs<SSystem::SFileInterface>(args, 0);
  CMTextArgument mime(args, 1);
  CMTextArgument image(args, 2);
  return ctx->NewBoolean(stream != nullptr && model->WriteModel(stream, mime.Wide(), image.Wide()) == 0);
}

// The three library getters hand out objects that are members of a model. The wrappers must
// therefore not own them, and they are usable only as long as that model lives. For a shared model
// that is the source, so an edit made through one shows in the other.
CMObject *GetTextureLibrary(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  S3DModelBuffer *model = ModelThis(ctx, self);
  return model != nullptr
             ? NewWrappedResult(ctx, L"TextureLibrary",
                                static_cast<MovenaGL::MGLResourceProducer *>(&LibraryOwner(model)->textureLibrary), false)
             : nullptr;
}

CMObject *GetMaterialLibrary(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  // Goes through LibraryOwner, since a model that shares another's libraries must answer the
  // source's materials, not its own member.
  S3DModelBuffer *model = ModelThis(ctx, self);
  return model != nullptr ? NewWrappedResult(ctx, L"MaterialLibrary", &LibraryOwner(model)->materialLibrary, false)
                          : nullptr;
}

// The poses follow the same rule as the textures and materials, so the three libraries come from
// one model.
CMObject *GetPoseLibrary(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  S3DModelBuffer *model = ModelThis(ctx, self);
  return model != nullptr ? NewWrappedResult(ctx, L"ModelPoseLibrary", &LibraryOwner(model)->poseLibrary, false)
                          : nullptr;
}

}  // namespace model_buffer_members

void CMModelBufferClass::Initialize(CMContext *ctx) {
  // A base that is already set is kept. If VertexBuffer can't be found by name, the class goes on
  // without a base and nothing is raised here, so VertexBuffer has to be registered earlier.
  if (GetBaseClass() == nullptr) {
    if (CMClass *base = ctx->FindClass(L"VertexBuffer")) SetBaseClass(ctx, base);
  }
  // Runs after the base is set, so the generic set-up already sees VertexBuffer as the base.
  CMGenericNativeObjectClass::Initialize(ctx);
}

void CMModelBufferClass::DeclareMembers(CMContext *ctx) {
  using namespace model_buffer_members;
  MakeNativeTemplate(ctx);
  CMNativeDeclarer declare(ctx, this);
  declare.Constructor(L"", &Construct);
  declare.Method(L"loadModel", L"boolean", L"String file, String mime = null", &LoadModel);
  // Two parameter lists share one callback; the script's overload choice doesn't reach ReadModel.
  declare.Method(L"readModel", L"boolean", L"InputStream is, String mime = null", &ReadModel);
  declare.Method(L"readModel", L"boolean", L"RandomAccessFile file, String mime = null", &ReadModel);
  // Saving and writing are const because they leave the model as it is, while loading and reading
  // replace its content.
  declare.Method(L"saveModel", L"boolean", L"String file, String mime = null, String mimeImage = null", &SaveModel,
                 kNativeConst);
  declare.Method(L"writeModel", L"boolean", L"RandomAccessFile file, String mime = null, String mimeImage = null",
                 &WriteModel, kNativeConst);
  declare.Method(L"getTextureLibrary", L"TextureLibrary", L"", &GetTextureLibrary, kNativeConst);
  declare.Method(L"getMaterialLibrary", L"MaterialLibrary", L"", &GetMaterialLibrary, kNativeConst);
  declare.Method(L"getPoseLibrary", L"ModelPoseLibrary", L"", &GetPoseLibrary, kNativeConst);
}

// Only a real S3DModelBuffer passes; another kind of render buffer doesn't, even though the script
// class derives from VertexBuffer.
bool CMModelBufferClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::S3DModelBuffer>(object) != nullptr;
}

}  // namespace Calmeth
