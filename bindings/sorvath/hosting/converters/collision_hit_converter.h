// A collider's hit record into the script's hit structure: the "htinf" block (144 bytes) and
// the hit composer item as "item". Engine to script only.
#pragma once

#include <cstdint>

#include "scene3d/scene/collision/s3d_collider.h"

namespace Sorvath {

class LObject;

constexpr uint64_t kHitInfoBytes = 144;

// The block alone, for a caller that has the bytes and took the hit collider's class word
// (0 when none is known) while the collider lived.
void ConvertHitInfo(uint8_t block[kHitInfoBytes], const MovenaGL::S3DCollider::Result &hit, uint64_t classWord);
// Fills "htinf" when the structure has a block of that size, and always sets "item": a wrapper
// of the item's script class when the hit collider's user data is a live composer item
// attached as an engine object and the structure's machine knows its class, else null. The
// caller keeps the record's hit collider alive meanwhile.
void ConvertCollisionHit(LObject *hitStructure, const MovenaGL::S3DCollider::Result &hit);

}  // namespace Sorvath
