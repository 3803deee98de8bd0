// Per-pixel lighting.
#ifdef _USE_UV_AXIS_
uniform float u_fpNormalTexture;
uniform sampler2D u_samplerNormalTexture;
uniform vec2 u_vNormalTextureScale;
uniform vec2 u_vNormalTextureBase;
uniform float u_fpBumpHeight;
uniform sampler2D u_samplerHeightTexture;
uniform vec2 u_vHeightTextureScale;
uniform vec2 u_vHeightTextureBase;
#endif

vec4 utilSampleNormal(vec2 coordinate, highp vec3 position) {
#ifdef _USE_UV_AXIS_
  return TEX2D(u_samplerNormalTexture, coordinate * u_vNormalTextureScale + u_vNormalTextureBase);
#else
  return vec4(0.5, 0.5, 1.0, 1.0);
#endif
}

void main() {
  vec2 uv = v_vTextureCoord;
  vec3 normal = normalize(v_vNormal);
#ifdef _USE_UV_AXIS_
#ifndef _DISABLE_HEIGHT_TEXTURE
  if (u_fpBumpHeight != 0.0) {
    vec2 h = uv * u_vHeightTextureScale + u_vHeightTextureBase;
    float height = TEX2D(u_samplerHeightTexture, h).r;
    float hx = TEX2D(u_samplerHeightTexture, h + vec2(u_vHeightTextureScale.x, 0.0)).r - height;
    float hy = TEX2D(u_samplerHeightTexture, h + vec2(0.0, u_vHeightTextureScale.y)).r - height;
    normal = normalize(normal - (v_vMappingX * hx + v_vMappingY * hy) * u_fpBumpHeight);
  }
#endif
#ifndef _DISABLE_NORMAL_TEXTURE
  if (u_fpNormalTexture != 0.0) {
#ifdef _USER_SUB_NORMAL
    vec3 t = subSampleNormal(uv, v_vPosition).xyz * 2.0 - 1.0;
#else
    vec3 t = utilSampleNormal(uv, v_vPosition).xyz * 2.0 - 1.0;
#endif
    vec3 mapped = normalize(v_vMappingX * t.x + v_vMappingY * t.y + normal * t.z);
    normal = normalize(mix(normal, mapped, u_fpNormalTexture));
  }
#endif
#endif
  // A double-sided surface is lit on the side the eye sees, whatever its winding (the
  // projection mirrors y, and models wind either way).
  if (u_bMaterialDoubleSide != 0 && dot(normal, v_vPosition) > 0.0) normal = -normal;
  vec4 texel;
#ifdef _USER_SUB_DIFFUSION
  texel = u_bMaterialTexture != 0 ? subSampleDiffusion(uv, v_vPosition) : vec4(1.0);
#else
  utilTextureColor(texel, vec2(0.0));
#endif
  utilStraightenTexel(texel);
  vec4 vertexMul = v_vVertexMulColor;
  float alpha = texel.a * vertexMul.a * u_fMaterialAlpha * utilAlphaMapping(uv);
  if (utilTrimmed(texel.a)) discard;
  vec3 base = texel.rgb * vertexMul.rgb;
#ifdef _USER_SUB_EMISSION
  vec3 emission = subSampleEmission(uv, v_vPosition).rgb;
#else
  vec3 emission = utilSampleEmission(uv, v_vPosition).rgb;
#endif
  vec3 diffuse = vec3(1.0);
  vec3 specular = vec3(0.0);
#ifndef _UNLIT_DRAW_
  if (u_bMaterialShading != 0) {
    utilLightingAll(v_vPosition, normal, diffuse, specular);
    diffuse *= utilAmbientOcclusion(uv);
    specular *= utilSpecularMapping(uv);
  }
#endif
  vec3 shaded = base * (u_vMaterialMulShade + u_vMaterialMulColor * diffuse);
#ifndef _DISABLE_SHADING
  if (u_bMaterialShading != 0) {
    vec3 shadeEmission, ambient;
#ifdef _USER_SUB_SHADING
    subShading(shaded, shadeEmission, ambient, vec4(base, 1.0), u_vMaterialMulColor, diffuse, u_vLightAmbientColor,
               u_vMaterialMulShade);
#else
    utilDefaultShading(shaded, shadeEmission, ambient, vec4(base, 1.0), u_vMaterialMulColor, diffuse,
                       u_vLightAmbientColor, u_vMaterialMulShade);
#endif
    emission += shadeEmission;
  }
#endif
  vec3 colour = shaded + u_vMaterialAddShade + u_vMaterialAddColor * diffuse + v_vVertexAddColor.rgb + specular + emission;
  colour += utilEnvironmentColor(v_vPosition, normal);
  colour = colour * u_vEffectMulColor + u_vEffectAddColor;
  colour = utilFog(colour, v_vPosition);
  alpha = clamp(alpha * u_fpEffectAlpha, 0.0, 1.0);
  vec4 result = vec4(clamp(colour, 0.0, 1.0) * alpha, alpha);
  write_frag2(result, emission);
}
