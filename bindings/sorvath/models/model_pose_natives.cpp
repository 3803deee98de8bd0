// RuxalTez4.ModelPose: one pose of a model (joint, morph and selector tracks) with its length
// and frame rate, applied to a model buffer at a time and a weight.
#include "bindings/sorvath/frame/native_frame.h"
#include "scene3d/model/pose/s3d_model_pose.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace Sorvath {

namespace {

using MovenaGL::S3DModelBuffer;
using MovenaGL::S3DModelPose;

S3DModelPose *This(LNativeArgs &args) { return args.NeedEngineObject<S3DModelPose>(); }

// The model argument is required; the engine takes the pose's lock and ignores tiny weights.
template <void (S3DModelPose::*Apply)(S3DModelBuffer *, double, double)>
void ApplyPose(LContext &context) {
  LNativeArgs args(context);
  S3DModelPose *pose = This(args);
  if (pose == nullptr) return;
  S3DModelBuffer *model = args.NeedEngineObject<S3DModelBuffer>();
  if (model == nullptr) return;
  const double weight = args.NextDouble();
  const double seconds = args.NextDouble();
  (pose->*Apply)(model, weight, seconds);
}

}  // namespace

SORVATH_NATIVE(RuxalTez4_ModelPose_init) {
  LNativeArgs args(context);
  args.Construct<S3DModelPose>(new S3DModelPose());
}

SORVATH_NATIVE(RuxalTez4_ModelPose_getMetaInfo) {
  LNativeArgs args(context);
  S3DModelPose *pose = This(args);
  if (pose == nullptr) return;
  const S3DModelPose::MetaInfo record = pose->metaInfo;
  ReturnCopy(context, &record, sizeof record);
}

SORVATH_NATIVE(RuxalTez4_ModelPose_resetPoseTarget) {
  LNativeArgs args(context);
  S3DModelPose *pose = This(args);
  if (pose == nullptr) return;
  SSystem::SCriticalSection::ScopedLock hold(&pose->GetLock());
  pose->ResetBinding();
}

SORVATH_NATIVE(RuxalTez4_ModelPose_applyPoseTo) { ApplyPose<&S3DModelPose::ApplyPoseTo>(context); }
SORVATH_NATIVE(RuxalTez4_ModelPose_productPoseTo) { ApplyPose<&S3DModelPose::ProductPoseTo>(context); }

namespace {

LNativeFuncEntry modelPoseNatives[] = {
    {U"RuxalTez4_ModelPose_<init>", &sorvath_func_RuxalTez4_ModelPose_init, nullptr},
    {U"RuxalTez4_ModelPose_getMetaInfo", &sorvath_func_RuxalTez4_ModelPose_getMetaInfo, nullptr},
    {U"RuxalTez4_ModelPose_resetPoseTarget", &sorvath_func_RuxalTez4_ModelPose_resetPoseTarget, nullptr},
    {U"RuxalTez4_ModelPose_applyPoseTo", &sorvath_func_RuxalTez4_ModelPose_applyPoseTo, nullptr},
    {U"RuxalTez4_ModelPose_productPoseTo", &sorvath_func_RuxalTez4_ModelPose_productPoseTo, nullptr},
};

const bool modelPoseRegistered = [] {
  for (LNativeFuncEntry &entry : modelPoseNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
