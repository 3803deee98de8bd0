// The single-precision 4x4 matrix of the 3D side, rows first (element (r, c) at 4r + c).
#pragma once

namespace MovenaGL {

struct S3DMatrix {
  float m[16];

  // Writes the inverse of source into result (a different matrix) and returns result; a
  // singular source gives the zero matrix.
  static S3DMatrix *Inverse(S3DMatrix *result, const S3DMatrix *source);
  // this = this x operand (a different matrix); returns this.
  S3DMatrix *Multiply(const S3DMatrix *operand);
  // The 3x3 inverse of the upper-left block (rows of four floats, the fourth of each row neither
  // read nor written); a singular block gives zeros. result may be source.
  static S3DMatrix *Inverse3x3(S3DMatrix *result, const S3DMatrix *source);
};

}  // namespace MovenaGL
