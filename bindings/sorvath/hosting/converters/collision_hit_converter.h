// A collider's hit record into the script's hit structure: the "htinf" block (144 bytes) and
// the hit composer item as "item". Engine to script only.
#pragma once

#include <cstdint>

#include "scene3d/scene/collision/s3d_collider.h"

namespace Sorvath {

class LObject;

constexpr uint64_t kHitInfoBytes = 144;

// The block alone, for a caller that has the bytes.
void ConvertHitInfo(uint8_t block[kHitInfoBytes], const MovenaGL::S3DCollider::Result &hit);
// Fills "htinf" when the structure has a block of that size, and always sets "item": a wrapper
// of the item's script class when the hit object's owner is a composer item whose class the
// structure's machine knows, else null.
void ConvertCollisionHit(LObject *hitStructure, const MovenaGL::S3DCollider::Result &hit);

}  // namespace Sorvath
