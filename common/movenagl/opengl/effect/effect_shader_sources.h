// The effect shaders' own GLSL sources (generated from glsl/NN_*.glsl, in file order). They
// are appended to the default shader's pieces by the custom-shader builder.
#pragma once

#include "common/movenagl/opengl/shader/shader_source_piece.h"

namespace MovenaGL {

constexpr int kEffectShaderPieceCount = 16;
extern const char *const kEffectShaderGLSL[kEffectShaderPieceCount];

// Piece numbers (1-16), as the files are numbered.
enum EffectShaderPiece : int {
  effectWireFrameGeometry = 1,
  effectWireFrameFragment = 2,
  effectUVWireFrameVertex = 3,
  effectMosaicFragment = 4,
  effectAnaglyphFragment = 5,
  effectInterleaveFragment = 6,
  effectGaussianBlurFragment = 7,
  effectRadialBlurFragment = 8,
  effectDrawWithDepthFragment = 9,
  effectDepthBlenderFragment = 10,
  effectDelayLightFragment = 11,
  effectSSGISamplerFragment = 12,
  effectSSGIComposerFragment = 13,
  effectShadowmapFilterCompute = 14,
  effectWaterVertex = 15,
  effectWaterFragment = 16,
};

// A piece as a plain-text source piece.
inline ShaderSourcePiece mglEffectShaderPiece(EffectShaderPiece piece) {
  return {kEffectShaderGLSL[piece - 1], nullptr, 0};
}

}  // namespace MovenaGL
