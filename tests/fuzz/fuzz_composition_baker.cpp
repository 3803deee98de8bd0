// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_media ruxal_system ruxal_base
// Compositions from bytes baked into models: the input is read as a scene document, every
// descriptor is built into a composition (spaces, bone spaces, bone physics materials,
// markers, mesh-editor items and mesh buffers registered) and baked twice, once strictly with
// bones and the id merges, once leniently with everything hidden included and without bones.
// A bake may fail, never crash, and its model must be written whole afterwards.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "scene3d/composer/serializer/s3d_space_serializer.h"
#include "scene3d/items/instancing/s3d_multi_instance_serializer.h"
#include "scene3d/items/meshes/buffer/s3d_indirect_mesh_builder_serializer.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "scene3d/mesh_editor/baker/s3d_composition_baker.h"
#include "scene3d/mesh_editor/items/s3d_marker_item_serializer.h"
#include "scene3d/mesh_editor/items/s3d_mesh_editor_serializer.h"
#include "scene3d/mesh_editor/skeleton/s3d_bone_phys_material_serializer.h"
#include "scene3d/mesh_editor/skeleton/s3d_bone_serializer.h"
#include "system/file/s_memory_reference_file.h"
#include "system/file/s_smart_buffer.h"
#include "system/string/s_string_array.h"
#include "system/thread/system_locks.h"

namespace {

using MovenaGL::S3DSceneComposer;
namespace F = MovenaGL::BakeFlag;

void BakeEach(S3DSceneComposer &composer) {
  SSystem::SStringArray ids;
  composer.ListCompositionIDs(ids, true);
  for (uint32_t i = 0; i < ids.GetLength() && i < 8; ++i) {
    const wchar_t *id = ids[i]->GetWideCharArray();
    S3DSceneComposer::CompositionInfo *info = composer.FindCompositionInfo(id, true);
    if (info == nullptr) continue;
    std::unique_ptr<S3DSceneComposer::Composition> composition(composer.CreateComposition(info, nullptr, 0));
    if (composition == nullptr) continue;
    const uint32_t flagSets[2] = {F::kStrict | F::kOptimizeBone | F::kMergeMesh | F::kMergeByMeshId |
                                      F::kMergeByMaterialId,
                                  F::kAllItems | F::kAllSpaces | F::kWithoutBone | F::kMergeMaterial |
                                      F::kNoAnimationTrack};
    for (uint32_t flags : flagSets) {
      MovenaGL::S3DModelBuffer model;
      MovenaGL::CompositionBakeParams params{flags, id, {1, 0, 0, 0, 2, 0, 0, 0, 1}, {0, 1, 0}};
      MovenaGL::BakeCompositionToModel(model, *composition, *composition, params);
      SSystem::SSmartBuffer out;
      model.WriteModel(&out, L"application/xml", nullptr);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  std::vector<uint8_t> copy(data, data + size);
  MovenaGL::S3DCompositionManager manager;
  manager.RegisterItemClass({L"space", &S3DSceneComposer::SpaceSerializer::kClassRecord});
  manager.RegisterItemClass({L"bone_space", &MovenaGL::S3DBoneSerializer::kClassRecord});
  manager.RegisterItemClass({L"bone_phys_material", &MovenaGL::S3DBonePhysMaterialSerializer::kClassRecord});
  manager.RegisterItemClass({L"marker", &MovenaGL::S3DMarkerItemSerializer::kClassRecord});
  manager.RegisterItemClass({L"mesh_editor", &MovenaGL::S3DMeshEditorSerializer::kClassRecord});
  manager.RegisterItemClass({L"mesh_buffer", &MovenaGL::S3DMeshBufferItemSerializer::kClassRecord});
  manager.RegisterItemClass({L"mesh_indirect", &MovenaGL::S3DIndirectMeshBuilderSerializer::kClassRecord});
  manager.RegisterItemClass({L"multi_instance", &MovenaGL::S3DMultiInstanceSerializer::kClassRecord});
  S3DSceneComposer composer(&manager);
  SSystem::SMemoryReferenceFile input(copy.data(), copy.size());
  composer.LoadStream(&input, L"F");
  BakeEach(composer);
  return 0;
}
