// Per-pixel lighting.
void main() {
  vec4 colour;
  vec3 emission, ambient, diffusion, specular, normal;
  utilCustomShader(colour, emission, ambient, diffusion, specular, normal, v_vPosition, normalize(v_vNormal), vec2(0.0),
                   u_vMaterialMulColor, u_vMaterialAddColor, u_vMaterialMulShade, u_vMaterialAddShade);
  write_frag2(colour, emission);
}
