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
