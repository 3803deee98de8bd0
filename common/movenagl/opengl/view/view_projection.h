// How a view of a given size is shown on an output area: the aspect-correct fit (with an
// optional quarter turn), the GL viewport and sub-view, and the projection last loaded. The
// functions fill the record, issue glViewport, build and load orthographic and perspective
// matrices (into a shader program, or the OpenGL ES 1 matrices without one) and set the
// model-view mirroring and the front-face winding.
#pragma once

#include <cstdint>

#include "common/movenagl/opengl/view/s3d_matrix.h"

namespace MovenaGL {

class MGLOpenGLShaderProgram;

// x' = x*m00 + y*m10 + tx, y' = x*m01 + y*m11 + ty.
struct Affine2D {
  float m00 = 1, m01 = 0, m10 = 0, m11 = 1, tx = 0, ty = 0;
};

struct ViewProjection {
  int32_t outputWidth = 0, outputHeight = 0;
  int32_t viewWidth = 0, viewHeight = 0;
  int32_t fitX = 0, fitY = 0, fitWidth = 0, fitHeight = 0;
  int32_t subX = 0, subY = 0, subWidth = 0, subHeight = 0;
  float offsetX = 0, offsetY = 0;
  float left = 0, right = 0, bottom = 0, top = 0;
  bool turnAllowed = false;
  bool turnApplied = false;
  bool subViewActive = false;
  uint8_t depthMode = 0;  // 1 = OpenGL depth range
  bool linearProjection = false;
  bool projectionValid = false;
  float nearDistance = 0, farDistance = 0;
  S3DMatrix projection{};
  float depthA = 0, depthB = 0;  // projection (2, 2) and (2, 3), for the depth conversion
  Affine2D viewToOutput;
  Affine2D outputToView;
  Affine2D turn;
  Affine2D subView;
};

struct ViewRect {
  int32_t x, y, width, height;
};

void UpdateViewFit(ViewProjection *record);
void SetViewport(ViewProjection *record, const ViewRect *subView, const float *viewOffset);
void BuildOrthoMatrix(S3DMatrix *m, uint32_t flip, const Affine2D *transform, float left, float right, float bottom,
                      float top, float nearDistance, float farDistance, float shiftX, float shiftY);
void LoadOrthoProjection(ViewProjection *record, MGLOpenGLShaderProgram *program, const S3DMatrix *m);
void BuildPerspectiveMatrix(S3DMatrix *m, uint8_t depthMode, const Affine2D *turn, float eyeX, float eyeY,
                            float eyeDistance, float viewWidth, float viewHeight, float nearDistance,
                            float farDistance, float k0, float k1, float offsetX, float offsetY);
void LoadPerspectiveProjection(ViewProjection *record, MGLOpenGLShaderProgram *program, const S3DMatrix *m,
                               const float metrics[3]);
void SetPerspectiveProjection(ViewProjection *record, MGLOpenGLShaderProgram *program, float x, float y, float z,
                              float scale);
void SetModelViewMirror(MGLOpenGLShaderProgram *program, bool mirrorX, bool mirrorY, bool mirrorZ, bool flip);

}  // namespace MovenaGL
