/*
 * Keeps a constant table of materials and a second table of their reference texts, tied together
 * by row number alone. A text lookup scans the texts and hands back the address of the material in
 * the same row; an index lookup hands back the text. A row moved or added in one table therefore
 * has to be moved or added in the other.
 */
#include "scene3d/model/skeleton/s3d_phys_material_presets.h"

#include <string_view>

namespace MovenaGL {

namespace {

constexpr S3DPhysMaterialParam Preset(double attenuation, double shrinkable, double elasticity, double minStretch,
                                      double maxStretch, double hardness) {
  S3DPhysMaterialParam p;
  p.attenuation = attenuation;
  p.shrinkable = shrinkable;
  p.elasticity = elasticity;
  p.min_stretch = minStretch;
  p.max_stretch = maxStretch;
  p.hardness = hardness;
  // From here on the values are the same for all presets; the six parameters above tell the rows
  // apart.
  p.effect = 0.5;
  p.limited_angle = 120.0;
  p.collision_radius = 0.0;
  p.frictional_resistance = 0.001;
  p.ex_flags1 = 0;
  p.ex_flags2 = 0;
  return p;
}

constexpr std::u16string_view kPresetNames[kPhysMaterialPresetCount] = {
    u"[@preset:板金]",           u"[@preset:プラスチック板]", u"[@preset:ゴム膜（硬質）]", u"[@preset:ゴム膜（軟質）]",
    u"[@preset:布（厚手）]", u"[@preset:布（薄手）]",     u"[@preset:フィルム]",
};

}  // namespace

const S3DPhysMaterialParam kPhysMaterialPresets[kPhysMaterialPresetCount] = {
    Preset(0.9999, 0.9, 0.9, 0.99, 1.01, 0.9), Preset(0.99, 0.9, 0.9, 0.9, 1.1, 0.7),
    Preset(0.99, 0.9, 0.9, 0.9, 1.1, 0.5),     Preset(0.99, 0.9, 0.9, 0.7, 1.5, 0.3),
    Preset(0.997, 0.7, 0.7, 0.95, 1.05, 0.13), Preset(0.999, 0.7, 0.7, 0.95, 1.05, 0.1),
    Preset(0.9999, 0.8, 0.8, 0.99, 1.01, 0.03),
};

const S3DPhysMaterialParam *FindPhysMaterialPreset(const char16_t *reference) {
  if (reference == nullptr) return nullptr;
  const std::u16string_view text(reference);
  for (uint32_t i = 0; i < kPhysMaterialPresetCount; ++i) {
    if (text == kPresetNames[i]) return &kPhysMaterialPresets[i];
  }
  return nullptr;
}

const char16_t *GetPhysMaterialPresetName(uint32_t index) {
  // data() can serve as a C string because a view covers a whole literal, with the terminator
  // right behind it.
  return index < kPhysMaterialPresetCount ? kPresetNames[index].data() : nullptr;
}

}  // namespace MovenaGL
