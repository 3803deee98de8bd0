// Simple water, fragment stage: the normal tilted by four bump waves, the four waves and a
// slower cascade of them (the bumps fade out towards the cascade far depth), then the default
// Phong shading with that normal.
uniform highp mat3 u_mat3ModelViewForNormal;
uniform mediump float u_fpAmplitude;
uniform mediump float u_fpNormalAmp;
uniform mediump vec4 u_vAmplitude;
uniform mediump vec4 u_vBumpAmplitude;
uniform mediump vec4 u_vFrequency;
uniform mediump vec4 u_vBumpFrequency;
uniform mediump vec4 u_vTime;
uniform mediump vec4 u_vBumpTime;
uniform mediump vec2 u_vDirection[4];
uniform mediump vec2 u_vBumpDirection[4];
uniform mediump vec3 u_vWaterAxisX;
uniform mediump vec3 u_vWaterAxisY;
uniform mediump float u_fpCascadeFarZ;
uniform mediump float u_fpCascadePhase1;
uniform mediump float u_fpCascadeAmplitude1;
VARYING mediump vec2 v_vWaveCoord;

vec3 waterNormalize(vec3 v) {
  float l = length(v);
  return l > 0.0 ? v / l : v;
}

void main() {
  vec2 wc = v_vWaveCoord;
  vec2 bump = vec2(0.0);
  vec3 wave = vec3(0.0);
  vec2 cascade = vec2(0.0);
  for (int i = 0; i < 4; i++) {
    float bphase = u_vBumpFrequency[i] * dot(u_vBumpDirection[i], wc) + u_vBumpTime[i];
    bump += u_vBumpDirection[i] * (cos(bphase) * u_vBumpAmplitude[i]);
    float phase = u_vFrequency[i] * dot(u_vDirection[i], wc) + u_vTime[i];
    float k = cos(phase) * u_vAmplitude[i];
    wave += vec3(k * u_vDirection[i].x, sin(phase) * u_vAmplitude[i], k * u_vDirection[i].y);
    cascade += u_vDirection[i] * cos(phase * u_fpCascadePhase1);
  }
  vec3 o1 = waterNormalize(vec3(bump.x * 0.25, 1.0, bump.y * 0.25));
  vec3 o2 = waterNormalize(wave);
  vec3 o3 = waterNormalize(vec3(cascade.x * 0.25, 1.0, cascade.y * 0.25));
  vec3 ax = waterNormalize(u_mat3ModelViewForNormal * u_vWaterAxisX);
  vec3 ay = waterNormalize(u_mat3ModelViewForNormal * u_vWaterAxisY);
  vec3 n = normalize(v_vNormal);
  float d = length(v_vPosition) / u_fpCascadeFarZ;
  float e1 = 1.0 - min(d, 0.99);
  float e0 = 1.0 - min(d, 1.0);
  float a2 = 0.5 * u_fpNormalAmp * e1;
  float a3 = 0.5 * u_fpCascadeAmplitude1 * e1;
  n = normalize(n + ax * (o1.x * e0 + o2.x * a2 + o3.x * a3) + ay * (o1.z * e0 + o2.z * a2 + o3.z * a3));
  vec4 colour;
  vec3 emission;
  vec3 ambient;
  vec3 diffusion;
  vec3 specular;
  vec3 lit;
  utilCustomShader(colour, emission, ambient, diffusion, specular, lit, v_vPosition, n, vec2(0.0), u_vMaterialMulColor,
                   u_vMaterialAddColor, u_vMaterialMulShade, u_vMaterialAddShade);
  if (colour.r + colour.g + colour.b + colour.a < 0.0078125) discard;
  write_frag6(colour, vec4(emission, colour.a), vec4((lit + 1.0) * 0.5 * colour.a, colour.a),
              vec4(diffusion * colour.a, colour.a), vec4(ambient * colour.a, colour.a),
              vec4(specular * colour.a, colour.a));
}
