// Gaussian blur along one direction: the centre and eight samples on each side.
uniform mediump float u_fpGaussianWeight[9];
uniform mediump vec2 u_vSamplingDirection;

void main() {
  vec4 centre;
  utilTextureColor(centre, vec2(0.0));
  vec4 sum = centre * u_fpGaussianWeight[0];
  vec2 step = u_vSamplingDirection;
  vec2 offset = step;
  for (int k = 1; k < 9; k++) {
    vec4 before;
    vec4 after;
    utilTextureColor(before, -offset);
    utilTextureColor(after, offset);
    sum += (before + after) * u_fpGaussianWeight[k];
    offset += step;
  }
  write_frag1(sum * u_fpEffectAlpha);
}
