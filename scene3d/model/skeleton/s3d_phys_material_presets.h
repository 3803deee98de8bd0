// The seven built-in physics materials that a bone names as "[@preset:…]".
#pragma once

#include <cstdint>

#include "scene3d/model/s3d_phys_material_param.h"

namespace MovenaGL {

inline constexpr uint32_t kPhysMaterialPresetCount = 7;
// Rows 0 to 6: 板金, プラスチック板, ゴム膜（硬質）, ゴム膜（軟質）, 布（厚手）, 布（薄手）, フィルム.
extern const S3DPhysMaterialParam kPhysMaterialPresets[kPhysMaterialPresetCount];
// The preset a reference text names exactly, or null.
const S3DPhysMaterialParam *FindPhysMaterialPreset(const char16_t *reference);
// The reference text of preset row `index` ("[@preset:板金]" …), null out of range.
const char16_t *GetPhysMaterialPresetName(uint32_t index);

}  // namespace MovenaGL
