#include "scene3d/items/instancing/s3d_instance_entry_controller.h"

#include <cmath>

#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;
using Self = S3DInstanceEntryController;

BSLObject *CreateInstanceEntry() { return static_cast<C::Controller *>(new Self); }

// A colour component as a byte: rounded half away from zero, clamped; not a number is 0.
uint32_t ColourByte(double value) {
  const float f = static_cast<float>(value);
  if (!(f > 0)) return 0;
  if (f >= 255) return 255;
  return static_cast<uint32_t>(std::lround(f));
}

uint32_t PackRGB(const C::Vector3 &value) {
  return ColourByte(value.v[0]) << 16 | ColourByte(value.v[1]) << 8 | ColourByte(value.v[2]);
}

C::Vector3 UnpackRGB(uint32_t colour) {
  C::Vector3 out;
  out.v[0] = (colour >> 16) & 0xFF;
  out.v[1] = (colour >> 8) & 0xFF;
  out.v[2] = colour & 0xFF;
  return out;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DInstanceEntryController, "MovenaGL::S3DInstanceEntryController", CreateInstanceEntry,
                              S3DSceneComposer::Controller, S3DInstancingEntryInterface)

S3DInstanceEntryController::S3DInstanceEntryController() : Controller(L"instance_entry") {
  AppendParameter({L"position", C::typePosition, C::attrNoLocalTransform, L"位置", nullptr, 0, 1});
  AppendParameter({L"rotation", C::typeRotation, 0, L"回転", nullptr, 0, 1});
  AppendParameter({L"zoom", C::typeZoom, 0, L"拡大", nullptr, 0, 1});
  AppendParameter({L"transparency", C::typeScalar, C::attrUIScalarSlider, L"透明度", nullptr, 0, 1});
  AppendParameter({L"color_mul", C::typeColor, 0, L"乗算色", nullptr, 0, 1});
  AppendParameter({L"color_add", C::typeColor, 0, L"加算色", nullptr, 0, 1});
}

C::Matrix3 S3DInstanceEntryController::GetMatrixValue(int64_t index) {
  C::Matrix3 out;
  if (index != indexRotation) return out;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out.m[i * 3 + j] = rotation_[i * 4 + j];
  return out;
}

C::Vector3 S3DInstanceEntryController::GetVectorValue(int64_t index) {
  C::Vector3 out;
  switch (index) {
    case indexPosition:
      for (int k = 0; k < 3; ++k) out.v[k] = position_[k];
      break;
    case indexZoom:
      for (int k = 0; k < 3; ++k) out.v[k] = zoom_[k];
      break;
    case indexColorMul: return UnpackRGB(colour_.rgbMul);
    case indexColorAdd: return UnpackRGB(colour_.rgbAdd);
    default: break;
  }
  return out;
}

double S3DInstanceEntryController::GetRealValue(int64_t index) {
  return index == indexTransparency ? 1.0 - static_cast<double>(colour_.rgbMul >> 24) / 255.0 : 0.0;
}

void S3DInstanceEntryController::SetMatrixValue(int64_t index, const C::Matrix3 &value) {
  if (index != indexRotation) return;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) rotation_[i * 4 + j] = static_cast<float>(value.m[i * 3 + j]);
  RebuildMatrix();
}

void S3DInstanceEntryController::SetVectorValue(int64_t index, const C::Vector3 &value) {
  switch (index) {
    case indexPosition:
      for (int k = 0; k < 3; ++k) position_[k] = static_cast<float>(value.v[k]);
      RebuildMatrix();
      break;
    case indexZoom:
      for (int k = 0; k < 3; ++k) zoom_[k] = static_cast<float>(value.v[k]);
      RebuildMatrix();
      break;
    case indexColorMul: colour_.rgbMul = (colour_.rgbMul & 0xFF000000u) | PackRGB(value); break;
    case indexColorAdd: colour_.rgbAdd = PackRGB(value); break;
    default: break;
  }
}

void S3DInstanceEntryController::SetRealValue(int64_t index, double value) {
  if (index != indexTransparency) return;
  // Not a number counts as opaque.
  const double t = std::isnan(value) ? 0.0 : (value < 0 ? 0.0 : (value > 1 ? 1.0 : value));
  const auto alpha = static_cast<uint32_t>(std::lround(255.0 - 255.0 * t));
  colour_.rgbMul = (colour_.rgbMul & 0x00FFFFFFu) | alpha << 24;
}

uint64_t S3DInstanceEntryController::GetInstanceEntries(const S3DInstanceMatrix **matrices, const Color3D **colours) {
  if (matrices != nullptr) *matrices = &matrix_;
  if (colours != nullptr) *colours = &colour_;
  return 1;
}

void S3DInstanceEntryController::RebuildMatrix() {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) matrix_.m[i * 4 + j] = rotation_[i * 4 + j] * zoom_[j];
    matrix_.m[i * 4 + 3] = position_[i];
  }
  matrix_.m[12] = matrix_.m[13] = matrix_.m[14] = 0;
  matrix_.m[15] = 1;
}

}  // namespace MovenaGL
