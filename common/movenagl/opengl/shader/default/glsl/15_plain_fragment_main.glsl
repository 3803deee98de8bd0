// The plain image and fill draw: the non-shading main without the features its material leaves
// off (alpha map, luminous texture, trimming, fog, shading) and with one colour output (used
// while one draw buffer is bound). The same arithmetic in the same order as the full main with
// those features off, so both give the same pixels; a shader interpreter running every branch
// under a mask pays only for what is here.
//
// Narrower kinds leave out what their draws hold neutral, chosen by the renderer from the values
// it sends: _PLAIN_TEXTURED_ / _PLAIN_UNTEXTURED_ (u_bMaterialTexture set or 0),
// _PLAIN_NEUTRAL_COLOUR_ (material colours 1.0 and 0.0, material alpha 1.0, effect colours 1.0
// and 0.0), _PLAIN_NEUTRAL_VERTEX_ADD_ (every vertex adds 0.0, which stays 0.0 interpolated).
// Each product by 1.0 and sum with 0.0 left out is exact in float, so the pixels stay those of
// the full main; the clamps, the effect alpha, the straightening and the vertex multiplier
// (1.0 interpolated under perspective need not stay 1.0) stay.
//
// _PLAIN_BYTE_TEXEL_ is the neutral image whose premultiplied texels come from an 8-bit texture
// onto an 8-bit target, with white vertices and an effect alpha of 1.0: the full main's
// straightening and premultiplying again gives each channel back within a rounding error of the
// float, min(c, a) (a = 0 gives 0, as the full main's product by 0.0 does). Unfiltered, every
// value blending can make from such bytes lies far enough from the target's rounding boundaries
// that the stored bytes are the same. Filtered, a byte can differ only where the filtered value
// lies on a rounding boundary itself, and there this form is the one rounded from the exact
// value; a filter that works in bytes (llvmpipe's) keeps them the same.

// The material texel; the sample is taken outside the branch, which under a mask would cost a
// sample with the branch's overhead on top.
vec4 plainTextureColor() {
  vec2 uv = (v_vTextureCoord + vec2(0.0)) * u_vMaterialTextureScale + u_vMaterialTextureBase;
#if defined(_PLAIN_UNTEXTURED_)
  return vec4(1.0);
#else
#if defined(_ENABLE_MATERIAL_TEXTURE_3D) && defined(_GLSL_VERSION_130_LATER_)
  vec4 sampled = TEX2D(u_samplerMaterialTexture, vec3(uv, 0.0));
#else
  vec4 sampled = TEX2D(u_samplerMaterialTexture, uv);
#endif
#if defined(_PLAIN_TEXTURED_)
  return sampled;
#else
  return u_bMaterialTexture == 0 ? vec4(1.0) : sampled;
#endif
#endif
}

#if !defined(_PLAIN_BYTE_TEXEL_)
// Untextured: the multiplier lets what lies below through, the rest is laid over it (the
// arithmetic of the full main's untextured path with those features off).
void plainUntexturedMain() {
  vec4 vertexMul = v_vVertexMulColor;
  float alpha = vertexMul.a;
  vec3 base = vertexMul.rgb;
#if defined(_PLAIN_NEUTRAL_COLOUR_)
  vec3 through = base;
  vec3 added = vec3(0.0);
#else
  alpha = alpha * u_fMaterialAlpha;
  vec3 through = base * (u_vMaterialMulColor + u_vMaterialMulShade);
  vec3 added = u_vMaterialAddColor + u_vMaterialAddShade;
#endif
#if !defined(_PLAIN_NEUTRAL_VERTEX_ADD_)
  added = added + v_vVertexAddColor.rgb;
#endif
#if !defined(_PLAIN_NEUTRAL_COLOUR_)
  through = through * u_vEffectMulColor;
  added = added * u_vEffectMulColor + u_vEffectAddColor;
#endif
  alpha = clamp(alpha * u_fpEffectAlpha, 0.0, 1.0);
  float cover = 1.0 - dot(clamp(through, 0.0, 1.0), vec3(0.25, 0.5, 0.25));
  write_frag1(vec4(clamp(added, 0.0, 1.0) * alpha, cover * alpha));
}
#endif

void main() {
#if defined(_PLAIN_UNTEXTURED_)
  plainUntexturedMain();
#else
  vec4 texel = plainTextureColor();
#if defined(_PLAIN_BYTE_TEXEL_)
  write_frag1(vec4(min(texel.rgb, vec3(texel.a)), texel.a));
#else
  utilStraightenTexel(texel);
  vec4 vertexMul = v_vVertexMulColor;
  float alpha = texel.a * vertexMul.a;
  vec3 base = texel.rgb * vertexMul.rgb;
#if defined(_PLAIN_NEUTRAL_COLOUR_)
  vec3 colour = base;
#else
  alpha = alpha * u_fMaterialAlpha;
  vec3 shaded = base * (u_vMaterialMulColor + u_vMaterialMulShade);
  vec3 colour = shaded + u_vMaterialAddColor + u_vMaterialAddShade;
#endif
#if !defined(_PLAIN_NEUTRAL_VERTEX_ADD_)
  colour = colour + v_vVertexAddColor.rgb;
#endif
#if !defined(_PLAIN_NEUTRAL_COLOUR_)
  colour = colour * u_vEffectMulColor + u_vEffectAddColor;
#endif
  alpha = clamp(alpha * u_fpEffectAlpha, 0.0, 1.0);
  write_frag1(vec4(clamp(colour, 0.0, 1.0) * alpha, alpha));
  // Written over when untextured, as in the full main (a textured kind never is).
  if (u_bMaterialTexture == 0) plainUntexturedMain();
#endif
#endif
}
