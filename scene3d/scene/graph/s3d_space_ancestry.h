// Whether one space stands above another in the scene graph. A space may be listed by several
// spaces at once (a script adds it to more than one), so every space that lists it counts as
// its parent, not only the one its owner reference names.
#pragma once

#include "scene3d/scene/s3d_scene.h"

namespace MovenaGL {

// True when ancestor is space itself or lies above it through any chain of listing spaces:
// listing ancestor under space would close a ring that the scene's walks never leave. A graph
// too large to search answers true, so the caller refuses rather than risks the ring.
bool SpaceEncloses(S3DScene::Space *ancestor, S3DScene::Space *space);

}  // namespace MovenaGL
