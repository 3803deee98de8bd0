/*
 * Exposes one physics record as numbered parameters of a composition item. Real and integer
 * accessors send an index to the record's field helpers, to the base class for the two drawing
 * parameters, or to nothing. Bones take the record itself through the header's accessor, so a
 * value set here is what they next read.
 */
#include "scene3d/mesh_editor/skeleton/s3d_bone_phys_material_serializer.h"

#include "scene3d/mesh_editor/skeleton/s3d_phys_material_fields.h"

namespace MovenaGL {

namespace {

BSLObject *CreateMaterialItem() { return static_cast<S3DScene::Item *>(new S3DBonePhysMaterialSerializer); }

// These descriptors follow those of kItemTable, so their order has to agree with the header's
// Index values: ten reals from 19, then the mask at 29.
constexpr auto kMaterialEntries = PhysMaterialFields::Descriptors(
    1, L"当たり判定から除外するクラスのビットマスク\n０の時には全てに当たり判定有効");

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DBonePhysMaterialSerializer, "MovenaGL::S3DBonePhysMaterialSerializer",
                              CreateMaterialItem, S3DSceneComposer::ItemBasicSerializer)

const S3DSceneComposer::ParameterDescriptorTable S3DBonePhysMaterialSerializer::kMaterialTable{
    &S3DSceneComposer::ItemCommonSerializer::kItemTable, kMaterialEntries.size(), kMaterialEntries.data()};

S3DBonePhysMaterialSerializer::S3DBonePhysMaterialSerializer()
    : ItemBasicSerializer(L"bone_phys_material", &kMaterialTable) {}

S3DBonePhysMaterialSerializer::~S3DBonePhysMaterialSerializer() = default;

double S3DBonePhysMaterialSerializer::GetRealValue(int64_t index) {
  // The field number is the distance from indexFirstReal: index 19 reads field 0 and index 28
  // field 9.
  if (index >= indexFirstReal && index <= indexLastReal)
    return PhysMaterialFields::GetReal(material_, static_cast<uint32_t>(index - indexFirstReal));
  if (index == indexTransparency) return ItemBasicSerializer::GetRealValue(index);
  // Other indices read as 0 and are ignored by the setter, so neither fails on an unknown one.
  return 0;
}

void S3DBonePhysMaterialSerializer::SetRealValue(int64_t index, double value) {
  // The ranges only guide editors: values are stored as given.
  if (index >= indexFirstReal && index <= indexLastReal) {
    PhysMaterialFields::SetReal(material_, static_cast<uint32_t>(index - indexFirstReal), value);
  } else if (index == indexTransparency) {
    ItemBasicSerializer::SetRealValue(index, value);
  }
}

int32_t S3DBonePhysMaterialSerializer::GetIntegerValue(int64_t index) {
  if (index == indexRenderPriority) return ItemBasicSerializer::GetIntegerValue(index);
  if (index == indexMask) return PhysMaterialFields::GetMask(material_);
  return 0;
}

void S3DBonePhysMaterialSerializer::SetIntegerValue(int64_t index, int32_t value) {
  if (index == indexRenderPriority) {
    ItemBasicSerializer::SetIntegerValue(index, value);
  } else if (index == indexMask) {
    // Integer parameters are signed; MaskWord turns the value into the form the record keeps.
    material_.ex_flags1 = PhysMaterialFields::MaskWord(value);
  }
}

bool S3DBonePhysMaterialSerializer::IsParameterActive(int64_t index) {
  // Transparency and render priority still answer in the accessors but count as inactive. There is
  // no upper bound, so an index past the mask is active too.
  return index == indexPosition || index == indexRotation || index >= indexFirstReal;
}

const wchar_t *S3DBonePhysMaterialSerializer::GetParameterCategoryName(uint32_t category) {
  // Categories from 2 on have no name and give null.
  static const wchar_t *const kNames[2] = {L"基本設定", L"物理演算パラメータ"};
  return category < 2 ? kNames[category] : nullptr;
}

}  // namespace MovenaGL
