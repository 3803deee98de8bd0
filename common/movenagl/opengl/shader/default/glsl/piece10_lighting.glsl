// Lighting of one position: diffuse (ambient and emission included) and specular light.
float utilShadeCurve(float nl) {
  float c = nl * u_cosShadeCoefficient[0] - u_cosShadeCoefficient[1];
  if (u_bMaterialToon != 0) {
    return c >= u_fpToonShadeThreshold ? 1.0 : u_fpToonShadeBrightness;
  }
  return clamp(c, 0.0, 1.0);
}

void utilDefaultLighting(vec3 position, vec3 normal, out vec3 diffuse, out vec3 specular) {
  diffuse = u_vLightAmbientColor * u_vLightAmbientColorMul * u_fMaterialAmbient + vec3(u_fMaterialEmission);
  specular = vec3(0.0);
  vec3 eye = normalize(-position);
  for (int i = 0; i < MAX_LIGHT; i++) {
    if (i >= u_countLight) break;
    int type = u_typeLighting[i];
    vec3 toLight;
    float reach = u_fpLightBrightness[i];
    if (type == LIGHT_VECTOR) {
      toLight = -u_vLightDirection[i];
    } else {
      vec3 d = u_vLightPosition[i] - position;
      float distance = length(d);
      toLight = distance > 0.0 ? d / distance : vec3(0.0, 0.0, 1.0);
      if (u_fpLightAttenuationPower[i] != 0.0) {
        reach /= pow(max(distance, 1.0), u_fpLightAttenuationPower[i]);
      }
      if (type == LIGHT_SPOT) {
        float c = dot(-toLight, u_vLightDirection[i]);
        float edge = cos(u_fpLightAngle[i]);
        float inner = cos(u_fpLightAngle[i] * (1.0 - clamp(u_fpLightGradation[i], 0.0, 1.0)));
        reach *= inner > edge ? clamp((c - edge) / (inner - edge), 0.0, 1.0) : step(edge, c);
      }
    }
    float nl = dot(normal, toLight);
    float front = utilShadeCurve(nl);
    float back = 0.0;
    if (u_bMaterialDoubleSide != 0 && nl < 0.0) back = utilShadeCurve(-nl) * u_fMaterialBackDiffusion;
#if defined(_FRAGMENT_SHADER_) && SHADOW_COUNT > 0
    reach *= utilShadowFactor(i, position, nl);
#endif
    vec3 light = u_vLightColor[i] * reach;
    diffuse += light * (front * u_fMaterialDiffusion + back);
    diffuse += u_vMaterialBackLightMul * light * max(-nl, 0.0);
    if (nl > 0.0 && u_fMaterialSpecular != 0.0) {
      vec3 h = normalize(toLight + eye);
      specular += light * u_vMaterialSpecularColor * u_fMaterialSpecular *
                  pow(max(dot(normal, h), 0.0), u_fMaterialSpecularPow);
    }
  }
  if (u_fMaterialRimLight != 0.0) {
    float rim = 1.0 - abs(dot(normal, eye));
    specular += u_vMaterialRimColor * u_fMaterialRimLight *
                clamp((rim - (1.0 - u_fMaterialRimDeepness)) / max(u_fMaterialRimDeepness, 1e-3), 0.0, 1.0);
  }
}
