// What the Collider queries hand scripts: hits gathered during a query as plain records (the
// script machine is not entered while the engine searches), then written into
// "RuxalTez4.Collider.Result" structures afterwards.
#pragma once

#include <cstdint>
#include <vector>

#include "bindings/sorvath/frame/scene_parameter_object.h"
#include "scene3d/scene/collision/s3d_collider.h"

namespace Sorvath {

class LObject;

struct ColliderHit {
  MovenaGL::S3DCollider::Result record;
  uint64_t classWord = 0;  // of the hit collider; 0 when none is known
  SceneParameterRef item;  // the hit collider's user data, while it was alive
};

// The query's class mask from the script's two words: user classes 32-41 always match.
uint64_t ColliderClassMask(int64_t userClasses, int64_t sceneClasses);
// The record's hit collider's classes and live user data into the hit.
void TakeHitObject(ColliderHit &hit, const MovenaGL::S3DCollisionObject *object);
// Whether a structure of the machine takes a hit ("htinf" of 144 bytes at least).
bool HoldsHitInfo(LObject *structure);
// Writes "htinf" (offset 100 left alone) and "item"; false, nothing written, when the
// structure has no "htinf" of 144 bytes.
bool FillHitStructure(LObject *structure, const ColliderHit &hit);

}  // namespace Sorvath
