#include "scene3d/composer/serializer/s3d_common_serializer.h"

#include <cmath>

#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneComposer::CommonSerializer,
                            "MovenaGL::S3DSceneComposer::CommonSerializer",
                            S3DSceneComposer::ItemSerializer)

namespace {

using C = S3DSceneComposer;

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

}  // namespace

const S3DSceneComposer::ParameterDescriptorTable S3DSceneComposer::CommonSerializer::kCommonTable{
    nullptr, sizeof(kCommonEntries) / sizeof(kCommonEntries[0]), kCommonEntries};

S3DSceneComposer::CommonSerializer::CommonSerializer(const wchar_t *tagName,
                                                     const ParameterDescriptorTable *table)
    : ItemSerializer(tagName, table) {}

void S3DSceneComposer::CommonSerializer::MarkChanged(uint32_t bits) {
  if (S3DScene::SpaceInfo *info = GetColorEffect()) info->changedFlags |= bits;
}

void S3DSceneComposer::CommonSerializer::DecomposeMatrix(const Matrix3 &matrix) {
  for (int j = 0; j < 3; ++j) {
    const double x = matrix.m[j], y = matrix.m[3 + j], z = matrix.m[6 + j];
    zoom_.v[j] = std::sqrt(x * x + y * y + z * z);
    if (zoom_.v[j] == 0) continue;
    for (int i = 0; i < 3; ++i) rotation_.m[i * 3 + j] = matrix.m[i * 3 + j] / zoom_.v[j];
  }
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
    for (int j = 0; j < 3; ++j) info->matrix[i * 3 + j] = rotation_.m[i * 3 + j] * zoom_.v[j];
  }
  info->changedFlags |= changedMatrix;
}

S3DSceneComposer::Matrix3 S3DSceneComposer::CommonSerializer::GetMatrixValue(int64_t index) {
  return index == indexRotation ? rotation_ : Matrix3{};
}

void S3DSceneComposer::CommonSerializer::SetMatrixValue(int64_t index, const Matrix3 &value) {
  if (index != indexRotation) return;
  rotation_ = value;
  CommitTransformation();
}

void S3DSceneComposer::CommonSerializer::ApplySequencers(int32_t mode, double position) {
  if (S3DScene::SpaceInfo *info = GetColorEffect()) info->changedFlags = 0;
  ItemSerializer::ApplySequencers(mode, position);
}

}  // namespace MovenaGL
