// Lighting interpolated from the vertices, or none.
void main() {
  vec2 uv = v_vTexCoord;
  vec4 texel = utilTextureColor(uv);
  vec4 vertexMul = v_vMulColor;
  if (u_bMaterialVertexAlpha == 0) vertexMul.a = 1.0;
  float alpha = texel.a * vertexMul.a * u_fMaterialAlpha * utilAlphaMapping(uv);
  if (utilTrimmed(texel.a)) discard;
  vec3 base = texel.rgb * vertexMul.rgb;
  vec3 diffuse = vec3(1.0);
  vec3 specular = vec3(0.0);
  if (u_bMaterialShading != 0) {
    diffuse = v_vDiffuse * utilAmbientOcclusion(uv);
    specular = v_vSpecular;
  }
  vec3 colour = base * (u_vMaterialMulColor + u_vMaterialMulShade * diffuse) + u_vMaterialAddColor +
                u_vMaterialAddShade * diffuse + v_vAddColor.rgb + specular + utilLuminousColor(uv);
#ifndef _DISABLE_SHADING
  colour += utilEnvironmentColor(v_vPosition, normalize(v_vNormal));
#endif
  colour = colour * u_vEffectMulColor + u_vEffectAddColor;
  colour = utilFog(colour, v_vPosition);
  alpha = clamp(alpha * u_fpEffectAlpha, 0.0, 1.0);
  write_frag2(vec4(clamp(colour, 0.0, 1.0) * alpha, alpha), vec4(normalize(v_vNormal) * 0.5 + 0.5, 1.0));
}
