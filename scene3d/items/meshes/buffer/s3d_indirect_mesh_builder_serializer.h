// The indirect mesh builder: an item that owns no mesh but lets its mesh controllers build,
// in render phase 2, into the slot buffers of the mesh buffer item "mesh_target" names, under
// a transformation that puts the geometry where this item stands and a colour effect of its
// own.
#pragma once

#include <cstdint>

#include "scene3d/composer/serializer/s3d_item_basic_serializer.h"
#include "system/object/s_reference.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DMeshBufferItemSerializer;

class S3DIndirectMeshBuilderSerializer : public S3DSceneComposer::ItemBasicSerializer {
  BSL_DECLARE_RUNTIME_CLASS(S3DIndirectMeshBuilderSerializer)

 public:
  enum Index : int64_t { indexMeshTarget = 19 };
  static const S3DSceneComposer::ParameterDescriptorTable kIndirectTable;

  S3DIndirectMeshBuilderSerializer();
  ~S3DIndirectMeshBuilderSerializer() override;

  bool IsParameterActive(int64_t index) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  uint32_t CollectSequenceFlags(int32_t frame, uint32_t mask) override;
  void OnRenderPhase(S3DScene *scene, int32_t phase) override;

  // The mesh buffer the reference holds, or null.
  S3DMeshBufferItemSerializer *GetTarget() const;

 private:
  // Moves the reference to the item of the path; false when the composition or the item is
  // missing (the reference then keeps what it had).
  bool ResolveTarget();
  void BuildIntoTarget(S3DScene *scene, S3DMeshBufferItemSerializer &target);

  SSystem::SString meshTarget_;
  SSystem::SSyncReference targetReference_;
  const void *builtTarget_ = nullptr;
  uint64_t builtRefill_ = 0;
};

}  // namespace MovenaGL
