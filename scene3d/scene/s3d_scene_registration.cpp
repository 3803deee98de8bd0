// The scene classes that object streams create by name, registered in this order (the last
// ends at the head of the registry).
#include "common/movenagl/object/mgl_class_registry.h"
#include "scene3d/scene/animation/s3d_scene_animation.h"
#include "scene3d/scene/animation/s3d_scene_bezier.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/graph/s3d_scene_item.h"
#include "scene3d/scene/graph/s3d_scene_light.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene3d/scene/items/s3d_billboard_item.h"
#include "scene3d/scene/items/s3d_model_item.h"
#include "scene3d/scene/items/s3d_sound_item.h"
#include "scene3d/scene/physics/s3d_physics_scene_item.h"

namespace MovenaGL {
namespace {

// Namespace-scope objects of one file are constructed in the order of their definitions, so moving
// one of these lines moves its class in the registry. Nothing here reads the constants; they exist
// for what their constructors do, which happens at the latest before a function of this file is
// first used from outside static initialisation.
const MGLClassRegistration kAnimationRegistration(S3DScene::Animation::kClassRecord);
const MGLClassRegistration kRotationBezierRegistration(S3DScene::RotationBezier::kClassRecord);
const MGLClassRegistration kAngleBezierRegistration(S3DScene::AngleBezier::kClassRecord);
const MGLClassRegistration kZoomBezierRegistration(S3DScene::ZoomBezier::kClassRecord);
const MGLClassRegistration kMoveBezierRegistration(S3DScene::MoveBezier::kClassRecord);
const MGLClassRegistration kTransparencyBezierRegistration(S3DScene::TransparencyBezier::kClassRecord);
const MGLClassRegistration kColorBezierRegistration(S3DScene::ColorBezier::kClassRecord);
const MGLClassRegistration kLayeredParamBezierRegistration(S3DScene::LayeredParamBezier::kClassRecord);
const MGLClassRegistration kItemRegistration(S3DScene::Item::kClassRecord);
const MGLClassRegistration kSpaceRegistration(S3DScene::Space::kClassRecord);
const MGLClassRegistration kLightRegistration(S3DScene::Light::kClassRecord);
const MGLClassRegistration kCameraRegistration(S3DScene::Camera::kClassRecord);
const MGLClassRegistration kModelItemRegistration(S3DScene::ModelItem::kClassRecord);
const MGLClassRegistration kBillboardItemRegistration(S3DScene::BillboardItem::kClassRecord);
const MGLClassRegistration kSoundItemRegistration(S3DScene::SoundItem::kClassRecord);
const MGLClassRegistration kPhysicsSceneItemRegistration(S3DScene::PhysicsSceneItem::kClassRecord);

}  // namespace

// Looks up one class to stand for the whole list and tells nothing about the other names. A call
// to it also makes the linker take this file in from a static library, where an object file that
// nothing refers to is left out together with its constructors.
bool S3DSceneClassesRegistered() { return FindClassFactory(L"MovenaGL::S3DScene::Camera") != nullptr; }

}  // namespace MovenaGL
