// Fragment effects of the lit modes: shadow maps, environment and refraction.
#if SHADOW_COUNT > 0
uniform int u_iEnableShadowmap[SHADOW_COUNT];
uniform mat4 u_mat4PerspectiveShadowmap[SHADOW_COUNT];
uniform mat4 u_mat4ModelViewShadowmap[SHADOW_COUNT];
// Shadow maps that share one image are the layers of one array texture; GLSL ES 1.00 has no
// arrays and reads a single layer.
#if defined(_GLSL_VERSION_130_LATER_) && defined(_DISABLE_FLOAT_PRECISION_)
#define _LAYERED_SHADOWMAP_ 1
uniform mediump sampler2DArray u_samplerShadowmap;
#elif defined(_GLSL_VERSION_130_LATER_)
#define _LAYERED_SHADOWMAP_ 1
uniform highp sampler2DArray u_samplerShadowmap;
#else
uniform sampler2D u_samplerShadowmap;
#endif
uniform int u_iShadowmapDepthLayer[SHADOW_COUNT];
uniform vec2 u_vShadowmapUnit[SHADOW_COUNT];
uniform float u_fpShadowmapFixErrorGap[SHADOW_COUNT];
uniform float u_fpShadowmapVarErrorGap[SHADOW_COUNT];
#endif

#ifndef _DISABLE_ENVIRONMENT_MAPPING
uniform int u_typeEnvironmentMapping;
uniform int u_typeEnvironmentRefraction;
uniform float u_fpRefractionRatio;
uniform float u_fpRefractionParam;
#ifndef _NO_ENVIRONMENT_CUBE_
uniform samplerCube u_samplerEnvironmentCube;
#endif
uniform sampler2D u_samplerEnvironmentMapping;
uniform sampler2D u_samplerViewportMapping;
uniform sampler2D u_samplerViewportDepth;
uniform vec2 u_vViewportUnit;
uniform mat3 u_mat3EnvironmentMapping;
uniform vec2 u_vEnvMapingTextureScale;
uniform vec2 u_vEnvMapingTextureBase;
#endif

// How much of the light of entry `light` reaches a view-space position (1 = unshadowed).
float utilShadowFactor(int light, vec3 position, float nl) {
#if SHADOW_COUNT > 0
  for (int i = 0; i < SHADOW_COUNT; i++) {
    if (u_iEnableShadowmap[i] != light) continue;
    vec4 p = u_mat4PerspectiveShadowmap[i] * (u_mat4ModelViewShadowmap[i] * vec4(position, 1.0));
    if (p.w <= 0.0) continue;
    vec3 q = p.xyz / p.w;
    // The map's rows run down the light's view from its first texel row, against the
    // light-space y.
    vec2 uv = vec2(q.x * 0.5 + 0.5, 0.5 - q.y * 0.5);
    if (uv.x < 0.0 || uv.y < 0.0 || uv.x > 1.0 || uv.y > 1.0) continue;
#ifdef _LAYERED_SHADOWMAP_
    float depth = texture(u_samplerShadowmap, vec3(uv, float(u_iShadowmapDepthLayer[i]))).r;
#else
    float depth = TEX2D(u_samplerShadowmap, uv).r;
#endif
    float gap = u_fpShadowmapFixErrorGap[i] + u_fpShadowmapVarErrorGap[i] * (1.0 - clamp(nl, 0.0, 1.0));
    if (q.z * 0.5 + 0.5 > depth + (1.0 - gap)) return 0.0;
  }
#endif
  return 1.0;
}

// Colour seen in the environment along the reflected (or refracted) ray.
vec3 utilEnvironmentColor(vec3 position, vec3 normal) {
#ifndef _DISABLE_ENVIRONMENT_MAPPING
  vec3 eye = normalize(position);
  vec3 colour = vec3(0.0);
  if (u_typeEnvironmentMapping != 0) {
    vec3 r = u_mat3EnvironmentMapping * reflect(eye, normal);
#ifndef _NO_ENVIRONMENT_CUBE_
    if (u_typeEnvironmentMapping == 3) colour = TEXCUBE(u_samplerEnvironmentCube, r).rgb;
#endif
#ifndef _DISABLE_ENVIRONMENT_SPHERE
    if (u_typeEnvironmentMapping == 1 || u_typeEnvironmentMapping == 2) {
      float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));
      vec2 uv = r.xy / max(m, 1e-6) + 0.5;
      colour = TEX2D(u_samplerEnvironmentMapping, uv * u_vEnvMapingTextureScale + u_vEnvMapingTextureBase).rgb;
    }
#endif
  }
#ifndef _DISABLE_REFRACTION_MAPPING
  if (u_typeEnvironmentRefraction != 0) {
    vec3 t = refract(eye, normal, 1.0 / max(u_fpRefractionRatio, 1e-3));
#ifndef _DISABLE_ENVIRONMENT_VIEWPORT
    if (u_typeEnvironmentRefraction == 4) {
      vec2 uv = gl_FragCoord.xy * u_vViewportUnit + t.xy * u_fpRefractionParam * u_vViewportUnit;
      colour = TEX2D(u_samplerViewportMapping, uv).rgb;
    }
#endif
  }
#endif
  return colour * u_fMaterialReflection;
#else
  return vec3(0.0);
#endif
}

// The lit colour: the diffusion texture colour under the material's multiply colour and the
// light; emission none, ambient as given.
void utilDefaultShading(out vec3 colour, out vec3 emission, out vec3 ambient, vec4 diffusionTexture,
                        vec3 materialMul, vec3 lightMul, vec3 sourceAmbient, vec3 materialLightShade) {
  // The shade colour is what a surface keeps without light; the rest of the colour is lit.
  colour = diffusionTexture.rgb * (materialLightShade + materialMul * lightMul);
  emission = vec3(0.0);
  ambient = sourceAmbient;
}
