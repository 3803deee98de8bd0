// A named bone physics material placed in a composition: it draws nothing; bone spaces that
// name it by its path copy its values and write their later edits back into it.
#pragma once

#include <cstdint>

#include "scene3d/composer/serializer/s3d_item_basic_serializer.h"
#include "scene3d/model/s3d_phys_material_param.h"

namespace MovenaGL {

class S3DBonePhysMaterialSerializer : public S3DSceneComposer::ItemBasicSerializer {
  BSL_DECLARE_RUNTIME_CLASS(S3DBonePhysMaterialSerializer)

 public:
  using ParameterDescriptorTable = S3DSceneComposer::ParameterDescriptorTable;

  enum Index : int64_t {
    indexFirstReal = 19,  // "attenuation" .. "frictional_resistance"
    indexLastReal = 28,
    indexMask = 29,  // "phys_ex_flags1"
  };

  static const ParameterDescriptorTable kMaterialTable;

  S3DBonePhysMaterialSerializer();
  ~S3DBonePhysMaterialSerializer() override;

  double GetRealValue(int64_t index) override;
  void SetRealValue(int64_t index, double value) override;
  int32_t GetIntegerValue(int64_t index) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  // Only the placement and the physics values are stored.
  bool IsParameterActive(int64_t index) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;

  // The record bone spaces copy from and write through to.
  S3DPhysMaterialParam &GetMaterial() { return material_; }

 private:
  S3DPhysMaterialParam material_;
};

}  // namespace MovenaGL
