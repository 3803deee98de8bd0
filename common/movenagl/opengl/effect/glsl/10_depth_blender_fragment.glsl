// Depth blender: the blurred image over the sharp frame, more opaque the farther the pixel's
// depth lies from the focus depth (full opacity one range in front or behind).
uniform sampler2D u_samplerDepth;
uniform highp vec2 u_vDepthTextureScale;
uniform highp float u_fpFocusDepth;
uniform highp float u_fpFocusNearRange;
uniform highp float u_fpFocusFarRange;
uniform highp float u_fpPersM22;
uniform highp float u_fpPersM23;

void main() {
  vec4 colour;
  utilTextureColor(colour, vec2(0.0));
  colour.a = 1.0;
  highp float d = TEX2D(u_samplerDepth, v_vTextureCoord * u_vDepthTextureScale).r;
  highp float z = u_fpPersM23 / ((d * 2.0 - 1.0) - u_fpPersM22);
  highp float b = z - u_fpFocusDepth;
  b = b > 0.0 ? abs(b * u_fpFocusFarRange) : abs(b * u_fpFocusNearRange);
  write_frag2(colour * (u_fpEffectAlpha * min(b, 1.0)), vec3(0.0));
}
