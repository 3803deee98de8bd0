// Wire frame: opaque, untextured lines in the vertex colours under the material and effect.
void main() {
  vec3 add = v_vVertexAddColor.rgb;
  vec3 mul = v_vVertexMulColor.rgb;
  if (u_bMaterialTexture != 0) {
    add += mul;
  } else {
    add += u_vMaterialAddColor * mul;
  }
  add = add * u_vEffectMulColor + u_vEffectAddColor;
  vec3 emission = add * u_fMaterialEmission;
  write_frag6(vec4(add, 1.0), vec4(emission, 1.0), vec4((normalize(v_vNormal) + 1.0) * 0.5, 1.0),
              vec4(add, 1.0), vec4(0.0, 0.0, 0.0, 1.0), vec4(0.0, 0.0, 0.0, 1.0));
}
