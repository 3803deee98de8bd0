// Draw with depth: the image under the vertex and material colours, each pixel at the depth
// the depth image holds for it (turned back into a view depth by the sampling projection and
// projected again by the current one).
uniform sampler2D u_samplerDepth;
uniform highp mat4 u_mat4SamplePers;
uniform highp mat4 u_mat4PerspectiveView;

void main() {
  float alpha = v_vVertexMulColor.a;
  vec3 add = v_vVertexAddColor.rgb;
  vec3 mul = v_vVertexMulColor.rgb;
  vec3 emission = vec3(0.0);
  vec3 normal = v_vNormal;
  // The material's colours under the vertex multiply colour, the addend first.
  add += u_vMaterialAddColor * mul;
  mul = u_vMaterialMulColor * mul;
  vec3 mapped;
  alpha = texture_mapping_shader(mapped, emission, add, vec4(mul, 1.0), v_vTextureCoord, u_fpEffectAlpha * alpha);
  vec2 uv = v_vTextureCoord * u_vMaterialTextureScale + u_vMaterialTextureBase;
  highp float zd = TEX2D(u_samplerDepth, uv).r * 2.0 - 1.0;
  highp mat4 m = u_mat4SamplePers;
  highp float z = (m[3][2] - m[3][3] * zd) / (m[2][3] * zd - m[2][2]);
  highp vec4 p = u_mat4PerspectiveView * vec4(0.0, 0.0, z, 1.0);
  write_depth(p.z * 0.5 / p.w + 0.5);
  write_frag6(vec4(mapped, alpha), vec4(emission, alpha), vec4((normalize(normal) + 1.0) * 0.5 * alpha, alpha),
              vec4(0.0, 0.0, 0.0, alpha), vec4(0.0, 0.0, 0.0, alpha), vec4(0.0, 0.0, 0.0, alpha));
}
