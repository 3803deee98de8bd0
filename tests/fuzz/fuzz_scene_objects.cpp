// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_system ruxal_base
// Saved scene objects (items, spaces, lights, cameras, the physics world, model, billboard and
// sound items, timers and Bezier animations): an object record read with a saving mapper that names one item, one space and
// one timer, written back and read again; the copy must load with the same class.
#include <cstddef>
#include <cstdint>
#include <cwchar>

#include "scene3d/scene/animation/s3d_scene_animation.h"
#include "scene3d/scene/animation/s3d_scene_bezier.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/graph/s3d_scene_light.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene3d/scene/items/s3d_billboard_item.h"
#include "scene3d/scene/items/s3d_model_item.h"
#include "scene3d/scene/items/s3d_sound_item.h"
#include "scene3d/scene/physics/s3d_physics_scene_item.h"
#include "system/thread/s_thread.h"
#include "tests/fuzz/fuzz_object_round_trip.h"

namespace {

using MovenaGL::S3DScene;

const BSLClassRecord *const kSceneFuzzClasses[] = {
    &S3DScene::Item::kClassRecord,           &S3DScene::Space::kClassRecord,
    &S3DScene::Light::kClassRecord,          &S3DScene::Camera::kClassRecord,
    &S3DScene::Animation::kClassRecord,      &S3DScene::RotationBezier::kClassRecord,
    &S3DScene::AngleBezier::kClassRecord,    &S3DScene::ZoomBezier::kClassRecord,
    &S3DScene::MoveBezier::kClassRecord,     &S3DScene::TransparencyBezier::kClassRecord,
    &S3DScene::ColorBezier::kClassRecord,    &S3DScene::LayeredParamBezier::kClassRecord,
    &S3DScene::PhysicsSceneItem::kClassRecord, &S3DScene::ModelItem::kClassRecord,
    &S3DScene::BillboardItem::kClassRecord,  &S3DScene::SoundItem::kClassRecord};

// Names live for the whole run; the timer is not deleted by the spaces that list it.
class FuzzMapper : public MovenaGL::MGLObjectSavingMapper {
 public:
  S3DScene::Item item;
  S3DScene::Space space;
  S3DScene::Animation timer;
  FuzzMapper() { timer.SetDeletedWhenDone(false); }
  const wchar_t *GetObjectName(MovenaGL::MGLObject *object) override {
    if (object == &item) return L"item";
    if (object == static_cast<MovenaGL::MGLObject *>(&space)) return L"space";
    if (object == &timer) return L"timer";
    return nullptr;
  }
  SSystem::SObject *FindObjectByName(const wchar_t *name) override {
    if (std::wcscmp(name, L"item") == 0) return &item;
    if (std::wcscmp(name, L"space") == 0) return static_cast<MovenaGL::MGLObject *>(&space);
    if (std::wcscmp(name, L"timer") == 0) return &timer;
    return nullptr;
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::PrepareObjectClasses(kSceneFuzzClasses);
  if (!MovenaGL::S3DSceneClassesRegistered()) __builtin_trap();
  // Held by a global as well: the thread's storage is not where the leak checker looks.
  static FuzzMapper *const mapper = new FuzzMapper;
  SSystem::SThread::SetLocalStorage(MovenaGL::MGLObjectSavingMapper::kStorageName,
                                    static_cast<SSystem::SObject *>(mapper));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::RoundTripObject(data, size, 1u << 16);
  return 0;
}
