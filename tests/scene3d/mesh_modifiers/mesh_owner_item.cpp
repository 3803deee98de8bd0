/*
 * Gives the test item its runtime class record and constructs it under the name "mesh_editor" with
 * a parameter table that has no entries.
 */
#include "tests/scene3d/mesh_modifiers/mesh_owner_item.h"

namespace mesh_modifier_test {

namespace {
const MovenaGL::S3DSceneComposer::ParameterDescriptorTable kNoParameters{nullptr, 0, nullptr};
}  // namespace

BSL_IMPLEMENT_RUNTIME_CLASS(MeshOwnerItem, "mesh_modifier_test::MeshOwnerItem",
                            MovenaGL::S3DSceneComposer::ItemSerializer, MovenaGL::S3DMeshEditorInterface)

MeshOwnerItem::MeshOwnerItem() : ItemSerializer(L"mesh_editor", &kNoParameters) {}

}  // namespace mesh_modifier_test
