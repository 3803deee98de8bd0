// Interleave: the right view (material texture) on odd window rows, or columns, counted from
// the bottom-left pixel; the left view (luminous texture) on the others; swapped by u_bOddLine.
uniform bool u_bVertical;
uniform bool u_bOddLine;

void main() {
  float t = u_bVertical ? floor(gl_FragCoord.x) * 0.5 : floor(gl_FragCoord.y) * 0.5;
  bool right = t - floor(t) >= 0.5;
  if (u_bOddLine) right = !right;
  vec4 colour;
  if (right) {
    utilTextureColor(colour, vec2(0.0));
  } else {
    utilTextureLuminous(colour, vec2(0.0));
  }
  write_frag1(colour);
}
