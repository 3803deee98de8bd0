/*
 * Maps parameter indices 0-16 onto an object's transformation-and-colour record, its visibility
 * and its item flags word. Derived classes supply the record through GetColorEffect, and the
 * vector, real and boolean accessors do nothing or give a fallback when it is null. Position,
 * colours and transparency live in the record itself, but rotation and zoom are kept apart in this
 * class, because the record holds just their product; a setter for either rebuilds the matrix
 * through CommitTransformation. Writes to matrix, position, colours and transparency leave a bit
 * in changedFlags, which ApplySequencers clears before it starts.
 */
#include "scene3d/composer/serializer/s3d_common_serializer.h"

#include <cmath>

#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneComposer::CommonSerializer,
                            "MovenaGL::S3DSceneComposer::CommonSerializer",
                            S3DSceneComposer::ItemSerializer)

namespace {

using C = S3DSceneComposer;

// A row's place is its parameter index, so the rows have to keep the order of the Index enum: the
// fourth row, transparency, is indexTransparency, 3.
const C::ParameterDescriptor kCommonEntries[] = {
    {L"position", C::typePosition, 0x2, L"位置", L"変換行列の内、平行移動成分を表現します", 0, 0},
    {L"rotation", C::typeRotation, 0, L"回転", L"変換行列の内、回転成分を四元数で表現します", 0, 0},
    {L"zoom", C::typeZoom, 0, L"拡大", L"変換行列の内、拡大率を表現します", 0, 0},
    {L"transparency", C::typeScalar, 0x40, L"透明度",
     L"描画透明度を指定します。0.0が不透明、1.0で完全に透明になります。", 0.0, 1.0},
    {L"color_mul", C::typeColor, 0, L"色乗算", nullptr, 0, 0},
    {L"color_add", C::typeColor, 0, L"色加算", nullptr, 0, 0},
    {L"visible", C::typeBoolean, 0, L"可視状態", nullptr, 0, 0},
    {L"force_toon", C::typeBoolean, 0x1, L"強制トゥーンシェーダー", nullptr, 0, 0},
    {L"force_border", C::typeBoolean, 0x1, L"強制縁取り", nullptr, 0, 0},
    {L"free_toon", C::typeBoolean, 0x1, L"強制トゥーンシェーダー無効化", nullptr, 0, 0},
    {L"free_border", C::typeBoolean, 0x1, L"強制縁取り無効化", nullptr, 0, 0},
    {L"use_collision", C::typeBoolean, 0, L"当たり判定", L"当たり判定を有効にします。", 0, 0},
    {L"global_space", C::typeBoolean, 0x1, L"大域空間", L"変換行列を常に大域空間への写像とします。", 0, 0},
    {L"camera_shift", C::typeBoolean, 0x1, L"カメラ座標相対", L"カメラ位置に対して空間座標を平行移動します", 0, 0},
    {L"camera_space", C::typeBoolean, 0x1, L"カメラ空間", L"カメラ姿勢に対して追従します", 0, 0},
    {L"hide_near", C::typeBoolean, 0x1, L"カメラから近い場合非表示", nullptr, 0, 0},
    {L"hide_far", C::typeBoolean, 0x1, L"カメラから遠い場合非表示", nullptr, 0, 0},
};

// Render toggle bits of indices 7-10 and item flag bits of indices 11-16.
constexpr uint32_t kToggleBits[4] = {1u << 0, 1u << 1, 1u << 16, 1u << 17};
constexpr uint32_t kItemFlagBits[6] = {1u << 1, 1u << 4, 1u << 5, 1u << 6, 1u << 9, 1u << 10};

// Rounded first, then clamped: 0.5 already gives 1. Out-of-range values are settled before the
// integer conversion, which they would overflow.
uint32_t ColorByte(double component) {
  if (!(component > 0)) return 0;  // NaN too
  if (component > 255) return 255;
  // The value becomes a float before rounding, so one just under a half can round up:
  // 0.49999999999 turns into 0.5f and gives 1.
  const long n = std::lround(static_cast<float>(component));
  return n < 1 ? 0 : (n > 255 ? 255 : static_cast<uint32_t>(n));
}

// The top byte is ignored and components stay in 0-255 rather than 0-1: 0xFF8000 gives 255, 128,
// 0, the form PackColor takes back.
C::Vector3 UnpackColor(uint32_t word) {
  C::Vector3 v;
  v.v[0] = (word >> 16) & 0xFF;
  v.v[1] = (word >> 8) & 0xFF;
  v.v[2] = word & 0xFF;
  return v;
}

}  // namespace

const S3DSceneComposer::ParameterDescriptorTable S3DSceneComposer::CommonSerializer::kCommonTable{
    nullptr, sizeof(kCommonEntries) / sizeof(kCommonEntries[0]), kCommonEntries};

uint32_t S3DSceneComposer::CommonSerializer::PackColor(const Vector3 &color) {
  return ColorByte(color.v[0]) << 16 | ColorByte(color.v[1]) << 8 | ColorByte(color.v[2]);
}

// The range is settled before lround, so a huge or infinite input cannot overflow the conversion.
// The stored step is 1/256: 0.3 scales to 76.8, is kept as 77 and reads back as 0.30078125.
int32_t S3DSceneComposer::CommonSerializer::TransparencyOf(double value) {
  const double scaled = value * 256;
  if (!(scaled > 0)) return 0;  // NaN too
  if (scaled >= 256) return 256;
  return static_cast<int32_t>(std::lround(scaled));
}

S3DSceneComposer::CommonSerializer::CommonSerializer(const wchar_t *tagName,
                                                     const ParameterDescriptorTable *table)
    : ItemSerializer(tagName, table) {}

void S3DSceneComposer::CommonSerializer::MarkChanged(uint32_t bits) {
  if (S3DScene::SpaceInfo *info = GetColorEffect()) info->changedFlags |= bits;
}

// Takes each column's length as zoom and the column divided by it as rotation: (0, 3, 4) gives
// zoom 5 and rotation column (0, 0.6, 0.8). A length is not negative, so a mirroring matrix keeps
// its mirroring in the rotation part.
void S3DSceneComposer::CommonSerializer::DecomposeMatrix(const Matrix3 &matrix) {
  for (int j = 0; j < 3; ++j) {
    const double x = matrix.m[j], y = matrix.m[3 + j], z = matrix.m[6 + j];
    zoom_.v[j] = std::sqrt(x * x + y * y + z * z);
    // A zero column has no direction to recover and would divide by zero.
    if (zoom_.v[j] == 0) continue;
    for (int i = 0; i < 3; ++i) rotation_.m[i * 3 + j] = matrix.m[i * 3 + j] / zoom_.v[j];
  }
  // The record gets the given matrix as it is, not the product of the two parts, so the split adds
  // no rounding error to it.
  if (S3DScene::SpaceInfo *info = GetColorEffect()) {
    for (int i = 0; i < 9; ++i) info->matrix[i] = matrix.m[i];
    info->changedFlags |= changedMatrix;
  }
}

void S3DSceneComposer::CommonSerializer::CommitPosition(const Vector3 &position) {
  if (S3DScene::SpaceInfo *info = GetColorEffect()) {
    for (int i = 0; i < 3; ++i) info->position[i] = position.v[i];
    info->changedFlags |= changedPosition;
  }
}

void S3DSceneComposer::CommonSerializer::CommitTransformation() {
  S3DScene::SpaceInfo *info = GetColorEffect();
  if (info == nullptr) return;
  for (int i = 0; i < 3; ++i) {
    // Scales columns, not rows: with zoom (1, 2, 1) elements 1, 4 and 7 are doubled, which undoes
    // the split made in DecomposeMatrix.
    for (int j = 0; j < 3; ++j) info->matrix[i * 3 + j] = rotation_.m[i * 3 + j] * zoom_.v[j];
  }
  info->changedFlags |= changedMatrix;
}

S3DSceneComposer::Matrix3 S3DSceneComposer::CommonSerializer::GetMatrixValue(int64_t index) {
  return index == indexRotation ? rotation_ : Matrix3{};
}

// The value is stored without normalising, so a matrix that already carries a scale is scaled
// again by the zoom.
void S3DSceneComposer::CommonSerializer::SetMatrixValue(int64_t index, const Matrix3 &value) {
  if (index != indexRotation) return;
  rotation_ = value;
  CommitTransformation();
}

void S3DSceneComposer::CommonSerializer::ApplySequencers(int32_t mode, double position) {
  // Cleared before the sequencers run, so the bits afterwards tell what this pass changed;
  // clearing later would wipe them.
  if (S3DScene::SpaceInfo *info = GetColorEffect()) info->changedFlags = 0;
  ItemSerializer::ApplySequencers(mode, position);
}

S3DSceneComposer::Vector3 S3DSceneComposer::CommonSerializer::GetVectorValue(int64_t index) {
  const S3DScene::SpaceInfo *info = GetColorEffect();
  if (info == nullptr) return Parameter::GetVectorValue(index);
  switch (index) {
    case indexPosition: return Vector3{{info->position[0], info->position[1], info->position[2]}};
    // Read from the kept copy, since the record has just the product of rotation and zoom.
    case indexZoom: return zoom_;
    case indexColorMul: return UnpackColor(info->colorMultiplier);
    case indexColorAdd: return UnpackColor(info->colorOffset);
    default: return Parameter::GetVectorValue(index);
  }
}

double S3DSceneComposer::CommonSerializer::GetRealValue(int64_t index) {
  const S3DScene::SpaceInfo *info = GetColorEffect();
  if (info == nullptr || index != indexTransparency) return Parameter::GetRealValue(index);
  return info->transparency / 256.0;
}

bool S3DSceneComposer::CommonSerializer::GetBooleanValue(int64_t index) {
  const S3DScene::SpaceInfo *info = GetColorEffect();
  if (info == nullptr) return false;
  if (index == indexVisible) return IsVisible();
  if (index >= indexForceToon && index <= indexFreeBorder) {
    return (info->shadingOverride & kToggleBits[index - indexForceToon]) != 0;
  }
  if (index >= indexUseCollision && index <= indexHideFar) {
    return (GetItemFlags() & kItemFlagBits[index - indexUseCollision]) != 0;
  }
  return false;
}

void S3DSceneComposer::CommonSerializer::SetVectorValue(int64_t index, const Vector3 &value) {
  S3DScene::SpaceInfo *info = GetColorEffect();
  if (info == nullptr) return;
  switch (index) {
    case indexPosition: CommitPosition(value); break;
    case indexZoom:
      zoom_ = value;
      CommitTransformation();
      break;
    case indexColorMul:
      info->colorMultiplier = PackColor(value);
      info->changedFlags |= changedColorMul;
      break;
    case indexColorAdd:
      info->colorOffset = PackColor(value);
      info->changedFlags |= changedColorAdd;
      break;
    default: break;
  }
}

void S3DSceneComposer::CommonSerializer::SetRealValue(int64_t index, double value) {
  S3DScene::SpaceInfo *info = GetColorEffect();
  if (info == nullptr || index != indexTransparency) return;
  info->transparency = TransparencyOf(value);
  info->changedFlags |= changedTransparency;
}

void S3DSceneComposer::CommonSerializer::SetBooleanValue(int64_t index, bool value) {
  S3DScene::SpaceInfo *info = GetColorEffect();
  if (info == nullptr) return;
  if (index == indexVisible) {
    SetVisible(value);
  } else if (index >= indexForceToon && index <= indexFreeBorder) {
    const uint32_t bit = kToggleBits[index - indexForceToon];
    // Unlike the colour setters, a shading toggle sets no changed bit.
    info->shadingOverride = value ? info->shadingOverride | bit : info->shadingOverride & ~bit;
  } else if (index >= indexUseCollision && index <= indexHideFar) {
    const uint32_t bit = kItemFlagBits[index - indexUseCollision];
    const uint32_t flags = GetItemFlags();
    SetItemFlags(value ? flags | bit : flags & ~bit);
  }
}

}  // namespace MovenaGL
