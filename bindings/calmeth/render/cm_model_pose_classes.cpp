// `ModelPose` and `ModelPoseLibrary`: poses applied to model buffers, and the id-keyed pose
// tables read from pose-library files.
#include <memory>

#include "bindings/calmeth/cm_engine_argument.h"
#include "bindings/calmeth/render/cm_library_ids.h"
#include "bindings/calmeth/render/cm_model_classes.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/native/cm_native_object.h"
#include "media/s_chunk_file.h"
#include "scene3d/model/pose/s3d_model_pose.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model/s3d_model_pose_library.h"
#include "system/file/s_file_interface.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMModelPoseClass, "Calmeth::CMModelPoseClass", CMGenericNativeObjectClass)
BSL_IMPLEMENT_RUNTIME_CLASS(CMModelPoseLibraryClass, "Calmeth::CMModelPoseLibraryClass", CMGenericNativeObjectClass)

namespace model_pose_members {

using MovenaGL::S3DModelPose;
using MovenaGL::S3DModelPoseLibrary;

// Quiet `this`: the getters answer defaults for a value whose pose has gone.
S3DModelPose *PoseOf(CMObject *self) {
  // Takes no context, so it can't raise. Null stands for both a missing engine object and one of
  // another type.
  SSystem::SObject *engine = ResolveEngineObject(self);
  return engine != nullptr ? BSLCast<S3DModelPose>(engine) : nullptr;
}

CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMNativeObject *wrapper = WrapperConstructorThis(ctx, self, L"ModelPose");
  // The script's value owns the new pose, unlike the poses getPoseAs returns, which stay in their
  // library.
  if (wrapper != nullptr) AttachOwnedObject(wrapper, new S3DModelPose());
  return nullptr;
}

CMObject *GetAnimationTime(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  S3DModelPose *pose = PoseOf(self);
  // A pose that is gone answers a duration of 0.
  return ctx->NewInteger(pose != nullptr ? pose->metaInfo.duration : 0, 7);
}

CMObject *GetFramePerSec(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  S3DModelPose *pose = PoseOf(self);
  // The frame rate is stored as 16.16 fixed point, so it is divided by 65536: 1966080 gives 30.0.
  // A missing pose also answers 30.0, so that result doesn't prove a pose is there.
  return ctx->NewNumber(pose != nullptr ? static_cast<double>(pose->metaInfo.frameRate) * (1.0 / 65536.0) : 30.0);
}

// One body serves applyPoseTo and productPoseTo; the template flag chooses the engine call, so
// argument handling and defaults can't drift apart.
template <bool kProduct>
CMObject *PutPose(CMContext *, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DModelPose *pose = PoseOf(self);
  const CMNativeArguments args(arguments, count);
  auto *model = EngineArgumentAs<MovenaGL::S3DModelBuffer>(args, 0);
  // Either object missing makes the call a silent no-op, in keeping with the getters.
  if (pose == nullptr || model == nullptr) return nullptr;
  // The weight defaults to 1.0 and the time to 0 seconds, the same values as in the declared
  // parameter text.
  const double weight = args.GetNumber(1, 1.0);
  const double seconds = args.GetNumber(2, 0.0);
  if (kProduct) {
    pose->ProductPoseTo(model, weight, seconds);
  } else {
    pose->ApplyPoseTo(model, weight, seconds);
  }
  return nullptr;
}

// Unlike PoseOf, this one raises: a missing library or an object of another type gives a
// NullPointerException that names the method. Callers pass the script name for the text and return
// null themselves afterwards.
S3DModelPoseLibrary *LibraryThis(CMContext *ctx, CMObject *self, const wchar_t *method) {
  SSystem::SObject *engine = ResolveEngineObject(self);
  auto *library = engine != nullptr ? BSLCast<S3DModelPoseLibrary>(engine) : nullptr;
  if (library == nullptr) {
    SSystem::SString message(L"ModelPoseLibrary.");
    message += method;
    // Completes the message to say that `this` of the named method is null, for example of
    // ModelPoseLibrary.getPoseAs.
    message += L" の this が null です";
    RaiseOnce(ctx, message.GetWideCharArray(), L"NullPointerException");
  }
  return library;
}

CMObject *ConstructLibrary(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMNativeObject *wrapper = WrapperConstructorThis(ctx, self, L"ModelPoseLibrary");
  // An empty library owned by the script's value; loadLibrary or readLibrary fills it.
  if (wrapper != nullptr) AttachOwnedObject(wrapper, new S3DModelPoseLibrary());
  return nullptr;
}

CMObject *LoadLibrary(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DModelPoseLibrary *library = LibraryThis(ctx, self, L"loadLibrary");
  if (library == nullptr) return nullptr;
  CMTextArgument path(CMNativeArguments(arguments, count), 0);
  // The path opens through the file layer, whose roots confine it.
  return ctx->NewBoolean(path.Wide() != nullptr && library->LoadLibrary(path.Wide()) == 0);
}

CMObject *ReadLibrary(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DModelPoseLibrary *library = LibraryThis(ctx, self, L"readLibrary");
  if (library == nullptr) return nullptr;
  // The stream pointer is taken from the script's argument, so it isn't deleted here.
  auto *stream = EngineArgumentAs<SSystem::SFileInterface>(CMNativeArguments(arguments, count), 0);
  if (stream == nullptr) return ctx->NewBoolean(false);
  SSystem::SChunkFile file;
  // A stream that can't be opened as a chunk file answers false, and there is nothing to close.
  if (file.Open(stream, false, 0, nullptr) != 0) return ctx->NewBoolean(false);
  // The file id is tested first, and the && keeps ReadLibrary from running on a chunk file of
  // another kind.
  const bool read = file.GetFileHeader().fileID == S3DModelPoseLibrary::kFileID && library->ReadLibrary(file) == 0;
  // The result is kept in `read` so that the file is closed after success, failure and a wrong id
  // alike.
  file.Close();
  return ctx->NewBoolean(read);
}

CMObject *GetPoseAs(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DModelPoseLibrary *library = LibraryThis(ctx, self, L"getPoseAs");
  if (library == nullptr) return nullptr;
  CMTextArgument id(CMNativeArguments(arguments, count), 0);
  // The pose stays in the library and the wrapper only refers to it, so the library has to outlive
  // its use.
  return NewWrappedResult(ctx, L"ModelPose", library->GetPoseAs(id.Wide(), false), false);
}

}  // namespace model_pose_members

// Declares the members of a single pose; those of the library follow in the class below, with
// callbacks from the same namespace.
void CMModelPoseClass::DeclareMembers(CMContext *ctx) {
  using namespace model_pose_members;
  MakeNativeTemplate(ctx);
  CMNativeDeclarer declare(ctx, this);
  declare.Constructor(L"", &Construct);
  declare.Method(L"getAnimationTime", L"int", L"", &GetAnimationTime, kNativeConst);
  declare.Method(L"getFramePerSec", L"double", L"", &GetFramePerSec, kNativeConst);
  // Both methods count as const because the pose is only read; the change is made to the model
  // passed as argument 0.
  declare.Method(L"applyPoseTo", nullptr, L"ModelBuffer model, double w = 1.0, double sec = 0.0", &PutPose<false>,
                 kNativeConst);
  declare.Method(L"productPoseTo", nullptr, L"ModelBuffer model, double w = 1.0, double sec = 0.0", &PutPose<true>,
                 kNativeConst);
}

// A pose library isn't accepted here, nor a pose by the library's own test below, so the two
// script types stay apart.
bool CMModelPoseClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::S3DModelPose>(object) != nullptr;
}

void CMModelPoseLibraryClass::DeclareMembers(CMContext *ctx) {
  using namespace model_pose_members;
  MakeNativeTemplate(ctx);
  CMNativeDeclarer declare(ctx, this);
  // Named apart from Construct because both classes keep their callbacks in one namespace.
  declare.Constructor(L"", &ConstructLibrary);
  declare.Method(L"loadLibrary", L"boolean", L"String file", &LoadLibrary);
  // Only InputStream is declared, though the callback accepts whatever resolves to an
  // SFileInterface.
  declare.Method(L"readLibrary", L"boolean", L"InputStream is", &ReadLibrary);
  declare.Method(L"getPoseAs", L"ModelPose", L"String id", &GetPoseAs, kNativeConst);
}

// Null answers false without a cast; otherwise the runtime type decides.
bool CMModelPoseLibraryClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::S3DModelPoseLibrary>(object) != nullptr;
}

}  // namespace Calmeth
