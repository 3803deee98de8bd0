// UV wire frame: the mesh drawn at its texture coordinates in the model's x-y plane.
void main() {
  vec3 p;
  vec3 n;
  vertex_common(p, n);
  gl_Position = u_mat4PerspectiveView * (u_mat4ModelView * vec4(v_vTextureCoord, 0.0, 1.0));
#ifndef _DISABLE_SHADING
  utilDefaultVertexGouraud();
#else
  v_vDiffuse = vec3(1.0);
  v_vSpecular = vec3(0.0);
#endif
}
