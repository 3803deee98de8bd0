// Lighting of one position: diffuse (ambient and emission included) and specular light.
float utilShadeCurve(float nl) {
  float c = nl * u_cosShadeCoefficient[0] - u_cosShadeCoefficient[1];
#ifndef _DRAW_NO_TOON_
  if (u_bMaterialToon != 0) {
    return c >= u_fpToonShadeThreshold ? 1.0 : u_fpToonShadeBrightness;
  }
#endif
  return clamp(c, 0.0, 1.0);
}

// One light: adds its diffuse part to the multiply colour and its specular part to the add
// colour. lightDirection points towards the light, positionDirection from the eye.
void utilDefaultLighting(out vec3 mulOut, out vec3 addOut, vec3 mulIn, vec3 addIn, vec3 lightColour,
                         vec3 lightDirection, float shadow, float diffusion, float specular, float specularPower,
                         bool doubleSided, float focus, highp vec3 position, highp vec3 positionDirection,
                         vec3 normal) {
  float nl = dot(normal, lightDirection);
  float front = utilShadeCurve(nl);
  float back = (doubleSided && nl < 0.0) ? utilShadeCurve(-nl) * u_fMaterialBackDiffusion : 0.0;
  vec3 light = lightColour * focus * shadow;
  mulOut = mulIn + light * (front * diffusion + back) + u_vMaterialBackLightMul * light * max(-nl, 0.0);
  addOut = addIn;
  if (nl > 0.0 && specular != 0.0) {
    vec3 h = normalize(lightDirection - positionDirection);
    addOut += light * u_vMaterialSpecularColor * specular * pow(max(dot(normal, h), 0.0), specularPower);
  }
}

// Every light of the block at one position: diffuse (ambient and emission included) and specular.
void utilLightingAll(vec3 position, vec3 normal, out vec3 diffuse, out vec3 specular) {
  diffuse = u_vLightAmbientColor * u_vLightAmbientColorMul * u_fMaterialAmbient + vec3(u_fMaterialEmission);
  specular = vec3(0.0);
  vec3 eyeDirection = normalize(position);
  for (int i = 0; i < MAX_LIGHT; i++) {
    if (i >= u_countLight) break;
    int type = u_typeLighting[i];
    vec3 toLight;
    float focus = u_fpLightBrightness[i];
    vec3 direction = u_mat3CameraViewForNormal * u_vLightDirection[i];
    float directionLength = length(direction);
    if (directionLength > 0.0) direction /= directionLength;
    if (type == LIGHT_VECTOR) {
      toLight = -direction;
    } else {
      vec3 d = (u_mat4CameraView * vec4(u_vLightPosition[i], 1.0)).xyz - position;
      float distance = length(d);
      toLight = distance > 0.0 ? d / distance : vec3(0.0, 0.0, 1.0);
      if (u_fpLightAttenuationPower[i] != 0.0) {
        focus /= pow(max(distance, 1.0), u_fpLightAttenuationPower[i]);
      }
#ifndef _DRAW_NO_SPOT_LIGHT_
      if (type == LIGHT_SPOT) {
        // The light record carries the cone's cosine and the soft edge's width in cosine units.
        float c = dot(-toLight, direction);
        float edge = u_fpLightAngle[i];
        float soft = u_fpLightGradation[i];
        focus *= soft > 0.0 ? clamp((c - edge) / soft, 0.0, 1.0) : step(edge, c);
      }
#endif
    }
    float shadow = 1.0;
#if defined(_FRAGMENT_SHADER_) && SHADOW_COUNT > 0
    shadow = utilShadowFactor(i, position, dot(normal, toLight));
#endif
#ifdef _USER_SUB_LIGHTING
    subLighting(diffuse, specular, diffuse, specular, u_vLightColor[i], toLight, shadow, u_fMaterialDiffusion,
                u_fMaterialSpecular, u_fMaterialSpecularPow, u_bMaterialDoubleSide != 0, focus, position, eyeDirection,
                normal);
#else
    utilDefaultLighting(diffuse, specular, diffuse, specular, u_vLightColor[i], toLight, shadow, u_fMaterialDiffusion,
                        u_fMaterialSpecular, u_fMaterialSpecularPow, u_bMaterialDoubleSide != 0, focus, position,
                        eyeDirection, normal);
#endif
  }
#ifndef _DRAW_NO_RIM_LIGHT_
  if (u_fMaterialRimLight != 0.0) {
    float rim = 1.0 - abs(dot(normal, -eyeDirection));
    specular += u_vMaterialRimColor * u_fMaterialRimLight *
                clamp((rim - (1.0 - u_fMaterialRimDeepness)) / max(u_fMaterialRimDeepness, 1e-3), 0.0, 1.0);
  }
#endif
}

#ifdef _FRAGMENT_SHADER_
// The normal and height textures of the per-pixel programs.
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

// The default Phong shading of one fragment with the given normal: the colour to write
// (premultiplied, effect colours and fog applied), its emission, the ambient, diffuse and
// specular light it took, and the normal it was lit with (after the normal and height
// textures). The per-pixel program's main and effect shaders that tilt the surface's normal
// (water) both shade through it. The texture offset moves the material texture's sample.
void utilCustomShader(out vec4 colourOut, out vec3 emission, out vec3 ambient, out vec3 diffusion,
                      out vec3 specularOut, out vec3 normalOut, highp vec3 position, vec3 normalIn, vec2 offset,
                      vec3 mulColor, vec3 addColor, vec3 mulShade, vec3 addShade) {
  vec2 uv = v_vTextureCoord;
  vec3 normal = normalIn;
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
    vec3 t = subSampleNormal(uv, position).xyz * 2.0 - 1.0;
#else
    vec3 t = utilSampleNormal(uv, position).xyz * 2.0 - 1.0;
#endif
    vec3 mapped = normalize(v_vMappingX * t.x + v_vMappingY * t.y + normal * t.z);
    normal = normalize(mix(normal, mapped, u_fpNormalTexture));
  }
#endif
#endif
  // A double-sided surface is lit on the side the eye sees, whatever its winding (the
  // projection mirrors y, and models wind either way).
  if (u_bMaterialDoubleSide != 0 && dot(normal, position) > 0.0) normal = -normal;
  normalOut = normal;
  vec4 texel;
#ifdef _USER_SUB_DIFFUSION
  texel = u_bMaterialTexture != 0 ? subSampleDiffusion(uv + offset, position) : vec4(1.0);
#else
  utilTextureColor(texel, offset);
#endif
  utilStraightenTexel(texel);
  vec4 vertexMul = v_vVertexMulColor;
  float alpha = texel.a * vertexMul.a * u_fMaterialAlpha * utilAlphaMapping(uv);
  if (utilTrimmed(texel.a)) discard;
  vec3 base = texel.rgb * vertexMul.rgb;
#ifdef _USER_SUB_EMISSION
  emission = subSampleEmission(uv, position).rgb;
#else
  emission = utilSampleEmission(uv, position).rgb;
#endif
  vec3 diffuse = vec3(1.0);
  vec3 specular = vec3(0.0);
#ifndef _UNLIT_DRAW_
  if (u_bMaterialShading != 0) {
    utilLightingAll(position, normal, diffuse, specular);
    diffuse *= utilAmbientOcclusion(uv);
    specular *= utilSpecularMapping(uv);
  }
#endif
  vec3 shaded = base * (mulShade + mulColor * diffuse);
  ambient = vec3(0.0);
#ifndef _DISABLE_SHADING
  if (u_bMaterialShading != 0) {
    vec3 shadeEmission;
#ifdef _USER_SUB_SHADING
    subShading(shaded, shadeEmission, ambient, vec4(base, 1.0), mulColor, diffuse, u_vLightAmbientColor, mulShade);
#else
    utilDefaultShading(shaded, shadeEmission, ambient, vec4(base, 1.0), mulColor, diffuse, u_vLightAmbientColor,
                       mulShade);
#endif
    emission += shadeEmission;
  }
#endif
  vec3 colour = shaded + addShade + addColor * diffuse + v_vVertexAddColor.rgb + specular + emission;
  colour += utilEnvironmentColor(position, normal);
  colour = colour * u_vEffectMulColor + u_vEffectAddColor;
  colour = utilFog(colour, position);
  alpha = clamp(alpha * u_fpEffectAlpha, 0.0, 1.0);
  colourOut = vec4(clamp(colour, 0.0, 1.0) * alpha, alpha);
  diffusion = base * diffuse;
  specularOut = specular;
}
#endif
