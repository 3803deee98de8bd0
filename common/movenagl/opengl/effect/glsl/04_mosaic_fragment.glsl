// Mosaic: the viewport image behind the surface, in cells of u_vMosaicSize (viewport units).
uniform highp mat4 u_mat4PerspectiveView;
uniform mediump vec2 u_vMosaicSize;

void main() {
  highp vec4 p = u_mat4PerspectiveView * vec4(v_vPosition, 1.0);
  vec2 s = p.xy * (0.5 / p.w) + 0.5;
  s = floor(s / u_vMosaicSize) * u_vMosaicSize;
  write_frag2(TEX2D(u_samplerViewportMapping, s), vec3(0.0));
}
