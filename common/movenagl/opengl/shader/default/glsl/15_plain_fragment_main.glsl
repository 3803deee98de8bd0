// The plain image and fill draw: the non-shading main without the features its material leaves
// off (alpha map, luminous texture, trimming, fog, shading) and with one colour output (used
// while one draw buffer is bound). The same arithmetic in the same order as the full main with
// those features off, so both give the same pixels; a shader interpreter running every branch
// under a mask pays only for what is here.
void main() {
  vec4 texel;
  utilTextureColor(texel, vec2(0.0));
  utilStraightenTexel(texel);
  vec4 vertexMul = v_vVertexMulColor;
  if (u_bMaterialVertexAlpha == 0) vertexMul.a = 1.0;
  float alpha = texel.a * vertexMul.a * u_fMaterialAlpha;
  vec3 base = texel.rgb * vertexMul.rgb;
  vec3 shaded = base * (u_vMaterialMulColor + u_vMaterialMulShade);
  vec3 colour = shaded + u_vMaterialAddColor + u_vMaterialAddShade + v_vVertexAddColor.rgb;
  colour = colour * u_vEffectMulColor + u_vEffectAddColor;
  alpha = clamp(alpha * u_fpEffectAlpha, 0.0, 1.0);
  write_frag1(vec4(clamp(colour, 0.0, 1.0) * alpha, alpha));
}
