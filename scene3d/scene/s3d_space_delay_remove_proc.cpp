/*
 * Owns the objects it is given and deletes them in Run, which both Execute and the destructor
 * call. A procedure dropped without being executed therefore still frees its list. The class tests
 * name SProcedure themselves, because the class record links to BSLObject alone.
 */
#include "scene3d/scene/s3d_space_delay_remove_proc.h"

#include "common/movenagl/object/mgl_object.h"

namespace MovenaGL {

// The procedure part is no run-time class of its own: it is answered by hand.
const BSLClassRecord S3DScene::SpaceDelayRemoveProc::kClassRecord{"MovenaGL::S3DScene::SpaceDelayRemoveProc",
                                                                  &BSLObject::kClassRecord, nullptr};
const BSLClassRecord *S3DScene::SpaceDelayRemoveProc::GetRuntimeClass() const { return &kClassRecord; }
const char *S3DScene::SpaceDelayRemoveProc::GetClassName() const { return kClassRecord.name; }

bool S3DScene::SpaceDelayRemoveProc::IsKindOf(const BSLClassRecord *cls) const {
  if (cls == nullptr) return false;
  return cls == &kClassRecord || cls == &SSystem::SProcedure::kClassRecord || BSLObject::IsKindOf(cls);
}

void *S3DScene::SpaceDelayRemoveProc::DynamicCast(const BSLClassRecord *cls) {
  if (cls == nullptr) return nullptr;
  if (cls == &kClassRecord) return this;
  if (void *self = BSLObject::DynamicCast(cls)) return self;
  if (cls == &SSystem::SProcedure::kClassRecord) return static_cast<SSystem::SProcedure *>(this);
  return nullptr;
}

S3DScene::SpaceDelayRemoveProc::~SpaceDelayRemoveProc() { Run(); }

void S3DScene::SpaceDelayRemoveProc::Run() {
  std::vector<MGLObject *> objects;
  // Swapped out first, so objects_ is already empty when the deletes begin and the destructor's
  // own Run cannot delete an object twice.
  objects.swap(objects_);
  for (MGLObject *object : objects) delete object;
}

}  // namespace MovenaGL
