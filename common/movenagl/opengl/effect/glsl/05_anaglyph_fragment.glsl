// Anaglyph: the left view (luminous texture) in red, the right view (material texture) in
// green and blue.
void main() {
  vec4 right;
  vec4 left;
  utilTextureColor(right, vec2(0.0));
  utilTextureLuminous(left, vec2(0.0));
  write_frag1(vec4(0.5 * left.r + 0.25 * (left.g + left.b), right.g, right.b, 1.0));
}
