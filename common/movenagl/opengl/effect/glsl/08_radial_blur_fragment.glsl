// Gaussian blur along the line through a centre point, with steps that grow with the distance
// from it (the centre itself is not blurred).
uniform mediump float u_fpGaussianWeight[9];
uniform mediump vec2 u_vRadialCenter;
uniform mediump float u_fpSamplingUnit;
uniform mediump float u_fpBlurScale;
uniform mediump float u_fpBlurPower;

void main() {
  vec4 centre;
  utilTextureColor(centre, vec2(0.0));
  vec4 sum = centre * u_fpGaussianWeight[0];
  vec2 delta = v_vTextureCoord - u_vRadialCenter;
  float distance = length(delta);
  vec2 step = vec2(0.0);
  if (distance > 0.0) step = (delta / distance) * u_fpSamplingUnit * pow(distance * u_fpBlurScale, u_fpBlurPower);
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
