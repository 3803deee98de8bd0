// The division table and the physics palette as the model-file readers fill them.
#include <memory>

#include "scene3d/model/s3d_model_buffer.h"

namespace MovenaGL {

// With sharedSource set, the division lands in that buffer's table and the returned index counts
// there. The unique_ptr takes ownership at once, so the caller must not delete the division
// afterwards.
uint32_t S3DModelBuffer::SetMeshDivision(const wchar_t *name, Division *division) {
  S3DModelBuffer *owner = sharedSource != nullptr ? sharedSource : this;
  return owner->divisionTable.Insert(name, std::unique_ptr<Division>(division));
}

// Overwrites in place where Insert would add a second entry of equal name, so pointers to an
// existing parameter object stay good.
void S3DModelBuffer::SetPhysMaterial(const wchar_t *name, const S3DPhysMaterialParam &material) {
  if (auto *entry = physMaterialPalette.FindEntry(name)) {
    if (entry->object != nullptr) {
      *entry->object = material;
    } else {
      entry->object = std::make_unique<S3DPhysMaterialParam>(material);
    }
    return;
  }
  physMaterialPalette.Insert(name, std::make_unique<S3DPhysMaterialParam>(material));
}

}  // namespace MovenaGL
