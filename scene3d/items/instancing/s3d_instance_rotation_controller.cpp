#include "scene3d/items/instancing/s3d_instance_rotation_controller.h"

#include <cmath>
#include <cwchar>

#include "common/movenagl/render/context/s3d_quaternion.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/items/instancing/s3d_item_instancing_serializer.h"
#include "scene3d/scene/s3d_scene_math.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;
using Self = S3DInstanceRotationController;

constexpr double kPi = 3.14159265358979323846;

BSLObject *CreateInstanceRotation() { return static_cast<C::Controller *>(new Self); }

const wchar_t *const kAxisNames[] = {L"axis_x", L"axis_y", L"axis_z", L"vector"};

const C::ParameterDescriptor kEntries[] = {
    {L"rotation", C::typeRotation, C::attrConstant, L"ベース回転", nullptr, 0, 1},
    {L"rot_axis_type", C::typeSelector,
     C::attrConstant | C::attrStringEnumeration | C::attrUIOnlyEnumeration | C::attrDynamicValidation, L"回転軸",
     nullptr, 0, 1},
    {L"rot_axis_vec", C::typeDirection, C::attrConstant1, L"回転ベクトル", nullptr, 0, 1},
    {L"rot_angle", C::typeScalar, C::attrUIScalarSlider, L"回転角", L"回転角 [deg]", -180, 180},
    {L"rot_speed", C::typeScalar, C::attrUIScalarSlider, L"回転速度", L"回転速度 [deg/sec]", -360, 360},
    {L"rot_speed_amp", C::typeScalar, C::attrUIScalarSlider, L"回転速度変分幅", L"回転速度変分幅 [deg/sec]", -360,
     360},
    {L"rot_speed_cycle", C::typeScalar, C::attrUIScalarSlider, L"回転速度変分周期", L"回転速度変分周期 [sec]", 1, 10},
};

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DInstanceRotationController, "MovenaGL::S3DInstanceRotationController",
                              CreateInstanceRotation, S3DSceneComposer::Controller)

S3DInstanceRotationController::S3DInstanceRotationController() : Controller(L"instance_rotator") {
  for (const C::ParameterDescriptor &entry : kEntries) AppendParameter(entry);
  flags_ = 0x20;
}

C::Matrix3 Self::GetMatrixValue(int64_t index) {
  C::Matrix3 out;
  if (index == indexRotation)
    for (int k = 0; k < 9; ++k) out.m[k] = base_[k];
  return out;
}

C::Vector3 Self::GetVectorValue(int64_t index) {
  C::Vector3 out;
  for (int k = 0; k < 3; ++k) out.v[k] = index == indexAxisVector ? axis_[k] : 0.0;
  return out;
}

double Self::GetRealValue(int64_t index) {
  switch (index) {
    case indexAngle: return angle_;
    case indexSpeed: return speed_;
    case indexSpeedAmplitude: return amplitude_;
    case indexSpeedCycle: return cycle_;
    default: return 0.0;
  }
}

const wchar_t *Self::GetStringValue(int64_t index) {
  if (index != indexAxisType || axisType_ < 0 || axisType_ > 3) return nullptr;
  return kAxisNames[axisType_];
}

void Self::SetMatrixValue(int64_t index, const C::Matrix3 &value) {
  if (index != indexRotation) return;
  for (int k = 0; k < 9; ++k) base_[k] = value.m[k];
}

void Self::SetVectorValue(int64_t index, const C::Vector3 &value) {
  if (index != indexAxisVector) return;
  for (int k = 0; k < 3; ++k) axis_[k] = value.v[k];
}

void Self::SetRealValue(int64_t index, double value) {
  switch (index) {
    case indexAngle: angle_ = value; break;
    case indexSpeed: speed_ = value; break;
    case indexSpeedAmplitude: amplitude_ = value; break;
    case indexSpeedCycle: cycle_ = value; break;
    default: break;
  }
}

void Self::SetStringValue(int64_t index, const wchar_t *text) {
  if (index != indexAxisType || text == nullptr) return;
  for (int32_t i = 0; i < 4; ++i)
    if (std::wcscmp(text, kAxisNames[i]) == 0) axisType_ = i;
}

bool Self::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index != indexAxisType) return false;
  for (const wchar_t *name : kAxisNames) choices.AddCopy(SSystem::SString(name));
  return true;
}

bool Self::IsParameterActive(int64_t index) { return index != indexAxisVector || axisType_ == axisVector; }

void Self::PrepareFrame(S3DScene * /*scene*/, ItemSerializer *item, double elapsedMs) {
  const double dt = elapsedMs / 1000.0;
  const double t = elapsed_;
  const double cycle = cycle_ > 1e-5 ? cycle_ : 1e-5;
  const double s = std::sin(2 * kPi * t / cycle);
  const double step = (s * amplitude_ + speed_) * dt;
  // A scene file's non-finite speed or cycle would poison the angle for good: such a step is
  // left out. The angle is kept within one turn so that long runs keep their precision.
  if (std::isfinite(step)) accumulated_ = std::fmod(accumulated_ + step, 360.0);
  if (std::isfinite(t + dt)) elapsed_ = t + dt;
  ApplyRotation(item);
}

void Self::ProgressFrame(ItemSerializer *item, int32_t mode, double /*position*/) {
  if (mode != 3) return;
  accumulated_ = 0;
  elapsed_ = 0;
  ApplyRotation(item);
}

void Self::MakeTurnMatrix(double r[9], double degrees) const {
  const double a = degrees * kPi / 180;
  const double c = std::cos(a), s = std::sin(a);
  switch (axisType_) {
    case axisX: {
      const double m[9] = {1, 0, 0, 0, c, s, 0, -s, c};
      for (int k = 0; k < 9; ++k) r[k] = m[k];
      return;
    }
    case axisY: {
      const double m[9] = {c, 0, s, 0, 1, 0, -s, 0, c};
      for (int k = 0; k < 9; ++k) r[k] = m[k];
      return;
    }
    case axisZ: {
      const double m[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
      for (int k = 0; k < 9; ++k) r[k] = m[k];
      return;
    }
    case axisVector: S3DMakeDirectionMatrix(r, axis_, s, c); return;
    default:
      for (int k = 0; k < 9; ++k) r[k] = (k % 4 == 0) ? 1 : 0;
      return;
  }
}

void Self::ApplyRotation(ItemSerializer *item) {
  auto *owner = item != nullptr ? BSLCast<S3DInstancingItemInterface>(static_cast<BSLObject *>(item)) : nullptr;
  S3DItemInstancingSerializer *record = owner != nullptr ? owner->GetInstancingRecord() : nullptr;
  if (record == nullptr) return;
  double r[9], m[9];
  MakeTurnMatrix(r, angle_ + accumulated_);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double sum = 0;
      for (int k = 0; k < 3; ++k) sum += r[i * 3 + k] * base_[k * 3 + j];
      m[i * 3 + j] = sum;
    }
  S3DQuaternion q;
  S3DQuaternion::FromMatrix(&q, m);
  const double next[4] = {q.w, q.x, q.y, q.z};
  for (double v : next)
    if (!std::isfinite(v)) return;
  // The draw and the pick read the base matrix under the record's lock.
  SSystem::SCriticalSection::ScopedLock hold(&record->lock);
  bool same = true;
  for (int k = 0; k < 4; ++k) same = same && record->baseRotation[k] == next[k];
  if (same) return;
  for (int k = 0; k < 4; ++k) record->baseRotation[k] = next[k];
  S3DInstancingItemInterface::UpdateBaseMatrix(*record);
}

}  // namespace MovenaGL
