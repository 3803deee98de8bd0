// Shared records of 2D painting: the affine transformation, the parameters of one image
// drawing, and the paint flags.
#pragma once

#include <cstddef>
#include <cstdint>

namespace MovenaGL {

// A point maps to (a11 x + a12 y + a13, a21 x + a22 y + a23); the script structure "Affine".
struct MGLAffine {
  float a11, a21, a12, a22, a13, a23;
};
static_assert(sizeof(MGLAffine) == 24);

// The parameters of one image drawing; the script structure "PaintContext.PaintParam".
struct MGLPaintParam {
  uint32_t nFlags;          // OR-ed with the context's flags
  uint32_t reserved;
  int32_t ptPaintX;         // 16.16 with paintFixedPosition
  int32_t ptPaintY;
  int32_t nTransparency;    // 0 opaque ... 256 invisible
  float zOrder;
  uint32_t rgbColorParam;   // ARGB for the apply modes
  const MGLAffine *pAffine;  // or null
  const float *pVertices;    // (x, y) pairs in source-image coordinates, or null
  uint32_t countVertex;

  // Fills storage with the transformation that places (originX, originY) of the source at
  // (x, y), scaled and rotated (degrees; axisAngle 90 for an unskewed image), and points
  // param.pAffine at it.
  static void SetAffineTransform(MGLPaintParam *param, MGLAffine *storage, double x, double y,
                                 double originX, double originY, double scaleX, double scaleY,
                                 double angle, double axisAngle);
};
static_assert(offsetof(MGLPaintParam, nTransparency) == 16);
static_assert(offsetof(MGLPaintParam, rgbColorParam) == 24);
static_assert(offsetof(MGLPaintParam, pAffine) == 32);
static_assert(offsetof(MGLPaintParam, countVertex) == 48);

enum MGLPaintFlags : uint32_t {
  paintWithZOrder = 0x2,
  paintWithZOrderNoWrite = 0x4,
  paintSmoothStretch = 0x10,
  paintUnsmoothStretch = 0x20,
  paintFixedPosition = 0x40,
  paintPolygonShaped = 0x80,
  paintDelayable = 0x100,
  paintOrderNoCare = 0x200,
  paintApplyColorAdd = 0x800000,
  paintApplyColorMul = 0x820000,
  paintApplyAlphaMul = 0x880000,
  paintNoProductOfAlpha = 0x880000,
  paintApplyColorMask = 0x890000,
  paintMaskApply = 0xFF0000,
  paintApplyShifter = 16,
  paintFunctionAdd = 0x80000000,
  paintFunctionSub = 0x81000000,
  paintFunctionMul = 0x82000000,
  paintFunctionDiv = 0x83000000,
  paintFunctionMax = 0x84000000,
  paintFunctionMin = 0x85000000,
  paintFunctionScreen = 0x86000000,  // no script name
  paintFunctionMove = 0x88000000,
  paintNoBlendAlpha = 0x88000000,
  paintMultipleByAlpha = 0x89000000,
  paintDstAlphaMask = 0x8A000000,
  paintMaskFunction = 0xFF000000,
  paintFunctionShifter = 24,
};

// Flags of FillClearTarget; 0 means both.
enum : uint32_t {
  clearTargetColor = 1,
  clearTargetZBuffer = 2,
};

// The identity transformation.
constexpr MGLAffine kMGLIdentityAffine{1, 0, 0, 1, 0, 0};

// a applied after b: the linear parts multiplied, b's translation mapped by a.
MGLAffine mglMultiplyAffine(const MGLAffine &a, const MGLAffine &b);
// True when the linear part differs from the identity by more than 1e-5 somewhere.
bool mglIsAffineTransformed(const MGLAffine &a);

}  // namespace MovenaGL
