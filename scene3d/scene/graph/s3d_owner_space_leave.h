// An item or space that goes leaves the space that lists it, wherever a script put it: its own
// composition's spaces, another composition's, or a space a script made. Moving an object
// takes it out of the space it was in, so that space is the only list it can be in.
#pragma once

#include "scene3d/scene/s3d_scene.h"

namespace MovenaGL {

// Every entry of the object in its owner space's list, under the scene lock.
void LeaveOwnerSpace(S3DScene::Item *item);
void LeaveOwnerSpace(S3DScene::Space *space);

// Every entry of the object in the space's list (listed once per addition).
void DetachEveryEntry(S3DScene::Space &space, S3DScene::Item *item);
void DetachEveryEntry(S3DScene::Space &space, S3DScene::Space *child);

}  // namespace MovenaGL
