#ifndef _DISABLE_SHADING
// The Gouraud vertex outputs: the light at the vertex.
void utilDefaultVertexGouraud() {
  utilLightingAll(vertexViewPosition, vertexViewNormal, v_vDiffuse, v_vSpecular);
}
#endif

void main() {
  vec3 p;
  vec3 n;
  vertex_common(p, n);
#ifndef _DISABLE_SHADING
  utilDefaultVertexGouraud();
#else
  v_vDiffuse = vec3(1.0);
  v_vSpecular = vec3(0.0);
#endif
}
