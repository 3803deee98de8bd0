// 5 x 5 filter of a shadow-map depth image: per texel the filtered depth and the filtered
// squared depth (border texels repeat).
uniform highp sampler2DArray u_imageInput;
layout(rgba32f, binding = 0) uniform highp writeonly image2DArray u_imageOutput;
uniform int u_nImageWidth;
uniform int u_nImageHeight;
uniform int u_nImageLayers;
uniform float u_filterKernel[25];

void main() {
  ivec3 at = ivec3(gl_GlobalInvocationID);
  if (at.x >= u_nImageWidth || at.y >= u_nImageHeight || at.z >= u_nImageLayers) return;
  ivec3 last = ivec3(u_nImageWidth - 1, u_nImageHeight - 1, u_nImageLayers - 1);
  float s1 = 0.0;
  float s2 = 0.0;
  for (int dy = -2; dy <= 2; dy++) {
    for (int dx = -2; dx <= 2; dx++) {
      ivec3 t = clamp(at + ivec3(dx, dy, 0), ivec3(0), last);
      float d = texelFetch(u_imageInput, t, 0).r;
      float f = u_filterKernel[(dy + 2) * 5 + (dx + 2)];
      s1 += d * f;
      s2 += d * d * f;
    }
  }
  imageStore(u_imageOutput, at, vec4(s1, s2, 0.0, 0.0));
}
