// The default shader's GLSL pieces (generated from glsl/NN_*.glsl, in file order) and the
// piece order of each stage of the three shading modes.
#pragma once

#include <cstdint>

namespace MovenaGL {

constexpr int kDefaultShaderPieceCount = 15;
extern const char *const kDefaultShaderGLSL[kDefaultShaderPieceCount];

// Piece numbers (1-15) of one stage, in order; count 0 = no such stage.
struct DefaultShaderStagePieces {
  uint8_t pieces[8];
  uint32_t count;
};

// Shading mode 0 non shading, 1 gouraud, 2 phong (the bit of value 2 is per-pixel lighting).
DefaultShaderStagePieces mglDefaultShaderVertexPieces(int32_t mode);
DefaultShaderStagePieces mglDefaultShaderFragmentPieces(int32_t mode);
DefaultShaderStagePieces mglDefaultShaderGeometryPieces(int32_t mode);
// The fragment stage of the plain image and fill variant of the non-shading program.
DefaultShaderStagePieces mglDefaultShaderPlainFragmentPieces();

}  // namespace MovenaGL
