void main() {
  vec3 p;
  vec3 n;
  vertex_common(p, n);
#ifndef _DISABLE_SHADING
  utilDefaultLighting(p, n, v_vDiffuse, v_vSpecular);
#else
  v_vDiffuse = vec3(1.0);
  v_vSpecular = vec3(0.0);
#endif
}
