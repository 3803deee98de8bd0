// The mesh editor's twelve classes, known to the class registry by name and, items and
// controllers alike, to every composition manager by their scene-file tag.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/movenagl/object/mgl_class_registry.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/composer/serializer/s3d_space_serializer.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_controller.h"
#include "scene3d/mesh_editor/items/s3d_marker_item_serializer.h"
#include "scene3d/mesh_editor/items/s3d_mesh_editor_serializer.h"
#include "scene3d/mesh_editor/skeleton/s3d_bone_phys_material_serializer.h"
#include "scene3d/mesh_editor/skeleton/s3d_bone_serializer.h"
#include "scene3d/mesh_modifiers/array/s3d_array_mesh_controller.h"
#include "scene3d/mesh_modifiers/baked/s3d_baked_mesh_controller.h"
#include "scene3d/mesh_modifiers/boolean/s3d_boolean_mesh_controller.h"
#include "scene3d/mesh_modifiers/mirror/s3d_mirror_mesh_controller.h"
#include "scene3d/mesh_modifiers/reduction/s3d_simple_mesh_reduction_controller.h"
#include "scene3d/mesh_modifiers/vertex/s3d_displacement_mesh_controller.h"
#include "scene3d/mesh_modifiers/vertex/s3d_morph_mesh_controller.h"
#include "scene3d/mesh_modifiers/vertex/s3d_normal_mesh_controller.h"

namespace {

using MovenaGL::S3DSceneComposer;

// Each row is reached by two roads, the class name through the registry and the scene-file tag
// through a composition manager, and both must end at the same class record. A class is covered
// only if it has a row in the table.
TEST(MeshEditorClassRegistration, EachNameMakesItsClassAndEachTagItsItemOrController) {
  const BSLClassRecord *item = &S3DSceneComposer::ItemBasicSerializer::kClassRecord;
  const BSLClassRecord *space = &S3DSceneComposer::SpaceSerializer::kClassRecord;
  const BSLClassRecord *mesh = &MovenaGL::S3DMeshEditorSerializer::MeshController::kClassRecord;
  const struct {
    // The record's address serves as the class's identity, and its name field is the key for the
    // registry lookup. The kind is a base the object must also answer to, and isItem tells which
    // of the manager's two create calls must succeed.
    const BSLClassRecord *cls;
    const BSLClassRecord *kind;
    const wchar_t *tag;
    bool isItem;
  } rows[] = {
      {&MovenaGL::S3DBonePhysMaterialSerializer::kClassRecord, item, L"bone_phys_material", true},
      {&MovenaGL::S3DBoneSerializer::kClassRecord, space, L"bone_space", true},
      {&MovenaGL::S3DMeshEditorSerializer::kClassRecord, item, L"mesh_editor", true},
      {&MovenaGL::S3DMarkerItemSerializer::kClassRecord, item, L"marker", true},
      {&MovenaGL::S3DMorphMeshController::kClassRecord, mesh, L"morph_mesh", false},
      {&MovenaGL::S3DNormalMeshController::kClassRecord, mesh, L"mesh_normal", false},
      {&MovenaGL::S3DDisplacementMeshController::kClassRecord, mesh, L"mesh_displacement", false},
      {&MovenaGL::S3DMirrorMeshController::kClassRecord, mesh, L"mesh_mirror", false},
      {&MovenaGL::S3DArrayMeshController::kClassRecord, mesh, L"mesh_array", false},
      {&MovenaGL::S3DBooleanMeshController::kClassRecord, mesh, L"boolean_mesh", false},
      {&MovenaGL::S3DSimpleMeshReductionController::kClassRecord, mesh, L"simple_mesh_reductor", false},
      {&MovenaGL::S3DBakedMeshController::kClassRecord, mesh, L"baked_mesh", false},
  };
  // One manager serves all rows, and the test registers nothing with it, so the tags have to be
  // known to a newly built one.
  MovenaGL::S3DCompositionManager manager;
  for (const auto &row : rows) {
    const std::string name = row.cls->name;
    SCOPED_TRACE(name);
    // The record holds a narrow name and the lookup takes a wide one; widening character by
    // character is right for ASCII names.
    const std::wstring wide(name.begin(), name.end());
    // Asserted before use, because calling a null factory would crash the test instead of
    // reporting the row.
    const MovenaGL::MGLClassFactory factory = MovenaGL::FindClassFactory(wide.c_str());
    ASSERT_NE(factory, nullptr);
    std::unique_ptr<BSLObject> byName(factory());
    ASSERT_NE(byName, nullptr);
    // Compares the exact class, so an object of a base or derived class would not pass; the kind
    // check after it covers the inheritance.
    EXPECT_EQ(byName->GetRuntimeClass(), row.cls);
    EXPECT_TRUE(byName->IsKindOf(row.kind));

    // Both create calls are made with every tag, whatever its kind, so that the last check can see
    // the wrong one come back null.
    std::unique_ptr<S3DSceneComposer::ItemSerializer> byTagItem(manager.CreateItem(row.tag));
    std::unique_ptr<S3DSceneComposer::Controller> byTagController(manager.CreateController(row.tag));
    // Both arms are cast to the common base so that the conditional has one type. A null pointer
    // stays null through the cast, so the assertion below still catches a tag that made nothing.
    BSLObject *byTag = row.isItem ? static_cast<BSLObject *>(byTagItem.get())
                                  : static_cast<BSLObject *>(byTagController.get());
    ASSERT_NE(byTag, nullptr);
    EXPECT_EQ(byTag->GetRuntimeClass(), row.cls);
    // An item tag makes no controller, a controller tag no item.
    EXPECT_EQ(row.isItem ? static_cast<void *>(byTagController.get()) : static_cast<void *>(byTagItem.get()), nullptr);
  }
}

}  // namespace
