// Screen-space illumination, composing pass: the illumination image being drawn, smoothed over
// 3 x 3 texels, blended over the composed colour image with the occlusion shade colour.
uniform sampler2D u_samplerComposed;
uniform sampler2D u_samplerAmbient;
uniform vec2 u_vSamplingScale;
uniform float u_fpBlendAO;
uniform float u_fpBlendGI;
uniform vec3 u_rgbAOShadeColor;

void main() {
  vec2 uv = v_vTextureCoord * u_vMaterialTextureScale + u_vMaterialTextureBase;
  vec2 sx = vec2(u_vMaterialTextureScale.x, 0.0);
  vec2 sy = vec2(0.0, u_vMaterialTextureScale.y);
  vec4 b = (TEX2D(u_samplerMaterialTexture, uv - sx - sy) + TEX2D(u_samplerMaterialTexture, uv + sx - sy) +
            TEX2D(u_samplerMaterialTexture, uv - sx + sy) + TEX2D(u_samplerMaterialTexture, uv + sx + sy)) * 0.0625 +
           (TEX2D(u_samplerMaterialTexture, uv - sy) + TEX2D(u_samplerMaterialTexture, uv - sx) +
            TEX2D(u_samplerMaterialTexture, uv + sx) + TEX2D(u_samplerMaterialTexture, uv + sy)) * 0.125 +
           TEX2D(u_samplerMaterialTexture, uv) * 0.25;
  vec2 uvS = v_vTextureCoord * u_vMaterialTextureScale * u_vSamplingScale + u_vMaterialTextureBase;
  vec4 composed = TEX2D(u_samplerComposed, uvS);
  vec4 ambient = TEX2D(u_samplerAmbient, uvS);
  vec3 colour = composed.rgb + (u_rgbAOShadeColor - ambient.rgb) * ((1.0 - b.a) * u_fpBlendAO) + b.rgb * u_fpBlendGI;
  write_frag2(vec4(colour, 1.0), b.rgb * u_fpBlendGI);
}
