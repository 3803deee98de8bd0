// Records of the render context that scripts see byte for byte: lights and shadow-map set-ups.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/movenagl/render/buffer/s3d_render_types.h"

namespace MovenaGL {

// The low byte holds one kind compared as a whole value, not a set of flags, so 6 is spot and not
// vector plus point. SetLightEntries masks with lightTypeMask first: 0x80000002 is sorted as a
// vector light that keeps its shadow bit.
enum S3DLightType : uint32_t {
  lightTypeAmbient = 1,
  lightTypeVector = 2,
  lightTypePoint = 4,
  lightTypeSpot = 6,
  lightTypeFog = 8,
  lightTypeAmbientMul = 9,
  lightTypeMask = 255,
  lightShadowMapping = 0x80000000u,
};

// SetLightEntries writes an entry's list position into nReserved2[0] of its kept copy.
struct Light {
  uint32_t typeLight;
  uint32_t rgbColor;
  float fpBrightness;
  float fpAttenuationPower;
  float vecPosition[4];
  float vecDirection[4];
  float fpAngle;
  float fpGradation;
  uint32_t nReserved2[2];
};
static_assert(sizeof(Light) == 64);
static_assert(offsetof(Light, vecPosition) == 16);
static_assert(offsetof(Light, fpAngle) == 48);

struct ShadowMapInfo {
  float vLight[4];
  float vRay[4];
  float vTarget[4];
  float vAxisX[4];
  float vAxisY[4];
  float fpFixErrorGap;
  float fpVarErrorGap;
  float zPersScreen;
  float zPersScale;
  float zPersNear;
  float zPersFar;
  uint32_t nReserved[4];
};
static_assert(sizeof(ShadowMapInfo) == 120);
static_assert(offsetof(ShadowMapInfo, fpFixErrorGap) == 80);
static_assert(offsetof(ShadowMapInfo, nReserved) == 104);

// Passed through to the renderers unread: the script structure of the ray-tracing parameters.
struct RayTracingParam {
  uint32_t flags;
  float distance;
  float range;
  uint32_t depth;
  uint32_t samples;
};
static_assert(sizeof(RayTracingParam) == 20);

struct EnvMappingParam {
  void *pImage;
  uint32_t typeMap;
  float matMap[12];
};
// The fields take 8 + 4 + 48 = 60 bytes and pointer alignment rounds that to 64. With 4-byte
// pointers the size would be 56 and the build would stop here.
static_assert(sizeof(EnvMappingParam) == 64);

enum S3DStereoView : int32_t { stereoViewAuto = -1, stereoViewRight = 0, stereoViewLeft = 1 };

constexpr uint32_t envMappingRefraction = 0x100;

}  // namespace MovenaGL
