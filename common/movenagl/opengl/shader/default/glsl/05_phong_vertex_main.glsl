void main() {
  vec3 p;
  vec3 n;
  vertex_common(p, n);
}
