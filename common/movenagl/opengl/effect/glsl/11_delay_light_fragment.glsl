// Deferred light: one light added to a frame drawn into several targets, read back from its
// depth, normal and specular images. Positions are in the view space of the sampling
// projection (eye at the origin, depth along +z). The first target gets the light with alpha
// 0, the second the same light as emission.
uniform sampler2D u_samplerDepth;
uniform sampler2D u_samplerNormal;
uniform sampler2D u_samplerSpecular;
uniform highp mat4 u_mat4SamplePers;
uniform float u_fpDiffusion;
uniform float u_fpSpecular;
uniform float u_fpAirScattering;
uniform float u_fpAirRcpUnit;
uniform int u_typeDLighting;
uniform highp vec3 u_vDLPosition;
uniform mediump vec3 u_vDLDirection;
uniform lowp vec3 u_vDLColor;
uniform float u_fpDLBrightness;
uniform float u_fpDLAttenuationPower;
uniform mediump float u_fpDLAngle;
uniform mediump float u_fpDLGradation;

// The view-space position stored at uv.
highp vec3 delayLightPosition(vec2 uv) {
  highp mat4 m = u_mat4SamplePers;
  highp float zd = TEX2D(u_samplerDepth, uv).r * 2.0 - 1.0;
  highp float z = (m[3][2] - m[3][3] * zd) / (m[2][3] * zd - m[2][2]);
  highp float w = m[2][3] * z + m[3][3];
  highp float x = ((uv.x * 2.0 - 1.0) * w - m[3][0]) / m[0][0];
  highp float y = ((uv.y * 2.0 - 1.0) * w - m[3][1]) / m[1][1];
  return vec3(x, y, z);
}

// The spot light's brightness at a point (no clamp to 1).
float delayLightSpot(highp vec3 t) {
  highp vec3 e = t - u_vDLPosition;
  highp float d = max(length(e), 1.0e-7);
  float r = u_fpDLBrightness * pow(1.0 / d, u_fpDLAttenuationPower);
  float c = dot(e / d, u_vDLDirection);
  if (c < u_fpDLAngle) r = 0.0;
  if (c - u_fpDLAngle < u_fpDLGradation) r = r * (c - u_fpDLAngle) / u_fpDLGradation;
  return r;
}

// Light scattered towards the eye along the view ray through p, up to depth z.
float delayLightGlow(highp vec3 p, highp float z) {
  highp vec3 v = normalize(p);
  highp float reach = length(u_vDLPosition);
  highp vec3 k = reach > 0.0 ? v * (reach * dot(u_vDLPosition / reach, v)) : vec3(0.0);
  highp float a = u_fpAirRcpUnit;
  highp float dd = length(k - u_vDLPosition) * a;
  if (k.z < z) {
    if (k.z >= 0.0) return (1.0 / dd - 1.0 / (dd + k.z * a)) + (1.0 / dd - 1.0 / (dd + (z - k.z) * a));
    return 1.0 / (dd - k.z * a) - 1.0 / (dd + (z - k.z) * a);
  }
  return 1.0 / (dd + (k.z - z) * a) - 1.0 / (dd + k.z * a);
}

void main() {
  vec2 uv = v_vTextureCoord * u_vMaterialTextureScale + u_vMaterialTextureBase;
  vec3 diffusion = TEX2D(u_samplerMaterialTexture, uv).rgb;
  vec3 specularSample = TEX2D(u_samplerSpecular, uv).rgb;
  highp vec3 p = delayLightPosition(uv);
  vec3 n = normalize(TEX2D(u_samplerNormal, uv).rgb * 2.0 - 1.0);
  highp vec3 v = normalize(p);
  float focus = dot(v, n);
  highp vec3 l = p - u_vDLPosition;
  highp float dist = max(length(l), 1.0e-7);
  l = l / dist;
  vec3 shading = vec3(0.0);
  float b = u_fpDLBrightness * pow(1.0 / dist, u_fpDLAttenuationPower);
  if (u_typeDLighting == LIGHT_SPOT) {
    float c = dot(l, u_vDLDirection);
    if (c < u_fpDLAngle) b = 0.0;
    b = min(b, 1.0);
    if (c - u_fpDLAngle < u_fpDLGradation) b = b * (c - u_fpDLAngle) / u_fpDLGradation;
    if (u_fpAirScattering > 0.0) {
      float atEye = delayLightSpot(vec3(0.0));
      if (atEye > 0.0) shading += u_vDLColor * (u_fpAirScattering * delayLightGlow(p, p.z) * atEye);
      float glow = 0.0;
      highp vec3 q = vec3(0.0);
      float cosCore = u_fpDLAngle + u_fpDLGradation;
      float sinCore = sqrt(1.0 - min(1.0, cosCore * cosCore));
      for (int i = 0; i < 8; i++) {
        highp vec3 e = q - u_vDLPosition;
        highp float len = length(e);
        float ce = len > 0.0 ? dot(e / len, u_vDLDirection) : 0.0;
        if (ce > 0.0) len = len * max(0.0, sqrt(1.0 - min(1.0, ce * ce)) - sinCore);
        q += v * len;
        if (q.z < p.z) glow = max(glow, delayLightSpot(q));
        if (len == 0.0) break;
      }
      shading += u_vDLColor * (u_fpAirScattering * glow);
    } else if (b <= 0.0) {
      discard;
    }
  } else {
    if (b > 1.0) b = min(sqrt(b), 2.0);
    if (u_fpAirScattering > 0.0) shading += u_vDLColor * (u_fpAirScattering * delayLightGlow(p, p.z));
  }
  float nl = dot(n, l);
  if (nl < 0.0 || focus * nl >= 0.0) {
    nl = abs(nl);
    shading += diffusion * u_vDLColor * (nl * b * u_fpDiffusion);
    if (u_fpSpecular != 0.0) {
      vec3 r = l - n * (2.0 * dot(l, n));
      float cr = -dot(r, v);
      if (cr > 0.0) shading += u_vDLColor * (pow(cr, 1.0 / max(specularSample.z, 0.00390625)) * b * specularSample.x);
    }
  }
  shading *= v_vVertexMulColor.a;
  write_frag2(vec4(shading, 0.0), shading);
}
