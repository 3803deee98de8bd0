// Shared by both stages: precision, limits, varyings and the material and effect uniforms.
#if defined(_DISABLE_FLOAT_PRECISION_)
precision mediump float;
precision mediump int;
#elif defined(_VERTEX_SHADER_) || defined(GL_FRAGMENT_PRECISION_HIGH) || defined(_GLSL_VERSION_130_LATER_)
precision highp float;
precision highp int;
#else
precision mediump float;
precision mediump int;
#endif

#ifdef _GLSL_VERSION_130_LATER_
#define TEX2D texture
#define TEXCUBE texture
#define TEX2DLOD textureLod
#else
#define TEX2D texture2D
#define TEXCUBE textureCube
#define TEX2DLOD texture2DLod
#endif

#if defined(_DISABLE_BONE_OVER_0)
#define MAX_BONE 0
#elif defined(_DISABLE_BONE_OVER_4)
#define MAX_BONE 4
#elif defined(_DISABLE_BONE_OVER_8)
#define MAX_BONE 8
#elif defined(_DISABLE_BONE_OVER_12)
#define MAX_BONE 12
#else
#define MAX_BONE 16
#endif

#if defined(_DISABLE_LIGHT_OVER_0) || defined(_DISABLE_LIGHT_OVER_1)
#define MAX_LIGHT 1
#elif defined(_DISABLE_LIGHT_OVER_2)
#define MAX_LIGHT 2
#elif defined(_DISABLE_LIGHT_OVER_3)
#define MAX_LIGHT 3
#else
#define MAX_LIGHT 4
#endif

#if defined(_DISABLE_SHADOWMAPPING) || !defined(_LIMIT_SHADOWMAP_COUNT)
#define SHADOW_COUNT 0
#else
#define SHADOW_COUNT _LIMIT_SHADOWMAP_COUNT
#endif

#if defined(_DISABLE_ENVIRONMENT_CUBEMAP) || defined(_DISABLE_ENVIRONMENT_CUBMAP)
#define _NO_ENVIRONMENT_CUBE_ 1
#endif

#define LIGHT_AMBIENT 1
#define LIGHT_VECTOR 2
#define LIGHT_POINT 4
#define LIGHT_SPOT 6
#define LIGHT_FOG 8

// A lighting source's sub-shaders live in the Phong fragment stage and the Gouraud vertex stage.
#if defined(_PHONG_SHADING_) || defined(_VERTEX_SHADER_)
#define _USER_SUB_STAGE_ 1
#endif

#if defined(_PHONG_SHADING_) && (!defined(_DISABLE_NORMAL_TEXTURE) || !defined(_DISABLE_HEIGHT_TEXTURE))
#define _USE_UV_AXIS_ 1
#endif

// With a geometry stage the vertex stage hands its results to it under other names.
#if defined(_VERTEX_SHADER_) && defined(_LINK_GEOMETRY_SHADER)
#define v_vPosition g_vPosition
#define v_vNormal g_vNormal
#define v_vTextureCoord g_vTextureCoord
#define v_vVertexMulColor g_vVertexMulColor
#define v_vVertexAddColor g_vVertexAddColor
#define v_vExAttrElement0 g_vExAttrElement0
#endif

VARYING vec3 v_vPosition;
VARYING vec3 v_vNormal;
VARYING vec2 v_vTextureCoord;
VARYING vec4 v_vVertexMulColor;
VARYING vec4 v_vVertexAddColor;
#ifdef _ENABLE_EXTEND_ATTR_
VARYING vec4 v_vExAttrElement0;
#endif
#if defined(_USE_UV_AXIS_) && !(defined(_VERTEX_SHADER_) && defined(_LINK_GEOMETRY_SHADER))
VARYING vec3 v_vMappingX;
VARYING vec3 v_vMappingY;
#endif
#ifndef _PHONG_SHADING_
VARYING vec3 v_vDiffuse;
VARYING vec3 v_vSpecular;
#endif

uniform float u_fpInverseNormal;
uniform float u_fpBorderOffset;

uniform vec3 u_vEffectMulColor;
uniform vec3 u_vEffectAddColor;
uniform float u_fpEffectAlpha;

uniform int u_bMaterialShading;
uniform int u_bMaterialToon;
uniform int u_bMaterialDoubleSide;
uniform int u_iMaterialTriming;
uniform int u_bMaterialNoFogEffect;
uniform int u_bMaterialVertexAlpha;
uniform vec3 u_vMaterialMulColor;
uniform vec3 u_vMaterialAddColor;
uniform vec3 u_vMaterialMulShade;
uniform vec3 u_vMaterialAddShade;
uniform vec3 u_vMaterialSpecularColor;
uniform float u_fMaterialAmbient;
uniform float u_fMaterialDiffusion;
uniform float u_fMaterialBackDiffusion;
uniform float u_fMaterialSpecular;
uniform float u_fMaterialSpecularPow;
uniform float u_fMaterialAlpha;
uniform float u_fMaterialDeepness;
uniform float u_fMaterialDeepnessPow;
uniform float u_fMaterialReflection;
uniform float u_fMaterialEmission;
uniform vec3 u_vMaterialBackLightMul;
uniform vec3 u_vMaterialBackLightAdd;
uniform float u_cosShadeCoefficient[2];
uniform float u_fpToonShadeThreshold;
uniform float u_fpToonShadeBrightness;
uniform float u_fMaterialRimLight;
uniform float u_fMaterialRimDeepness;
uniform vec3 u_vMaterialRimColor;

uniform int u_bEnableFog;
uniform vec3 u_rgbFogColor;
uniform float u_zFogNear;
uniform float u_zFogDistance;
