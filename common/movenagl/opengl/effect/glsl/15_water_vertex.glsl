// Simple water, vertex stage: the surface moved along its normal by four travelling waves in
// the plane of the two water axes.
uniform mediump float u_fpAmplitude;
uniform mediump vec4 u_vAmplitude;
uniform mediump vec4 u_vFrequency;
uniform mediump vec4 u_vTime;
uniform mediump vec2 u_vDirection[4];
uniform mediump vec3 u_vWaterAxisX;
uniform mediump vec3 u_vWaterAxisY;
VARYING mediump vec2 v_vWaveCoord;

void main() {
  vec3 p;
  vec3 n;
  vertex_common(p, n);
  vec3 w = p - (u_mat4CameraView * vec4(0.0, 0.0, 0.0, 1.0)).xyz;
  vec3 ax = u_mat3CameraViewForNormal * u_vWaterAxisX;
  vec3 ay = u_mat3CameraViewForNormal * u_vWaterAxisY;
  vec3 k = cross(ax, ay);
  float kl = length(k);
  k = kl > 0.0 ? k / kl : k;
  vec2 c = vec2(dot(cross(w, ay), k), dot(cross(ax, w), k));
  float h = 0.0;
  for (int i = 0; i < 4; i++) h += u_vAmplitude[i] * sin(u_vFrequency[i] * dot(u_vDirection[i], c) + u_vTime[i]);
  float l = length(n);
  vec3 moved = p + (l > 0.0 ? n / l : n) * (h * u_fpAmplitude);
  v_vPosition = moved;
  gl_Position = u_mat4PerspectiveView * vec4(moved, 1.0);
  v_vWaveCoord = c;
  v_vVertexMulColor.a *= u_fpEffectAlpha;
}
