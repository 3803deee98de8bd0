// Records and constants shared by the render-buffer interfaces: the optional context set
// that travels with every recorded primitive, optional features, primitive types and flags.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/movenagl/render/material/s3d_material.h"

namespace MovenaGL {

class S3DCustomShader;

struct OffsetBorderParam {
  uint32_t rgbBorder;
  float aThickness;
  float bThickness;
};

enum S3DContextOption : uint64_t {
  optionShadingFlag = 1,
  optionCustomShader = 2,
  optionBorderParam = 4,
  optionFaceCulling = 8,
  optionDepthMask = 16,
  optionBlendOperation = 32,
  optionPointSize = 64,
  optionLineWidth = 128,
  optionContextAll = 511,
};

struct OptionalContextSet {
  uint64_t nOptionMask;
  uint64_t nShadingFlags;
  S3DCustomShader *pShader;
  OffsetBorderParam opbBorder;
  int32_t faceCulling;
  int32_t depthMask;
  int32_t blendOp;
  float pointSize;
  float lineWidth;
  float reserved;
  uint32_t reserved2;
};
static_assert(sizeof(OptionalContextSet) == 64);
static_assert(offsetof(OptionalContextSet, opbBorder) == 24);
static_assert(offsetof(OptionalContextSet, faceCulling) == 36);
static_assert(offsetof(OptionalContextSet, reserved) == 56);

// The set a new buffer starts with: all options, Gouraud with smoothing, width 1.
OptionalContextSet DefaultContextSet();

enum S3DOptionalFeature : int32_t {
  featureSRGB = 0,
  featureEnvMap = 1,
  featureOffsetBorder = 2,
  featureFaceCulling = 3,
  featureDepthMask = 4,
  featureBlendOperation = 5,
  featureContextSet = 6,
  featureOrderPriority = 7,
  featurePointSize = 8,
  featureLineWidth = 9,
  featureValue10 = 10,
};

enum S3DPrimitiveType : int32_t {
  primitiveVertexBuffer = -1,
  primitivePoint = 0,
  primitivePoint1 = 1,
  primitiveLine = 2,
  primitiveLineStrip = 3,
  primitiveTriangle = 4,
  primitiveTriangleStrip = 5,
};

enum S3DPrimitiveFlag : uint32_t {
  renderFenceOrder = 1,
  renderAutoNormal = 256,
  renderAutoColor = 512,
  renderAutoTexAxis = 1024,
};

enum S3DBufferControlFlag : uint32_t {
  bufferAutoMerge = 1,
  bufferKeepDeviceBuffer = 2,
};

}  // namespace MovenaGL
