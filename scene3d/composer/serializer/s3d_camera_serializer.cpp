/*
 * Exposes a scene camera to the composer as indexed, typed parameters. The descriptor table
 * extends the common item table with camera entries, and the typed getters and setters switch on
 * the index to reach either the camera's own accessors, fields kept here, or the common item
 * implementation. Adding a parameter therefore means touching the table, the index list and the
 * matching getter and setter together.
 */
#include "scene3d/composer/serializer/s3d_camera_serializer.h"

#include <algorithm>
#include <cmath>

#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

// The cast selects MGLObject as the base through which the new object is returned as a BSLObject.
BSLObject *CreateCameraSerializer() { return static_cast<MGLObject *>(new C::CameraSerializer); }

// Shared by the four hearing entries, which it places in the category that
// GetParameterCategoryName calls the audio camera settings.
constexpr uint32_t kEar = C::attrConstant | C::attrCategory1;

const C::ParameterDescriptor kCameraEntries[] = {
    {L"camera_target", C::typePosition, C::attrNoLocalTransform, L"注視点", nullptr, 0, 0},
    {L"camera_top", C::typeDirection, 0, L"上基底", nullptr, 0, 0},
    {L"camera_hfov", C::typeScalar, C::attrUIScalarSlider, L"水平視野角", L"カメラ水平視野角[deg]", 0, 170},
    {L"force_camera_fov", C::typeBoolean, C::attrConstant, L"視野角使用", nullptr, 0, 0},
    {L"camera_left_ear", C::typeDirection, kEar, L"左耳向き", nullptr, 0, 0},
    {L"camera_right_ear", C::typeDirection, kEar, L"右耳向き", nullptr, 0, 0},
    {L"camera_ear_angle", C::typeScalar, kEar | C::attrUIScalarSlider, L"可聴角", L"可聴範囲角[deg]", 0, 180},
    {L"camera_back_volume", C::typeScalar, kEar | C::attrUIScalarSlider, L"背後音量", L"範囲外音量", 0, 1},
};

// These run from 19 to 26 in the same order as kCameraEntries; moving an entry in one list without
// the other would attach names to the wrong values.
enum : int64_t { iTarget = 19, iTop, iFov, iForceFov, iLeftEar, iRightEar, iEarAngle, iBackVolume };

constexpr double kPi = 3.14159265358979323846;

C::Vector3 FromArray(const double *v) { return C::Vector3{{v[0], v[1], v[2]}}; }

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DSceneComposer::CameraSerializer, "MovenaGL::S3DSceneComposer::CameraSerializer",
                              CreateCameraSerializer, S3DScene::Camera, S3DSceneComposer::ItemCommonSerializer)

const S3DSceneComposer::ParameterDescriptorTable S3DSceneComposer::CameraSerializer::kCameraTable{
    &ItemCommonSerializer::kItemTable, sizeof(kCameraEntries) / sizeof(kCameraEntries[0]), kCameraEntries};

S3DSceneComposer::CameraSerializer::CameraSerializer() : ItemCommonSerializer(L"camera", &kCameraTable, this) {
  SetEventListener(this);
}

// The object is its own listener. Detaching it here, before the base destructors run, keeps them
// from calling back into a part that is already destroyed.
S3DSceneComposer::CameraSerializer::~CameraSerializer() { SetEventListener(nullptr); }

void S3DSceneComposer::CameraSerializer::UpdateInScene(S3DScene *scene, double elapsed) {
  PrepareFrameControllers(scene, elapsed);
}

bool S3DSceneComposer::CameraSerializer::IsParameterActive(int64_t index) {
  // Below indexRenderPriority only the position and the global space switch are active.
  return index == indexPosition || index == indexGlobalSpace || index >= indexRenderPriority;
}

S3DSceneComposer::Vector3 S3DSceneComposer::CameraSerializer::GetVectorValue(int64_t index) {
  switch (index) {
    case indexPosition: return FromArray(GetCameraPosition());
    case indexZoom:
    case indexColorMul:
    case indexColorAdd: return ItemCommonSerializer::GetVectorValue(index);
    case iTarget: return FromArray(GetCameraTarget());
    case iTop: return FromArray(GetCameraTop());
    case iLeftEar: return FromArray(leftEar_);
    case iRightEar: return FromArray(rightEar_);
    // The getter hands just the listed item indices to the base class and gives a default vector
    // for the rest, whereas the setter forwards whatever it does not handle.
    default: return Vector3{};
  }
}

void S3DSceneComposer::CameraSerializer::SetVectorValue(int64_t index, const Vector3 &value) {
  switch (index) {
    case indexPosition: SetCameraPosition(value.v); break;
    case iTarget: SetCameraTarget(value.v); break;
    case iTop: SetCameraTop(value.v); break;
    case iLeftEar: std::copy(value.v, value.v + 3, leftEar_); break;
    case iRightEar: std::copy(value.v, value.v + 3, rightEar_); break;
    default: ItemCommonSerializer::SetVectorValue(index, value); break;
  }
}

double S3DSceneComposer::CameraSerializer::GetRealValue(int64_t index) {
  switch (index) {
    case indexTransparency: return ItemCommonSerializer::GetRealValue(index);
    case iFov: return horizontalFov_;
    // The angle is stored as a cosine and converted back to degrees: 60 is kept as 0.5 and read as
    // 60. The clamp keeps acos from returning NaN when the stored value strays beyond 1 or -1.
    case iEarAngle: return std::acos(std::clamp(earAngleCosine_, -1.0, 1.0)) * 180 / kPi;
    case iBackVolume: return backVolume_;
    default: return 0;
  }
}

void S3DSceneComposer::CameraSerializer::SetRealValue(int64_t index, double value) {
  switch (index) {
    case indexTransparency: ItemCommonSerializer::SetRealValue(index, value); break;
    case iFov: horizontalFov_ = value; break;
    // A cosine cannot tell apart angles outside 0 to 180, so -60 reads back as 60 and 270 as 90.
    case iEarAngle: earAngleCosine_ = std::cos(value * kPi / 180); break;
    case iBackVolume: backVolume_ = value; break;
    // Other indices are ignored here and not passed to the base class, matching the 0 that
    // GetRealValue returns for them.
    default: break;
  }
}

bool S3DSceneComposer::CameraSerializer::GetBooleanValue(int64_t index) {
  if (index == iForceFov) return (cameraFlags_ & 1) != 0;
  return ItemCommonSerializer::GetBooleanValue(index);
}

void S3DSceneComposer::CameraSerializer::SetBooleanValue(int64_t index, bool value) {
  if (index == iForceFov) {
    // The switch is bit 0 of cameraFlags_; the remaining bits are preserved.
    cameraFlags_ = value ? cameraFlags_ | 1u : cameraFlags_ & ~1u;
    return;
  }
  ItemCommonSerializer::SetBooleanValue(index, value);
}

const wchar_t *S3DSceneComposer::CameraSerializer::GetParameterCategoryName(uint32_t category) {
  if (category == 0) return L"カメラ設定";
  if (category == 1) return L"音声カメラ設定";
  // Categories other than 0 and 1 have no name, so callers must expect null.
  return nullptr;
}

}  // namespace MovenaGL
