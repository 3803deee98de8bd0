// Material textures, fog, trimming and the colour outputs of the fragment stage.
uniform int u_bMaterialTexture;
#if defined(_ENABLE_MATERIAL_TEXTURE_3D) && defined(_GLSL_VERSION_130_LATER_)
uniform lowp sampler3D u_samplerMaterialTexture;
#elif defined(_ENABLE_MATERIAL_TEXTURE_ARRAY) && defined(_GLSL_VERSION_130_LATER_)
uniform lowp sampler2DArray u_samplerMaterialTexture;
#else
uniform sampler2D u_samplerMaterialTexture;
#endif
uniform vec2 u_vMaterialTextureScale;
uniform vec2 u_vMaterialTextureBase;
uniform float u_fpLuminousTexture;
uniform sampler2D u_samplerLuminousTexture;
uniform vec2 u_vLuminousTextureScale;
uniform vec2 u_vLuminousTextureBase;
uniform int u_bMaterialAlphaTexture;
uniform float u_fpAlphaCoefficient;
uniform float u_fpAlphaBase;
uniform sampler2D u_samplerAlphaMapping;
uniform vec2 u_vAlphaMapingTextureScale;
uniform vec2 u_vAlphaMapingTextureBase;
uniform int u_bMaterialSpecularTexture;
uniform sampler2D u_samplerSpecularTexture;
uniform vec2 u_vSpecularTextureScale;
uniform vec2 u_vSpecularTextureBase;
uniform int u_bMaterialGlobalAOTexture;
uniform sampler2D u_samplerGlobalAOTexture;

// The material texture at (v_vTextureCoord + offset) in the image's place in its texture.
void utilTextureColor(out vec4 colour, vec2 offset) {
  vec2 uv = (v_vTextureCoord + offset) * u_vMaterialTextureScale + u_vMaterialTextureBase;
  if (u_bMaterialTexture == 0) {
    colour = vec4(1.0);
    return;
  }
#if defined(_ENABLE_MATERIAL_TEXTURE_3D) && defined(_GLSL_VERSION_130_LATER_)
  colour = TEX2D(u_samplerMaterialTexture, vec3(uv, 0.0));
#else
  colour = TEX2D(u_samplerMaterialTexture, uv);
#endif
}

// Images hold colours premultiplied by alpha unless their format says otherwise
// (u_bMaterialTexture 1 premultiplied, 2 straight). The fragment mains work on straight colours
// and premultiply once at the end, so a premultiplied texel is straightened first.
void utilStraightenTexel(inout vec4 texel) {
  if (u_bMaterialTexture == 1 && texel.a > 0.0) texel.rgb = min(texel.rgb / texel.a, vec3(1.0));
}

// The luminous texture the same way, (0, 0, 0, 0) without one.
void utilTextureLuminous(out vec4 colour, vec2 offset) {
  colour = vec4(0.0);
#ifndef _DISABLE_LUMINOUS_TEXTURE
  if (u_fpLuminousTexture > 0.0) {
    colour = TEX2D(u_samplerLuminousTexture, (v_vTextureCoord + offset) * u_vLuminousTextureScale + u_vLuminousTextureBase);
  }
#endif
}

// The samplers a lighting source may replace (_USER_SUB_DIFFUSION, _USER_SUB_EMISSION).
vec4 utilSampleDiffusion(vec2 coordinate, highp vec3 position) {
  if (u_bMaterialTexture == 0) return vec4(0.0);
  vec4 colour;
  utilTextureColor(colour, coordinate - v_vTextureCoord);
  return colour;
}

vec4 utilSampleEmission(vec2 coordinate, highp vec3 position) {
  if (u_fpLuminousTexture <= 0.00390625) return vec4(0.0);
  vec4 colour;
  utilTextureLuminous(colour, coordinate - v_vTextureCoord);
  return colour * u_fpLuminousTexture;
}

// Unlit texture mapping of the colours given (the caller has laid the material's colours into
// them): the material texture under the multiply colour, with the add colour and emission;
// answers the alpha.
float texture_mapping_shader(out vec3 addOut, out vec3 emission, vec3 addColour, vec4 mulColour, vec2 coordinate,
                             float alpha) {
  vec4 texel;
  utilTextureColor(texel, coordinate - v_vTextureCoord);
  addOut = texel.rgb * mulColour.rgb + addColour;
  emission = utilSampleEmission(coordinate, vec3(0.0)).rgb;
  return alpha * texel.a * mulColour.a;
}

float utilAlphaMapping(vec2 uv) {
#ifndef _DISABLE_ALPHA_MAPPING
  if (u_bMaterialAlphaTexture != 0) {
    vec4 a = TEX2D(u_samplerAlphaMapping, uv * u_vAlphaMapingTextureScale + u_vAlphaMapingTextureBase);
    return clamp(a.a * a.r * u_fpAlphaCoefficient + u_fpAlphaBase, 0.0, 1.0);
  }
#endif
  return 1.0;
}

float utilSpecularMapping(vec2 uv) {
#ifndef _DISABLE_SPECULAR_TEXTURE
  if (u_bMaterialSpecularTexture != 0) return TEX2D(u_samplerSpecularTexture, uv * u_vSpecularTextureScale + u_vSpecularTextureBase).r;
#endif
  return 1.0;
}

float utilAmbientOcclusion(vec2 uv) {
#ifndef _DISABLE_LIGHTMAP_AO_TEXTURE
  if (u_bMaterialGlobalAOTexture != 0) return TEX2D(u_samplerGlobalAOTexture, uv).r;
#endif
  return 1.0;
}

// Fog, the colour outputs and trimming (every fragment stage).
vec3 utilDefaultFogging(vec3 colour, vec3 fogColour, float depth) {
  return colour * (1.0 - depth) + fogColour * depth;
}

#if defined(_USER_SUB_FOGGING) && defined(_USER_SUB_STAGE_)
vec3 subFogging(vec3 colour, vec3 fogColour, float depth);
#endif

vec3 utilFog(vec3 colour, vec3 position) {
#ifdef _DRAW_NO_FOG_
  return colour;
#endif
  if (u_bEnableFog == 0 || u_bMaterialNoFogEffect != 0) return colour;
  float depth = clamp((abs(position.z) - u_zFogNear) * u_zFogDistance, 0.0, 1.0);
#if defined(_USER_SUB_FOGGING) && defined(_USER_SUB_STAGE_)
  return subFogging(colour, u_rgbFogColor, depth);
#else
  return utilDefaultFogging(colour, u_rgbFogColor, depth);
#endif
}

void write_frag1(vec4 c0) {
#ifdef _GLSL_VERSION_130_LATER_
  fr_FragData[0] = c0;
#else
  gl_FragColor = c0;
#endif
}

// Target 1 (when there is one) takes the emission with the colour's alpha.
void write_frag2(vec4 colour, vec3 emission) {
  write_frag1(colour);
#if defined(_MULTIPLE_RENDER_TARGET) && _MULTIPLE_RENDER_TARGET >= 2
  fr_FragData[1] = vec4(emission, colour.a);
#endif
}

void write_frag6(vec4 c0, vec4 c1, vec4 c2, vec4 c3, vec4 c4, vec4 c5) {
  write_frag1(c0);
#if defined(_MULTIPLE_RENDER_TARGET) && _MULTIPLE_RENDER_TARGET >= 2
  fr_FragData[1] = c1;
#endif
#if defined(_MULTIPLE_RENDER_TARGET) && _MULTIPLE_RENDER_TARGET >= 3
  fr_FragData[2] = c2;
#endif
#if defined(_MULTIPLE_RENDER_TARGET) && _MULTIPLE_RENDER_TARGET >= 4
  fr_FragData[3] = c3;
#endif
#if defined(_MULTIPLE_RENDER_TARGET) && _MULTIPLE_RENDER_TARGET >= 5
  fr_FragData[4] = c4;
#endif
#if defined(_MULTIPLE_RENDER_TARGET) && _MULTIPLE_RENDER_TARGET >= 6
  fr_FragData[5] = c5;
#endif
}

void write_depth(float z) {
#if defined(_ENABLE_COMPUTE_DEPTH_) && defined(_GLSL_VERSION_130_LATER_)
  gl_FragDepth = z;
#endif
}

// Trimming: mode 1 drops transparent texels, mode 2 dithers them.
bool utilTrimmed(float alpha) {
#ifdef _DRAW_NO_TRIMMING_
  return false;
#endif
  if (u_iMaterialTriming == 1) return alpha < 0.5;
  if (u_iMaterialTriming == 2) {
    vec2 cell = mod(floor(gl_FragCoord.xy), 2.0);
    return alpha < 0.25 + 0.5 * abs(cell.x - cell.y);
  }
  return false;
}
