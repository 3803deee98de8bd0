/*
 * Registers the physics scene item as a creatable class, whose factory returns a new one through
 * its MGLObject base.
 */
#include "scene3d/scene/physics/s3d_physics_scene_item.h"

namespace MovenaGL {
namespace {

BSLObject *CreatePhysicsSceneItem() { return static_cast<MGLObject *>(new S3DScene::PhysicsSceneItem); }

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DScene::PhysicsSceneItem, "MovenaGL::S3DScene::PhysicsSceneItem",
                              CreatePhysicsSceneItem, S3DScene::Item)

}  // namespace MovenaGL
