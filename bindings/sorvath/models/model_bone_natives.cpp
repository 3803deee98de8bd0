// RuxalTez4.ModelBone: one bone of a model buffer's skeleton, its local frame and offset, its
// frame relative to the model and in the scene, and inverse kinematics from it. Bones belong
// to their model buffer: a script object only refers to one.
#include <cstdint>
#include <cstring>

#include "bindings/sorvath/frame/native_frame.h"
#include "scene3d/model/s3d_model_bone_space.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace Sorvath {

namespace {

using MovenaGL::S3DModelBoneSpace;

// These sizes serve both the NeedPointer calls and the copies, so the two agree: with 8-byte
// doubles, 72 bytes for a matrix and 24 for a vector.
constexpr uint64_t kMatrixBytes = 9 * sizeof(double);
constexpr uint64_t kVectorBytes = 3 * sizeof(double);

// Takes the next argument, so it has to come before any pointer or number is read.
S3DModelBoneSpace *This(LNativeArgs &args) { return args.NeedEngineObject<S3DModelBoneSpace>(); }

// The size is a named constant because a parameter written double[3] is really a pointer, and
// sizeof would give the pointer's size.
void ReturnVector(LContext &context, const double vector[3]) { ReturnCopy(context, vector, kVectorBytes); }

// Script memory may be unaligned or change meanwhile: values are copied in and out.
void ReadVector(double out[3], const void *bytes) { std::memcpy(out, bytes, kVectorBytes); }
// The nine values keep their order: nothing is transposed between script and engine.
void ReadMatrix(double out[9], const void *bytes) { std::memcpy(out, bytes, kMatrixBytes); }

// Sums of local positions (and ancestors' offsets) up the chain of bone spaces; bounded like
// every walk over bones.
void SumPositions(const S3DModelBoneSpace &bone, bool withOffsets, double out[3]) {
  // The cast only lets GetPosition be called on a const bone; the values are read, not written.
  const double *own = const_cast<S3DModelBoneSpace &>(bone).GetPosition();
  // Starts from the bone's own position and leaves out its own offset even when withOffsets is
  // set. Bone at (1,0,0) with a parent at (0,2,0) and parent offset (0,0,3): the sum is (1,2,3)
  // with offsets and (1,2,0) without.
  for (int i = 0; i < 3; ++i) out[i] = own[i];
  const S3DModelBoneSpace *at = bone.GetParentBone();
  // The depth limit ends the walk even if the parent links formed a loop; ancestors beyond
  // kMaxBoneDepth are not added.
  for (uint32_t depth = 0; at != nullptr && depth < S3DModelBoneSpace::kMaxBoneDepth; ++depth) {
    const double *q = const_cast<S3DModelBoneSpace *>(at)->GetPosition();
    for (int i = 0; i < 3; ++i) out[i] += q[i] + (withOffsets ? at->boneOffset[i] : 0.0);
    at = at->GetParentBone();
  }
}

// A frame computed into local copies, written to the two script buffers.
template <void (S3DModelBoneSpace::*Calc)(double[9], double[3])>
void WriteFrame(LContext &context) {
  // Calc is a template argument, so the two frame natives share this body. The matrix buffer comes
  // before the position buffer, and both must be found before anything is computed or written.
  LNativeArgs args(context);
  S3DModelBoneSpace *bone = This(args);
  if (bone == nullptr) return;
  void *matrixOut = args.NeedPointer(kMatrixBytes);
  if (matrixOut == nullptr) return;
  void *positionOut = args.NeedPointer(kVectorBytes);
  if (positionOut == nullptr) return;
  double matrix[9];
  double position[3];
  (bone->*Calc)(matrix, position);
  // The position is written last, so where the two buffers overlap, its values are the ones that
  // remain.
  std::memcpy(matrixOut, matrix, kMatrixBytes);
  std::memcpy(positionOut, position, kVectorBytes);
}

}  // namespace

SORVATH_NATIVE(RuxalTez4_ModelBone_calcBoneTransformation) {
  WriteFrame<&S3DModelBoneSpace::CalcBoneTransformation>(context);
}

SORVATH_NATIVE(RuxalTez4_ModelBone_calcBoneBasePosition) {
  LNativeArgs args(context);
  S3DModelBoneSpace *bone = This(args);
  if (bone == nullptr) return;
  double sum[3];
  // The sum needs no starting value, since SumPositions assigns the bone's own position before it
  // adds any ancestor.
  SumPositions(*bone, true, sum);
  ReturnVector(context, sum);
}

SORVATH_NATIVE(RuxalTez4_ModelBone_calcBoneNormalizedPosition) {
  LNativeArgs args(context);
  S3DModelBoneSpace *bone = This(args);
  if (bone == nullptr) return;
  double sum[3];
  // The same walk with the ancestors' offsets left out, so it differs from calcBoneBasePosition
  // only by their sum.
  SumPositions(*bone, false, sum);
  ReturnVector(context, sum);
}

SORVATH_NATIVE(RuxalTez4_ModelBone_calcGlobalTransformation) {
  WriteFrame<&S3DModelBoneSpace::ApplyLinkTransformation>(context);
}

SORVATH_NATIVE(RuxalTez4_ModelBone_calcGlobalPosition) {
  LNativeArgs args(context);
  S3DModelBoneSpace *bone = This(args);
  if (bone == nullptr) return;
  // Zeroed first, so the script gets defined numbers even for an element the call leaves
  // unwritten.
  double position[3] = {0, 0, 0};
  bone->GetGlobalPosition(position);
  ReturnVector(context, position);
}

SORVATH_NATIVE(RuxalTez4_ModelBone_getParentBone) {
  LNativeArgs args(context);
  S3DModelBoneSpace *bone = This(args);
  if (bone == nullptr) return;
  S3DModelBoneSpace *parent = bone->GetParentBone();
  // A bone without a parent answers null before any wrapper is made.
  if (parent == nullptr) {
    ReturnObject(context, nullptr);
    return;
  }
  // Held in a local so that the wrapper is still referred to while ReturnObject works with the
  // bare pointer.
  LObjPtr wrapper = NewNativeObject(*context.m_pVM, U"RuxalTez4.ModelBone", MakeReference(parent));
  ReturnObject(context, wrapper.Get());
}

SORVATH_NATIVE(RuxalTez4_ModelBone_getBoneFlags) {
  LNativeArgs args(context);
  if (S3DModelBoneSpace *bone = This(args)) context.SetResultInteger(bone->boneFlags);
}

SORVATH_NATIVE(RuxalTez4_ModelBone_setTransformation) {
  LNativeArgs args(context);
  S3DModelBoneSpace *bone = This(args);
  if (bone == nullptr) return;
  const void *bytes = args.NeedPointer(kMatrixBytes);
  if (bytes == nullptr) return;
  double matrix[9];
  ReadMatrix(matrix, bytes);
  bone->SetMatrix(matrix);
}

SORVATH_NATIVE(RuxalTez4_ModelBone_applyTransformation) {
  LNativeArgs args(context);
  S3DModelBoneSpace *bone = This(args);
  if (bone == nullptr) return;
  // Matrix first, then position, the order WriteFrame uses for its outputs; the bone is changed
  // only after both have been found and copied.
  const void *matrixBytes = args.NeedPointer(kMatrixBytes);
  if (matrixBytes == nullptr) return;
  const void *positionBytes = args.NeedPointer(kVectorBytes);
  if (positionBytes == nullptr) return;
  double matrix[9];
  double position[3];
  ReadMatrix(matrix, matrixBytes);
  ReadVector(position, positionBytes);
  bone->ApplyTransformation(matrix, position);
}

SORVATH_NATIVE(RuxalTez4_ModelBone_getBoneOffset) {
  LNativeArgs args(context);
  if (S3DModelBoneSpace *bone = This(args)) ReturnVector(context, bone->boneOffset);
}

SORVATH_NATIVE(RuxalTez4_ModelBone_setBoneOffset) {
  LNativeArgs args(context);
  S3DModelBoneSpace *bone = This(args);
  if (bone == nullptr) return;
  const void *bytes = args.NeedPointer(kVectorBytes);
  // Copies straight into the bone's field. calcBoneBasePosition on this bone does not change with
  // it, but on its descendants it does, as the offset is read at each call.
  if (bytes != nullptr) ReadVector(bone->boneOffset, bytes);
}

SORVATH_NATIVE(RuxalTez4_ModelBone_getBoneHandle) {
  LNativeArgs args(context);
  if (S3DModelBoneSpace *bone = This(args)) ReturnVector(context, bone->boneHandle);
}

SORVATH_NATIVE(RuxalTez4_ModelBone_operateInverseKinematics) {
  LNativeArgs args(context);
  S3DModelBoneSpace *bone = This(args);
  if (bone == nullptr) return;
  // All three buffers are checked before any is copied, so a missing one leaves the bone as it
  // was.
  const void *targetBytes = args.NeedPointer(kVectorBytes);
  if (targetBytes == nullptr) return;
  const void *rotationBytes = args.NeedPointer(kMatrixBytes);
  if (rotationBytes == nullptr) return;
  const void *tipBytes = args.NeedPointer(kVectorBytes);
  if (tipBytes == nullptr) return;
  double target[3];
  double rotation[9];
  double tip[3];
  ReadVector(target, targetBytes);
  ReadMatrix(rotation, rotationBytes);
  ReadVector(tip, tipBytes);
  // The weights come before the joint count in the script's arguments, but after it in the engine
  // call. Each is read in its own statement to keep the script's order, which reads inside the
  // call would not guarantee.
  const double ikWeight = args.NextDouble();
  const double gimbalWeight = args.NextDouble();
  const double tipBoneWeight = args.NextDouble();
  // Read as a signed 64-bit value so that a negative count can be recognized: -1 is passed on as
  // 0, while 3 stays 3.
  const int64_t effectJoints = args.NextInt64();
  // A negative count would mean the whole chain to the engine: scripts name a count.
  bone->OperateInverseKinematics(target, rotation, tip, effectJoints < 0 ? 0 : effectJoints, ikWeight, gimbalWeight,
                                 tipBoneWeight);
}

namespace {

// One word gives both the script name and the function, so a row fails to compile if no native of
// that name is defined.
#define BONE_NATIVE(method) {U"RuxalTez4_ModelBone_" #method, &sorvath_func_RuxalTez4_ModelBone_##method, nullptr}

// Not const, because the registration loop binds each entry to a non-const reference.
LNativeFuncEntry boneNatives[] = {
    BONE_NATIVE(calcBoneTransformation), BONE_NATIVE(calcBoneBasePosition), BONE_NATIVE(calcBoneNormalizedPosition),
    BONE_NATIVE(calcGlobalTransformation), BONE_NATIVE(calcGlobalPosition), BONE_NATIVE(getParentBone),
    BONE_NATIVE(getBoneFlags), BONE_NATIVE(setTransformation), BONE_NATIVE(applyTransformation),
    BONE_NATIVE(getBoneOffset), BONE_NATIVE(setBoneOffset), BONE_NATIVE(getBoneHandle),
    BONE_NATIVE(operateInverseKinematics),
};

#undef BONE_NATIVE

// The bool exists only so that the lambda runs during initialization; it must stay below the
// table, since variables in one file are initialized in order of definition.
const bool boneRegistered = [] {
  for (LNativeFuncEntry &entry : boneNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
