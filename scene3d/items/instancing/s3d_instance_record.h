// The unit of every instance list: a 4x4 row-major f32 matrix (3x3 part in columns 0-2,
// translation in column 3, last row 0 0 0 1) and its colour pair. Also the block that holds a
// list of them in scene files (base64 text) and in the binary parameter form.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/movenagl/render/material/s3d_material.h"

namespace MovenaGL {

struct S3DInstanceMatrix {
  float m[16];
};
static_assert(sizeof(S3DInstanceMatrix) == 64);

struct S3DInstanceRecord {
  S3DInstanceMatrix matrix;
  Color3D colour;  // multiplier 0xAARRGGBB, addend 0x00RRGGBB
};
static_assert(sizeof(S3DInstanceRecord) == 72);
static_assert(offsetof(S3DInstanceRecord, colour) == 64);
static_assert(offsetof(S3DInstanceRecord, colour.rgbAdd) == 68);

// The 3x3 part of a static instance before the base matrix: 3 rows of 4 floats, the fourth 0.
struct S3DInstanceLocalPart {
  float m[12];
};
static_assert(sizeof(S3DInstanceLocalPart) == 48);

// The header of an instance block; count records follow it.
struct S3DInstanceBlockHeader {
  uint32_t tag;         // kInstanceBlockTag
  uint32_t reserved0;   // 0
  uint32_t bodyLength;  // 4 + 72 × count
  uint32_t reserved1;   // 0
  uint32_t count;
};
static_assert(sizeof(S3DInstanceBlockHeader) == 20);
static_assert(offsetof(S3DInstanceBlockHeader, bodyLength) == 8);
static_assert(offsetof(S3DInstanceBlockHeader, count) == 16);

constexpr uint32_t kInstanceBlockTag = 256;
constexpr Color3D kInstanceDefaultColour{0xFFFFFFFFu, 0};

inline S3DInstanceMatrix S3DInstanceIdentity() {
  return S3DInstanceMatrix{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

}  // namespace MovenaGL
