// Lighting interpolated from the vertices, or none.

// The surface's colour before what is added to it: its base shaded by the material and the
// lights, with its emission, diffuse and specular terms.
void shadeSurface(vec2 uv, vec3 base, out vec3 shaded, out vec3 emission, out vec3 diffuse, out vec3 specular) {
#if defined(_USER_SUB_EMISSION) && defined(_USER_SUB_STAGE_)
  emission = subSampleEmission(uv, v_vPosition).rgb;
#else
  emission = utilSampleEmission(uv, v_vPosition).rgb;
#endif
  diffuse = vec3(1.0);
  specular = vec3(0.0);
  if (u_bMaterialShading != 0) {
    diffuse = v_vDiffuse * utilAmbientOcclusion(uv);
    specular = v_vSpecular;
  }
  shaded = base * (u_vMaterialMulShade + u_vMaterialMulColor * diffuse);
#ifndef _DISABLE_SHADING
  if (u_bMaterialShading != 0) {
    vec3 shadeEmission, ambient;
#if defined(_USER_SUB_SHADING) && defined(_USER_SUB_STAGE_)
    subShading(shaded, shadeEmission, ambient, vec4(base, 1.0), u_vMaterialMulColor, diffuse, u_vLightAmbientColor,
               u_vMaterialMulShade);
#else
    utilDefaultShading(shaded, shadeEmission, ambient, vec4(base, 1.0), u_vMaterialMulColor, diffuse,
                       u_vLightAmbientColor, u_vMaterialMulShade);
#endif
    emission += shadeEmission;
  }
#endif
}

// Untextured, what would multiply the texel multiplies what lies below instead: its brightness
// lets that through, and the rest is laid over it (premultiplied). Its colour is written over
// the textured one at the end of main (the plain main does the same), which keeps the two
// programs' textured pixels equal on a shader compiler that fuses differently around a branch.
void untexturedMain() {
  vec2 uv = v_vTextureCoord;
  vec4 vertexMul = v_vVertexMulColor;
  float alpha = vertexMul.a * u_fMaterialAlpha * utilAlphaMapping(uv);
  vec3 base = vertexMul.rgb;
  vec3 shaded, emission, diffuse, specular;
  shadeSurface(uv, base, shaded, emission, diffuse, specular);
  vec3 added = u_vMaterialAddShade + u_vMaterialAddColor * diffuse + v_vVertexAddColor.rgb + specular + emission;
#ifndef _DISABLE_SHADING
  added += utilEnvironmentColor(v_vPosition, normalize(v_vNormal));
#endif
  vec3 through = shaded * u_vEffectMulColor;
  added = added * u_vEffectMulColor + u_vEffectAddColor;
  through = utilFog(through, v_vPosition) - utilFog(vec3(0.0), v_vPosition);
  added = utilFog(added, v_vPosition);
  alpha = clamp(alpha * u_fpEffectAlpha, 0.0, 1.0);
  float cover = 1.0 - dot(clamp(through, 0.0, 1.0), vec3(0.25, 0.5, 0.25));
  write_frag2(vec4(clamp(added, 0.0, 1.0) * alpha, cover * alpha), emission);
}

void main() {
  vec2 uv = v_vTextureCoord;
  vec4 texel;
#if defined(_USER_SUB_DIFFUSION) && defined(_USER_SUB_STAGE_)
  texel = u_bMaterialTexture != 0 ? subSampleDiffusion(uv, v_vPosition) : vec4(1.0);
#else
  utilTextureColor(texel, vec2(0.0));
#endif
  utilStraightenTexel(texel);
  vec4 vertexMul = v_vVertexMulColor;
  float alpha = texel.a * vertexMul.a * u_fMaterialAlpha * utilAlphaMapping(uv);
  if (utilTrimmed(texel.a)) discard;
  vec3 base = texel.rgb * vertexMul.rgb;
  vec3 shaded, emission, diffuse, specular;
  shadeSurface(uv, base, shaded, emission, diffuse, specular);
  vec3 colour = shaded + u_vMaterialAddShade + u_vMaterialAddColor * diffuse + v_vVertexAddColor.rgb + specular + emission;
#ifndef _DISABLE_SHADING
  colour += utilEnvironmentColor(v_vPosition, normalize(v_vNormal));
#endif
  colour = colour * u_vEffectMulColor + u_vEffectAddColor;
  colour = utilFog(colour, v_vPosition);
  alpha = clamp(alpha * u_fpEffectAlpha, 0.0, 1.0);
  write_frag2(vec4(clamp(colour, 0.0, 1.0) * alpha, alpha), emission);
  if (u_bMaterialTexture == 0) untexturedMain();
}
