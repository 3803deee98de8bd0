/*
 * Keeps two clocks, a rotation phase in radians and a path time in seconds, and turns them into a
 * position and a rotation for the item. Settings arrive through the indexed setters and are stored
 * without touching the item. PrepareFrame advances the clocks and then calls ApplyTransformation,
 * while ProgressFrame with mode 3 sets the clocks to their starting values and applies them at
 * once. ApplyTransformation evaluates the curve, combines spin, facing and base rotation, and
 * writes the result either to the item or to its instancing record under that record's lock.
 */
#include "scene3d/items/meshes/cyclic/s3d_cyclic_matrix_controller.h"

#include <cmath>
#include <cstring>
#include <cwchar>

#include "common/movenagl/render/context/s3d_quaternion.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/serializer/s3d_common_serializer.h"
#include "scene3d/items/instancing/s3d_instancing_interfaces.h"
#include "scene3d/items/instancing/s3d_item_instancing_serializer.h"
#include "scene3d/model/skeleton/s3d_rotation_between_vectors.h"
#include "scene3d/scene/s3d_scene.h"
#include "scene3d/scene/s3d_scene_math.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;
constexpr double kCyclicMatrixPi = 3.14159265358979323846;
constexpr uint32_t kCyclicMatrixFixed = C::attrConstant;
constexpr uint32_t kCyclicMatrixSlider = C::attrUIScalarSlider;
constexpr uint32_t kCyclicMatrixChoice = C::attrConstant | C::attrStringEnumeration | C::attrUIOnlyEnumeration;

constexpr uint32_t CyclicMatrixGroup(uint32_t g) { return g << C::attrCategoryShift; }

BSLObject *CreateCyclicMatrixController() { return new S3DCyclicMatrixController; }

// The rows follow the order of the Index values in the header, from rot_axis_type at 0 to
// path_curve at 13, and the constructor appends them in this order. Add or move a row and its
// Index value together, or the accessors would answer for the wrong parameter.
const C::ParameterDescriptor kCyclicMatrixEntries[] = {
    {L"rot_axis_type", C::typeSelector, kCyclicMatrixChoice | C::attrDynamicValidation | CyclicMatrixGroup(1),
     L"回転軸", nullptr, 0, 1},
    {L"dynamic_rotation", C::typeSelector, kCyclicMatrixChoice | CyclicMatrixGroup(1), L"補助回転", nullptr, 0, 1},
    {L"rot_axis_vec", C::typeDirection, kCyclicMatrixFixed | CyclicMatrixGroup(1), L"回転ベクトル", nullptr, 0, 1},
    {L"base_rotate", C::typeRotation, C::attrNoLocalTransform | CyclicMatrixGroup(1), L"ベース回転", nullptr, 0, 1},
    {L"instance_rot", C::typeBoolean, kCyclicMatrixFixed | CyclicMatrixGroup(1), L"インスタンス回転", nullptr, 0, 1},
    {L"rot_angle0", C::typeScalar, kCyclicMatrixFixed | kCyclicMatrixSlider | CyclicMatrixGroup(1), L"初期回転角",
     L"回転初期角 [deg]", -180, 180},
    {L"rot_speed", C::typeScalar, kCyclicMatrixFixed | kCyclicMatrixSlider | CyclicMatrixGroup(1), L"回転速度",
     L"回転速度 [deg/sec]", -360, 360},
    {L"base_position", C::typePosition, C::attrNoLocalTransform | CyclicMatrixGroup(2), L"ベース座標", nullptr, 0, 1},
    {L"move_curve", C::typeBoolean, kCyclicMatrixFixed | C::attrDynamicValidation | CyclicMatrixGroup(2),
     L"移動曲線指定", nullptr, 0, 1},
    {L"move_loop_turn", C::typeBoolean, kCyclicMatrixFixed | CyclicMatrixGroup(2), L"移動反転ループ", nullptr, 0, 1},
    {L"move_manual", C::typeBoolean, kCyclicMatrixFixed | CyclicMatrixGroup(2), L"移動位置指定", nullptr, 0, 1},
    {L"move_pos", C::typeScalar, kCyclicMatrixSlider, L"初期位置",
     L"位置（0.0～1.0）。反転ループの場合には 0.0～2.0 範囲。\nマニュアル移動でない場合には初期位置。", 0, 2},
    {L"move_duration", C::typeScalar, kCyclicMatrixFixed | kCyclicMatrixSlider | CyclicMatrixGroup(2),
     L"移動ループ時間", L"移動ループ時間 [sec]", 0, 60},
    {L"path_curve", C::typeBinary, kCyclicMatrixFixed | C::attrNoLocalTransform | CyclicMatrixGroup(2), L"移動曲線",
     nullptr, 0, 1},
};

// The position in a name table is the value of the matching enum, AxisType here and
// DynamicRotation below, so "vector" is 3. The range checks and search loops use the literal
// counts 4 and 3, which must grow with the tables.
const wchar_t *const kCyclicMatrixAxes[] = {L"axis_x", L"axis_y", L"axis_z", L"vector"};
const wchar_t *const kCyclicMatrixDynamics[] = {L"no", L"by_camera", L"along_tangent"};
const wchar_t *const kCyclicMatrixGroups[] = {L"基本情報", L"回転", L"移動"};

// The product goes through a local array, so out may be the same array as a or b;
// ApplyTransformation relies on that when it multiplies spin in place.
void CyclicMatrixProduct(double out[9], const double a[9], const double b[9]) {
  double r[9];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
  }
  std::memcpy(out, r, sizeof r);
}

// By the adjugate over the determinant; all zero when the reciprocal is not finite.
void CyclicMatrixInverse(double out[9], const double m[9]) {
  // With a diagonal of 2, 4, 5 the adjugate diagonal is 20, 10, 8 and the determinant 40, giving
  // 0.5, 0.25, 0.2. The adjugate is complete before out is written, so both may be the same array.
  const double adj[9] = {m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
                         m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
                         m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]};
  const double reciprocal = 1.0 / (m[0] * adj[0] + m[1] * adj[3] + m[2] * adj[6]);
  for (int i = 0; i < 9; ++i) out[i] = std::isfinite(reciprocal) ? adj[i] * reciprocal : 0.0;
}

double CyclicMatrixLength(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DCyclicMatrixController, "MovenaGL::S3DCyclicMatrixController",
                              CreateCyclicMatrixController, S3DSceneComposer::Controller)

S3DCyclicMatrixController::S3DCyclicMatrixController() : Controller(L"cyclic_matrix") {
  flags_ = 0x20;
  for (const C::ParameterDescriptor &d : kCyclicMatrixEntries) AppendParameter(d);
}

S3DCyclicMatrixController::~S3DCyclicMatrixController() = default;

S3DSceneComposer::Matrix3 S3DCyclicMatrixController::GetMatrixValue(int64_t index) {
  Matrix3 m;
  if (index == indexBaseRotate) std::memcpy(m.m, baseRotate_, sizeof baseRotate_);
  return m;
}

void S3DCyclicMatrixController::SetMatrixValue(int64_t index, const Matrix3 &value) {
  if (index == indexBaseRotate) std::memcpy(baseRotate_, value.m, sizeof baseRotate_);
}

S3DSceneComposer::Vector3 S3DCyclicMatrixController::GetVectorValue(int64_t index) {
  Vector3 v;
  if (index == indexRotAxisVec) std::memcpy(v.v, rotAxisVec_, sizeof rotAxisVec_);
  if (index == indexBasePosition) std::memcpy(v.v, basePosition_, sizeof basePosition_);
  return v;
}

void S3DCyclicMatrixController::SetVectorValue(int64_t index, const Vector3 &value) {
  if (index == indexRotAxisVec) std::memcpy(rotAxisVec_, value.v, sizeof rotAxisVec_);
  if (index == indexBasePosition) std::memcpy(basePosition_, value.v, sizeof basePosition_);
}

double S3DCyclicMatrixController::GetRealValue(int64_t index) {
  switch (index) {
    case indexRotAngle0: return rotAngle0_;
    case indexRotSpeed: return rotSpeed_;
    case indexMovePos: return movePos_;
    case indexMoveDuration: return moveDuration_;
    default: return 0.0;
  }
}

void S3DCyclicMatrixController::SetRealValue(int64_t index, double value) {
  switch (index) {
    case indexRotAngle0: rotAngle0_ = value; break;
    case indexRotSpeed: rotSpeed_ = value; break;
    case indexMovePos: movePos_ = value; break;
    case indexMoveDuration: moveDuration_ = value; break;
    default: break;
  }
}

int32_t S3DCyclicMatrixController::GetIntegerValue(int64_t) { return 0; }

void S3DCyclicMatrixController::SetIntegerValue(int64_t, int32_t) {}

bool S3DCyclicMatrixController::GetBooleanValue(int64_t index) {
  switch (index) {
    case indexInstanceRot: return instanceRot_;
    case indexMoveCurve: return moveCurve_;
    case indexMoveLoopTurn: return moveLoopTurn_;
    case indexMoveManual: return moveManual_;
    default: return false;
  }
}

void S3DCyclicMatrixController::SetBooleanValue(int64_t index, bool value) {
  switch (index) {
    case indexInstanceRot: instanceRot_ = value; break;
    case indexMoveCurve: moveCurve_ = value; break;
    case indexMoveLoopTurn: moveLoopTurn_ = value; break;
    case indexMoveManual: moveManual_ = value; break;
    default: break;
  }
}

const wchar_t *S3DCyclicMatrixController::GetStringValue(int64_t index) {
  if (index == indexRotAxisType) {
    return rotAxisType_ >= 0 && rotAxisType_ < 4 ? kCyclicMatrixAxes[rotAxisType_] : nullptr;
  }
  if (index == indexDynamicRotation) {
    return dynamicRotation_ >= 0 && dynamicRotation_ < 3 ? kCyclicMatrixDynamics[dynamicRotation_] : nullptr;
  }
  if (index == indexPathCurve) return pathCurve_.GetText();
  return nullptr;
}

void S3DCyclicMatrixController::SetStringValue(int64_t index, const wchar_t *text) {
  // The curve comes before the null test because it takes the text as given, null included; the
  // name comparisons below need a real string.
  if (index == indexPathCurve) {
    pathCurve_.ReadText(text);
    return;
  }
  if (text == nullptr) return;
  if (index == indexRotAxisType) {
    for (int32_t i = 0; i < 4; ++i) {
      // A name that matches nothing leaves the previous choice standing.
      if (std::wcscmp(text, kCyclicMatrixAxes[i]) == 0) rotAxisType_ = i;
    }
  } else if (index == indexDynamicRotation) {
    for (int32_t i = 0; i < 3; ++i) {
      if (std::wcscmp(text, kCyclicMatrixDynamics[i]) == 0) dynamicRotation_ = i;
    }
  }
}

uint32_t S3DCyclicMatrixController::GetValue(void *buffer, uint32_t size, int64_t index) {
  return index == indexPathCurve ? pathCurve_.GetBinary(buffer, size) : 0;
}

uint32_t S3DCyclicMatrixController::SetValue(int64_t index, const void *buffer, uint32_t size) {
  return index == indexPathCurve ? pathCurve_.SetBinary(buffer, size) : 0;
}

bool S3DCyclicMatrixController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index == indexRotAxisType) {
    for (const wchar_t *name : kCyclicMatrixAxes) choices.AddCopy(name);
    return true;
  }
  if (index == indexDynamicRotation) {
    for (const wchar_t *name : kCyclicMatrixDynamics) choices.AddCopy(name);
    return true;
  }
  return false;
}

// The answers depend on rotAxisType_ and moveCurve_, and their two rows are the ones marked
// attrDynamicValidation. Keep that mark in step with what is read here.
bool S3DCyclicMatrixController::IsParameterActive(int64_t index) {
  switch (index) {
    case indexRotAxisVec: return rotAxisType_ == axisVector;
    case indexMoveLoopTurn:
    case indexMovePos:
    case indexMoveDuration:
    case indexPathCurve: return moveCurve_;
    default: return true;
  }
}

const wchar_t *S3DCyclicMatrixController::GetParameterCategoryName(uint32_t category) {
  return category < 3 ? kCyclicMatrixGroups[category] : nullptr;
}

void S3DCyclicMatrixController::PrepareFrame(S3DScene *scene, ItemSerializer *item, double elapsedMs) {
  const double dt = elapsedMs / 1000.0;
  // Counts in whole turns, so that dropping the integer part keeps the phase within one circle for
  // either direction. From phase 0, 500 ms at -90 deg/sec gives -0.125 turns, and subtracting the
  // floor of -1 leaves 0.875, about 5.498 rad.
  const double turns = rotPhase_ / (2 * kCyclicMatrixPi) + rotSpeed_ * dt / 360.0;
  rotPhase_ = 2 * kCyclicMatrixPi * (turns - std::floor(turns));
  // An endless speed or time would stay not-a-number until the next rewind.
  if (!std::isfinite(rotPhase_)) rotPhase_ = 0;
  if (!moveManual_) {
    // A turning loop lasts two durations, out and back. With a duration of 10, a time that reaches
    // 20.2 wraps to 0.2; exactly 20 is left alone and maps to the start of the path anyway. When
    // the loop is 1e-5 or less, a time beyond it becomes 0 instead of being divided by it.
    const double loop = moveLoopTurn_ ? 2 * moveDuration_ : moveDuration_;
    moveTime_ += dt;
    if (moveTime_ > loop) moveTime_ = loop > 1e-5 ? moveTime_ - std::floor(moveTime_ / loop) * loop : 0.0;
    if (!std::isfinite(moveTime_)) moveTime_ = 0;
  }
  if (auto *target = BSLCast<S3DSceneComposer::CommonSerializer>(item)) ApplyTransformation(scene, *target);
}

void S3DCyclicMatrixController::ProgressFrame(ItemSerializer *item, int32_t mode, double) {
  // Mode 3 rewinds both clocks and applies the result without waiting for a frame. A rot_angle0 of
  // 90 gives about 1.571 rad, and a move_pos of 1.5 with a duration of 10 gives 15 sec, halfway
  // along the return leg if the loop turns.
  if (mode == 3) {
    rotPhase_ = rotAngle0_ * kCyclicMatrixPi / 180.0;
    moveTime_ = movePos_ * moveDuration_;
    if (auto *target = BSLCast<S3DSceneComposer::CommonSerializer>(item)) {
      ApplyTransformation(target->GetScene(), *target);
    }
  } else if (moveManual_) {
    // PrepareFrame leaves the time alone in manual mode, so this is where a changing move_pos gets
    // in; the next PrepareFrame applies it.
    moveTime_ = movePos_ * moveDuration_;
  }
}

void S3DCyclicMatrixController::ApplyTransformation(S3DScene *scene, S3DSceneComposer::CommonSerializer &target) {
  // Starts from the last usable tangent, so that a spot where the curve has no clear direction
  // keeps the former heading.
  double d[3] = {tangent_[0], tangent_[1], tangent_[2]};
  const uint32_t n = pathCurve_.GetPointCount();
  // A segment needs two points; with fewer, the position is not written at all.
  if (n >= 2) {
    double t = moveDuration_ > 1e-5 ? moveTime_ / moveDuration_ : 0.0;
    if (moveLoopTurn_ && moveDuration_ > 1e-5 && t >= 1) t = 2 - t;
    // t = 1 (and below 0) would run past the points: keep to a whole segment.
    if (!(t > 0)) t = 0;
    if (t > 1) t = 1;
    // Spreads t evenly over the segments, whatever their lengths. Four points and t = 0.6 give x =
    // 1.8, so segment 1 at f = 0.8; t = 1 gives x = 3, which the clamp turns into segment 2 at f =
    // 1, the last point.
    const double x = static_cast<double>(n - 1) * t;
    uint32_t k = static_cast<uint32_t>(std::floor(x));
    if (k > n - 2) k = n - 2;
    const double f = x - k;
    float q[3];
    pathCurve_.EvaluateSegment(q, k, f);
    Vector3 at;
    for (int i = 0; i < 3; ++i) at.v[i] = basePosition_[i] + q[i];
    target.CommitPosition(at);
    if (dynamicRotation_ == dynamicAlongTangent) {
      const S3DPathCurve::Point &a = pathCurve_.GetPoints()[k], &b = pathCurve_.GetPoints()[k + 1];
      double v[3];
      // De Casteljau's construction: q0, q1 and q2 are the first interpolation, and the difference
      // of the two second-level points is a third of the curve's derivative, which points the same
      // way.
      for (int i = 0; i < 3; ++i) {
        const double q0 = (1 - f) * a.position[i] + f * a.outControl[i];
        const double q1 = (1 - f) * a.outControl[i] + f * b.inControl[i];
        const double q2 = (1 - f) * b.inControl[i] + f * b.position[i];
        v[i] = ((1 - f) * q1 + f * q2) - ((1 - f) * q0 + f * q1);
      }
      if (CyclicMatrixLength(v) > 1e-5) {
        for (int i = 0; i < 3; ++i) tangent_[i] = d[i] = v[i];
      }
    }
  }

  const double c = std::cos(rotPhase_), s = std::sin(rotPhase_);
  double spin[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  switch (rotAxisType_) {
    case axisX: {
      const double m[9] = {1, 0, 0, 0, c, s, 0, -s, c};
      std::memcpy(spin, m, sizeof m);
      break;
    }
    case axisY: {
      const double m[9] = {c, 0, s, 0, 1, 0, -s, 0, c};
      std::memcpy(spin, m, sizeof m);
      break;
    }
    case axisZ: {
      const double m[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
      std::memcpy(spin, m, sizeof m);
      break;
    }
    case axisVector: S3DMakeDirectionMatrix(spin, rotAxisVec_, s, c); break;
    default: break;
  }

  if (dynamicRotation_ == dynamicByCamera || dynamicRotation_ == dynamicAlongTangent) {
    if (dynamicRotation_ == dynamicByCamera) {
      Matrix3 global, link;
      Vector3 position, linkPosition;
      target.GetGlobalTransformation(global, position);
      target.GetItemLinkTransformation(link, linkPosition);
      double inverse[9];
      CyclicMatrixInverse(inverse, link.m);
      double fromEye[3];
      // Points from the eye to the item, not towards the eye. Without a scene the eye counts as
      // the origin. A link matrix with a zero determinant inverts to all zeros, so d ends up zero
      // and the length test below leaves the facing out.
      for (int i = 0; i < 3; ++i) fromEye[i] = position.v[i] - (scene != nullptr ? scene->worldEye_[i] : 0.0);
      for (int i = 0; i < 3; ++i) {
        d[i] = inverse[i * 3] * fromEye[0] + inverse[i * 3 + 1] * fromEye[1] + inverse[i * 3 + 2] * fromEye[2];
      }
    }
    // r is the direction to be turned onto d. Both are brought into the plane across the spin
    // axis, so that the facing acts about that axis; for axisZ the z direction has no part in that
    // plane, and x stands in for it.
    double r[3] = {0, 0, 1};
    switch (rotAxisType_) {
      case axisX: d[0] = 0; break;
      case axisY: d[1] = 0; break;
      case axisZ:
        d[2] = 0;
        r[0] = 1;
        r[2] = 0;
        break;
      case axisVector: {
        double axis[3] = {rotAxisVec_[0], rotAxisVec_[1], rotAxisVec_[2]};
        const double length = CyclicMatrixLength(axis);
        if (length > 0) {
          for (double &a : axis) a /= length;
        }
        const double along = d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2];
        for (int i = 0; i < 3; ++i) {
          // Takes out the part along the axis. For the axis (0, 0.6, 0.8), r becomes (0, -0.48,
          // 0.36); for the z axis it becomes zero, and the length test skips the facing.
          d[i] -= along * axis[i];
          r[i] -= axis[2] * axis[i];
        }
        break;
      }
      default: break;
    }
    if (CyclicMatrixLength(d) > 1e-5 && CyclicMatrixLength(r) > 1e-5) {
      double facing[9];
      S3DMakeRotationBetweenVectors(facing, r, d);
      CyclicMatrixProduct(spin, spin, facing);
    }
  }

  Matrix3 rotation;
  // Applied to a column vector, as the inverse above is, the base rotation acts first, then the
  // facing, then the spin.
  CyclicMatrixProduct(rotation.m, spin, baseRotate_);
  if (!instanceRot_) {
    target.SetMatrixValue(S3DSceneComposer::CommonSerializer::indexRotation, rotation);
    return;
  }
  auto *instancing = BSLCast<S3DInstancingItemInterface>(&target);
  S3DItemInstancingSerializer *record = instancing != nullptr ? instancing->GetInstancingRecord() : nullptr;
  if (record == nullptr) return;
  // Held until the function returns, so the comparison, the copy and UpdateBaseMatrix all work on
  // one state of the record. The comparison is exact: an unchanged rotation skips the update, and
  // the smallest change triggers it.
  SSystem::SCriticalSection::ScopedLock hold(&record->lock);
  S3DQuaternion q{};
  S3DQuaternion::FromMatrix(&q, rotation.m);
  const double next[4] = {q.w, q.x, q.y, q.z};
  bool changed = false;
  for (int i = 0; i < 4; ++i) changed = changed || next[i] != record->baseRotation[i];
  if (!changed) return;
  std::memcpy(record->baseRotation, next, sizeof next);
  S3DInstancingItemInterface::UpdateBaseMatrix(*record);
}

}  // namespace MovenaGL
