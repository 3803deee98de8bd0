// An item or space that goes leaves every space that lists it, wherever a script put it: its
// own composition's spaces, another composition's, a space a script made, one space twice.
// The object's listings name them all, not only the space its owner reference names.
#pragma once

#include "scene3d/scene/s3d_scene.h"

namespace MovenaGL {

// Every entry of the object in every space's list, under the scene lock.
void LeaveOwnerSpace(S3DScene::Item *item);
void LeaveOwnerSpace(S3DScene::Space *space);

// Every entry of the object in the space's list (listed once per addition).
void DetachEveryEntry(S3DScene::Space &space, S3DScene::Item *item);
void DetachEveryEntry(S3DScene::Space &space, S3DScene::Space *child);

}  // namespace MovenaGL
