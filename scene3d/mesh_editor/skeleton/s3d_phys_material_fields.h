// The eleven bone physics values as composer parameters: the descriptors that the material item
// and the bone space both list (each in its own group), and the reads and writes by ordinal.
#pragma once

#include <array>
#include <cstdint>

#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/model/s3d_phys_material_param.h"

namespace MovenaGL {

namespace PhysMaterialFields {

// Ten reals, then the collision mask word.
inline constexpr uint32_t kRealCount = 10;
inline constexpr uint32_t kFieldCount = 11;
// Bit 16 of the stored word marks a mask that was written non-zero.
inline constexpr uint32_t kMaskWrittenBit = 0x10000;
inline constexpr uint32_t kMaskBits = 0xFFFF;

// The descriptors of the eleven values in `group`; the mask's description differs between the
// two classes that list them.
constexpr std::array<S3DSceneComposer::ParameterDescriptor, kFieldCount> Descriptors(uint32_t group,
                                                                                   const wchar_t *maskDescription) {
  using C = S3DSceneComposer;
  const uint32_t g = group << C::attrCategoryShift;
  const uint32_t slider = g | C::attrUIScalarSlider | C::attrConstant;
  return {{
      {L"attenuation", C::typeScalar, slider, L"速度減速率", L"1秒当たりの減速率", 0, 1},
      {L"shrinkable", C::typeScalar, slider, L"縮み弾性", L"フレーム当たり縮み反発力比", 0, 1},
      {L"elasticity", C::typeScalar, slider, L"伸び弾性", L"フレーム当たり伸び反発力比", 0, 1},
      {L"min_stretch", C::typeScalar, slider, L"限界縮み率", nullptr, 0, 1},
      {L"max_stretch", C::typeScalar, slider, L"限界伸び率", nullptr, 1, 2},
      {L"hardness", C::typeScalar, slider, L"曲げ弾性", L"フレーム当たりの曲げ方向反発力比", 0, 1},
      {L"effect", C::typeScalar, slider, L"加速度効果", L"外要因加速度の影響比率", 0, 1},
      {L"limited_angle", C::typeScalar, slider, L"制限角",
       L"曲げ制限角[deg]\n実際に曲がることのできる角度範囲は θ-180 ～ 180-θ になる。\n0 の時には制限なし、180 の時には一切曲がらない。", 0, 180},
      {L"collision_radius", C::typeScalar, g | C::attrConstant, L"当たり判定半径", nullptr, 0, 0},
      {L"frictional_resistance", C::typeScalar, slider, L"摩擦係数",
       L"当たり判定衝突時のフレーム当たりの速度係数（加速率）", 0, 1},
      {L"phys_ex_flags1", C::typeInteger, g | C::attrFlagSetInteger | C::attrConstant, L"当たり判定マスク",
       maskDescription, 0, 0},
  }};
}

// Real number `ordinal` (0 to 9, record order) of the record.
double GetReal(const S3DPhysMaterialParam &record, uint32_t ordinal);
void SetReal(S3DPhysMaterialParam &record, uint32_t ordinal, double value);
// The mask as parameters read it, and the word a written mask is stored as.
inline int32_t GetMask(const S3DPhysMaterialParam &record) {
  return static_cast<int32_t>(record.ex_flags1 & kMaskBits);
}
inline uint32_t MaskWord(int32_t value) {
  return value == 0 ? 0 : (static_cast<uint32_t>(value) & kMaskBits) | kMaskWrittenBit;
}

}  // namespace PhysMaterialFields

}  // namespace MovenaGL
